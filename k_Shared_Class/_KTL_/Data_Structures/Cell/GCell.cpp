#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"

GCellTable GCell::s_gcelltable;

namespace {
// Hierarchies loaded one inside the other while links are resolved; deeper chains of linked
// hierarchies leave their links empty.
constexpr s32 kMaxNestedLoads = 64;
s32 g_nestedLoads = 0;

// Whether `cell` is a gated cell that the table owns (a factory may have entered it).
bool IsTableCell(const Cell* cell) {
  const GCell* gated = CellCast<GCell>(cell);
  return gated && GCell::s_gcelltable.Holds(gated);
}

// A new hierarchical cell of the chunk's class when that class derives from `base`; null
// otherwise. A cell that the table turns out to own is left to the table.
HCell* MakeFromChunk(const Chunk& chunk, u64 base) {
  Cell* made = Cell::CreateFromKey(chunk.key, base);
  if (!made || IsTableCell(made)) return nullptr;
  if (!made->IsThisSM() || !Cell::IsInherited(made->ShortKey(), base)) {
    delete made;
    return nullptr;
  }
  return static_cast<HCell*>(made);
}

// Moves `next` past the subtree of a chunk with `children` children; false when the chunks
// end first.
bool SkipSubtree(const Container<Chunk>& chunks, s32& next, u64 children) {
  u64 remaining = children;
  while (remaining > 0) {
    if (next >= chunks.count || !chunks.items[next]) return false;
    remaining = remaining - 1 + chunks.items[next++]->children;
  }
  return true;
}

// Whether the registry can make a gate for `key`.
bool CanOpenGate(const GateKey& key) {
  const u64 gateKey = key.GateShortKey();
  if (!Cell::IsInherited(gateKey, VirtualGate::kShortKey)) return false;
  const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(gateKey));
  return entry && entry->second.Create;
}

// The root that a stored location names: `root` for its own key, else the table's cell for
// the key, else a new table entry loaded through its gate. Null when there is none.
HCell* FindLinkedRoot(GCell& root, const GateKey* own, const CellLocation& location) {
  const GateKey* key = location.gateKey.object;
  if (!key) return nullptr;
  if (own && *own == *key) return &root;
  if (auto* entry = GCell::s_gcelltable.FindMP(*key); entry && entry->second.object) return entry->second.object;
  if (!CanOpenGate(*key) || g_nestedLoads >= kMaxNestedLoads) return nullptr;
  GCell* made = new GCell(*key);  // owned by the table from here on
  if (!made->gate) return nullptr;
  Container<Chunk> loaded;
  if (made->gate->LoadChunks(loaded)) {
    if (auto* entry = GCell::s_gcelltable.FindMP(*key)) {
      ++g_nestedLoads;
      GCell::Create(entry->second, loaded);
      --g_nestedLoads;
    }
  }
  auto* entry = GCell::s_gcelltable.FindMP(*key);
  return entry ? entry->second.object : nullptr;
}
}  // namespace

Cell* GCell::Create() { return new GCell(); }

VirtualGate* GCell::MakeGate(const GateKey& key) {
  Cell* made = Cell::CreateFromKey(key.GateShortKey(), VirtualGate::kShortKey);
  if (!made) return nullptr;
  VirtualGate* gate = made->IsThisSM() ? CellCast<VirtualGate>(made) : nullptr;
  if (!gate) delete made;
  return gate;
}

VirtualGate* GCell::FindGate(const GateKey& key) {
  GCellTable::PairType* entry = s_gcelltable.FindMP(key);
  GCell* cell = entry ? entry->second.object : nullptr;
  return cell ? cell->gate.object : nullptr;
}

GCell::GCell(const GateKey& key, Detached) {
  gate.Reset(MakeGate(key));
  if (gate) gate->IniKey(key);
}

GCell::GCell(const GateKey& key) : GCell(key, Detached{}) {
  Cell* made = key.Clone();
  GateKey* copy = CellCast<GateKey>(made);
  if (!copy) delete made;
  auto* pair = new GCellTable::PairType{SObject<const GateKey>(copy), SObject<GCell>(this)};
  // The hash table refuses insertions until it has slots; the table gets the size the
  // application gives it when nobody sized it first.
  if (s_gcelltable.table.count < 1) s_gcelltable.ResizeAndRehash(64);
  if (!s_gcelltable.Move(pair, 1)) {
    pair->second.Release();
    delete pair;
  }
}

GCell::~GCell() { gate.Reset(); }

void GCell::Dirty() {
  if (gate) gate->Dirty();
  HCell::Dirty();
}

const GateKey* GCell::GateKeyC() const { return gate ? &gate->Key() : nullptr; }

bool GCell::Create(SObject<GCell>& target, Container<Chunk>& chunks) {
  if (!target.object || chunks.count < 1 || !chunks.items[0]) return false;
  const Chunk& first = *chunks.items[0];
  GCell* root = static_cast<GCell*>(MakeFromChunk(first, GCell::kShortKey));
  if (!root) return false;

  CellLinkList links;
  MemBlockReader rootReader(first.data);
  if (!root->Import(rootReader, first.VersionValue(), &links)) {
    delete root;
    return false;
  }

  // Rebuild the shape: per level the cell, the children its chunk announced and the child
  // chunks taken so far (a skipped child counts as taken).
  struct Level {
    HCell* cell;
    u64 expected;
    u64 taken;
  };
  DynamicArray<Level> stack;
  stack.Add(Level{root, first.children, 0}, 16);
  s32 next = 1;
  while (stack.count > 0) {
    Level& top = stack.data[stack.count - 1];
    if (top.taken >= top.expected) {
      --stack.count;
      continue;
    }
    ++top.taken;
    HCell* parent = top.cell;
    if (next >= chunks.count || !chunks.items[next]) {
      delete root;
      return false;
    }
    const Chunk& chunk = *chunks.items[next++];
    HCell* child = MakeFromChunk(chunk, HCell::kShortKey);
    if (child) child = parent->Adopt(child);  // a refused child is deleted
    if (!child) {
      if (!SkipSubtree(chunks, next, chunk.children)) {
        delete root;
        return false;
      }
      continue;
    }
    MemBlockReader reader(chunk.data);
    if (!child->Import(reader, chunk.VersionValue(), &links)) {
      delete root;
      return false;
    }
    stack.Add(Level{child, chunk.children, 0}, 16);
  }

  // The new root takes the target's place and its gate.
  root->gate.Reset(target.object->gate.Release());
  target.Reset(root);

  const GateKey* own = root->GateKeyC();
  for (s32 i = 0; i < links.count; ++i) {
    auto* link = links.items[i];
    if (!link) continue;
    HCell* linkedRoot = FindLinkedRoot(*root, own, link->first);
    link->second = linkedRoot ? linkedRoot->GetCellFromHierarchy(link->first) : SSlave<Cell>();
  }
  root->ConfirmPendingLinks();
  root->ReconnectExTags();
  return true;
}

bool GCellTable::Holds(const GCell* cell) const {
  if (!cell) return false;
  for (const PairType* pair : table)
    if (pair && pair->second.object == cell) return true;
  return false;
}

void GCellTable::DestroyAll() {
  while (entries > 0 || table.count > 0) {
    Container<PairType> old(std::move(table));
    entries = 0;
    old.Reset();
  }
}
