// ScriptCell: a stored chain of cells that evaluates to one cell, usually an action.
//
// `items` OWNS its pairs, in order: each is the class key of a cell (in a U64Cell) and an
// optional memory block with that cell's exported payload; an item without a block stands for
// a cell in its default state. The container grows one slot at a time. A script is a plain
// stored value: it is copied and stored with its holder and evaluated by whoever holds it
// (ExeSM); it is not itself processed by its links.
//
// Script record: int32 item count, then per item a presence byte (1), the u64 class key and
// the optional memory block (presence byte, then u64 size and the bytes when present).
// Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/HashContainer.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class HCell;

class ScriptCell : public Cell {
  CELL_CLASS_KEYS(ScriptCell, Cell)

public:
  using Item = Pair<U64Cell, SObject<MemBlock>>;

  // Scripts nested in scripts (a script yielding a script, or processed while another is
  // evaluated) run this many levels deep at most; deeper ones yield nothing.
  static constexpr s32 kMaxNesting = 16;

  Container<Item> items;

  ScriptCell() = default;
  ~ScriptCell() override = default;

  // The items become copies of the other script's items: same keys, blocks copied byte for
  // byte with the same chunk size. Nothing when `other` is not a script.
  void Copy(const Cell& other) override;
  // Replaces the items. False, and the items unchanged, when the data ends early, a count is
  // refused or an item is stored as absent.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  // False when an item slot is empty (such a record could not be read back).
  bool Export(MemBlockWriter& writer, bool withLinks) const override;

  // Appends an item of class `key`, taking `payload` (null: the cell in its default state).
  void AddItem(u64 key, MemBlock* payload = nullptr);
  // Appends an item with `cell`'s class key and its exported payload; false, and nothing
  // appended, when the export fails.
  bool AddItem(const Cell& cell);

  // Evaluates the script: the last item's cell is the running result; each earlier item's
  // cell, from the last but one to the first, processes the running result and then takes its
  // place. Every cell is made fresh through the registry and read from its block at data
  // version 0.0. The result, owned by the reference; null when the script is empty, an item
  // is missing, a class cannot be made or a payload cannot be read.
  SMaster<Cell> ExeSM() const;

  // The script branch of HCell::Processing: when `action` is a script, evaluates it and hands
  // the result to `receiver`'s own Processing, then destroys it. Always a null result.
  static SSlave<Cell> ProcessInHCell(HCell& receiver, const Cell& action);
};
