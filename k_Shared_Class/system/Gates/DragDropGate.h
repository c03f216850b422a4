// DragDropGate: the drag-and-drop channel, a file through which cells move between windows
// and between instances of the program.
//
//   DragDropGateKey  names the one drag-and-drop channel; no data
//   DragDropGate     the exchange file "drag_drop.vorna" in the per-user product-and-version
//                    folder (never created here); WriteCell and ReadCell move one cell
//
// The exchange file is outside input: any process of the user can write it. Reading takes
// only a regular file of at most kMaxExchangeFileSize bytes, and ReadCell creates nothing
// before the stored class is known to derive from the class the caller expects. The
// application's gated cell for the channel is a GCell constructed from a DragDropGateKey;
// the gate itself never enters the table of gated cells. Main thread only.
#pragma once

#include <cstdio>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

class DragDropGateKey : public GateKey {
  CELL_CLASS_KEYS(DragDropGateKey, GateKey)

public:
  DragDropGateKey() = default;
  ~DragDropGateKey() override = default;

  // The class key of DragDropGate.
  u64 GateShortKey() const override;
};

class DragDropGate : public VirtualGate {
  CELL_CLASS_KEYS(DragDropGate, VirtualGate)

public:
  // Largest exchange file read, and largest written.
  static constexpr u64 kMaxExchangeFileSize = 64ull * 1024 * 1024;

  // The key of every drag-and-drop gate; it holds no data.
  static DragDropGateKey s_key;

  FILE* file = nullptr;  // open stream; null when closed
  e_RW mode = e_RW_Closed;
  u64 transferred = 0;  // bytes read or written since Open

  DragDropGate() = default;
  // Closes an open file.
  ~DragDropGate() override;

  // Copies `key` into the static key.
  void IniKey(const GateKey& key) override;
  // Opens the exchange file with "wb" (write) or "rb" (read); false when already open, when
  // the product folder does not exist (nothing is written then) or when the file is no
  // regular file or, for reading, larger than kMaxExchangeFileSize.
  bool Open(e_RW mode) override;
  // Closes the file; false when buffered bytes could not be written.
  bool Close() override;
  // All bytes or false; a write past kMaxExchangeFileSize fails.
  bool Write(const void* data, u64 size) override;
  // Exactly `size` bytes or false (also past the end or past kMaxExchangeFileSize).
  bool Read(void* buffer, u64 size) override;
  bool IsOpen() const override { return mode != e_RW_Closed; }
  const GateKey& Key() const override { return s_key; }

  // The product-and-version folder (not created) joined with "drag_drop.vorna"; false
  // without a home folder.
  static bool ExchangeFilePath(Path<wchar_t>& path);
  // False while the gate is open; otherwise whether the exchange file exists and is not
  // empty.
  bool IsData() const;
  // A cell of a class deriving from HCell is written with its whole hierarchy: a clone of it
  // is placed under a temporary detached gated root of this channel, and that root's chunks
  // are saved through the root's own gate (the same exchange file). Any other cell is saved
  // through this gate, which is closed afterwards, as one chunk of its class key and Export
  // data. False when the cell cannot be cloned or exported or the file cannot be written.
  bool WriteCell(const Cell& cell);
  // Loads the exchange file, which must hold exactly one chunk of a class that derives from
  // (or is) `expectedBase`; the cell is then created from the registry and imported from the
  // chunk's data, and `cell` holds it. Otherwise `cell` holds a new plain Cell and the result
  // is false. Pass Cell::kShortKey to accept any class.
  bool ReadCell(SMaster<Cell>& cell, u64 expectedBase);
};
