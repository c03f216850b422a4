/*
 * Turns a cell hierarchy into a flat list of chunks and computes the checksum of a chunk's data. A
 * root with children A and C, where A has a child B, gives root (2 children), A (1), B (0), C (0).
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/Chunk.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/DataVersion.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"

Chunk::Chunk(u64 k, double v, u64 r, u32 n) : key(k), reserved(r), children(n) {
  WriteDataVersion(v, kDataVersionChunkFormat, version);
}

Chunk::Chunk(u64 k, const DynamicString<wchar_t>& v, u64 r, u32 n) : key(k), version(v), reserved(r), children(n) {}

double Chunk::VersionValue() const {
  // Parsing leaves `v` alone when it fails, so 0 is the answer then.
  double v = 0;
  ParseDataVersion(version, v);
  return v;
}

u64 MemBlockCrc64(const MemBlock& block) {
  u64 left = block.Size();
  if (left == 0) return 0;
  u64 crc = 0;
  for (const MemBlock::Block* node = block.head; node && left > 0; node = node->next) {
    // The last block may be partly filled: 2500 bytes in blocks of 1000 are summed as 1000, 1000
    // and 500.
    const u64 take = left < block.chunkSize ? left : block.chunkSize;
    crc = CalcCrc64WE(node->data, take, crc);
    left -= take;
  }
  return crc;
}

namespace {
// Children of `cell` that are there (null slots are skipped).
u32 LiveChildren(const HCell& cell) {
  // The count must skip the same null slots as the walk in ExportChunks, or the shape could not be
  // rebuilt.
  u32 n = 0;
  for (const HCell* child : cell.children)
    if (child) ++n;
  return n;
}
}  // namespace

bool ExportChunks(const HCell& root, Container<Chunk>& out, bool withLinks) {
  // Pre-order walk with an explicit stack: a cell and the index of its next child.
  struct Frame {
    const HCell* cell;
    s32 next;
  };
  DynamicArray<Frame> stack;
  stack.Add(Frame{&root, -1}, 16);
  while (stack.count > 0) {
    Frame& top = stack.data[stack.count - 1];
    // A `next` of -1 marks a cell that is not exported yet, so a parent's chunk precedes its
    // children's.
    if (top.next < 0) {
      Chunk* chunk = new Chunk(top.cell->ShortKey(), kDataVersion, 0, LiveChildren(*top.cell));
      MemBlockWriter writer(chunk->data);
      if (!top.cell->Export(writer, withLinks)) {
        delete chunk;
        return false;
      }
      out.Move(chunk, 16);
      top.next = 0;
    }
    if (top.next >= top.cell->children.count) {
      --stack.count;
      continue;
    }
    const HCell* child = top.cell->children.items[top.next++];
    // Adding may move the array, so `top` must not be used after this.
    if (child) stack.Add(Frame{child, -1}, 16);
  }
  return true;
}
