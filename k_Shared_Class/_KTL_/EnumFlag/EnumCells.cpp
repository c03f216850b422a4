/*
 * Defines the Create functions of the enum cells: each returns a new heap cell of its own class,
 * made by the default constructor, so its value is -1 until something sets it.
 */
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"

Cell* ec_LayHV::Create() { return new ec_LayHV(); }
Cell* ec_Cage9::Create() { return new ec_Cage9(); }
Cell* ec_LRC::Create() { return new ec_LRC(); }
Cell* ec_DUC::Create() { return new ec_DUC(); }
Cell* ec_DistUnits::Create() { return new ec_DistUnits(); }
Cell* ec_HV::Create() { return new ec_HV(); }
Cell* ec_2D3D::Create() { return new ec_2D3D(); }
Cell* ec_SegFull::Create() { return new ec_SegFull(); }
Cell* ec_SingleAll::Create() { return new ec_SingleAll(); }
Cell* ec_ScaleType::Create() { return new ec_ScaleType(); }
Cell* ec_Corn4::Create() { return new ec_Corn4(); }
Cell* ec_Edg4::Create() { return new ec_Edg4(); }
Cell* ec_UVStretchMode::Create() { return new ec_UVStretchMode(); }
