// The enum cells of the cell model. Each is -1 when made by the registry or the default
// constructor; the constructor with a choice is for owners that set one right away.
//
//   ec_LayHV, ec_Cage9     derive from Cell: no count, users read `value`
//   the others             derive from EnumICell, with their count of choices
#pragma once

#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"

// 0 horizontal, 1 vertical: the direction in which a box lays out its children.
class ec_LayHV : public EnumCell<ec_LayHV, Cell> {
  CELL_CLASS_KEYS(ec_LayHV, Cell)

public:
  using EnumCell::EnumCell;
};

// Not interpreted in this system.
class ec_Cage9 : public EnumCell<ec_Cage9, Cell> {
  CELL_CLASS_KEYS(ec_Cage9, Cell)

public:
  using EnumCell::EnumCell;
};

// Horizontal alignment: 0 left, 1 right, 2 centre.
class ec_LRC : public EnumICellOf<ec_LRC, 3> {
  CELL_CLASS_KEYS(ec_LRC, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

// Vertical text alignment: 0 top of the box, 1 bottom, 2 centred.
class ec_DUC : public EnumICellOf<ec_DUC, 3> {
  CELL_CLASS_KEYS(ec_DUC, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

// Distance units: 0 automatic metric, 1 automatic imperial, 2 to 12 fixed units.
class ec_DistUnits : public EnumICellOf<ec_DistUnits, 13> {
  CELL_CLASS_KEYS(ec_DistUnits, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_HV : public EnumICellOf<ec_HV, 2> {
  CELL_CLASS_KEYS(ec_HV, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_2D3D : public EnumICellOf<ec_2D3D, 2> {
  CELL_CLASS_KEYS(ec_2D3D, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_SegFull : public EnumICellOf<ec_SegFull, 2> {
  CELL_CLASS_KEYS(ec_SegFull, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_SingleAll : public EnumICellOf<ec_SingleAll, 2> {
  CELL_CLASS_KEYS(ec_SingleAll, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_ScaleType : public EnumICellOf<ec_ScaleType, 3> {
  CELL_CLASS_KEYS(ec_ScaleType, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_Corn4 : public EnumICellOf<ec_Corn4, 4> {
  CELL_CLASS_KEYS(ec_Corn4, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_Edg4 : public EnumICellOf<ec_Edg4, 4> {
  CELL_CLASS_KEYS(ec_Edg4, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_UVStretchMode : public EnumICellOf<ec_UVStretchMode, 6> {
  CELL_CLASS_KEYS(ec_UVStretchMode, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};
