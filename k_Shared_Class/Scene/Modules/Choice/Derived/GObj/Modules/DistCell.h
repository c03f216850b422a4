// DistCell: a DblCell holding a distance in the platform's length unit, stored in metres.
//
// Ini takes metres; Import and Export convert at the storage boundary (Units). Copy, value
// messages, comparison and IsProcess are DblCell's: a value message between a DistCell and
// any other DblCell-derived cell copies the raw double, without conversion.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"

class DistCell : public DblCell {
  CELL_CLASS_KEYS(DistCell, DblCell)

public:
  DistCell() = default;
  ~DistCell() override = default;

  // `metres` converted to the platform unit.
  void Ini(double metres) override;
  // 8 bytes in metres; `value` changes only when all 8 were there.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};
