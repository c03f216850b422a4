#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

#include <cstdint>
#include <cwchar>
#include <limits>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/LogHCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace {
// Whether `other` is a hierarchical cell that HCell operations may read as one.
bool IsHCell(const HCell& self, const Cell& other) {
  return other.ShortKey() == self.ShortKey() || Cell::IsInherited(other.ShortKey(), HCell::kShortKey);
}

u64 AddressKey(const void* p) { return static_cast<u64>(reinterpret_cast<std::uintptr_t>(p)); }

// Steps a climb or a path walk may take; no real hierarchy comes near.
constexpr s32 kMaxClimb = 4 * HCell::kMaxDepth;
// Legacy paths that lead through further legacy tags.
constexpr int kMaxLegacyChain = 16;

// Whether the stored name equals `name` exactly, length included.
bool SameName(const DynamicString<wchar_t>& stored, const wchar_t* name) {
  const size_t len = stored.count > 0 ? static_cast<size_t>(stored.count - 1) : 0;
  if (!name) name = L"";
  if (std::wcslen(name) != len) return false;
  return len == 0 || std::wmemcmp(stored.data, name, len) == 0;
}

// Moves the next `size` bytes of `reader` into `out` (emptied first): each record is read from
// a block of its own, so no value reads past its record. False when fewer bytes are left.
bool TakeRecord(MemBlockReader& reader, u64 size, MemBlock& out) {
  out.Clear();
  if (size > reader.RemainingBytes()) return false;
  MemBlockWriter writer(out);
  u8 piece[4096];
  for (u64 left = size; left > 0;) {
    const u64 take = left < sizeof(piece) ? left : sizeof(piece);
    if (!reader.ReadNextRaw(piece, take)) return false;
    writer.AddRaw(piece, take);
    left -= take;
  }
  return true;
}

void PutS32(u8* at, s32 v) {
  const u32 u = static_cast<u32>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(u >> (8 * i));
}

void PutU64(u8* at, u64 v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<u8>(v >> (8 * i));
}

// CRC-64/WE of (55000, children, tags) and the tags' CalcTagCRC(), plus the class key.
u64 OwnPathCRC(const HCell& cell) {
  u8 head[12];
  PutS32(head, 55000);
  PutS32(head + 4, cell.children.count);
  PutS32(head + 8, cell.tags.count);
  u64 crc = CalcCrc64WE(head, sizeof(head));
  for (const BTag* tag : cell.tags) {
    u8 bytes[8];
    PutU64(bytes, tag ? tag->CalcTagCRC() : 0);
    crc = CalcCrc64WE(bytes, sizeof(bytes), crc);
  }
  return crc + cell.ShortKey();
}
}  // namespace

Cell* HCell::Create() { return new HCell(); }

HCell::~HCell() {
  if (master.block && master.block->holder.object == this) master.block->holder.object = nullptr;
  tags.Reset();
  children.Reset();
  parent.Release();
}

void HCell::Copy(const Cell& other) {
  if (&other == this || !IsHCell(*this, other)) return;
  const HCell& src = static_cast<const HCell&>(other);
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
  return key == kAddChildAct || key == kScriptCell || key == kReplaceAct || IsInherited(key, kIdxCell);
}

bool HCell::operator==(const Cell& other) const {
  if (other.ShortKey() != ShortKey()) return false;
  const HCell& src = static_cast<const HCell&>(other);
  for (s32 i = 0; i < tags.count; ++i) {
    if (i >= src.tags.count) return false;
    const BTag* a = tags.items[i];
    const BTag* b = src.tags.items[i];
    if (!a || !b || !a->operator==(*b)) return false;
  }
  return true;
}

void HCell::AllocLegacyTag(int /*number*/, SObject<LegacyTag>& /*out*/) {}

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
  for (const HCell* child : children)
    if (child == other) return false;
  for (const HCell* child : other->children)
    if (child == this) return false;
  return true;
}

HCell* HCell::ParentHCell() const {
  Cell* p = parent.Get();
  if (!p) return nullptr;
  if (BTag::IsTagClass(p->ShortKey())) return static_cast<BTag*>(p)->owner;
  return static_cast<HCell*>(p);
}

void HCell::ConnectAdd(HCell* cell) {
  if (!cell || !IsUnconnected(cell) || !IsConnectable(cell->ShortKey())) return;
  // A cell may not become its own descendant, and trees stay within kMaxDepth levels.
  s32 depth = 0;
  for (const HCell* up = this; up; up = up->ParentHCell()) {
    if (up == cell || depth >= kMaxDepth) return;
    ++depth;
  }
  ConnectChild(cell, 1);
  cell->parent = this;
}

HCell* HCell::Adopt(HCell* cell) {
  if (!cell) return nullptr;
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
  if (!cell || children.count == 0 || children.items[children.count - 1] != cell) return SSlave<HCell>();
  return SSlave<HCell>(cell);
}

void HCell::DisconnectChild(const HCell* cell) {
  if (!cell) return;
  for (s32 i = 0; i < children.count; ++i) {
    if (children.items[i] == cell) {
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

HCell* HCell::CloneHierarchy(const HCell& source) {
  // A cell of the walk, its copy and the index of its next child.
  struct Frame {
    const HCell* source;
    HCell* copy;
    s32 next;
  };
  // Count the source tree's cells, following children only.
  s32 cells = 0;
  {
    DynamicArray<Frame> stack;
    stack.Add(Frame{&source, nullptr, 0}, 16);
    while (stack.count > 0) {
      Frame& top = stack.data[stack.count - 1];
      if (top.next == 0) ++cells;
      if (top.next < top.source->children.count) {
        const HCell* child = top.source->children.items[top.next++];
        if (child) stack.Add(Frame{child, nullptr, 0}, 16);
      } else {
        --stack.count;
      }
    }
  }

  Cell* made = source.Clone();
  if (!made) return nullptr;
  if (!made->IsThisSM() || !CellIsA<HCell>(made)) {
    delete made;
    return nullptr;
  }
  HCell* root = static_cast<HCell*>(made);

  // Source cell address -> its copy.
  HashContainer<HashKeySimple, HCell*> copies;
  s32 slots = 1;
  while (slots < cells && slots < (1 << 30)) slots *= 2;
  copies.ResizeAndRehash(slots);
  copies.Move(new Pair<HashKeySimple, HCell*>{HashKeySimple(AddressKey(&source)), root}, 1);

  // Rebuild the shape, top-down.
  DynamicArray<Frame> stack;
  stack.Add(Frame{&source, root, 0}, 16);
  while (stack.count > 0) {
    Frame& top = stack.data[stack.count - 1];
    if (top.next >= top.source->children.count) {
      --stack.count;
      continue;
    }
    const HCell* child = top.source->children.items[top.next++];
    HCell* parentCopy = top.copy;
    if (!child) continue;
    Cell* childMade = child->Clone();
    if (!childMade) continue;  // not creatable: left out with its subtree
    HCell* childCopy = childMade->IsThisSM() ? CellCast<HCell>(childMade) : nullptr;
    if (!childCopy) {
      delete childMade;
      continue;
    }
    if (!parentCopy->Adopt(childCopy)) continue;  // refused: left out with its subtree
    copies.Move(new Pair<HashKeySimple, HCell*>{HashKeySimple(AddressKey(child)), childCopy}, 1);
    stack.Add(Frame{child, childCopy, 0}, 16);
  }

  // Links between cells of the source tree now lead to their copies.
  DynamicArray<HCell*> walk;
  walk.Add(root, 16);
  while (walk.count > 0) {
    HCell* cell = walk.data[--walk.count];
    for (BTag* tag : cell->tags) {
      if (!tag || !tag->IsTag() || !tag->HasLinks()) continue;
      for (SSlave<Cell>* link : tag->synapser->links) {
        if (!link) continue;
        const Cell* target = link->Get();
        if (!target) continue;
        const auto* found = copies.FindP(HashKeySimple(AddressKey(target)));
        if (found) *link = found->second;
      }
    }
    for (s32 i = cell->children.count - 1; i >= 0; --i)
      if (cell->children.items[i]) walk.Add(cell->children.items[i], 16);
  }
  return root;
}

// ---- locations ----

HCell* HCell::AsHCell(Cell* cell) {
  if (!cell || !cell->IsThisSM() || BTag::IsTagClass(cell->ShortKey())) return nullptr;
  return static_cast<HCell*>(cell);
}

const HCell* HCell::AsHCell(const Cell* cell) { return AsHCell(const_cast<Cell*>(cell)); }

int HCell::TagIndex(const BTag* tag) const {
  for (s32 i = 0; i < tags.count; ++i)
    if (tags.items[i] == tag) return i;
  return -1;
}

int HCell::ChildIndex(const HCell* child) const {
  for (s32 i = 0; i < children.count; ++i)
    if (children.items[i] == child) return i;
  return -1;
}

u64 HCell::CalcHCellPathCRC() const {
  u64 total = 0;
  const HCell* cell = this;
  for (s32 steps = 0; cell && steps < kMaxClimb; ++steps) {
    total += OwnPathCRC(*cell);
    const Cell* p = cell->parent.Get();
    if (!p) break;
    if (p->ShortKey() == Tag::kShortKey) {
      const Tag* tag = static_cast<const Tag*>(p);
      total += tag->CalcTagCRC();
      cell = tag->owner;
    } else {
      cell = BTag::IsTagClass(p->ShortKey()) ? nullptr : AsHCell(p);
    }
  }
  return total;
}

const HCell* HCell::ClimbToGatedRoot(DynamicArray<int>& path) const {
  const HCell* cell = this;
  for (s32 steps = 0; steps < kMaxClimb; ++steps) {
    if (cell->GateP()) return cell;
    const Cell* p = cell->parent.Get();
    if (!p) return nullptr;
    if (BTag::IsTagClass(p->ShortKey())) {
      const BTag* tag = static_cast<const BTag*>(p);
      const int index = tag->owner ? tag->owner->TagIndex(tag) : -1;
      if (index < 0) return nullptr;
      path.Add(~index, 8);
      cell = tag->owner;
    } else {
      const HCell* up = AsHCell(p);
      const int index = up ? up->ChildIndex(cell) : -1;
      if (index < 0) return nullptr;
      path.Add(index, 8);
      cell = up;
    }
  }
  return nullptr;
}

bool HCell::CalculateCellLocation(CellLocation& out) const {
  out.Clear();
  const HCell* root = ClimbToGatedRoot(out.path);
  GateKey* key = root ? CellLocation::CloneGateKey(root->GateKeyC()) : nullptr;
  if (!key) {
    out.Clear();
    return false;
  }
  ReverseArray(out.path.data, out.path.count);
  out.gateKey.Reset(key);
  out.key = ShortKey();
  out.crc = CalcHCellPathCRC();
  return true;
}

SSlave<Cell> HCell::GetCellFromHierarchy(const CellLocation& location) {
  const bool namesTag = IsInherited(location.key, BTag::kShortKey);
  Cell* current = this;
  const BTag* reachedTag = nullptr;
  for (s32 i = 0; i < location.path.count; ++i) {
    HCell* cell = AsHCell(current);
    if (!cell) return SSlave<Cell>();
    const int step = location.path[i];
    if (step >= 0) {
      if (cell->children.count <= step || !cell->children.items[step]) return SSlave<Cell>();
      current = cell->children.items[step];
      continue;
    }
    const int k = ~step;
    if (cell->tags.count <= k || !cell->tags.items[k]) return SSlave<Cell>();
    BTag* tag = cell->tags.items[k];
    if (i == location.path.count - 1 && namesTag) {
      reachedTag = tag;
      current = tag;
    } else {
      if (tag->ShortKey() != Tag::kShortKey) return SSlave<Cell>();
      current = static_cast<Tag*>(tag)->value.object;
      if (!current) return SSlave<Cell>();
    }
  }
  if (current->ShortKey() != location.key) return SSlave<Cell>();
  u64 crc = 0;
  if (reachedTag) {
    if (!reachedTag->owner) return SSlave<Cell>();
    crc = reachedTag->owner->CalcHCellPathCRC() + reachedTag->CalcTagCRC();
  } else {
    const HCell* cell = AsHCell(current);
    if (!cell) return SSlave<Cell>();
    crc = cell->CalcHCellPathCRC();
  }
  if (crc != location.crc) return SSlave<Cell>();
  return SSlave<Cell>(current);
}

// ---- tag paths ----

bool HCell::EvalTagPath(SSlave<HCell>& outCell, Index& outIndex, const TagPath& path, double version) {
  return EvalTagPathDepth(outCell, outIndex, path, version, 0);
}

bool HCell::EvalTagPathDepth(SSlave<HCell>& outCell, Index& outIndex, const TagPath& path, double version, int depth) {
  if (depth > kMaxLegacyChain || path.count <= 0) return false;
  const s_TagPathItem* first = path.items[0];
  if (!first || first->key == 0 || !IsInherited(ShortKey(), first->key)) return false;

  if (version != -1 || path.byName) {
    Container<LegacyTag> made;  // legacy tags met on the way live until the end
    HCell* current = this;
    BTag* foundTag = nullptr;
    s32 foundIndex = -1;
    LegacyTag* foundLegacy = nullptr;
    bool afterParent = false;
    for (s32 i = 0; i < path.count; ++i) {
      const s_TagPathItem* item = path.items[i];
      if (!item) return false;
      if (foundTag) {
        HCell* next = foundTag->IsTag() ? AsHCell(static_cast<Tag*>(foundTag)->value.object) : nullptr;
        if (!next) return false;
        current = next;
      } else if (foundLegacy) {
        HCell* next = AsHCell(foundLegacy->value.object);
        if (!next) return false;
        current = next;
      }
      foundTag = nullptr;
      foundIndex = -1;
      foundLegacy = nullptr;
      afterParent = false;
      const wchar_t* name = item->name ? item->name : L"";
      if (name[0] == 0) {
        outCell = current;
        outIndex.value = -1;
        return true;
      }
      if (std::wcscmp(name, L"PARENT") == 0) {
        Cell* p = current->parent.Get();
        if (!p) return false;
        HCell* up = BTag::IsTagClass(p->ShortKey()) ? static_cast<BTag*>(p)->owner : AsHCell(p);
        if (!up) return false;
        current = up;
        afterParent = true;
        continue;
      }
      LegacyTag* legacy = nullptr;
      if (version != -1) {
        const int number = current->LegacyTagFindByVerName(version, name, std::numeric_limits<double>::max());
        if (number >= 0) {
          SObject<LegacyTag> holder;
          current->AllocLegacyTag(number, holder);
          if (holder) {
            legacy = holder.Release();
            made.Move(legacy, 4);
          }
        }
      }
      const int index = current->FindTag(name);
      if (!legacy && index < 0) return false;
      if (legacy && (index < 0 || version == legacy->oldVersion)) {
        foundLegacy = legacy;
      } else {
        foundTag = current->tags.items[index];
        foundIndex = index;
      }
    }
    if (foundTag) {
      outCell = current;
      outIndex.value = foundIndex;
      return true;
    }
    if (foundLegacy)
      return current->EvalTagPathDepth(outCell, outIndex, foundLegacy->path, foundLegacy->newVersion, depth + 1);
    if (afterParent) {
      outCell = current;
      outIndex.value = -1;
      return true;
    }
    return false;
  }

  // By tag index.
  HCell* current = this;
  s32 selected = first->index.value;
  if (selected < 0) {
    outCell = current;
    outIndex.value = -1;
    return true;
  }
  for (s32 i = 1; i < path.count; ++i) {
    const s_TagPathItem* item = path.items[i];
    Tag* tag = current->TagP(selected);
    if (!item || !tag || item->key == 0 || !IsInherited(tag->value->ShortKey(), item->key)) return false;
    HCell* next = AsHCell(tag->value.object);
    if (!next) return false;
    current = next;
    selected = item->index.value;
    if (selected < 0) {
      outCell = current;
      outIndex.value = -1;
      return true;
    }
  }
  if (selected >= current->tags.count) return false;
  outCell = current;
  outIndex.value = selected;
  return true;
}

// ---- legacy tags ----

void HCell::FindLegacyTagLevel(s_LegacyTagQuery& query, s32 first, const s_LegacyTagDecl* decl, s32 n) {
  if (!decl) return;
  const wchar_t* name = query.name ? query.name : L"";
  for (s32 i = 0; i < n; ++i) {
    if (std::wcscmp(decl[i].name, name) != 0) continue;
    if (query.key && decl[i].valueKey != *query.key) continue;
    const double distance = decl[i].oldVersion - query.version;
    if (!(distance >= 0 && distance < query.limit)) continue;
    if (query.best < 0 || distance <= query.bestDistance) {
      query.best = first + i;
      query.bestDistance = distance;
    }
  }
}

int HCell::RunLegacyTagQuery(void (*find)(s_LegacyTagQuery&), double version, const wchar_t* name, const u64* key,
                             double limit) {
  s_LegacyTagQuery query;
  query.version = version;
  query.name = name;
  query.key = key;
  query.limit = limit;
  find(query);
  return query.best;
}

bool HCell::AllocLegacyTagLevel(int number, s32 first, const s_LegacyTagDecl* decl, s32 n, SObject<LegacyTag>& out) {
  if (!decl || number < first || number >= first + n) return false;
  const s_LegacyTagDecl& d = decl[number - first];
  TagPath path;
  if (d.makePath) d.makePath(path);
  out.Reset(new LegacyTag(*this, d.oldVersion, d.makeValue ? d.makeValue() : nullptr, d.name, d.newVersion, path));
  return true;
}

// ---- tag records ----

bool HCell::Export(MemBlockWriter& writer, bool withLinks) const {
  const u32 n = static_cast<u32>(CalcTagsCount());
  writer.AddRaw(&n, sizeof(n));
  for (const BTag* b : tags) {
    if (!b || !b->IsTag()) continue;
    const Tag* tag = static_cast<const Tag*>(b);
    ExportString(tag->name, writer);
    const u64 key = tag->value->ShortKey();
    writer.AddRaw(&key, sizeof(key));
    if (!tag->ExportTagData(writer, withLinks)) return false;
  }
  return true;
}

bool HCell::Import(MemBlockReader& reader, double version, CellLinkList* links) {
  if (tags.count == 0) AllocTags();
  const wchar_t* log = LogPath();
  const wchar_t* self = FullKey();
  if (version > kDataVersion) {
    LogHCell(log, L"Error", self, kDataVersion, nullptr, nullptr, L"Cannot import newer version: %.4f!", version);
    return false;
  }
  s32 n = 0;
  if (!reader.ReadNext(n) || n < 0) {
    LogHCell(log, L"Error", self, version, nullptr, nullptr, L"Invalid tags count!");
    return false;
  }

  if (version == kDataVersion) {
    if (n != CalcTagsCount()) {
      LogHCell(log, L"Error", self, kDataVersion, nullptr, nullptr, L"Imported tags count doesn't match with HCell!");
      return false;
    }
    for (s32 i = 0; i < tags.count; ++i) {
      Tag* tag = TagP(i);
      if (!tag) continue;
      const wchar_t* valueKey = tag->value->FullKey();
      DynamicString<wchar_t> name;
      u64 key = 0, size = 0;
      if (!Tag::ImportTagHeader(reader, name, key, size)) {
        LogHCell(log, L"Error", self, kDataVersion, valueKey, tag->NameC(), L"Header import failed!");
        return false;
      }
      MemBlock record;
      TakeRecord(reader, size, record);  // the header checked that the bytes are there
      if (key != tag->value->ShortKey() || !SameName(name, tag->NameC())) {
        LogHCell(log, L"Warning", self, kDataVersion, valueKey, tag->NameC(),
                 L"Tag skipped, expected key is %llx but imported key is %llx and name '%ls'!",
                 static_cast<unsigned long long>(tag->value->ShortKey()), static_cast<unsigned long long>(key),
                 name.TextOrEmpty());
        continue;
      }
      MemBlockReader recordReader(record);
      if (!tag->ImportTagData(recordReader, links)) {
        LogHCell(log, L"Error", self, kDataVersion, valueKey, tag->NameC(), L"Tag import failed!");
        return false;
      }
    }
    Dirty();
    return true;
  }

  constexpr const wchar_t* kReleaseDetail = L"FEATURE DISABLED IN RELEASE!";
  for (s32 r = 0; r < n; ++r) {
    DynamicString<wchar_t> name;
    u64 key = 0, size = 0;
    if (!Tag::ImportTagHeader(reader, name, key, size)) {
      LogHCell(log, L"Error", self, version, nullptr, nullptr, L"Import of tag header failed!");
      return false;
    }
    MemBlock record;
    TakeRecord(reader, size, record);  // the header checked that the bytes are there
    MemBlockReader recordReader(record);
    const wchar_t* stored = name.TextOrEmpty();
    const int number = LegacyTagFindByVerNameKey(version, stored, key, std::numeric_limits<double>::max());
    SObject<LegacyTag> legacy;
    if (number >= 0) AllocLegacyTag(number, legacy);

    if (!legacy) {
      Tag* match = nullptr;
      for (s32 i = 0; i < tags.count && !match; ++i) {
        Tag* tag = TagP(i);
        if (tag && tag->value->ShortKey() == key && SameName(name, tag->NameC())) match = tag;
      }
      if (match)
        match->ImportTagData(recordReader, links);  // a record that fails is skipped
      else
        LogHCell(log, L"Warning", self, version, kReleaseDetail, stored,
                 L"No matching tag or legacy tag in new version, tag was skipped!");
      continue;
    }

    // The legacy tag lives for this record only: links read into it would outlive it.
    const bool read = legacy->ImportTagData(recordReader, nullptr);
    SSlave<HCell> target;
    Index index(-1);
    HCell* targetCell = nullptr;
    if (EvalTagPath(target, index, legacy->path, legacy->newVersion)) targetCell = target.Get();
    if (!targetCell || index.value < 0 || index.value >= targetCell->tags.count ||
        !targetCell->tags.items[index.value]) {
      LogHCell(log, L"Error", self, version, kReleaseDetail, stored,
               L"Legacy tag '%ls' version %.4f points to invalid path!", legacy->NameC(), legacy->oldVersion);
      return false;
    }
    BTag* destination = targetCell->tags.items[index.value];
    if (!destination->IsTag()) {
      LogHCell(log, L"Error", self, version, kReleaseDetail, stored,
               L"Legacy tag '%ls' version %.4f must point to Tag or LegacyTag!", legacy->NameC(), legacy->oldVersion);
      continue;
    }
    // A record that could not be read hands nothing over.
    if (read) static_cast<Tag*>(destination)->value->Processing(*legacy->value);
  }
  Dirty();
  return true;
}

void HCell::AllocTagLevel(s32 first, const s_TagDecl* decl, s32 n) {
  if (!decl || n <= 0 || tags.count < first) return;
  tags.ReAllocMem(first + n);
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
    if (decl[i].hierarchical && tag->value->IsThisSM()) static_cast<HCell*>(tag->value.object)->DefaultTags();
  }
}

void HCell::DirtSynapLevel(s32 first, const s_TagDecl* decl, s32 n) {
  if (!dirty || !decl) return;
  for (s32 i = 0; i < n; ++i) {
    if (!decl[i].dirtSynapse) continue;
    Tag* tag = TagP(first + i);
    if (!tag || !tag->IsDirty()) continue;
    tag->Refresh();
    if (tag->HasLinks()) tag->synapser->DirtyLinks();
  }
}
