// The registered parameter cells: ParamCell over float, int32 and double under their own
// class keys, with the base value cell's key as base key. The registry makes each as a ratio
// cell of 100 with the bounds [0, largest value of the type].
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DataTypes/ParamValue.h"

class FltParamCell : public ParamCell<float> {
  CELL_CLASS_KEYS(FltParamCell, FloatCell)

public:
  FltParamCell() = default;
  ~FltParamCell() override = default;
};

class IntParamCell : public ParamCell<int> {
  CELL_CLASS_KEYS(IntParamCell, IntCell)

public:
  IntParamCell() = default;
  ~IntParamCell() override = default;
};

class DblParamCell : public ParamCell<double> {
  CELL_CLASS_KEYS(DblParamCell, DblCell)

public:
  DblParamCell() = default;
  ~DblParamCell() override = default;
};
