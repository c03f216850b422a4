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
#pragma once

#include <type_traits>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"

class GateKey;
class VirtualGate;

// One entry of a declared tag list.
struct s_TagDecl {
  const wchar_t* name = L"";
  BTag* (*make)(HCell& owner, const wchar_t* name) = nullptr;  // the tag with its new value
  void (*ini)(Cell& value) = nullptr;  // the declared default value; null for none
  bool hierarchical = false;  // the value derives from HCell
  bool dirtSynapse = false;
};

class HCell : public Cell {
  CELL_CLASS_KEYS(HCell, Cell)

public:
  // Ancestors a cell may have (through parents and tags); deeper connections are refused.
  static constexpr s32 kMaxDepth = 512;
  // End of the declared tags of this level: HCell declares none.
  static constexpr s32 kTagsEnd = 0;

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
  bool IsDirty() const override { return dirty; }
  bool IsThisSM() const override { return true; }
  bool IsProcess(u64 key) const override;
  // Equal class keys and tags equal index by index; children are not compared.
  bool operator==(const Cell& other) const override;
  SRef<Cell>* ThisSM() override { return &master; }
  SRef<Cell>* ThisSL() override { return &master; }
  const SRef<Cell>* ThisSMC() const override { return &master; }
  const SRef<Cell>* ThisSLC() const override { return &master; }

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
};

// Builders of declared tags.
template <class V>
BTag* MakeDeclaredTag(HCell& owner, const wchar_t* name) {
  V* value = new V();
  Tag* tag = new Tag(owner, value, name);
  if constexpr (std::is_base_of_v<HCell, V>) value->ConnectTagParent(*tag);
  return tag;
}

inline BTag* MakeDeclaredExTag(HCell& owner, const wchar_t* name) { return new ExTag(owner, name); }

// A value tag of class V; `ini` sets the declared default value (for example IniTagValue).
template <class V>
constexpr s_TagDecl DeclareTag(const wchar_t* name, void (*ini)(Cell&) = nullptr, bool dirtSynapse = false) {
  return s_TagDecl{name, &MakeDeclaredTag<V>, ini, std::is_base_of_v<HCell, V>, dirtSynapse};
}

constexpr s_TagDecl DeclareExTag(const wchar_t* name) { return s_TagDecl{name, &MakeDeclaredExTag, nullptr, false, false}; }

// Default function of a value cell with an Ini(value) operation.
template <class V, auto Default>
void IniTagValue(Cell& value) {
  static_cast<V&>(value).Ini(Default);
}
