// fuzz-libs: foundation
// Reads the geometry records (polygon, UV map, coordinate system, ray) from arbitrary bytes.
// The first byte picks the record and the chunk size of the block holding the rest. A record
// that imports must export, import again and export to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Geometry/BRay.h"
#include "k_Shared_Class/_KTL_/Geometry/CSys.h"
#include "k_Shared_Class/_KTL_/Geometry/MeshRawData.h"

namespace {

std::vector<u8> Bytes(const MemBlock& b) {
  std::vector<u8> out(b.Size());
  MemBlockReader r(b);
  if (!r.ReadNextRaw(out.data(), out.size())) std::abort();
  return out;
}

template <class R>
void Check(const u8* data, size_t size, u64 chunk) {
  MemBlock in(chunk);
  MemBlockWriter w(in);
  w.AddRaw(data, size);
  MemBlockReader r(in);
  R record;
  if (!record.Import(r)) return;

  MemBlock first(chunk), second(chunk + 7);
  MemBlockWriter w1(first), w2(second);
  if (!record.Export(w1)) std::abort();
  R back;
  MemBlockReader r1(first);
  if (!back.Import(r1) || r1.RemainingBytes() != 0) std::abort();
  if (!back.Export(w2)) std::abort();
  if (Bytes(first) != Bytes(second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const u8 pick = data[0];
  const u64 chunk = 1 + (pick >> 2);
  switch (pick & 3) {
    case 0: Check<PolygonRawData>(data + 1, size - 1, chunk); break;
    case 1: Check<UVMapRawData>(data + 1, size - 1, chunk); break;
    case 2: Check<CSys<double>>(data + 1, size - 1, chunk); break;
    default: Check<BRay<double>>(data + 1, size - 1, chunk); break;
  }
  return 0;
}
