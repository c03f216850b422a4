// StdCell: the reference value cell, an int32 and an array of int32.
//
// Payload: the int32 (4 bytes), then the array in the array form (int32 count and the raw
// values). An import that fails leaves the cell as it was.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"

class StdCell : public Cell {
  CELL_CLASS_KEYS(StdCell, Cell)

public:
  s32 value = 0;
  DynamicArray<int> array;

  StdCell() = default;
  ~StdCell() override = default;

  // Both fields, from a StdCell.
  void Copy(const Cell& other) override;
  void Refresh() override {}
  // Equal class keys and equal fields.
  bool operator==(const Cell& other) const override;
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};
