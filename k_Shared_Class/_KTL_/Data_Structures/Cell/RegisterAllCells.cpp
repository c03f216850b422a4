/*
 * Registers the cell classes under their keys, with a creator and a base lookup, so that cells can
 * be made from stored keys. The pick keys form a small hierarchy of their own: two of them name
 * HPick as base, which in turn names HCell.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/RegisterAllCells.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdCell.h"

namespace {
// Pick classes have no code of their own: stored data naming them loads as plain HCells.
constexpr u64 kHPickKey = CellClassKey("HPick");
constexpr u64 kChainHPickKey = CellClassKey("ChainHPick");
constexpr u64 kPosHPickKey = CellClassKey("PosHPick");

u64 HPickBase() { return HCell::kShortKey; }
u64 PickBase() { return kHPickKey; }
}  // namespace

bool RegisterAllCells() {
  Cell::RegisterClass<BTag>();
  Cell::RegisterClass<Cell>();
  Cell::RegisterClass(kChainHPickKey, &HCell::Create, &PickBase);
  Cell::RegisterClass<ExTag>();
  Cell::RegisterClass<HCell>();
  Cell::RegisterClass(kHPickKey, &HCell::Create, &HPickBase);
  // A stored LegacyTag key creates a plain Tag but keeps LegacyTag's own base.
  Cell::RegisterClass(LegacyTag::kShortKey, &Tag::Create, &LegacyTag::BaseShortKeyStat);
  Cell::RegisterClass(kPosHPickKey, &HCell::Create, &PickBase);
  Cell::RegisterClass<StdCell>();
  return Cell::RegisterClass<Tag>();
}
