/*
 * Stores chunks through a gate and reads them back, using the open, close, read and write
 * operations of the gate. SaveCell wraps a single cell in one chunk and hands it to SaveChunks.
 * Both directions open the gate if it is not open yet and close it after the last chunk.
 * LoadChunks must read the fields in the order in which SaveChunks writes them, since nothing in
 * the stream labels them.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace {
constexpr s32 kMarkerVersion = -2;  // a version block follows
constexpr s32 kMarkerIgnoredVersion = -1;  // a version block follows and is ignored
// Read as unsigned, -2 is 0xFFFFFFFE and -1 is 0xFFFFFFFF, so exactly these two markers pass the
// test. Any other marker, such as 0, means that the data follows directly.
constexpr u32 kFirstVersionMarker = 0xFFFFFFFEu;  // markers from here on carry a version block

bool IsRegistered(u64 key) { return Cell::s_cell_table.FindP(HashKeySimple(key)) != nullptr; }
}  // namespace

Cell* VirtualGate::Create() { return nullptr; }

bool VirtualGate::SaveChunks(const Container<Chunk>& chunks) {
  if (!IsOpen() && !Open(e_RW_Write)) return false;
  // The count leaves out null entries, as the loop below does, because the reader expects exactly
  // this many records.
  u32 n = 0;
  for (const Chunk* chunk : chunks)
    if (chunk) ++n;
  if (!WriteField(n)) return false;
  for (const Chunk* chunk : chunks) {
    if (!chunk) continue;
    // The version text is serialised apart first, because its size has to be written ahead of it.
    MemBlock versionBlock;
    MemBlockWriter versionWriter(versionBlock);
    ExportString(chunk->version, versionWriter);
    const u64 size = chunk->data.Size();
    const u64 checksum = MemBlockCrc64(chunk->data);
    const u64 versionSize = versionBlock.Size();
    if (!WriteField(chunk->key) || !WriteField(kMarkerVersion) || !WriteField(chunk->reserved) ||
        !WriteField(chunk->children) || !WriteField(size) || !WriteField(checksum) || !WriteField(versionSize) ||
        !WriteMemBlock(versionBlock) || !WriteMemBlock(chunk->data))
      return false;
  }
  return Close();
}

bool VirtualGate::SaveCell(const Cell& cell) {
  Container<Chunk> chunks;
  Chunk* chunk = new Chunk(cell.ShortKey(), kDataVersion, 0, 0);
  // The container owns the chunk before the export, so a failure frees it.
  chunks.Move(chunk, 1);
  MemBlockWriter writer(chunk->data);
  if (!cell.Export(writer, false)) {
    Close();
    return false;
  }
  return SaveChunks(chunks);
}

bool VirtualGate::LoadChunks(Container<Chunk>& chunks) {
  if (!IsOpen() && !Open(e_RW_Read)) return false;
  u32 n = 0;
  bool ok = ReadField(n);
  for (u32 i = 0; ok && i < n; ++i) {
    u64 key = 0, reserved = 0, size = 0, checksum = 0;
    s32 marker = 0;
    u32 children = 0;
    // A key that is not registered ends the whole load, not just this chunk.
    ok = ReadField(key) && IsRegistered(key) && ReadField(marker) && ReadField(reserved) && ReadField(children) &&
         ReadField(size) && ReadField(checksum);
    if (!ok) break;
    DynamicString<wchar_t> version(kDataVersionNoneText);
    if (static_cast<u32>(marker) >= kFirstVersionMarker) {
      u64 versionSize = 0;
      MemBlock versionBlock;
      DynamicString<wchar_t> text;
      ok = ReadField(versionSize) && versionSize > 0 && ReadMemBlock(versionBlock, versionSize, 0);
      if (ok) {
        MemBlockReader versionReader(versionBlock);
        ok = ImportString(text, versionReader);
      }
      if (!ok) break;
      // An ignored version is still read in full, so that the next read starts at the chunk's
      // data.
      if (marker != kMarkerIgnoredVersion) version = text;
    }
    Chunk* chunk = new Chunk(key, version, reserved, children);
    // The chunk is in the container before its data is read, so a failed load leaves it and its
    // predecessors in `chunks`.
    chunks.Move(chunk, 64);
    ok = ReadMemBlock(chunk->data, size, checksum);
  }
  if (!ok) {
    Close();
    return false;
  }
  return Close();
}

bool VirtualGate::WriteMemBlock(const MemBlock& block) {
  u64 left = block.Size();
  for (const MemBlock::Block* node = block.head; node && left > 0; node = node->next) {
    const u64 take = left < block.chunkSize ? left : block.chunkSize;
    if (!Write(node->data, take)) {
      Close();
      return false;
    }
    left -= take;
  }
  return true;
}

bool VirtualGate::ReadMemBlock(MemBlock& block, u64 size, u64 checksum) {
  if (size == 0) return true;
  // With a kMaxPiece of 1000, a size of 2500 would be read as 1000, 1000 and 500, leaving
  // usedInLast at 500.
  const u64 piece = size < kMaxPiece ? size : kMaxPiece;
  block.Clear();
  block.chunkSize = piece;
  for (u64 left = size; left > 0;) {
    const u64 take = left < piece ? left : piece;
    MemBlock::Block* node = block.AddChunk();
    if (!Read(node->data, take)) return false;
    block.usedInLast = take;
    left -= take;
  }
  // A stored checksum of 0 turns the comparison off, which the version block relies on.
  return checksum == 0 || MemBlockCrc64(block) == checksum;
}

Cell* VirtualGate_Get_GateMode_Msg::Create() { return new VirtualGate_Get_GateMode_Msg(); }

void VirtualGate_Get_GateMode_Msg::Copy(const Cell& other) {
  // The cast needs this exact class key; for any other cell the mode stays unchanged.
  if (other.ShortKey() == kShortKey) mode = static_cast<const VirtualGate_Get_GateMode_Msg&>(other).mode;
}

bool VirtualGate_Get_GateMode_Msg::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  return reader.ReadNext(mode);
}

bool VirtualGate_Get_GateMode_Msg::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  return writer.AddRaw(&mode, sizeof(mode));
}
