// Flag cells: a set of bit flags held as a uint32 `value`, 0 at creation.
//
//   FlagsCell         abstract base: generic access to the flags (UInt, UIntM)
//   FlagsCellOf<Self> the common shape: `value` copied from a cell of Self's class; the flags
//                     are not stored (Cell's Import and Export: nothing read or written);
//                     compared by class only; not a value message
//
// A flag class derives from FlagsCellOf<Self> and names its keys with
// CELL_CLASS_KEYS(Self, FlagsCell).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"

class FlagsCell : public Cell {
  CELL_CLASS_KEYS(FlagsCell, Cell)

public:
  FlagsCell() = default;
  ~FlagsCell() override = default;

  virtual u32 UInt() const = 0;
  virtual u32* UIntM() = 0;
};

template <class Self>
class FlagsCellOf : public FlagsCell {
public:
  u32 value = 0;

  FlagsCellOf() = default;
  explicit FlagsCellOf(u32 flags) : value(flags) {}
  ~FlagsCellOf() override = default;

  // The flags of `other` when it is of Self's class; anything else changes nothing.
  void Copy(const Cell& other) override {
    if (const Self* o = CellCast<Self>(other)) value = o->value;
  }
  u32 UInt() const override { return value; }
  u32* UIntM() override { return &value; }
};
