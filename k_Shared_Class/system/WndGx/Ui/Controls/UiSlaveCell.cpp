/*
 * Extends the box's tag list by one level and lets an import grow a cell whose record holds more
 * tags than it has.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSlaveCell.h"

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

const s_TagDecl UiSlaveCell::kTags[] = {
    DeclareTag<Cell>(L"Slave"),
};

Cell* UiSlaveCell::Create() { return new UiSlaveCell(); }

UiSlaveCell::~UiSlaveCell() = default;

void UiSlaveCell::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiSlaveCell::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

bool UiSlaveCell::Import(MemBlockReader& reader, double version, CellLinkList* links) {
  // Peek at the record's tag count without consuming it.
  MemBlockReader peek = reader;
  s32 n = 0;
  // A record of six tags against a cell of five adds "Slave" first, so the box import finds a slot
  // for it.
  if (peek.ReadNext(n) && n > tags.count) AllocTags();
  return UiBox::Import(reader, version, links);
}
