/*
 * Implements the named slots a hierarchical cell keeps its values in: lifetime, dirty marking,
 * links and the binary record of each slot. A change enters through Dirty(), which passes it up to
 * the owner and sideways to linked cells, while Refresh() clears the mark so that the next change
 * is passed up again. ExportTagData() writes the record from the size field on. Reading goes in
 * two steps, ImportTagHeader() first and then ImportTagData() on the same reader. Each tag is its
 * own master for shared references, so destruction has to detach that master before the tag's
 * content goes.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

// ---- BTag ----

Cell* BTag::Create() { return nullptr; }

BTag::BTag(HCell& tagOwner, const DynamicString<wchar_t>& tagName) : owner(&tagOwner), name(tagName) {}

BTag::BTag(HCell& tagOwner, const wchar_t* tagName) : owner(&tagOwner), name(tagName ? tagName : L"") {}

// The name only refers to the text here, so the text must outlive the tag.
BTag::BTag(HCell& tagOwner, StaticTagName tagName) : owner(&tagOwner) { name.Borrow(tagName.text ? tagName.text : L""); }

BTag::~BTag() { DetachMaster(); }

SMaster<BTag>& BTag::OwnMaster() const { return master.OwnBlockFor(const_cast<BTag*>(this)); }

void BTag::DetachMaster() {
  // Clearing the holder turns every shared reference to null. A second call, as when ~BTag()
  // follows ~Tag(), finds null instead of `this` and does nothing.
  if (master.block && master.block->holder.object == this) master.block->holder.object = nullptr;
}

u64 BTag::CalcTagCRC() const { return ShortKey() + Fnv1a64(NameC()); }

bool BTag::CalculateCellLocation(CellLocation& out) const {
  out.Clear();
  // The step is stored as ~index, which makes it negative: index 0 becomes -1 and index 3 becomes
  // -4. A tag without an owner, or not in its owner's list, has no location.
  const int index = owner ? owner->TagIndex(this) : -1;
  if (index < 0) return false;
  out.path.Add(~index, 8);
  if (!owner->LocateFromGatedRoot(out)) return false;
  out.key = ShortKey();
  out.crc = owner->CalcHCellPathCRC() + CalcTagCRC();
  return true;
}

bool BTag::IsTagClass(u64 key) {
  // The four known keys are compared first; the inheritance lookup is needed only for classes
  // derived from them.
  return key == BTag::kShortKey || key == Tag::kShortKey || key == ExTag::kShortKey || key == LegacyTag::kShortKey ||
         IsInherited(key, BTag::kShortKey);
}

// ---- Tag ----

Cell* Tag::Create() { return nullptr; }

// The other methods use `value` without a null check, so each constructor has to put a cell there.
Tag::Tag(HCell& tagOwner, Cell* tagValue, const DynamicString<wchar_t>& tagName)
    : BTag(tagOwner, tagName), value(tagValue ? tagValue : new Cell()) {}

Tag::Tag(HCell& tagOwner, Cell* tagValue, const wchar_t* tagName)
    : BTag(tagOwner, tagName), value(tagValue ? tagValue : new Cell()) {}

Tag::Tag(HCell& tagOwner, Cell* tagValue, StaticTagName tagName)
    : BTag(tagOwner, tagName), value(tagValue ? tagValue : new Cell()) {}

// Runs before `value` is destroyed. Left to ~BTag() alone, references would still reach the tag
// after its value was gone.
Tag::~Tag() { DetachMaster(); }

namespace {
// `other` as a Tag, or null when it is not one.
const Tag* AsTag(const Cell& other) {
  // The key test must come before the cast, since a cell of another class is no BTag. IsTag() then
  // rules out plain and external tags.
  if (!BTag::IsTagClass(other.ShortKey())) return nullptr;
  const BTag& tag = static_cast<const BTag&>(other);
  return tag.IsTag() ? static_cast<const Tag*>(&tag) : nullptr;
}
}  // namespace

void Tag::Copy(const Cell& other) {
  const Tag* src = AsTag(other);
  if (!src || src == this) return;
  name = src->name;
  // Everything but the dirty bit comes from the source: source 5 onto own 4 gives 4, source 4 onto
  // own 5 gives 5.
  flags = (src->flags & ~kDirtyFlag) | (flags & kDirtyFlag);
  value->Copy(*src->value);
  // A source without links leaves this tag's existing links in place.
  if (src->HasLinks()) SynapserM().CopyLinks(*src->synapser);
}

void Tag::CopyValue(const Cell& other) {
  const Tag* src = AsTag(other);
  if (!src || src == this) return;
  value->CopyValue(*src->value);
}

void Tag::Dirty() {
  // The owner hears only of the change from clean to dirty. The bit is set before the call, so a
  // call that comes back here does not go up again.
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
  // Cleared before the value refreshes, so a Dirty() arriving meanwhile leaves its mark.
  flags &= ~kDirtyFlag;
  value->Refresh();
}

bool Tag::operator==(const Cell& other) const {
  // Equal keys are also what makes the cast below valid.
  if (other.ShortKey() != ShortKey()) return false;
  const Tag& tag = static_cast<const Tag&>(other);
  return value->operator==(*tag.value);
}

u64 Tag::CalcTagCRC() const { return BTag::CalcTagCRC() + value->ShortKey(); }

namespace {
// The version text every record of this build carries.
const DynamicString<wchar_t>& RecordVersionText() {
  // Built on first use and then shared by all records.
  static const DynamicString<wchar_t> text = [] {
    DynamicString<wchar_t> t;
    WriteDataVersion(kDataVersion, kDataVersionRecordFormat, t);
    return t;
  }();
  return text;
}
}  // namespace

bool Tag::ExportTagData(MemBlockWriter& writer, bool withLinks) const {
  // The size is unknown until the payload is written, so a zero holds its place and is overwritten
  // at `at` in the end. With `at` 100 and a final block size of 150, the field gets 150 - 100 - 8
  // = 42.
  const u64 at = writer.block->Size();
  u64 size = 0;
  writer.AddRaw(&size, sizeof(size));
  ExportString(RecordVersionText(), writer);
  if (!value->Export(writer, false)) return false;
  // Dead links do not count, so a tag with nothing but dead links writes flag 0 and no links
  // record.
  const bool links = withLinks && synapser && synapser->LiveLinks() > 0;
  const u8 flag = links ? 1 : 0;
  writer.AddRaw(&flag, 1);
  if (links && !synapser->ExportSynapser(writer)) return false;
  size = writer.block->Size() - at - sizeof(size);
  return writer.Set(size, at);
}

bool Tag::ImportTagHeader(MemBlockReader& reader, DynamicString<wchar_t>& name, u64& key, u64& size) {
  // Locals keep the caller's variables unchanged on failure, though the reader has already moved
  // on.
  DynamicString<wchar_t> readName;
  u64 readKey = 0, readSize = 0;
  if (!ImportString(readName, reader) || !reader.ReadNext(readKey) || !reader.ReadNext(readSize)) return false;
  if (readSize > reader.RemainingBytes()) return false;
  name = readName;
  key = readKey;
  size = readSize;
  return true;
}

bool Tag::ImportTagData(MemBlockReader& reader, CellLinkList* links) {
  DynamicString<wchar_t> versionText;
  double version = kDataVersionNone;
  if (!ImportString(versionText, reader) || !ParseRecordVersion(versionText, version)) return false;
  // A hierarchical value is read into a copy and takes the copy's content only when the
  // whole payload was there; other values commit their payload themselves.
  Cell* scratch = HCell::AsHCell(value.object) ? value->Clone() : nullptr;
  if (scratch) {
    const bool ok = scratch->Import(reader, version, nullptr);
    if (ok) value->Copy(*scratch);
    delete scratch;
    if (!ok) return false;
    // Tag::Copy() keeps the dirty bit of the receiving tag, so copied content is marked
    // explicitly.
    value->DirtyRecur();
  } else if (!value->Import(reader, version, nullptr)) {
    return false;
  }
  // Comes before the links are read: the value has changed by now, even if the links then fail and
  // the result is false.
  Dirty();
  u8 flag = 0;
  if (!reader.ReadNext(flag)) return false;
  if (flag == 0) return true;
  return SynapserM().ImportSynapser(reader, links);
}

// ---- ExTag ----

Cell* ExTag::Create() { return nullptr; }

ExTag::ExTag(HCell& tagOwner, const DynamicString<wchar_t>& tagName) : BTag(tagOwner, tagName) {}

ExTag::ExTag(HCell& tagOwner, const wchar_t* tagName) : BTag(tagOwner, tagName) {}

ExTag::ExTag(HCell& tagOwner, StaticTagName tagName) : BTag(tagOwner, tagName) {}

ExTag::~ExTag() { DetachMaster(); }

void ExTag::Copy(const Cell& other) {
  if (&other == this || !BTag::IsTagClass(other.ShortKey())) return;
  name = static_cast<const BTag&>(other).name;
}

void ExTag::Dirty() {
  // There is no dirty bit here, so the owner is told on every call.
  if (owner) owner->Dirty();
  if (HasLinks()) synapser->DirtyLinks();
}

void ExTag::SetTag(Tag& tag) {
  // An earlier target keeps its link to this tag; ReleaseTag() can remove it only while `target`
  // still refers to that earlier tag.
  target = &tag;
  Synapser& links = tag.SynapserM();
  links.DropDeadLinks();
  links.Link(*this);
}

void ExTag::ReleaseTag() {
  Tag* tag = target.Get();
  if (!tag) return;
  // Tests the member instead of calling SynapserM(), which would make a synapser just to delete
  // from it.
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
  // The items are cloned, but the names in them stay pointers to the caller's texts, which must
  // outlive this tag.
  path.Copy(tagPath);
}
