#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"

namespace {
// Connects a deep copy of `x` as the last child of `act` when `x` is a hierarchical cell;
// false when `x` is not one.
bool AddCopyOf(HCell& act, const Cell& x) {
  const HCell* source = x.IsThisSM() ? CellCast<HCell>(x) : nullptr;
  if (!source) return false;
  HCell* copy = HCell::CloneHierarchy(*source);
  if (!copy) return true;
  act.Adopt(copy);  // a refused copy is deleted
  return true;
}
}  // namespace

Cell* HCell_AddChild_Act::Create() { return new HCell_AddChild_Act(); }

SSlave<Cell> HCell_AddChild_Act::Processing(const Cell& x) {
  if (AddCopyOf(*this, x)) return SSlave<Cell>();
  return HCell::Processing(x);
}

bool HCell_AddChild_Act::IsProcess(u64 key) const { return IsInherited(key, HCell::kShortKey); }

Cell* HCell_Replace_Act::Create() { return new HCell_Replace_Act(); }

SSlave<Cell> HCell_Replace_Act::Processing(const Cell& x) {
  if (AddCopyOf(*this, x)) return SSlave<Cell>();
  return HCell::Processing(x);
}

bool HCell_Replace_Act::IsProcess(u64 key) const { return IsInherited(key, HCell::kShortKey); }
