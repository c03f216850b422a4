// HCell: locations of cells in gated hierarchies and path checksums.
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"

namespace {
// Steps a climb or a path walk may take; no real hierarchy comes near.
constexpr s32 kMaxClimb = 4 * HCell::kMaxDepth;

// Bytes are laid out lowest first by shifting, so the checksum doesn't depend on the byte order of
// the machine.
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
  // A null tag still adds eight zero bytes, so the checksum covers its place in the list.
  for (const BTag* tag : cell.tags) {
    u8 bytes[8];
    PutU64(bytes, tag ? tag->CalcTagCRC() : 0);
    crc = CalcCrc64WE(bytes, sizeof(bytes), crc);
  }
  return crc + cell.ShortKey();
}
}  // namespace

// Tags are self-mastered too, so IsThisSM() alone would let them through to the cast. The class
// key check keeps them out.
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

// Adds up the checksums of this cell and of everything above it. A cell held as the value of a Tag
// climbs through that tag, adding its checksum, to the tag's owner. Any change in the child count
// or tags of a cell on the way up therefore changes the result.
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

// Collects the steps from this cell upwards, so the path comes out leaf first and the caller must
// reverse it. A cell that has a gate itself gives an empty path. Null means that no gate was found
// or that a parent doesn't list the cell below it.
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
      // Tag steps are stored as the complement, which is always negative: tag 0 becomes -1 and tag
      // 2 becomes -3. Child steps stay at 0 or above, so one int tells both kinds apart.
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

bool HCell::LocateFromGatedRoot(CellLocation& out) const {
  const HCell* root = ClimbToGatedRoot(out.path);
  GateKey* key = root ? CellLocation::CloneGateKey(root->GateKeyC()) : nullptr;
  // A failed climb may have left steps in the path, so the output is cleared before returning.
  if (!key) {
    out.Clear();
    return false;
  }
  ReverseArray(out.path.data, out.path.count);
  out.gateKey.Reset(key);
  return true;
}

bool HCell::CalculateCellLocation(CellLocation& out) const {
  out.Clear();
  if (!LocateFromGatedRoot(out)) return false;
  out.key = ShortKey();
  out.crc = CalcHCellPathCRC();
  return true;
}

// Follows the path down from this cell, then accepts the end only if both class key and checksum
// agree. For the path 2, -1 it enters child 2 and then the value of its tag 0. An empty path means
// this cell itself.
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
    // Only the last step may stop at the tag itself, and only when the location's key is a tag
    // class. Every other tag step passes on into the tag's value.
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
  // For a tag the checksum is its own plus that of its owner's climb, the same sum a climb through
  // the tag would add.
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
