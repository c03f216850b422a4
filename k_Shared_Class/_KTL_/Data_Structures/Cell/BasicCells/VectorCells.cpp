/*
 * Factories for making these cells by class key; constructors run as usual, so a Vec4DCell has w =
 * 1 before any import or copy.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"

Cell* Vec2ICell::Create() { return new Vec2ICell(); }
Cell* Vec2FCell::Create() { return new Vec2FCell(); }
Cell* Vec2DCell::Create() { return new Vec2DCell(); }
Cell* Vec3DCell::Create() { return new Vec3DCell(); }
Cell* Vec4DCell::Create() { return new Vec4DCell(); }
Cell* CSysDCell::Create() { return new CSysDCell(); }
Cell* RayDCell::Create() { return new RayDCell(); }
