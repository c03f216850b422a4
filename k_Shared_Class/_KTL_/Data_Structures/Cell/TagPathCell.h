// TagPathCell: a value cell holding one TagPath.
//
// Copy and value messages (Processing) take the path of a TagPathCell (or a class derived
// from it); anything else changes nothing and no answer cell is returned. Equal when the
// class keys and the paths are equal. Payload: the tag path record (TagPath.h); an import
// that fails leaves the path as it was.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPath.h"

class TagPathCell : public Cell {
  CELL_CLASS_KEYS(TagPathCell, Cell)

public:
  TagPath value;

  TagPathCell() = default;
  ~TagPathCell() override = default;

  virtual void Ini(const TagPath& path) { value.Copy(path); }
  void Copy(const Cell& other) override;
  SSlave<Cell> Processing(const Cell& action) override;
  bool IsProcess(u64 key) const override { return IsInherited(key, kShortKey); }
  bool operator==(const Cell& other) const override;
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};
