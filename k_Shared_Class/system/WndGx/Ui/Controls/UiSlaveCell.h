// UiSlaveCell: a plain box with one extra tag, 5 "Slave" (a bare Cell), a place to hang a
// link. Nothing reads the tag's value and its default does nothing.
//
// The registry makes it as a default box, so a new cell holds only the five box tags;
// AllocTags adds "Slave". An import of a record that holds more tags than the cell first
// calls AllocTags, so stored slave cells with and without "Slave" both load.
#pragma once

#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class UiSlaveCell : public UiBox {
  CELL_CLASS_KEYS(UiSlaveCell, UiBox)

public:
  static constexpr s32 kTagSlave = 5;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  ~UiSlaveCell() override;

  // All six tags on a cell without tags, "Slave" on one with the five box tags, else nothing.
  void AllocTags() override;
  void DefaultTags() override;
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
};
