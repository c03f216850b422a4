// GCell: a gated root, the table of gated cells, and the rebuilding of a hierarchy from chunks.
//
//   GCell       root HCell that owns the gate of its hierarchy; Frame() once per frame pass
//   GCellTable  GCell::s_gcelltable: owned key copies -> owned gated cells
//
// Ownership: a gated cell constructed from a key enters the table, which owns it from then
// on; it leaves only when a cell for an equal key replaces it (the old one is destroyed) or
// when the table is torn down. A detached gated cell (constructed with GCell::Detached, or
// made by the registry without a gate) is never in the table; whoever made it deletes it.
//
// The table hashes a key by KeyShort() modulo the slot count, probes linearly and grows past
// 75 percent; the stored key's operator== decides equality. The application base gives it 64
// slots at start-up and calls GCell::s_gcelltable.DestroyAll() before main returns, so that
// no gated cell is destroyed by a static destructor. Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/Chunk.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/HashContainer.h"

class GCellTable;

class GCell : public HCell {
  CELL_CLASS_KEYS(GCell, HCell)

public:
  // Selects the detached constructor.
  struct Detached {};

  static GCellTable s_gcelltable;

  SObject<VirtualGate> gate;  // null only before a gate is given (registry factory)

  // No gate, not in the table (the registry's factory).
  GCell() = default;
  // Makes the gate that `key` names through the registry, hands it the key and enters this
  // cell, with a copy of the key, into the table, which then owns it; an entry with an equal
  // key is replaced and its cell destroyed. A key that names no gate class gives no gate.
  explicit GCell(const GateKey& key);
  // As above, without entering the table: the caller owns the cell.
  GCell(const GateKey& key, Detached);
  // The gate first, then the HCell part.
  ~GCell() override;

  // The gate's Dirty() (when there is a gate), then HCell::Dirty().
  void Dirty() override;
  VirtualGate* GateP() const override { return gate.object; }
  // The gate's key; null without a gate.
  const GateKey* GateKeyC() const override;
  // Called once per pass of the frame loop on every cell of the table; nothing here.
  virtual void Frame() {}

  // Rebuilds the hierarchy of `chunks` and puts it in `target`'s place: the new root takes
  // the gate of the gated cell `target` holds, which is then destroyed. Then the stored links
  // are resolved (in this hierarchy, in the table's hierarchies, or by loading a linked
  // hierarchy through a new table entry) and external tags are reconnected. On failure (no
  // chunks, a first chunk that is no gated cell, a failed import, missing chunks, an empty
  // `target`) `target` keeps its cell and gate, and the chunks stay the caller's. Children of
  // classes that cannot be made, or that their parent refuses, are dropped with their
  // subtrees.
  static bool Create(SObject<GCell>& target, Container<Chunk>& chunks);

  // The gate of the table's gated cell for `key`; null without such a cell or gate.
  static VirtualGate* FindGate(const GateKey& key);
  // That gate as a G (CellCast); null when it is none.
  template <class G>
  static G* FindGate(const GateKey& key) {
    return CellCast<G>(FindGate(key));
  }

private:
  // Makes the gate for `key`; null when the key names no gate class.
  static VirtualGate* MakeGate(const GateKey& key);
};

class GCellTable : public HashContainer<SObject<const GateKey>, SObject<GCell>> {
public:
  GCellTable() = default;
  ~GCellTable() = default;

  // The entry whose stored key accepts `key`, or null.
  PairType* FindMP(const GateKey& key) { return FindP(key); }
  // Whether `cell` is the cell of one of the entries.
  bool Holds(const GCell* cell) const;
  // Destroys every entry, key and gated cell, in slot order, and leaves the table without
  // slots. Cells that their predecessors' destructors enter are destroyed as well. During
  // the tear-down the table reads as empty.
  void DestroyAll();
};
