// ClipboardGate: the clipboard channel, through which cells are copied as text.
//
//   ClipboardGateKey  names the one clipboard channel; no data
//   ClipboardGate     a string cell travels as its plain text; any other cell as the Base64
//                     text of its chunk stream
//
// The gate reads and writes the system clipboard through the application's window (WndGx::WndM
// when the gate is made); without that window every Open fails. The clipboard is outside
// input: only valid Base64 text is decoded, the chunk stream is checked by LoadChunks, and
// ReadCell creates no gated cell (which would enter the table of gated cells or open a
// window) from it; anything else reads back as the text itself. The byte buffer grows in
// chunks (MemBlock). Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class ClipboardGateKey : public GateKey {
  CELL_CLASS_KEYS(ClipboardGateKey, GateKey)

public:
  ClipboardGateKey() = default;
  ~ClipboardGateKey() override = default;

  // The class key of ClipboardGate.
  u64 GateShortKey() const override;
};

class ClipboardGate : public VirtualGate {
  CELL_CLASS_KEYS(ClipboardGate, VirtualGate)

public:
  // Longest clipboard text that is decoded as a chunk stream; a longer one reads as text.
  static constexpr u64 kMaxTextLength = 64ull * 1024 * 1024;
  // The key of every clipboard gate; it holds no data.
  static ClipboardGateKey s_key;

  SSlave<Cell> window;  // the window cell, watched
  e_RW mode = e_RW_Closed;
  MemBlock buffer;  // the chunk stream being written or read
  DynamicString<char> text;  // the clipboard text, UTF-8
  u64 readPos = 0;  // read position in `buffer`
  MemBlockReader reader{buffer};  // at readPos

  // Watches the window registered at this moment.
  ClipboardGate();
  ~ClipboardGate() override = default;

  // Copies `key` into the static key.
  void IniKey(const GateKey& key) override;
  // Needs a closed gate and a live window. Reading takes the clipboard text and decodes it
  // into the buffer when it is valid Base64; writing starts with an empty text and buffer.
  bool Open(e_RW mode) override;
  // Writing: the text, or else the Base64 of the buffer, goes to the clipboard unless both
  // are empty. The buffer is emptied; true.
  bool Close() override;
  // Appends to the buffer; false unless open for writing.
  bool Write(const void* data, u64 size) override;
  // The next `size` bytes of the buffer; false unless open for reading with that many left.
  bool Read(void* buffer, u64 size) override;
  bool IsOpen() const override { return mode != e_RW_Closed; }
  const GateKey& Key() const override { return s_key; }

  // Open for writing: a StringCell adds its text (as UTF-8) to the clipboard text, for the
  // caller's Close; any other cell is saved as one chunk (class key, Export data) and the
  // gate closed, which puts the Base64 text on the clipboard. False when not open for
  // writing or when the cell cannot be exported.
  bool WriteCell(const Cell& cell);
  // Open for reading: the first chunk of the buffer's chunk stream, created through the
  // registry and imported. Otherwise (no stream, no chunk, a gated cell's class, a failed
  // import) the gate is closed and opened again, and `cell` holds a new StringCell with the
  // clipboard text; false only when that opening fails. `cell` owns what it holds (a pasted
  // hierarchical cell too); a cell whose import failed is deleted here.
  bool ReadCell(SMaster<Cell>& cell);

private:
  void Clear();
};
