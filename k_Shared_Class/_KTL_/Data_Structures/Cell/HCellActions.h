// The structural actions of the cell model, hierarchical cells themselves so that the
// hierarchy they carry is stored as their children:
//
//   HCell_AddChild_Act  carries cells to add to the receiver
//   HCell_Replace_Act   carries cells to replace the receiver's content with
//
// Both act the same way when they process a hierarchical cell: a deep copy of it becomes
// their last child. Anything else goes to HCell's processing. Receivers tell them apart by
// class key.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

class HCell_AddChild_Act : public HCell {
  CELL_CLASS_KEYS(HCell_AddChild_Act, HCell)

public:
  HCell_AddChild_Act() = default;
  ~HCell_AddChild_Act() override = default;

  SSlave<Cell> Processing(const Cell& x) override;
  // Every class that derives from HCell.
  bool IsProcess(u64 key) const override;
};

class HCell_Replace_Act : public HCell {
  CELL_CLASS_KEYS(HCell_Replace_Act, HCell)

public:
  HCell_Replace_Act() = default;
  ~HCell_Replace_Act() override = default;

  SSlave<Cell> Processing(const Cell& x) override;
  // Every class that derives from HCell.
  bool IsProcess(u64 key) const override;
};
