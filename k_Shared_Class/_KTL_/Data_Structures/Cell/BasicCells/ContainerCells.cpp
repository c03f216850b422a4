/*
 * Creates the eight container cells, each with an empty list; copying, comparing and storing come
 * from the ContainerCell template, so only the factories are needed here.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContainerCells.h"

Cell* ContVec2FCell::Create() { return new ContVec2FCell(); }
Cell* ContVec2DCell::Create() { return new ContVec2DCell(); }
Cell* ContVec3DCell::Create() { return new ContVec3DCell(); }
Cell* ContVec4DCell::Create() { return new ContVec4DCell(); }
Cell* PolysCell::Create() { return new PolysCell(); }
Cell* UVMapsCell::Create() { return new UVMapsCell(); }
Cell* DADCell::Create() { return new DADCell(); }
Cell* DAV3DCell::Create() { return new DAV3DCell(); }
