// ec_UiTextType: the colour kind of a text control, 0 to 3 (a theme text colour each).
// Stored as the 4 bytes of the int32, little-endian; -1 when made by the registry.
#pragma once

#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"

class ec_UiTextType : public EnumCell<ec_UiTextType, Cell> {
  CELL_CLASS_KEYS(ec_UiTextType, Cell)

public:
  using EnumCell::EnumCell;
};
