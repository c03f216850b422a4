// HCell: the hierarchical cell, and the declared-tag pattern of classes with tags.
//
// An HCell OWNS its children and its tags (Containers, deleted in list order, tags first),
// watches its parent (the parent HCell, or the Tag whose value it is) through a weak
// reference, and is self-mastered: its embedded master never deletes it, its structural owner
// does. The dirty flag rises towards the root and stops at the first cell already dirty;
// Refresh skips clean subtrees. Children and tags grow one slot at a time. Main thread only.
//
// Declared tags. A class with tags lists them once, as a static array of s_TagDecl made with
// DeclareTag<V> and DeclareExTag, and writes three short overrides:
//
//   class Panel : public HCell {
//     CELL_CLASS_KEYS(Panel, HCell)
//   public:
//     static const s_TagDecl kTags[];  // {DeclareTag<IntCell>(L"Count", &IniTagValue<IntCell, 0>), ...}
//     static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 2, kTagsEnd = kTagsBegin + kTagCount;
//     Panel() { AllocTags(); }
//     void AllocTags() override { HCell::AllocTags(); AllocTagLevel(kTagsBegin, kTags, kTagCount); }
//     void DefaultTags() override { DefaultTagLevel(kTagsBegin, kTags, kTagCount); HCell::DefaultTags(); }
//     // only with dirt-synapse tags:
//     void Refresh() override { DirtSynapLevel(kTagsBegin, kTags, kTagCount); HCell::Refresh(); }
//   };
//
// A derived class declares its own level on top of its base's in the same way, starting at
// its base's kTagsEnd.
//
// Legacy tags (tags an older data version stored, and where their data goes now) are
// declared the same way, as a static array of s_LegacyTagDecl made with DeclareLegacyTag<V>,
// numbered from the base's kLegacyTagsEnd. Each level chains to its base first:
//
//   static const s_LegacyTagDecl kLegacyTags[];
//   static constexpr s32 kLegacyTagsBegin = HCell::kLegacyTagsEnd, kLegacyTagCount = 1,
//                        kLegacyTagsEnd = kLegacyTagsBegin + kLegacyTagCount;
//   static void FindLegacyTag(s_LegacyTagQuery& q) {
//     HCell::FindLegacyTag(q);
//     FindLegacyTagLevel(q, kLegacyTagsBegin, kLegacyTags, kLegacyTagCount);
//   }
//   void AllocLegacyTag(int number, SObject<LegacyTag>& out) override {
//     if (!AllocLegacyTagLevel(number, kLegacyTagsBegin, kLegacyTags, kLegacyTagCount, out))
//       HCell::AllocLegacyTag(number, out);
//   }
//   int LegacyTagFindByVerName(double v, const wchar_t* name, double limit) const override {
//     return RunLegacyTagQuery(&FindLegacyTag, v, name, nullptr, limit);
//   }
//   int LegacyTagFindByVerNameKey(double v, const wchar_t* name, u64 key, double limit) const override {
//     return RunLegacyTagQuery(&FindLegacyTag, v, name, &key, limit);
//   }
//
// Stored form (Import / Export): u32 number of Tags (external tags are not written), then one
// tag record per Tag in list order (Tag.h). Import at the current data version must match
// the class tag for tag; older data is matched by name and value class and through legacy
// tags. Problems are logged with LogHCell. Every record is read from a copy of its own bytes
// (the block size after its header), so a value never reads into the next record and the
// reader always moves on by exactly one record.
//
// Locations (CellLocation.h): CalculateCellLocation climbs from a cell to the gated root
// above it; GetCellFromHierarchy, called on a gated root, follows a location back down and
// checks the target's class and path checksum (CalcHCellPathCRC).
#pragma once

#include <type_traits>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"

class CellLocation;
class GateKey;
class VirtualGate;

// One entry of a declared tag list.
struct s_TagDecl {
  const wchar_t* name = L"";
  // The tag with its new value; `name` is the declaration's own, which the tag may refer to.
  BTag* (*make)(HCell& owner, const wchar_t* name) = nullptr;
  void (*ini)(Cell& value) = nullptr;  // the declared default value; null for none
  bool hierarchical = false;  // the value derives from HCell
  bool dirtSynapse = false;
};

// One entry of a declared legacy tag list.
struct s_LegacyTagDecl {
  const wchar_t* name = L"";
  u64 valueKey = 0;  // class key of the value the old version stored
  Cell* (*makeValue)() = nullptr;  // a new value of that class
  double oldVersion = 0;  // last data version that stored the tag
  double newVersion = 0;  // version at which the path is resolved
  void (*makePath)(TagPath& path) = nullptr;  // where the data belongs now
};

// A running search for the legacy tag that takes a stored tag (see LegacyTagFindByVerName).
struct s_LegacyTagQuery {
  double version = 0;
  const wchar_t* name = L"";
  const u64* key = nullptr;  // value class to match; null matches any
  double limit = 0;
  int best = -1;  // number of the best legacy tag so far
  double bestDistance = 0;
};

class HCell : public Cell {
  CELL_CLASS_KEYS(HCell, Cell)

public:
  // Ancestors a cell may have (through parents and tags); deeper connections are refused.
  static constexpr s32 kMaxDepth = 512;
  // End of the declared tags and legacy tags of this level: HCell declares none.
  static constexpr s32 kTagsEnd = 0;
  static constexpr s32 kLegacyTagsEnd = 0;

  SMaster<HCell> master{this};  // embedded: the cell masters itself
  SSlave<Cell> parent;  // the parent HCell or the Tag holding this cell; null for a root
  Container<HCell> children;
  Container<BTag> tags;  // in declaration order
  bool dirty = true;

  HCell() = default;
  HCell(const HCell&) = delete;
  HCell& operator=(const HCell&) = delete;
  // Watchers read null first; then the tags and the children are deleted in list order.
  ~HCell() override;

  // Tag by tag over the common prefix; `other` must be a hierarchical cell. Children are not
  // copied.
  void Copy(const Cell& other) override;
  void CopyValue(const Cell& other) override;
  void Dirty() override;
  void DirtyRecur() override;
  void Refresh() override;
  // Runs a ScriptCell action: its product goes to this cell's own Processing. Always null.
  SSlave<Cell> Processing(const Cell& action) override;
  bool IsDirty() const override { return dirty; }
  bool IsThisSM() const override { return true; }
  bool IsProcess(u64 key) const override;
  // Equal class keys and tags equal index by index; children are not compared.
  bool operator==(const Cell& other) const override;
  SRef<Cell>* ThisSM() override { return &master; }
  SRef<Cell>* ThisSL() override { return &master; }
  const SRef<Cell>* ThisSMC() const override { return &master; }
  const SRef<Cell>* ThisSLC() const override { return &master; }
  // The gate key of the gated root above, the child and tag steps down to this cell, its class
  // key and CalcHCellPathCRC(). False, with `key` 0, when no gated root is above.
  bool CalculateCellLocation(CellLocation& out) const override;
  // On a gated root: the cell `location` leads to when its class key and checksum still
  // match; null otherwise. The location's gate key is not looked at.
  SSlave<Cell> GetCellFromHierarchy(const CellLocation& location) override;
  // Reads the tag records of data version `version` (see the header comment). False, after
  // logging, for newer data, a bad tag count, an unreadable header or record at the current
  // version, and a legacy tag whose path leads nowhere; records read before stay imported.
  // Marks the cell dirty on success.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  // Writes the tag records, with the tags' live links when `withLinks` is set. False when a
  // value or a link cannot be written (the bytes are then incomplete).
  bool Export(MemBlockWriter& writer, bool withLinks) const override;

  virtual void AllocTags() {}
  virtual void DefaultTags() {}
  // Creates legacy tag `number` of the class into `out`; nothing for undeclared numbers.
  virtual void AllocLegacyTag(int number, SObject<LegacyTag>& out);
  // Appends `cell`, growing the list by `step` when full, then Dirty().
  virtual void ConnectChild(HCell* cell, int step);
  // Inserts `cell` at `index` (clamped to the list), then Dirty().
  virtual void ConnectChild(HCell* cell, int index, int step);
  // Whether a cell of class `key` may become a child: any hierarchical cell.
  virtual bool IsConnectable(u64 key) const;
  // The gate of a gated root, and its key; null for other cells.
  virtual VirtualGate* GateP() const { return nullptr; }
  virtual const GateKey* GateKeyC() const { return nullptr; }
  // Number of the legacy tag that takes a stored tag, or -1.
  virtual int LegacyTagFindByVerName(double version, const wchar_t* name, double limit) const;
  virtual int LegacyTagFindByVerNameKey(double version, const wchar_t* name, u64 key, double limit) const;

  // False when `other` is a direct child of this cell or this cell a direct child of `other`.
  bool IsUnconnected(const HCell* other) const;
  // Makes `cell` the last child and takes ownership of it. Refused (the caller keeps `cell`)
  // when the two are directly connected, when IsConnectable refuses its class, when `cell`
  // is this cell or one of its ancestors, or when this cell already has kMaxDepth ancestors.
  void ConnectAdd(HCell* cell);
  // ConnectAdd for a cell the caller hands over: `cell` when it was taken; otherwise `cell` is
  // deleted and the answer is null (null for a null `cell`).
  HCell* Adopt(HCell* cell);
  template <class C>
  C* Adopt(C* cell) {
    return static_cast<C*>(Adopt(static_cast<HCell*>(cell)));
  }
  // ConnectAdd, then a reference to `cell` when it was accepted; null otherwise.
  SSlave<HCell> CreateChildAdd(HCell* cell);
  // Removes `cell` from the children, deletes it and marks this cell dirty; nothing when it
  // is not a child.
  void DisconnectChild(const HCell* cell);
  // Asks a live parent HCell to delete this cell; nothing when the parent is a tag or gone.
  // Nothing may touch the cell afterwards.
  void DisconnectFromParent();
  // Makes `tag` the parent: this cell is its value.
  void ConnectTagParent(Tag& tag);
  // Index of the first tag of any kind named exactly `name`, or -1.
  int FindTag(const wchar_t* name) const;
  // Number of tags whose IsTag() is true.
  int CalcTagsCount() const;
  // Tag `index` when it is a Tag (or LegacyTag); null otherwise.
  Tag* TagP(s32 index) const;
  // The HCell above this one: the parent, or the owner of the parent tag; null for a root.
  HCell* ParentHCell() const;
  // Points every external tag linked from a tag of this tree back at that tag.
  void ReconnectExTags();
  // Confirms the pending links of every tag of this tree (Synapser::ConfirmPending).
  void ConfirmPendingLinks();
  // Path checksum: CRC-64/WE of (55000, children, tags) as int32 and each tag's CalcTagCRC()
  // as u64, plus the same for every ancestor (plus CalcTagCRC() of a tag on the way), plus
  // the class key of each; all sums modulo 2^64.
  u64 CalcHCellPathCRC() const;
  // The gated root above this cell (this cell when it is one), appending the steps from this
  // cell up to it to `path`, nearest first; null when there is none.
  const HCell* ClimbToGatedRoot(DynamicArray<int>& path) const;
  // Climbs to the gated root, appending the steps to `out.path` after the steps already there
  // (those below this cell), then turns the path round to run from the root and gives `out` a
  // copy of the root's gate key. False, with `out` cleared, when there is no gated root or its
  // key cannot be copied; the caller sets the key and checksum of the located cell or tag.
  bool LocateFromGatedRoot(CellLocation& out) const;
  // Follows `path` from this cell to a cell and a tag index (-1 for the cell itself): by
  // name when `version` is not -1 or `path.byName` is set (legacy tags of `version` take
  // part), by tag index otherwise. False when the path leads nowhere.
  bool EvalTagPath(SSlave<HCell>& outCell, Index& outIndex, const TagPath& path, double version);
  // Index of `tag` in `tags`, or -1.
  int TagIndex(const BTag* tag) const;
  // Index of `child` in `children`, or -1.
  int ChildIndex(const HCell* child) const;
  // `cell` as a hierarchical cell when it is one; null otherwise.
  static HCell* AsHCell(Cell* cell);
  static const HCell* AsHCell(const Cell* cell);

  // Deep copy of `source` and its descendants, owned by the caller, with links between cells
  // of the tree redirected into the copy. A descendant whose class the registry cannot make
  // is left out with its subtree; null when the root cannot be made.
  static HCell* CloneHierarchy(const HCell& source);

protected:
  // Appends the missing tags of one declared level whose first tag has index `first`.
  void AllocTagLevel(s32 first, const s_TagDecl* decl, s32 n);
  // Applies the declared defaults of one level, from its last tag to its first.
  void DefaultTagLevel(s32 first, const s_TagDecl* decl, s32 n);
  // For a dirty cell: refreshes each dirty dirt-synapse tag of one level and marks its clean
  // linked cells.
  void DirtSynapLevel(s32 first, const s_TagDecl* decl, s32 n);

  // Legacy tag levels. HCell declares none.
  static void FindLegacyTag(s_LegacyTagQuery& /*query*/) {}
  // Offers the legacy tags of one level to `query`: those of its name (and key) whose
  // distance oldVersion - version is at least 0 and below the limit; the smallest distance
  // wins, a later declaration winning a tie.
  static void FindLegacyTagLevel(s_LegacyTagQuery& query, s32 first, const s_LegacyTagDecl* decl, s32 n);
  // Runs a query through a class's FindLegacyTag chain; the number found or -1.
  static int RunLegacyTagQuery(void (*find)(s_LegacyTagQuery&), double version, const wchar_t* name, const u64* key,
                               double limit);
  // Creates legacy tag `number` into `out` when it belongs to this level; false otherwise.
  bool AllocLegacyTagLevel(int number, s32 first, const s_LegacyTagDecl* decl, s32 n, SObject<LegacyTag>& out);

private:
  bool EvalTagPathDepth(SSlave<HCell>& outCell, Index& outIndex, const TagPath& path, double version, int depth);
};

// Builders of declared tags.
template <class V>
BTag* MakeDeclaredTag(HCell& owner, const wchar_t* name) {
  V* value = new V();
  Tag* tag = new Tag(owner, value, StaticTagName{name});
  if constexpr (std::is_base_of_v<HCell, V>) value->ConnectTagParent(*tag);
  return tag;
}

inline BTag* MakeDeclaredExTag(HCell& owner, const wchar_t* name) { return new ExTag(owner, StaticTagName{name}); }

// A value tag of class V; `ini` sets the declared default value (for example IniTagValue).
template <class V>
constexpr s_TagDecl DeclareTag(const wchar_t* name, void (*ini)(Cell&) = nullptr, bool dirtSynapse = false) {
  return s_TagDecl{name, &MakeDeclaredTag<V>, ini, std::is_base_of_v<HCell, V>, dirtSynapse};
}

constexpr s_TagDecl DeclareExTag(const wchar_t* name) { return s_TagDecl{name, &MakeDeclaredExTag, nullptr, false, false}; }

template <class V>
Cell* MakeLegacyValue() {
  return new V();
}

// A legacy tag named `name` whose value is of class V; `makePath` builds its path.
template <class V>
constexpr s_LegacyTagDecl DeclareLegacyTag(const wchar_t* name, double oldVersion, double newVersion,
                                           void (*makePath)(TagPath&)) {
  return s_LegacyTagDecl{name, V::kShortKey, &MakeLegacyValue<V>, oldVersion, newVersion, makePath};
}

// Default function of a value cell with an Ini(value) operation.
template <class V, auto Default>
void IniTagValue(Cell& value) {
  static_cast<V&>(value).Ini(Default);
}
