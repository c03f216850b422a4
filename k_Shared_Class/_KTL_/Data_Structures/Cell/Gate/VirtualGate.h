// VirtualGate: the byte channel through which cell hierarchies travel, and the chunk stream.
//
//   e_RW                           gate mode: -1 closed, 0 read, 1 write
//   VirtualGate                    abstract channel operations; SaveChunks / LoadChunks
//   VirtualGate_Get_GateMode_Msg   message cell holding one gate mode
//
// Chunk stream (little-endian): u32 chunk count N, then N chunks, each
//   u64 key, s32 marker, u64 reserved, u32 children, u64 data size, u64 data checksum,
//   [u64 version block size, version block]  only with marker -2 (always written) or -1,
//   data bytes.
// The version block holds the version in the string form (u32 count, u16 units). Marker -1
// reads and ignores the block, any other marker (as unsigned, below 0xFFFFFFFE) carries none;
// both count as version 5.2036. The checksum is the CRC-64/WE of the data, 0 for none; a
// stored 0 is not compared.
//
// SaveChunks and LoadChunks open a closed gate themselves and always leave it closed (except
// when opening failed). Reading never trusts a stored size: blocks arrive in pieces of at
// most 1 MiB in nodes of that size, so memory follows the bytes actually read. Main thread
// only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/Chunk.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"

enum e_RW : s32 { e_RW_Closed = -1, e_RW_Read = 0, e_RW_Write = 1 };

class VirtualGate : public HCell {
  CELL_CLASS_KEYS(VirtualGate, HCell)

public:
  // Largest piece read (and largest node made) for one block.
  static constexpr u64 kMaxPiece = 1048576;

  VirtualGate() = default;
  ~VirtualGate() override = default;

  // Takes over the channel named by `key`; the gate keeps its own copy of the key.
  virtual void IniKey(const GateKey& key) = 0;
  // False when the channel cannot be opened or is already open.
  [[nodiscard]] virtual bool Open(e_RW mode) = 0;
  // Closes when open; true.
  virtual bool Close() = 0;
  // True when all `size` bytes were written; false when not open for writing.
  [[nodiscard]] virtual bool Write(const void* data, u64 size) = 0;
  // True when exactly `size` bytes were read; false when not open for reading or at the end.
  [[nodiscard]] virtual bool Read(void* buffer, u64 size) = 0;
  virtual bool IsOpen() const = 0;
  virtual const GateKey& Key() const = 0;

  // Writes the chunk stream of `chunks` (null slots are left out) and closes the gate. Any
  // failed write closes the gate and answers false.
  [[nodiscard]] bool SaveChunks(const Container<Chunk>& chunks);
  // Reads a chunk stream, appending to `chunks`, and closes the gate. A failed read, a key
  // that is not registered, an unreadable version block and a checksum mismatch close the
  // gate and answer false; the chunks read so far stay in `chunks` for the caller to discard.
  [[nodiscard]] bool LoadChunks(Container<Chunk>& chunks);
  // Writes `cell` alone, as a stream of one chunk (this build's data version, no children, its
  // Export without links), with SaveChunks. A failed export closes the gate and answers false.
  [[nodiscard]] bool SaveCell(const Cell& cell);
  // Writes the bytes of `block` in pieces of its node size; true for an empty block. A failed
  // write closes the gate.
  bool WriteMemBlock(const MemBlock& block);
  // Replaces the data of `block` by `size` bytes read in pieces of at most kMaxPiece, in nodes
  // of the piece size; with `checksum` not 0 the CRC-64/WE of the bytes must equal it. Size 0
  // reads and compares nothing.
  bool ReadMemBlock(MemBlock& block, u64 size, u64 checksum);

private:
  // Writes the raw bytes of one header field; a failure closes the gate.
  template <class T>
  bool WriteField(const T& value) {
    if (Write(&value, sizeof(T))) return true;
    Close();
    return false;
  }
  template <class T>
  bool ReadField(T& value) {
    return Read(&value, sizeof(T));
  }
};

class VirtualGate_Get_GateMode_Msg : public Cell {
  CELL_CLASS_KEYS(VirtualGate_Get_GateMode_Msg, Cell)

public:
  s32 mode = e_RW_Closed;

  void Copy(const Cell& other) override;
  // The 4 bytes of `mode`; unchanged when they cannot be read.
  bool Import(MemBlockReader& reader, double version, CellLinkList* links) override;
  bool Export(MemBlockWriter& writer, bool withLinks) const override;
};
