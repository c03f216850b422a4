// MemBlock: a chunked byte buffer, with its appending writer and sequential reader.
//
//   MemBlock         owns a singly linked list of chunks of exactly `chunkSize` bytes each.
//   MemBlockWriter   appends after the last byte of a block (never moves written data).
//   MemBlockReader   reads a block from its first byte on.
//
// The data of a block is the full content of every chunk but the last, followed by the first
// `usedInLast` bytes of the last chunk. Growth is one chunk at a time, when more bytes come;
// chunks are never zero-filled, moved or shrunk. `chunkSize` must stay fixed once the block
// holds chunks. Scalars travel raw, little-endian, unaligned and unpadded.
//
// Memory-block form: u64 size N, then N data bytes. Optional memory block (an SObject<MemBlock>):
// a presence byte, then the memory-block form when it is not 0. Keyed memory block: a u64 key,
// then the optional memory block. Every import answers false at the first short read or refused
// size, and never allocates for a size larger than the bytes left in the reader.
#pragma once

#include <cstring>
#include <type_traits>

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class MemBlockWriter;
class MemBlockReader;

class MemBlock {
public:
  // One chunk: its bytes (owned, from the C allocator) and the next node.
  struct Block {
    u8* data = nullptr;
    Block* next = nullptr;

    // Puts a new node with a chunk of `size` bytes right after this one and returns it.
    Block* AllocNext(u64 size);
  };

  static constexpr u64 kDefaultChunkSize = 1024;

  u64 chunkSize = kDefaultChunkSize;
  Block* head = nullptr;
  u64 usedInLast = 0;  // bytes in use in the last chunk, 0..chunkSize
  Block* tail = nullptr;  // the last chunk, null without chunks
  u64 chunkCount = 0;

  // A chunk size of 0 is taken as the default.
  explicit MemBlock(u64 size = kDefaultChunkSize) : chunkSize(size > 0 ? size : kDefaultChunkSize) {}
  MemBlock(const MemBlock&) = delete;
  MemBlock& operator=(const MemBlock&) = delete;
  virtual ~MemBlock();

  // Number of data bytes.
  u64 Size() const { return chunkCount == 0 ? 0 : (chunkCount - 1) * chunkSize + usedInLast; }

  // Appends one chunk of `chunkSize` bytes with nothing in use and returns it.
  Block* AddChunk();
  // Frees every chunk; the block is empty afterwards.
  void Clear();

  // Reads the memory-block form, replacing this block's data. Refuses (false, block unchanged)
  // a size that cannot be read, one larger than the reader's remaining bytes, and a reader on
  // this very block.
  bool Import(MemBlockReader& reader);
  // Writes the memory-block form; always true.
  bool Export(MemBlockWriter& writer) const;
};

class MemBlockWriter {
public:
  MemBlock* block = nullptr;  // not owned
  MemBlock::Block* current = nullptr;  // chunk being filled, null before the first write

  explicit MemBlockWriter(MemBlock& b) : block(&b) {}

  // Appends `n` bytes after the last byte of the block's data; always true.
  bool AddRaw(const void* bytes, u64 n);
  // Overwrites 8 bytes written before, at byte offset `at` of the data (possibly over a chunk
  // border). False, writing nothing, when any of the 8 bytes lies beyond the data.
  bool Set(const u64& value, u64 at);
};

class MemBlockReader {
public:
  const MemBlock* block = nullptr;  // not owned
  const MemBlock::Block* current = nullptr;  // chunk being read, null before the first read
  u64 offset = 0;  // read position inside `current`
  u64 passed = 0;  // data bytes in the chunks before `current`

  explicit MemBlockReader(const MemBlock& b) : block(&b) {}

  // Copies the next `n` bytes and advances. False when fewer than `n` bytes were left; the
  // bytes that were there are then copied and consumed. n = 0 is true.
  bool ReadNextRaw(void* out, u64 n);

  // Reads one scalar's raw bytes; `out` changes only on success. A bool is one byte, true when
  // it is not 0.
  template <class T>
    requires std::is_arithmetic_v<T>
  bool ReadNext(T& out) {
    if constexpr (std::is_same_v<T, bool>) {
      u8 byte = 0;
      if (!ReadNextRaw(&byte, 1)) return false;
      out = byte != 0;
    } else {
      T value;
      if (!ReadNextRaw(&value, sizeof(T))) return false;
      out = value;
    }
    return true;
  }

  // Data bytes from the read position to the end of the block's data.
  u64 RemainingBytes() const;
};

// Optional memory block. Import: a presence byte of 0 leaves the holder as it is; any other
// value puts a new block of 1024-byte chunks in the holder (deleting one held before) and reads
// it. Export: 1 and the block, or 0 for an empty holder; always true.
bool ImportMemBlock(SObject<MemBlock>& holder, MemBlockReader& reader);
bool ExportMemBlock(const SObject<MemBlock>& holder, MemBlockWriter& writer);

// Keyed memory block: a u64 key, then the optional memory block; stops at the first failure.
bool ImportKeyedMemBlock(u64& key, SObject<MemBlock>& holder, MemBlockReader& reader);
bool ExportKeyedMemBlock(const u64& key, const SObject<MemBlock>& holder, MemBlockWriter& writer);
