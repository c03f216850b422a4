/*
 * Keeps a tag's links and carries actions and dirty marks along them. Both go through Walk, which
 * drops dead links as it meets them. Import adds empty placeholder links and hands references to
 * them to the caller's list, so these must stay allocated until they are confirmed. Export writes
 * the locations of live links only.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Synapser.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellLocation.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

Synapser::~Synapser() {
  // A visited cell may start another walk, so the guards of all running walks are marked, from the
  // innermost outwards.
  for (WalkGuard* g = walking; g; g = g->outer) g->destroyed = true;
}

bool Synapser::Link(const Cell& cell) {
  SSlave<Cell>* link = new SSlave<Cell>(&cell);
  // The new reference reads null when the cell can't be watched, so it is deleted before it
  // reaches the list.
  if (!link->Get()) {
    delete link;
    return false;
  }
  links.Move(link, 1);
  return true;
}

void Synapser::CopyLinks(const Synapser& other) {
  if (&other == this) return;
  Clear();
  links.ReAllocMem(links.count + other.links.count);
  for (const SSlave<Cell>* link : other.links) links.Move(link ? new SSlave<Cell>(*link) : new SSlave<Cell>(), 1);
}

void Synapser::Clear() {
  // Pending links are moved to the front in their order while the others are deleted.
  s32 kept = 0;
  for (s32 i = 0; i < links.count; ++i) {
    SSlave<Cell>* link = links.items[i];
    if (link && IsPending(link))
      links.items[kept++] = link;
    else
      delete link;
  }
  links.count = kept;
}

SSlave<Cell> Synapser::ProcessAction(const Cell& action) {
  SSlave<Cell> result;
  Walk([&](Cell& cell) {
    SSlave<Cell> r = cell.Processing(action);
    // A null result doesn't replace an earlier one.
    if (r.Get()) result = r;
  });
  return result;
}

void Synapser::DirtyLinks() {
  Walk([](Cell& cell) {
    if (!cell.IsDirty()) cell.Dirty();
  });
}

void Synapser::DropDeadLinks() {
  Walk([](Cell&) {});
}

void Synapser::DeleteFast(SSlave<Cell>& cell) {
  const Cell* target = cell.Get();
  if (!target) return;
  for (s32 i = 0; i < links.count; ++i) {
    if (links.items[i] && links.items[i]->Get() == target) {
      // `pending` holds bare addresses, so the entry must go before the link is deleted.
      ForgetPending(links.items[i]);
      links.DeleteFast(i);
      return;
    }
  }
}

bool Synapser::Find(const SSlave<Cell>& cell) const {
  const Cell* target = cell.Get();
  if (!target) return false;
  for (const SSlave<Cell>* link : links)
    if (link && link->Get() == target) return true;
  return false;
}

SSlave<Cell>& Synapser::AddPendingLink() {
  SSlave<Cell>* link = new SSlave<Cell>();
  links.Move(link, 1);
  pending.Add(link, 1);
  return *link;
}

void Synapser::ForgetPending(const SSlave<Cell>* link) {
  for (s32 i = 0; i < pending.count; ++i) {
    if (pending.data[i] == link) {
      // The last entry fills the gap, as order doesn't matter here.
      pending.data[i] = pending.data[pending.count - 1];
      --pending.count;
      return;
    }
  }
}

bool Synapser::IsPending(const SSlave<Cell>* link) const {
  for (const SSlave<Cell>* p : pending)
    if (p == link) return true;
  return false;
}

s32 Synapser::LiveLinks() const {
  s32 n = 0;
  for (const SSlave<Cell>* link : links)
    if (link && link->Get()) ++n;
  return n;
}

bool Synapser::ImportSynapser(MemBlockReader& reader, CellLinkList* list) {
  s32 n = 0;
  if (!reader.ReadNext(n)) return false;
  for (s32 i = 0; i < n; ++i) {
    CellLocation location;
    if (!location.ImportData(reader)) return false;
    if (!list) continue;
    SSlave<Cell>& link = AddPendingLink();
    // The pair refers to the link object itself. Links are allocated one by one, so growing the
    // list doesn't move them.
    list->Move(new Pair<CellLocation, SSlave<Cell>&>{location, link}, 16);
  }
  return true;
}

bool Synapser::ExportSynapser(MemBlockWriter& writer) const {
  // The count must cover exactly the links written below, which skip dead ones by the same test.
  const u32 n = static_cast<u32>(LiveLinks());
  writer.AddRaw(&n, sizeof(n));
  for (const SSlave<Cell>* link : links) {
    const Cell* cell = link ? link->Get() : nullptr;
    if (!cell) continue;
    CellLocation location;
    // The count and earlier locations are already written at this point, so a false return means
    // the output can't be used.
    if (!cell->CalculateCellLocation(location) || location.key == 0) return false;
    if (!location.ExportData(writer)) return false;
  }
  return true;
}
