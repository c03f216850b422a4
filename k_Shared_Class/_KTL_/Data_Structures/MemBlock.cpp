/*
 * Keeps bytes in a chain of equally sized chunks and moves them between blocks in a
 * length-prefixed form. The writer appends at the block's tail and adds chunks as they fill, while
 * the reader walks from the head with its own position. Export puts the size first so that Import
 * can check it against what the reader still holds before it gives up the old data. The optional
 * and keyed forms wrap that pair with a presence byte and a key.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

#include <cstdlib>
#include <cstring>

namespace {
inline u64 Min(u64 a, u64 b) { return a < b ? a : b; }
}  // namespace

// Links the node in but leaves the owner's `tail` and `chunkCount` alone; AddChunk updates those.
MemBlock::Block* MemBlock::Block::AllocNext(u64 size) {
  Block* node = new Block();
  node->data = static_cast<u8*>(std::malloc(size > 0 ? size : 1));
  node->next = next;
  next = node;
  return node;
}

MemBlock::~MemBlock() { Clear(); }

MemBlock::Block* MemBlock::AddChunk() {
  if (!tail) {
    head = new Block();
    head->data = static_cast<u8*>(std::malloc(chunkSize));
    tail = head;
  } else {
    tail = tail->AllocNext(chunkSize);
  }
  ++chunkCount;
  usedInLast = 0;
  return tail;
}

void MemBlock::Clear() {
  Block* b = head;
  while (b) {
    // The link has to be read before the node that holds it is deleted.
    Block* next = b->next;
    std::free(b->data);
    delete b;
    b = next;
  }
  head = tail = nullptr;
  chunkCount = 0;
  usedInLast = 0;
}

bool MemBlock::Import(MemBlockReader& reader) {
  // Clear would free the very chunks this reader walks.
  if (reader.block == this) return false;
  u64 n = 0;
  if (!reader.ReadNext(n)) return false;
  if (n > reader.RemainingBytes()) return false;
  Clear();
  // Rounded up: with 1024-byte chunks, 2500 bytes take 3 chunks and leave 452 in the last. 2048
  // bytes take 2, the last one full with 1024 in use. A size of 0 still gets one empty chunk.
  u64 chunks = n / chunkSize + (n % chunkSize != 0 ? 1 : 0);
  if (chunks == 0) chunks = 1;
  for (u64 i = 0; i < chunks; ++i) AddChunk();
  // Must follow the loop, because each AddChunk sets usedInLast back to 0.
  usedInLast = n - (chunks - 1) * chunkSize;
  for (Block* b = head; b; b = b->next) {
    u64 len = b->next ? chunkSize : usedInLast;
    if (!reader.ReadNextRaw(b->data, len)) return false;
  }
  return true;
}

bool MemBlock::Export(MemBlockWriter& writer) const {
  // The size is fixed before anything is written; `left` then limits the copy to those bytes,
  // which also cuts the last chunk at its used part.
  const u64 n = Size();
  writer.AddRaw(&n, sizeof(n));
  u64 left = n;
  for (const Block* b = head; b && left > 0; b = b->next) {
    u64 take = Min(chunkSize, left);
    writer.AddRaw(b->data, take);
    left -= take;
  }
  return true;
}

bool MemBlockWriter::AddRaw(const void* bytes, u64 n) {
  if (!block->head) block->AddChunk();
  // Taken from the block on every call, so writing goes on at the real end even if chunks were
  // added since the last call.
  current = block->tail;
  const u8* src = static_cast<const u8*>(bytes);
  while (n > 0) {
    u64 room = block->chunkSize - block->usedInLast;
    // A chunk is added only while bytes are still waiting, so a write that exactly fills the last
    // chunk leaves usedInLast equal to chunkSize.
    if (room == 0) {
      current = block->AddChunk();
      continue;
    }
    u64 take = Min(room, n);
    std::memcpy(current->data + block->usedInLast, src, take);
    block->usedInLast += take;
    src += take;
    n -= take;
  }
  return true;
}

bool MemBlockWriter::Set(const u64& value, u64 at) {
  const u64 size = block->Size();
  // `at > size` is tested first because the unsigned subtraction would wrap otherwise.
  if (at > size || size - at < sizeof(value)) return false;
  const u64 cs = block->chunkSize;
  const u64 index = at / cs;
  u64 pos = at % cs;
  // An offset in the last chunk needs no walk; any other is reached by following the links from
  // the head.
  MemBlock::Block* b = block->tail;
  if (index != block->chunkCount - 1) {
    b = block->head;
    for (u64 i = 0; i < index; ++i) b = b->next;
  }
  const u8* src = reinterpret_cast<const u8*>(&value);
  // With 1024-byte chunks and `at` 1020, four bytes go to the end of chunk 0 and four to the start
  // of chunk 1.
  u64 left = sizeof(value);
  while (left > 0) {
    u64 take = Min(cs - pos, left);
    std::memcpy(b->data + pos, src, take);
    src += take;
    left -= take;
    b = b->next;
    pos = 0;
  }
  return true;
}

bool MemBlockReader::ReadNextRaw(void* out, u64 n) {
  if (n == 0) return true;
  if (!current) {
    if (!block->head) return false;
    current = block->head;
    offset = 0;
    passed = 0;
  }
  u8* dst = static_cast<u8*>(out);
  for (;;) {
    // Worked out anew on each pass, so bytes appended after an earlier read are still found.
    const u64 limit = current->next ? block->chunkSize : block->usedInLast;
    if (offset < limit) {
      u64 take = Min(limit - offset, n);
      std::memcpy(dst, current->data + offset, take);
      dst += take;
      offset += take;
      n -= take;
    }
    if (n == 0) return true;
    if (!current->next) return false;
    // A chunk is left only when more bytes are wanted and a next one exists, so it was full and
    // counts with its whole size.
    passed += block->chunkSize;
    current = current->next;
    offset = 0;
  }
}

u64 MemBlockReader::RemainingBytes() const {
  const u64 size = block->Size();
  if (!current) return size;
  const u64 at = passed + offset;
  return at < size ? size - at : 0;
}

bool ImportMemBlock(SObject<MemBlock>& holder, MemBlockReader& reader) {
  u8 present = 0;
  if (!reader.ReadNext(present)) return false;
  if (holder.object == reader.block) return false;  // would delete the block being read
  if (present == 0) {
    holder.Reset();  // absent: no stale block stays behind
    return true;
  }
  // The new block is in place before the size is checked, so a refused size leaves the holder with
  // an empty block.
  holder.Reset(new MemBlock(MemBlock::kDefaultChunkSize));
  return holder.object->Import(reader);
}

bool ExportMemBlock(const SObject<MemBlock>& holder, MemBlockWriter& writer) {
  const u8 present = holder.object ? 1 : 0;
  writer.AddRaw(&present, 1);
  if (!holder.object) return true;
  return holder.object->Export(writer);
}

bool ImportKeyedMemBlock(u64& key, SObject<MemBlock>& holder, MemBlockReader& reader) {
  // The key is already replaced when the block after it fails to read.
  if (!reader.ReadNext(key)) return false;
  return ImportMemBlock(holder, reader);
}

bool ExportKeyedMemBlock(const u64& key, const SObject<MemBlock>& holder, MemBlockWriter& writer) {
  writer.AddRaw(&key, sizeof(key));
  return ExportMemBlock(holder, writer);
}
