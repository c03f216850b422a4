/*
 * Adds two setting tags after HCell's and gives them their starting values, directly in the
 * constructor and through the tag table in DefaultTags.
 */
#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/UnitsData.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"

namespace {
void SystemDefault(Cell& value) { static_cast<ec_DistUnits&>(value).value = 0; }
}  // namespace

const s_TagDecl UnitsData::kTags[] = {
    DeclareTag<ec_DistUnits>(L"System", &SystemDefault),
    DeclareTag<IntCell>(L"Digits", &IniTagValue<IntCell, 2>),
};

Cell* UnitsData::Create() { return new UnitsData(); }

UnitsData::UnitsData() {
  // The tags must exist before the next lines write through TagP, and the appended pair starts at
  // kTagsBegin, after HCell's own.
  AllocTags();
  static_cast<ec_DistUnits&>(*TagP(kTagsBegin)->value).value = 0;
  static_cast<IntCell&>(*TagP(kTagsBegin + 1)->value).value = 2;
}

void UnitsData::AllocTags() {
  HCell::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UnitsData::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  HCell::DefaultTags();
}
