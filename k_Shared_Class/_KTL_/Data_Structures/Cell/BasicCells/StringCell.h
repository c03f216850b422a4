// Text value cells.
//
//   StringCell  a DynamicString<wchar_t>, empty (count 0) at creation
//   PathCell    a Path<wchar_t>, empty at creation
//
// Payload: the string form (int32 number of characters without the terminator, then the low
// 16 bits of each). A stored string of length 0 reads back with count 0, so a string that
// holds only its terminator is written like an empty one but compares unequal to it.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ValueCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

class StringCell : public ValueCell<StringCell, DynamicString<wchar_t>> {
  CELL_CLASS_KEYS(StringCell, Cell)

public:
  StringCell() = default;
  StringCell(const StringCell& other) : ValueCell() { value.SetString(other.value); }
  ~StringCell() override = default;

  // Empties the string (count 0); the buffer is kept.
  virtual void Reset() { value.count = 0; }
  virtual StringCell& operator=(const StringCell& other) {
    value.SetString(other.value);
    return *this;
  }
  // The strings alone, without the class keys.
  virtual bool operator==(const StringCell& other) const { return value == other.value; }
  bool operator==(const Cell& other) const override { return ValueCell::operator==(other); }
};

class PathCell : public ValueCell<PathCell, Path<wchar_t>> {
  CELL_CLASS_KEYS(PathCell, Cell)

public:
  PathCell() = default;
  ~PathCell() override = default;
};
