// UnitsData: the settings of printed lengths, a unit system and a number of digits.
//
// Declared tags, in order:
//   0 "System"  ec_DistUnits  0 (automatic metric) after construction and by default
//   1 "Digits"  IntCell       2 after construction and by default
// Everything else is HCell's.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

class UnitsData : public HCell {
  CELL_CLASS_KEYS(UnitsData, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 2, kTagsEnd = kTagsBegin + kTagCount;

  UnitsData();
  ~UnitsData() override = default;

  // Appends the declared tags that are missing.
  void AllocTags() override;
  // "Digits" to 2, then "System" to 0, each tag marked dirty.
  void DefaultTags() override;
};
