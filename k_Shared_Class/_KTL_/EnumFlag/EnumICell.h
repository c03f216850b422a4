// Enum cells: one choice out of a numbered set, held as an int32 `value`.
//
//   EnumCell<Self, Base>  the common shape: `value` (-1 at creation, no range enforced),
//                         copied from a cell of Self's class, stored as 4 bytes little-endian;
//                         compared by class only (Cell's ==); not a value message
//   EnumICell             abstract base of the enum cells with a known count: generic access
//                         to the number (Int, IntM, IntP, IntMP) and the count of choices
//   EnumICellOf<Self, N>  an EnumICell with N choices
//
// An enum class derives from EnumCell<Self, Cell> directly (no count, users read `value`) or
// from EnumICellOf<Self, N>, and names its keys with CELL_CLASS_KEYS(Self, Cell) or
// CELL_CLASS_KEYS(Self, EnumICell). The names of the choices are not stored.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

template <class Self, class Base>
class EnumCell : public Base {
public:
  s32 value = -1;

  EnumCell() = default;
  explicit EnumCell(s32 choice) : value(choice) {}
  ~EnumCell() override = default;

  // The choice of `other` when it is of Self's class; anything else changes nothing.
  void Copy(const Cell& other) override {
    if (const Self* o = CellCast<Self>(other)) value = o->value;
  }
  // Four bytes; `value` changes only when all four were there.
  bool Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) override {
    return reader.ReadNext(value);
  }
  bool Export(MemBlockWriter& writer, bool /*withLinks*/) const override { return writer.AddRaw(&value, sizeof(value)); }
};

class EnumICell : public Cell {
  CELL_CLASS_KEYS(EnumICell, Cell)

public:
  EnumICell() = default;
  ~EnumICell() override = default;

  virtual s32 Int() const = 0;
  virtual s32* IntM() = 0;
  virtual const s32* IntP() const = 0;
  virtual s32* IntMP() = 0;
  // Number of choices of the class.
  virtual s32 Count() const = 0;
};

template <class Self, s32 N>
class EnumICellOf : public EnumCell<Self, EnumICell> {
public:
  using EnumCell<Self, EnumICell>::EnumCell;

  s32 Int() const override { return this->value; }
  s32* IntM() override { return &this->value; }
  const s32* IntP() const override { return &this->value; }
  s32* IntMP() override { return &this->value; }
  s32 Count() const override { return N; }
};
