// IdxCell: a value cell holding an Index, a self-mastered int32 that other objects may watch
// through shared references. Only the int32 is copied, compared and stored (4 bytes); it is
// -1 at creation.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ValueCell.h"

class IdxCell : public ValueCell<IdxCell, Index> {
  CELL_CLASS_KEYS(IdxCell, Cell)

public:
  IdxCell() { value.value = -1; }
  ~IdxCell() override = default;
};
