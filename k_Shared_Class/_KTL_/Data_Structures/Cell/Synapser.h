// Synapser: the links of a tag, weak references to the cells it notifies.
//
// `links` OWNS its reference objects, not the linked cells; it grows by one slot at a time.
// A link whose cell is gone reads null (a dead link) and is dropped by the next walk that
// meets it: the last link moves into its place and is visited next, so every live link is
// visited exactly once per walk. Links appended by an import as placeholders (pending links)
// are kept by the walks, dead or not, until ConfirmPending: the import's list of unresolved
// links still refers to them. A walk survives the destruction of its own synapser by one of
// the visited cells; it then stops at once. Main thread only.
//
// Links record (inside a tag record): u32 number of links, then one cell location record
// (CellLocation.h) per link. Dead links are not written, so that a deleted target does not
// make its hierarchy unsaveable.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"

class Synapser {
public:
  Container<SSlave<Cell>> links;

  Synapser() = default;
  Synapser(const Synapser&) = delete;
  Synapser& operator=(const Synapser&) = delete;
  virtual ~Synapser();

  // Reads the links record. With `links` not null every location read adds a pending link
  // here and a pair of the location and that link to `links`, to be filled in when the
  // location is resolved; with null the locations are read and dropped. A count below 1 reads
  // nothing more. False at the first location that cannot be read.
  virtual bool ImportSynapser(MemBlockReader& reader, CellLinkList* links);
  // Writes the links record of the live links. False when a linked cell has no location
  // (it is not under a gated root).
  virtual bool ExportSynapser(MemBlockWriter& writer) const;

  // Appends a link to `cell`. Only self-mastered cells (hierarchical cells and tags) can be
  // watched: false, and nothing appended, for any other cell.
  bool Link(const Cell& cell);
  // Replaces every link that is not pending by a link to the same cell as the matching
  // link of `other`, in order (dead links of `other` give dead links).
  void CopyLinks(const Synapser& other);
  // Deletes every link that is not pending.
  void Clear();

  // Hands `action` to every linked cell; the last non-null result whose cell is alive.
  SSlave<Cell> ProcessAction(const Cell& action);
  // Calls Dirty() on every linked cell whose IsDirty() is false.
  void DirtyLinks();
  // Drops every dead link that is not pending.
  void DropDeadLinks();
  // Removes the first link to the same cell as `cell` (the last link takes its place).
  void DeleteFast(SSlave<Cell>& cell);
  // Whether a link points at the same cell as `cell` (never for a null `cell`).
  bool Find(const SSlave<Cell>& cell) const;
  // Number of links whose cell is alive.
  s32 LiveLinks() const;

  // Appends a null placeholder link that the walks keep until ConfirmPending.
  SSlave<Cell>& AddPendingLink();
  // Placeholders become ordinary links; the next walk drops those left null.
  void ConfirmPending() { pending.count = 0; }
  bool IsPending(const SSlave<Cell>* link) const;

  // Visits the live links in order with `visit(Cell&)`, dropping dead links on the way.
  // False when the synapser was destroyed during the walk: the caller must not touch it.
  template <class F>
  bool Walk(F&& visit);

private:
  struct WalkGuard {
    bool destroyed = false;
    WalkGuard* outer = nullptr;
  };

  void ForgetPending(const SSlave<Cell>* link);

  DynamicArray<const SSlave<Cell>*> pending;
  WalkGuard* walking = nullptr;  // innermost running walk
};

template <class F>
bool Synapser::Walk(F&& visit) {
  WalkGuard guard;
  guard.outer = walking;
  walking = &guard;
  s32 i = 0;
  while (i < links.count) {
    SSlave<Cell>* link = links.items[i];
    Cell* cell = link ? link->Get() : nullptr;
    if (!cell) {
      if (link && IsPending(link)) {
        ++i;
        continue;
      }
      links.DeleteFast(i);  // the last link now stands at i and is visited next
      continue;
    }
    visit(*cell);
    if (guard.destroyed) return false;
    ++i;
  }
  walking = guard.outer;
  return true;
}
