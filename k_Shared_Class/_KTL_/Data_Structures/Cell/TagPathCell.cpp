/*
 * Wraps a TagPath as a cell by forwarding comparison, copying and storage to it; a value message
 * is simply a copy.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPathCell.h"

Cell* TagPathCell::Create() { return new TagPathCell(); }

void TagPathCell::Copy(const Cell& other) {
  const TagPathCell* o = CellCast<TagPathCell>(other);
  // The cast gives null for a cell of another class, which leaves the path unchanged.
  if (o == this || !o) return;
  value.Copy(o->value);
}

SSlave<Cell> TagPathCell::Processing(const Cell& action) {
  Copy(action);
  return SSlave<Cell>();
}

bool TagPathCell::operator==(const Cell& other) const {
  return other.ShortKey() == ShortKey() && value == static_cast<const TagPathCell&>(other).value;
}

bool TagPathCell::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  return value.Import(reader);
}

bool TagPathCell::Export(MemBlockWriter& writer, bool /*withLinks*/) const { return value.Export(writer); }
