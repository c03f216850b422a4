/*
 * Stores a chain of cells as class keys with payload blocks and turns it back into live cells on
 * demand. AddItem exports a cell into a block; MakeItemCell reverses that through the registry.
 * ExeSM folds the chain from last to first into one cell, and ProcessInHCell passes that cell to a
 * receiver, with a file-wide counter limiting how deep this may recurse.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

namespace {
// Smallest stored item: presence byte, class key, payload presence byte.
constexpr u64 kMinItemBytes = 1 + 8 + 1;

// Depth of the scripts being processed through ProcessInHCell.
s32 g_script_nesting = 0;

// Every block before the tail is full, so only the tail's length comes from usedInLast: with
// chunks of 256 and 88 used in the last of three, 256 + 256 + 88 = 600 bytes are copied.
MemBlock* CopyBlock(const MemBlock& src) {
  MemBlock* copy = new MemBlock(src.chunkSize);
  MemBlockWriter writer(*copy);
  for (const MemBlock::Block* node = src.head; node; node = node->next) {
    const u64 n = node == src.tail ? src.usedInLast : src.chunkSize;
    writer.AddRaw(node->data, n);
    if (node == src.tail) break;
  }
  return copy;
}

// The cell of one item, owned by the caller; null when it cannot be made or read.
Cell* MakeItemCell(const ScriptCell::Item* item) {
  if (!item) return nullptr;
  Cell* cell = Cell::CreateFromKey(item->first.value);
  if (!cell) return nullptr;
  if (item->second) {
    MemBlockReader reader(*item->second);
    if (!cell->Import(reader, 0.0, nullptr)) {
      delete cell;
      return nullptr;
    }
  }
  return cell;
}
}  // namespace

Cell* ScriptCell::Create() { return new ScriptCell(); }

void ScriptCell::Copy(const Cell& other) {
  const ScriptCell* o = CellCast<ScriptCell>(other);
  // Copying onto itself must stop here, since the Reset below would destroy the source items.
  if (o == this || !o) return;
  const ScriptCell& src = *o;
  items.Reset();
  items.ReAllocMem(src.items.count);
  for (const Item* from : src.items) {
    if (!from) {
      // An empty slot stays an empty slot, so positions match the source.
      items.Move(nullptr, 1);
      continue;
    }
    Item* item = new Item();
    item->first.value = from->first.value;
    if (from->second) item->second.Reset(CopyBlock(*from->second));
    items.Move(item, 1);
  }
}

bool ScriptCell::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  s32 n = 0;
  if (!reader.ReadNext(n)) return false;
  // Bounds the count before memory is reserved for it: with 25 bytes left, 25 / 10 = 2, so a count
  // of 3 is refused.
  if (n < 0 || static_cast<u64>(n) > reader.RemainingBytes() / kMinItemBytes) return false;
  Container<Item> read;
  read.ReAllocMem(n);
  for (s32 i = 0; i < n; ++i) {
    u8 present = 0;
    if (!reader.ReadNext(present) || present == 0) return false;
    Item* item = new Item();
    // The container takes the item before its payload is read, so an early return frees it along
    // with the others.
    read.Move(item, 1);
    if (!ImportKeyedMemBlock(item->first.value, item->second, reader)) return false;
  }
  items.Reset();
  MoveCont(items, read);
  return true;
}

bool ScriptCell::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  const s32 n = items.count;
  writer.AddRaw(&n, sizeof(n));
  for (const Item* item : items) {
    if (!item) return false;
    const u8 present = 1;
    writer.AddRaw(&present, 1);
    if (!ExportKeyedMemBlock(item->first.value, item->second, writer)) return false;
  }
  return true;
}

void ScriptCell::AddItem(u64 key, MemBlock* payload) {
  Item* item = new Item();
  item->first.value = key;
  item->second.Reset(payload);
  items.Move(item, 1);
}

bool ScriptCell::AddItem(const Cell& cell) {
  MemBlock* payload = new MemBlock();
  MemBlockWriter writer(*payload);
  // The block is still owned here until the export succeeds; after that the new item owns it.
  if (!cell.Export(writer, false)) {
    delete payload;
    return false;
  }
  AddItem(cell.ShortKey(), payload);
  return true;
}

SMaster<Cell> ScriptCell::ExeSM() const {
  if (items.count <= 0) return SMaster<Cell>();
  Cell* running = MakeItemCell(items.items[items.count - 1]);
  if (!running) return SMaster<Cell>();
  // For items A, B, C the running cell starts as C; B processes C, then A processes B, and A is
  // returned. A single item is returned without any processing.
  for (s32 i = items.count - 2; i >= 0; --i) {
    Cell* cell = MakeItemCell(items.items[i]);
    if (!cell) {
      delete running;
      return SMaster<Cell>();
    }
    cell->Processing(*running);
    delete running;
    // The processed cell itself, not a clone of it: a clone would lose what Copy does not
    // carry, such as the children an action just gained.
    running = cell;
  }
  return SMaster<Cell>::TakeOver(running);
}

SSlave<Cell> ScriptCell::ProcessInHCell(HCell& receiver, const Cell& action) {
  // The key must match exactly, so a class derived from ScriptCell is not evaluated here.
  if (action.ShortKey() != kShortKey || g_script_nesting >= kMaxNesting) return SSlave<Cell>();
  ++g_script_nesting;
  SMaster<Cell> result = static_cast<const ScriptCell&>(action).ExeSM();
  // The depth stays raised during this call, because the receiver may be handed another script and
  // come back here.
  if (Cell* cell = result.Get()) receiver.Processing(*cell);
  --g_script_nesting;
  return SSlave<Cell>();
}
