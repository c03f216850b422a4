// The two choices of an install batch, as enum cells of three choices each.
//
//   e_InstallChoice   0 install (remove what is there, then install), 1 remove only,
//                     2 leave unchanged
//   ec_FilesInstall   the choice for the plug-in's files
//   ec_MenuInstall    the choice for the LightWave menu
//
// A cell made by the registry holds -1 (no choice); batches always hold a choice. Each cell
// is stored as its 4-byte value.
#pragma once

#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"

enum e_InstallChoice : s32 {
  choice_Install = 0,
  choice_Remove = 1,
  choice_Keep = 2,
};

class ec_FilesInstall : public EnumICellOf<ec_FilesInstall, 3> {
  CELL_CLASS_KEYS(ec_FilesInstall, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};

class ec_MenuInstall : public EnumICellOf<ec_MenuInstall, 3> {
  CELL_CLASS_KEYS(ec_MenuInstall, EnumICell)

public:
  using EnumICellOf::EnumICellOf;
};
