// fuzz-libs: foundation
// Reads every memory-block form from arbitrary bytes. The first byte picks the chunk size of
// the block holding the rest, so that reads cross chunk borders at every offset. Whatever is
// read back must export and import again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlockForms.h"

namespace {

struct Vec3D {
  double x, y, z;
};

bool SameBytes(const MemBlock& a, const MemBlock& b) {
  if (a.Size() != b.Size()) return false;
  MemBlockReader ra(a), rb(b);
  u8 x[64], y[64];
  for (u64 left = a.Size(); left > 0;) {
    u64 n = left < sizeof(x) ? left : sizeof(x);
    if (!ra.ReadNextRaw(x, n) || !rb.ReadNextRaw(y, n) || std::memcmp(x, y, n) != 0) return false;
    left -= n;
  }
  return true;
}

// Exports `value`, imports the export into a fresh value, exports that again: both exports
// must match.
template <class T, class Export, class Import>
void CheckRoundTrip(const T& value, Export exportFn, Import importFn) {
  MemBlock first(13), second(29);
  MemBlockWriter w1(first), w2(second);
  if (!exportFn(value, w1)) return;
  T back;
  MemBlockReader r(first);
  if (!importFn(back, r)) std::abort();
  if (r.RemainingBytes() != 0) std::abort();
  if (!exportFn(back, w2)) std::abort();
  if (!SameBytes(first, second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MemBlock input(1 + data[0] % 64);
  MemBlockWriter writer(input);
  writer.AddRaw(data + 1, size - 1);
  if (input.Size() != size - 1) std::abort();

  {
    MemBlock block;
    MemBlockReader r(input);
    if (block.Import(r)) {
      MemBlock wire;
      MemBlockWriter w(wire);
      block.Export(w);
      if (wire.Size() != 8 + block.Size()) std::abort();
    }
  }
  {
    SObject<MemBlock> holder;
    MemBlockReader r(input);
    ImportMemBlock(holder, r);
  }
  {
    u64 key = 0;
    SObject<MemBlock> holder;
    MemBlockReader r(input);
    ImportKeyedMemBlock(key, holder, r);
  }
  {
    DynamicString<wchar_t> s;
    MemBlockReader r(input);
    if (ImportString(s, r))
      CheckRoundTrip(s, [](const DynamicString<wchar_t>& v, MemBlockWriter& w) { return ExportString(v, w); },
                     [](DynamicString<wchar_t>& v, MemBlockReader& rd) { return ImportString(v, rd); });
  }
  {
    DynamicArray<s32> ints;
    DynamicArray<double> doubles;
    DynamicArray<Vec3D> vectors;
    MemBlockReader r1(input), r2(input), r3(input);
    ArrayImport(ints, r1);
    ArrayImport(doubles, r2);
    ArrayImport(vectors, r3);
  }
  {
    Container<DynamicString<wchar_t>> strings;
    MemBlockReader r(input);
    if (ContImport(strings, r)) {
      MemBlock wire;
      MemBlockWriter w(wire);
      if (!ContExport(strings, w)) std::abort();
      Container<DynamicString<wchar_t>> back;
      MemBlockReader rb(wire);
      if (!ContImport(back, rb) || back.count != strings.count) std::abort();
    }
  }
  {
    Container<DynamicArray<s32>> arrays;
    Container<Pair<HashKeySimple, SObject<MemBlock>>> keyed;
    MemBlockReader r1(input), r2(input);
    ContImport(arrays, r1);
    ContImport(keyed, r2);
  }
  {
    // Several forms back to back from one reader, as a cell's payload reads them.
    MemBlockReader r(input);
    DynamicString<wchar_t> name;
    DynamicArray<s32> path;
    Container<DynamicString<wchar_t>> list;
    SObject<MemBlock> holder;
    if (ImportString(name, r) && ArrayImport(path, r) && ContImport(list, r)) ImportMemBlock(holder, r);
  }
  return 0;
}
