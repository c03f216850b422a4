// Chunk: one hierarchical cell in serialised form, and the cutting of a hierarchy into chunks.
//
// A chunk holds the cell's class key, the data version of its data as text, a reserved field
// that is kept but never interpreted, the number of child cells that follow it and the
// cell's Export output. A hierarchy travels as a Container<Chunk> (owning) in pre-order: the
// root, then each child's subtree in order; the `children` fields give the shape back.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

class HCell;

class Chunk {
public:
  u64 key = 0;
  DynamicString<wchar_t> version;
  u64 reserved = 0;
  u32 children = 0;
  MemBlock data{MemBlock::kDefaultChunkSize};

  // The version written with "%.4f" (5.5 gives 5.5000).
  Chunk(u64 key, double version, u64 reserved, u32 children);
  Chunk(u64 key, const DynamicString<wchar_t>& version, u64 reserved, u32 children);
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  virtual ~Chunk() = default;

  // The version text as a number (0 when it is not one).
  double VersionValue() const;
};

// CRC-64/WE over the bytes of `block`; 0 for an empty block.
u64 MemBlockCrc64(const MemBlock& block);

// Appends one chunk per hierarchical cell of the tree under `root` (children only; cells held
// in tags travel inside their tag's record), in pre-order, each with version 5.5, reserved 0,
// its number of children and its Export(writer, withLinks). At the first export that fails,
// that chunk is dropped and the result is false; the chunks appended before it stay.
bool ExportChunks(const HCell& root, Container<Chunk>& out, bool withLinks);
