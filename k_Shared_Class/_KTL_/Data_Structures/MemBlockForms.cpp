/*
 * Converts wide strings to and from a length followed by 16-bit units, passing them through a
 * fixed stack buffer in batches of at most 256.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace {
// Units are moved through a small buffer so that long strings take few reader and writer calls.
constexpr s32 kUnitBatch = 256;
}  // namespace

bool ExportString(const DynamicString<wchar_t>& s, MemBlockWriter& writer) {
  const s32 length = s.count > 0 ? s.count - 1 : 0;
  writer.AddRaw(&length, sizeof(length));
  u16 units[kUnitBatch];
  for (s32 at = 0; at < length;) {
    s32 n = length - at < kUnitBatch ? length - at : kUnitBatch;
    // Only the low 16 bits are kept: 0x1F600 is stored as 0xF600.
    for (s32 i = 0; i < n; ++i) units[i] = static_cast<u16>(static_cast<u32>(s.data[at + i]) & 0xFFFFu);
    writer.AddRaw(units, sizeof(u16) * static_cast<u64>(n));
    at += n;
  }
  return true;
}

bool ImportString(DynamicString<wchar_t>& s, MemBlockReader& reader) {
  s32 length = 0;
  if (!reader.ReadNext(length)) return false;
  // Dividing the remaining bytes avoids multiplying an unchecked length. 0x7FFFFFFF is refused
  // because `length + 1` below would overflow.
  if (length < 0 || static_cast<u64>(length) > reader.RemainingBytes() / sizeof(u16) || length == 0x7FFFFFFF) return false;
  if (length == 0) {
    s.count = 0;
    return true;
  }
  s.ReAllocMem(length + 1);
  s.count = length + 1;
  u16 units[kUnitBatch];
  for (s32 at = 0; at < length;) {
    s32 n = length - at < kUnitBatch ? length - at : kUnitBatch;
    if (!reader.ReadNextRaw(units, sizeof(u16) * static_cast<u64>(n))) {
      // The count was set before the characters arrived, so a short read must take it back.
      s.count = 0;
      return false;
    }
    for (s32 i = 0; i < n; ++i) s.data[at + i] = static_cast<wchar_t>(units[i]);
    at += n;
  }
  s.data[length] = 0;
  return true;
}
