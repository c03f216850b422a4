#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"

#include <atomic>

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

namespace {

// Bumped by every registration: answers remembered before it may be stale.
std::atomic<u32> g_registry_generation{1};

// Recent answers of IsInherited, per thread, in a small direct-mapped table. An entry holds
// for the registry generation and entry count it was computed with.
struct InheritAnswer {
  u64 key = 0;
  u64 base = 0;
  u32 generation = 0;
  s32 entries = 0;
  bool answer = false;
};
constexpr size_t kInheritSlots = 256;
thread_local InheritAnswer t_inherit_answers[kInheritSlots];

bool WalkBases(u64 key, u64 base) {
  // A chain longer than the registry has entries can only be a loop in the base keys.
  const s32 maxSteps = Cell::s_cell_table.entries + 1;
  u64 current = key;
  for (s32 step = 0; current != 0 && step <= maxSteps; ++step) {
    if (current == base) return true;
    const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(current));
    if (!entry || !entry->second.BaseShortKeyStat) break;
    current = entry->second.BaseShortKeyStat();
  }
  return false;
}

bool IsInheritedFrom(u64 key, u64 base) {
  if (key == base) return true;
  InheritAnswer& a = t_inherit_answers[(key ^ (base * 0x9E3779B97F4A7C15ull)) >> 56];
  const u32 generation = g_registry_generation.load(std::memory_order_relaxed);
  const s32 entries = Cell::s_cell_table.entries;
  if (a.key != key || a.base != base || a.generation != generation || a.entries != entries) {
    a.answer = WalkBases(key, base);
    a.key = key;
    a.base = base;
    a.generation = generation;
    a.entries = entries;
  }
  return a.answer;
}

}  // namespace

bool Cell::IsInherited(u64 key, u64 base1, u64 base2, u64 base3, u64 base4) {
  const u64 bases[4] = {base1, base2, base3, base4};
  for (u64 base : bases) {
    if (base == 0) break;
    if (IsInheritedFrom(key, base)) return true;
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
  g_registry_generation.fetch_add(1, std::memory_order_relaxed);
  auto* entry = new Pair<HashKeySimple, s_CellDescriptor>{HashKeySimple(key), s_CellDescriptor{create, baseShortKeyStat}};
  if (s_cell_table.Move(entry, 1)) return true;
  delete entry;
  return false;
}
