// Scalar value cells: a flag, whole numbers and floating-point numbers.
//
//   BoolCell   the stored byte as it is (0 false, anything else true); payload 1 byte
//   IntCell    int32, 4 bytes
//   U64Cell    uint64, 8 bytes
//   FloatCell  IEEE single, 4 bytes
//   DblCell    double, 8 bytes
//   AngleCell  a DblCell under its own class key
//
// All start at 0. The common value-cell behaviour is ValueCell's.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ValueCell.h"

// The byte is kept whole, so a stored 2 is written back as 2 and differs from true.
class BoolCell : public ValueCell<BoolCell, u8, bool> {
  CELL_CLASS_KEYS(BoolCell, Cell)

public:
  BoolCell() = default;
  ~BoolCell() override = default;
};

class IntCell : public ValueCell<IntCell, s32, int> {
  CELL_CLASS_KEYS(IntCell, Cell)

public:
  IntCell() = default;
  ~IntCell() override = default;
};

class U64Cell : public ValueCell<U64Cell, u64, u64> {
  CELL_CLASS_KEYS(U64Cell, Cell)

public:
  U64Cell() = default;
  ~U64Cell() override = default;
};

class FloatCell : public ValueCell<FloatCell, float, float> {
  CELL_CLASS_KEYS(FloatCell, Cell)

public:
  FloatCell() = default;
  ~FloatCell() override = default;
};

class DblCell : public ValueCell<DblCell, double, double> {
  CELL_CLASS_KEYS(DblCell, Cell)

public:
  DblCell() = default;
  ~DblCell() override = default;
};

// Accepts, compares and stores like DblCell; only its keys are its own.
class AngleCell : public DblCell {
  CELL_CLASS_KEYS(AngleCell, DblCell)

public:
  AngleCell() = default;
  ~AngleCell() override = default;
};
