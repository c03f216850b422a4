#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"

CellTable Cell::s_cell_table;

Cell* Cell::Create() { return new Cell(); }

void Cell::Copy(const Cell& /*other*/) {}

void Cell::CopyValue(const Cell& other) { Copy(other); }

SSlave<Cell> Cell::Processing(const Cell& /*action*/) { return SSlave<Cell>(); }

bool Cell::CalculateCellLocation(CellLocation& /*out*/) const { return false; }

SSlave<Cell> Cell::GetCellFromHierarchy(const CellLocation& /*location*/) { return SSlave<Cell>(); }

bool Cell::IsProcess(u64 /*actionKey*/) const { return false; }

bool Cell::Import(MemBlockReader& /*reader*/, double /*version*/, CellLinkList* /*links*/) { return true; }

bool Cell::Export(MemBlockWriter& /*writer*/, bool /*withLinks*/) const { return true; }

Cell* Cell::Clone() const {
  const auto* entry = s_cell_table.FindP(HashKeySimple(ShortKey()));
  if (!entry || !entry->second.Create) return nullptr;
  Cell* copy = entry->second.Create();
  if (copy) copy->Copy(*this);
  return copy;
}

bool Cell::IsInherited(u64 key, u64 base1, u64 base2, u64 base3, u64 base4) {
  const u64 bases[4] = {base1, base2, base3, base4};
  // A chain longer than the registry has entries can only be a loop in the base keys.
  const s32 maxSteps = s_cell_table.entries + 1;
  for (u64 base : bases) {
    if (base == 0) break;
    u64 current = key;
    for (s32 step = 0; current != 0 && step <= maxSteps; ++step) {
      if (current == base) return true;
      const auto* entry = s_cell_table.FindP(HashKeySimple(current));
      if (!entry || !entry->second.BaseShortKeyStat) break;
      current = entry->second.BaseShortKeyStat();
    }
  }
  return false;
}

Cell* Cell::CreateFromKey(u64 key, u64 requiredBase) {
  if (requiredBase != 0 && !IsInherited(key, requiredBase)) return nullptr;
  const auto* entry = s_cell_table.FindP(HashKeySimple(key));
  if (!entry || !entry->second.Create) return nullptr;
  return entry->second.Create();
}

bool Cell::RegisterClass(u64 key, Cell* (*create)(), u64 (*baseShortKeyStat)()) {
  // The hash table refuses insertions until it has slots; the registry gets the size the
  // application gives it when nobody sized it first.
  if (s_cell_table.table.count < 1) s_cell_table.ResizeAndRehash(64);
  auto* entry = new Pair<HashKeySimple, s_CellDescriptor>{HashKeySimple(key), s_CellDescriptor{create, baseShortKeyStat}};
  if (s_cell_table.Move(entry, 1)) return true;
  delete entry;
  return false;
}
