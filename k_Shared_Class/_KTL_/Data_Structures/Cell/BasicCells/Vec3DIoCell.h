// Vec3DIoCell: a hierarchical cell carrying a Vec3<double> `value` behind the HCell fields.
// It declares no tags of its own; tags and children are HCell's.
//
// Payload: the vector (24 bytes: x, y, z), then the HCell payload, always without links.
// Copy copies the tags over the common prefix, then the vector; CopyValue is HCell's (the
// vector is not copied). A value message of its family sets the vector; any other cell is
// handed to HCell::Processing.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"

class Vec3DIoCell : public HCell {
  CELL_CLASS_KEYS(Vec3DIoCell, HCell)

public:
  Vec3<double> value;

  Vec3DIoCell() = default;
  ~Vec3DIoCell() override = default;

  void Copy(const Cell& other) override;
  SSlave<Cell> Processing(const Cell& c) override;
  bool IsProcess(u64 key) const override;
  // Equal class keys, tags equal index by index and an exactly equal vector.
  bool operator==(const Cell& other) const override;
  // The vector, then the HCell payload read as data of version 0 without collecting links.
  // The vector changes only when the whole payload was read.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;

  virtual void Ini(const Vec3<double>& v) { value = v; }
};
