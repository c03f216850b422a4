// HCell: the cell itself and its tree operations (connecting, disconnecting, dirt and refresh,
// tags and their declared levels). Cloning, locations, tag paths, legacy tags and the tag
// record live in HCellClone.cpp, HCellLocation.cpp, HCellTagPath.cpp, HCellLegacyTags.cpp and
// HCellImport.cpp.
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

#include <cwchar>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"

namespace {
// Whether `other` is a hierarchical cell that HCell operations may read as one.
bool IsHCell(const HCell& self, const Cell& other) {
  // The callers follow this test with an unchecked static_cast to HCell, so it is what keeps that
  // cast valid. A source of another class passes as long as it derives from HCell.
  return other.ShortKey() == self.ShortKey() || Cell::IsInherited(other.ShortKey(), HCell::kShortKey);
}
}  // namespace

Cell* HCell::Create() { return new HCell(); }

HCell::~HCell() {
  // Must come before the tags and children are deleted: code running in their destructors then
  // reads null through a weak reference instead of reaching a half-destroyed cell.
  if (master.block && master.block->holder.object == this) master.block->holder.object = nullptr;
  tags.Reset();
  children.Reset();
  parent.Release();
}

void HCell::Copy(const Cell& other) {
  if (&other == this || !IsHCell(*this, other)) return;
  const HCell& src = static_cast<const HCell&>(other);
  // Slots pair by index, not by name. With three tags here and two in the source, tags 0 and 1 are
  // copied and tag 2 keeps its value.
  for (s32 i = 0; i < tags.count && i < src.tags.count; ++i)
    if (tags.items[i] && src.tags.items[i]) tags.items[i]->Copy(*src.tags.items[i]);
}

void HCell::CopyValue(const Cell& other) {
  if (&other == this || !IsHCell(*this, other)) return;
  const HCell& src = static_cast<const HCell&>(other);
  for (s32 i = 0; i < tags.count && i < src.tags.count; ++i)
    if (tags.items[i] && src.tags.items[i]) tags.items[i]->CopyValue(*src.tags.items[i]);
}

void HCell::Dirty() {
  // The climb can stop here because whoever set the flag also passed it on to the parent at that
  // time.
  if (dirty) return;
  dirty = true;
  if (Cell* p = parent.Get()) p->Dirty();
}

void HCell::DirtyRecur() {
  Dirty();
  for (BTag* tag : tags)
    if (tag) tag->DirtyRecur();
}

SSlave<Cell> HCell::Processing(const Cell& action) { return ScriptCell::ProcessInHCell(*this, action); }

void HCell::Refresh() {
  if (!dirty) return;
  // Cleared before the walk, so a Dirty() that climbs here while a tag or child refreshes sets the
  // flag again and survives until the next Refresh.
  dirty = false;
  for (BTag* tag : tags)
    if (tag) tag->Refresh();
  for (HCell* child : children)
    if (child) child->Refresh();
}

bool HCell::IsProcess(u64 key) const {
  constexpr u64 kAddChildAct = CellClassKey("HCell_AddChild_Act");
  constexpr u64 kReplaceAct = CellClassKey("HCell_Replace_Act");
  constexpr u64 kScriptCell = CellClassKey("ScriptCell");
  constexpr u64 kIdxCell = CellClassKey("IdxCell");
  // Three keys must match exactly; only the IdxCell test lets derived classes through.
  return key == kAddChildAct || key == kScriptCell || key == kReplaceAct || IsInherited(key, kIdxCell);
}

bool HCell::operator==(const Cell& other) const {
  if (other.ShortKey() != ShortKey()) return false;
  const HCell& src = static_cast<const HCell&>(other);
  for (s32 i = 0; i < tags.count; ++i) {
    if (i >= src.tags.count) return false;
    const BTag* a = tags.items[i];
    const BTag* b = src.tags.items[i];
    // An empty slot on either side counts as a difference, even when both are empty.
    if (!a || !b || !a->operator==(*b)) return false;
  }
  return true;
}

void HCell::AllocLegacyTag(int /*number*/, SObject<LegacyTag>& /*out*/) {}

// Changes only the list and the dirty flag. ConnectAdd makes the checks beforehand and sets the
// parent link afterwards, so a direct caller has to take care of both.
void HCell::ConnectChild(HCell* cell, int step) {
  children.Move(cell, step);
  Dirty();
}

void HCell::ConnectChild(HCell* cell, int index, int step) {
  if (index < 0) index = 0;
  if (index > children.count) index = children.count;
  children.Include(cell, index, step);
  Dirty();
}

bool HCell::IsConnectable(u64 key) const { return IsInherited(key, HCell::kShortKey); }

int HCell::LegacyTagFindByVerName(double /*version*/, const wchar_t* /*name*/, double /*limit*/) const { return -1; }

int HCell::LegacyTagFindByVerNameKey(double /*version*/, const wchar_t* /*name*/, u64 /*key*/, double /*limit*/) const {
  return -1;
}

bool HCell::IsUnconnected(const HCell* other) const {
  if (!other) return true;
  // Every listed child got its parent link from ConnectAdd, so the links tell a direct
  // relation without a walk over the child lists: adding n children stays linear.
  return other->parent.Get() != this && parent.Get() != other;
}

HCell* HCell::ParentHCell() const {
  Cell* p = parent.Get();
  if (!p) return nullptr;
  // A tag is not a level of its own: for a cell held as a tag's value the climb goes on at the
  // cell owning that tag.
  if (BTag::IsTagClass(p->ShortKey())) return static_cast<BTag*>(p)->owner;
  return static_cast<HCell*>(p);
}

void HCell::ConnectAdd(HCell* cell) {
  if (!cell || !IsUnconnected(cell) || !IsConnectable(cell->ShortKey())) return;
  // A cell may not become its own descendant, and trees stay within kMaxDepth levels.
  s32 depth = 0;
  // The walk starts at this cell, so connecting a cell to itself is refused in the first round.
  // With 511 ancestors the last round sees depth 511 and passes, giving the new child 512; with
  // 512 ancestors depth reaches 512 and the cell is refused.
  for (const HCell* up = this; up; up = up->ParentHCell()) {
    if (up == cell || depth >= kMaxDepth) return;
    ++depth;
  }
  ConnectChild(cell, 1);
  cell->parent = this;
}

HCell* HCell::Adopt(HCell* cell) {
  if (!cell) return nullptr;
  // A cell that is already a direct child is refused here, yet the search below finds it and
  // returns it, so a cell the list owns is not deleted.
  ConnectAdd(cell);
  // Taken when it is among the children: the weak parent link can read null even then (an
  // action cell being processed, for one), so it cannot tell.
  for (s32 i = children.count - 1; i >= 0; --i)
    if (children.items[i] == cell) return cell;
  delete cell;
  return nullptr;
}

SSlave<HCell> HCell::CreateChildAdd(HCell* cell) {
  ConnectAdd(cell);
  // ConnectAdd reports nothing, so acceptance is read from the last slot. Unlike Adopt, a refused
  // cell is not deleted and stays with the caller.
  if (!cell || children.count == 0 || children.items[children.count - 1] != cell) return SSlave<HCell>();
  return SSlave<HCell>(cell);
}

void HCell::DisconnectChild(const HCell* cell) {
  if (!cell) return;
  for (s32 i = 0; i < children.count; ++i) {
    if (children.items[i] == cell) {
      // Take removes the slot first, so the list no longer holds the cell while its destructor
      // runs.
      delete children.Take(i);
      Dirty();
      return;
    }
  }
}

void HCell::DisconnectFromParent() {
  Cell* p = parent.Get();
  if (!p || BTag::IsTagClass(p->ShortKey())) return;
  static_cast<HCell*>(p)->DisconnectChild(this);
}

void HCell::ConnectTagParent(Tag& tag) { parent = &tag; }

int HCell::FindTag(const wchar_t* name) const {
  const wchar_t* wanted = name ? name : L"";
  for (s32 i = 0; i < tags.count; ++i)
    if (tags.items[i] && std::wcscmp(tags.items[i]->NameC(), wanted) == 0) return i;
  return -1;
}

int HCell::CalcTagsCount() const {
  int n = 0;
  for (const BTag* tag : tags)
    if (tag && tag->IsTag()) ++n;
  return n;
}

Tag* HCell::TagP(s32 index) const {
  if (index < 0 || index >= tags.count) return nullptr;
  BTag* tag = tags.items[index];
  // External tags give null, which is how the level functions below pass over them.
  return tag && tag->IsTag() ? static_cast<Tag*>(tag) : nullptr;
}

void HCell::ReconnectExTags() {
  for (BTag* tag : tags) {
    if (!tag || !tag->IsTag() || !tag->synapser) continue;
    Tag* self = static_cast<Tag*>(tag);
    tag->synapser->Walk([self](Cell& linked) {
      if (linked.ShortKey() == ExTag::kShortKey) static_cast<ExTag&>(linked).target = self;
    });
  }
  for (HCell* child : children)
    if (child) child->ReconnectExTags();
}

void HCell::ConfirmPendingLinks() {
  for (BTag* tag : tags)
    if (tag && tag->synapser) tag->synapser->ConfirmPending();
  for (HCell* child : children)
    if (child) child->ConfirmPendingLinks();
}

void HCell::AllocTagLevel(s32 first, const s_TagDecl* decl, s32 n) {
  // A level is added only once the levels below it are complete; otherwise its tags would land on
  // the wrong indexes.
  if (!decl || n <= 0 || tags.count < first) return;
  tags.ReAllocMem(first + n);
  // Starts after the tags already present, so repeated calls from constructors along a class chain
  // add nothing twice. With first 2, n 3 and 3 tags present, i starts at 1 and declarations 1 and
  // 2 become tags 3 and 4.
  for (s32 i = tags.count - first; i < n; ++i) tags.Move(decl[i].make(*this, decl[i].name), 1);
}

void HCell::DefaultTagLevel(s32 first, const s_TagDecl* decl, s32 n) {
  if (!decl) return;
  for (s32 i = n - 1; i >= 0; --i) {
    Tag* tag = TagP(first + i);
    if (!tag) continue;
    if (decl[i].ini) {
      decl[i].ini(*tag->value);
      tag->Dirty();
    }
    // Runs after ini, so the nested cell's own defaults are applied on top of it. IsThisSM checks
    // the value actually held before the cast.
    if (decl[i].hierarchical && tag->value->IsThisSM()) static_cast<HCell*>(tag->value.object)->DefaultTags();
  }
}

void HCell::DirtSynapLevel(s32 first, const s_TagDecl* decl, s32 n) {
  // Has to run before HCell::Refresh, which clears this flag and refreshes the tags, leaving
  // nothing to detect here.
  if (!dirty || !decl) return;
  for (s32 i = 0; i < n; ++i) {
    if (!decl[i].dirtSynapse) continue;
    Tag* tag = TagP(first + i);
    if (!tag || !tag->IsDirty()) continue;
    tag->Refresh();
    if (tag->HasLinks()) tag->synapser->DirtyLinks();
  }
}
