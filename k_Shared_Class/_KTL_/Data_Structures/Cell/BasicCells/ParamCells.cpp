/*
 * Factories through which the class registry makes parameter cells, owned by the caller.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ParamCells.h"

Cell* FltParamCell::Create() { return new FltParamCell(); }
Cell* IntParamCell::Create() { return new IntParamCell(); }
Cell* DblParamCell::Create() { return new DblParamCell(); }
