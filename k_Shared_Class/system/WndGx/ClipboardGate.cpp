/*
 * Moves cells through the system clipboard in sessions bounded by Open and Close. Only those two
 * touch the clipboard: Open fetches and decodes, Close encodes and stores, and Write and Read work
 * on the byte buffer in memory. Strings gather in the text instead, bypassing the buffer. ReadCell
 * tries the decoded bytes as chunks first and falls back to the plain text.
 */
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"

#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

ClipboardGateKey ClipboardGate::s_key;

Cell* ClipboardGateKey::Create() { return new ClipboardGateKey(); }

u64 ClipboardGateKey::GateShortKey() const { return ClipboardGate::kShortKey; }

Cell* ClipboardGate::Create() { return new ClipboardGate(); }

ClipboardGate::ClipboardGate() : window(WndGx::WndM()) {}

void ClipboardGate::IniKey(const GateKey& key) { s_key.Copy(key); }

void ClipboardGate::Clear() {
  buffer.Clear();
  // The buffer has just been emptied, so the reader must start over along with readPos; the two
  // have to move together.
  reader = MemBlockReader(buffer);
  text.count = 0;
  readPos = 0;
}

namespace {
// The cast relies on the constructor taking the reference from WndGx::WndM(); null passes through,
// and callers test for it.
WndGx* LiveWindow(const SSlave<Cell>& window) { return static_cast<WndGx*>(window.Get()); }
}  // namespace

bool ClipboardGate::Open(e_RW m) {
  WndGx* wnd = LiveWindow(window);
  if (mode != e_RW_Closed || !wnd || (m != e_RW_Read && m != e_RW_Write)) return false;
  // Close leaves the text in place, so without this a new writing session would put the previous
  // strings on the clipboard again.
  Clear();
  if (m == e_RW_Read) {
    wnd->ReadClipboard(text);
    const u64 len = static_cast<u64>(text.Length());
    // A size of 0 (empty, too long or undecodable text) skips the decoding. The gate still opens,
    // with an empty buffer and the text kept for ReadCell.
    const u64 size = len > 0 && len <= kMaxTextLength ? Base64_DecodedSize(text.data, len) : 0;
    if (size > 0) {
      std::vector<u8> bytes(size);
      if (Base64_Decode(text.data, len, bytes.data(), size)) MemBlockWriter(buffer).AddRaw(bytes.data(), size);
    }
  }
  mode = m;
  return true;
}

bool ClipboardGate::Close() {
  if (mode == e_RW_Write) {
    const u64 size = buffer.Size();
    // Strings take precedence: once there is any text, buffered bytes are not encoded.
    if (text.IsEmpty() && size > 0) {
      std::vector<u8> bytes(size);
      MemBlockReader(buffer).ReadNextRaw(bytes.data(), size);
      text.ImportBase64(bytes.data(), size);
    }
    if (!text.IsEmpty())
      if (WndGx* wnd = LiveWindow(window)) wnd->WriteClipboard(text);
  }
  mode = e_RW_Closed;
  buffer.Clear();
  reader = MemBlockReader(buffer);
  readPos = 0;
  return true;
}

bool ClipboardGate::Write(const void* data, u64 size) {
  if (mode != e_RW_Write) return false;
  if (size > 0) MemBlockWriter(buffer).AddRaw(data, size);
  return true;
}

bool ClipboardGate::Read(void* out, u64 size) {
  if (mode != e_RW_Read) return false;
  const u64 total = buffer.Size();
  // All or nothing: with 10 bytes held and readPos 6, asking for 5 fails since 4 are left. Testing
  // readPos first keeps the unsigned subtraction from wrapping, and no sum with size can overflow.
  if (readPos > total || total - readPos < size) return false;
  if (size == 0) return true;
  if (!reader.ReadNextRaw(out, size)) return false;
  readPos += size;
  return true;
}

bool ClipboardGate::WriteCell(const Cell& cell) {
  if (mode != e_RW_Write) return false;
  if (const StringCell* s = CellCast<StringCell>(cell)) {
    text.AddString(s->value);
    return true;
  }
  return SaveCell(cell);
}

bool ClipboardGate::ReadCell(SMaster<Cell>& out) {
  if (mode != e_RW_Read) return false;
  Container<Chunk> chunks;
  if (LoadChunks(chunks) && chunks.count > 0 && chunks.items[0]) {
    const Chunk& first = *chunks.items[0];
    // A gated cell would enter the table of gated cells, or open a window, when made.
    if (!IsInherited(first.key, GCell::kShortKey)) {
      // Ours until handed over: a self-mastered (hierarchical) cell is deleted by no master
      // of its own, so the caller's master takes it over.
      if (Cell* made = Cell::CreateFromKey(first.key)) {
        MemBlockReader data(first.data);
        if (made->Import(data, first.VersionValue(), nullptr)) {
          out = SMaster<Cell>::TakeOver(made);
          return true;
        }
        delete made;
      }
    }
  }
  // Open refuses a gate that is not closed. Closing after reading writes nothing to the clipboard.
  Close();
  if (!Open(e_RW_Read)) return false;
  StringCell* string = new StringCell();
  UTF8_to_UCS2(text, string->value);
  out = SMaster<Cell>::TakeOver(string);
  return true;
}
