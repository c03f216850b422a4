// ec_UiBoxVisibility: whether a box is drawn and active (1), collapsed (0) or not set (-1).
// Stored as the 4 bytes of the int32, little-endian; -1 when made by the registry.
#pragma once

#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"

class ec_UiBoxVisibility : public EnumCell<ec_UiBoxVisibility, Cell> {
  CELL_CLASS_KEYS(ec_UiBoxVisibility, Cell)

public:
  static constexpr s32 kUnset = -1;
  static constexpr s32 kCollapsed = 0;
  static constexpr s32 kVisible = 1;

  using EnumCell::EnumCell;
};
