// Named slots of a hierarchical cell.
//
//   BTag       base of all tags: the owner, the name and the tag's links (a Synapser made on
//              first need); self-mastered, so that links can point at tags
//   Tag        owns one value cell and carries the tag's dirty mark (bit 0 of `flags`)
//   ExTag      stands for a Tag of another cell, through a weak reference
//   LegacyTag  a tag of an older data version and the path to where its data belongs now
//
// Tags are made by their owner's class and never through the registry. The owner holds its
// tags in its `tags` list and deletes them in list order. Main thread only.
//
// Tag record (one per Tag in HCell::Export):
//   name           string form
//   value key      u64, ShortKey() of the value
//   block size     u64, bytes of the record after this field
//   version        string form, the data version written with "%f" (5.500000)
//   value payload  the value's Export(writer, false)
//   links flag     u8, 1 when the links record (Synapser) follows
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Synapser.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPath.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

class HCell;

// The name of a declared tag, which lives as long as the program: tags refer to it instead of
// copying it.
struct StaticTagName {
  const wchar_t* text;
};

class BTag : public Cell {
  CELL_CLASS_KEYS(BTag, Cell)

public:
  // Embedded: the tag masters itself. Its block is made when the tag is first watched (most
  // tags never are); a tag is never handed to SMaster::TakeOver.
  mutable SMaster<BTag> master;
  HCell* owner = nullptr;  // the cell whose `tags` hold this tag; not owned
  DynamicString<wchar_t> name;
  SObject<Synapser> synapser;  // null until the first link

  BTag(HCell& owner, const DynamicString<wchar_t>& name);
  BTag(HCell& owner, const wchar_t* name);
  BTag(HCell& owner, StaticTagName name);
  BTag(const BTag&) = delete;
  BTag& operator=(const BTag&) = delete;
  ~BTag() override;

  bool IsThisSM() const override { return true; }
  // The owner's location with this tag's step (~index) last, the tag's class key and the
  // owner's checksum plus CalcTagCRC(); false with `key` 0 when the owner has none.
  bool CalculateCellLocation(CellLocation& out) const override;
  SRef<Cell>* ThisSM() override { return &OwnMaster(); }
  SRef<Cell>* ThisSL() override { return &OwnMaster(); }
  const SRef<Cell>* ThisSMC() const override { return &OwnMaster(); }
  const SRef<Cell>* ThisSLC() const override { return &OwnMaster(); }

  // ShortKey() + the FNV-1a-64 hash of the name, per character.
  virtual u64 CalcTagCRC() const;
  virtual bool IsTag() const { return false; }
  virtual bool IsExTag() const { return false; }

  // The tag's synapser, made when missing.
  Synapser& SynapserM() { return *synapser.ObjDefer(); }
  // Whether the tag has a synapser with at least one link.
  bool HasLinks() const { return synapser && synapser->links.count > 0; }
  // The name as a C string ("" when empty).
  const wchar_t* NameC() const { return name.TextOrEmpty(); }

  // Whether class `key` is a tag class.
  static bool IsTagClass(u64 key);

protected:
  // Every shared reference reads null from here on.
  void DetachMaster();

private:
  // The embedded master, with its block.
  SMaster<BTag>& OwnMaster() const;
};

class Tag : public BTag {
  CELL_CLASS_KEYS(Tag, BTag)

public:
  static constexpr s32 kDirtyFlag = 1;

  s32 flags = 5;  // bit 0: dirty; bit 2 is set and carries no meaning
  SObject<Cell> value;  // never null after construction

  // Takes over `value` (a plain Cell when null).
  Tag(HCell& owner, Cell* value, const DynamicString<wchar_t>& name);
  Tag(HCell& owner, Cell* value, const wchar_t* name);
  Tag(HCell& owner, Cell* value, StaticTagName name);
  ~Tag() override;

  // Name, flags (keeping this tag's dirty bit), value and, when `other` has links, the links.
  void Copy(const Cell& other) override;
  // Only the value.
  void CopyValue(const Cell& other) override;
  // Marks the tag and its owner once, and the clean linked cells on every call.
  void Dirty() override;
  void DirtyRecur() override;
  void Refresh() override;
  bool IsDirty() const override { return (flags & kDirtyFlag) != 0; }
  // Equal class keys and equal values; names are not compared.
  bool operator==(const Cell& other) const override;
  // BTag's checksum + the value's class key.
  u64 CalcTagCRC() const override;
  bool IsTag() const override { return true; }

  // Writes the record from the block size on; the links only when `withLinks` is set and
  // the tag has live links. False when the value's or the links' export fails.
  bool ExportTagData(MemBlockWriter& writer, bool withLinks) const;
  // Reads name, value key and block size. False when they cannot be read or the block size
  // is larger than the bytes that remain.
  static bool ImportTagHeader(MemBlockReader& reader, DynamicString<wchar_t>& name, u64& key, u64& size);
  // Reads the record after the header into this tag: the version, the value (which changes
  // only when its whole payload was read), the links flag and the links (see
  // Synapser::ImportSynapser). Marks the tag dirty once the value is read.
  bool ImportTagData(MemBlockReader& reader, CellLinkList* links);
};

class ExTag : public BTag {
  CELL_CLASS_KEYS(ExTag, BTag)

public:
  SSlave<Tag> target;  // the tag this one stands for; null until set

  ExTag(HCell& owner, const DynamicString<wchar_t>& name);
  ExTag(HCell& owner, const wchar_t* name);
  ExTag(HCell& owner, StaticTagName name);
  ~ExTag() override;

  // The name only.
  void Copy(const Cell& other) override;
  // Marks the owner and the clean linked cells.
  void Dirty() override;
  // An external tag equals nothing, not even itself.
  bool operator==(const Cell& /*other*/) const override { return false; }
  bool IsExTag() const override { return true; }

  // Points `target` at `tag` and links `tag` to this external tag (dead links of `tag` are
  // dropped first).
  void SetTag(Tag& tag);
  // Removes the target's first link to this external tag and clears `target`.
  void ReleaseTag();
};

class LegacyTag : public Tag {
  CELL_CLASS_KEYS(LegacyTag, Tag)

public:
  double oldVersion = 0;  // last data version that stored this tag
  double newVersion = 0;  // version at which `path` is resolved
  TagPath path;  // where the data belongs now, from the owner

  LegacyTag(HCell& owner, double oldVersion, Cell* value, const DynamicString<wchar_t>& name, double newVersion,
            const TagPath& path);
  ~LegacyTag() override = default;
};
