#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

// ---- BTag ----

Cell* BTag::Create() { return nullptr; }

BTag::BTag(HCell& tagOwner, const DynamicString<wchar_t>& tagName) : owner(&tagOwner), name(tagName) {}

BTag::~BTag() { DetachMaster(); }

void BTag::DetachMaster() {
  if (master.block && master.block->holder.object == this) master.block->holder.object = nullptr;
}

u64 BTag::CalcTagCRC() const { return ShortKey() + Fnv1a64(NameC()); }

bool BTag::IsTagClass(u64 key) {
  return key == BTag::kShortKey || key == Tag::kShortKey || key == ExTag::kShortKey || key == LegacyTag::kShortKey ||
         IsInherited(key, BTag::kShortKey);
}

// ---- Tag ----

Cell* Tag::Create() { return nullptr; }

Tag::Tag(HCell& tagOwner, Cell* tagValue, const DynamicString<wchar_t>& tagName)
    : BTag(tagOwner, tagName), value(tagValue ? tagValue : new Cell()) {}

Tag::~Tag() { DetachMaster(); }

namespace {
// `other` as a Tag, or null when it is not one.
const Tag* AsTag(const Cell& other) {
  if (!BTag::IsTagClass(other.ShortKey())) return nullptr;
  const BTag& tag = static_cast<const BTag&>(other);
  return tag.IsTag() ? static_cast<const Tag*>(&tag) : nullptr;
}
}  // namespace

void Tag::Copy(const Cell& other) {
  const Tag* src = AsTag(other);
  if (!src || src == this) return;
  name = src->name;
  flags = (src->flags & ~kDirtyFlag) | (flags & kDirtyFlag);
  value->Copy(*src->value);
  if (src->HasLinks()) SynapserM().CopyLinks(*src->synapser);
}

void Tag::CopyValue(const Cell& other) {
  const Tag* src = AsTag(other);
  if (!src || src == this) return;
  value->CopyValue(*src->value);
}

void Tag::Dirty() {
  if ((flags & kDirtyFlag) == 0) {
    flags |= kDirtyFlag;
    if (owner) owner->Dirty();
  }
  if (HasLinks()) synapser->DirtyLinks();
}

void Tag::DirtyRecur() {
  Dirty();
  value->DirtyRecur();
}

void Tag::Refresh() {
  if ((flags & kDirtyFlag) == 0) return;
  flags &= ~kDirtyFlag;
  value->Refresh();
}

bool Tag::operator==(const Cell& other) const {
  if (other.ShortKey() != ShortKey()) return false;
  const Tag& tag = static_cast<const Tag&>(other);
  return value->operator==(*tag.value);
}

u64 Tag::CalcTagCRC() const { return BTag::CalcTagCRC() + value->ShortKey(); }

// ---- ExTag ----

Cell* ExTag::Create() { return nullptr; }

ExTag::ExTag(HCell& tagOwner, const DynamicString<wchar_t>& tagName) : BTag(tagOwner, tagName) {}

ExTag::~ExTag() { DetachMaster(); }

void ExTag::Copy(const Cell& other) {
  if (&other == this || !BTag::IsTagClass(other.ShortKey())) return;
  name = static_cast<const BTag&>(other).name;
}

void ExTag::Dirty() {
  if (owner) owner->Dirty();
  if (HasLinks()) synapser->DirtyLinks();
}

void ExTag::SetTag(Tag& tag) {
  target = &tag;
  Synapser& links = tag.SynapserM();
  links.DropDeadLinks();
  links.Link(*this);
}

void ExTag::ReleaseTag() {
  Tag* tag = target.Get();
  if (!tag) return;
  if (tag->synapser) {
    SSlave<Cell> self(this);
    tag->synapser->DeleteFast(self);
  }
  target = nullptr;
}

// ---- LegacyTag ----

Cell* LegacyTag::Create() { return nullptr; }

LegacyTag::LegacyTag(HCell& tagOwner, double oldVer, Cell* tagValue, const DynamicString<wchar_t>& tagName,
                     double newVer, const TagPath& tagPath)
    : Tag(tagOwner, tagValue, tagName), oldVersion(oldVer), newVersion(newVer) {
  path.Copy(tagPath);
}
