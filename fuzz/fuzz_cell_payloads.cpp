// fuzz-libs: cells foundation
// Reads a tag path record or a StdCell payload from arbitrary bytes. The first byte picks the
// record and the chunk size of the block holding the rest. A failed read must leave the target
// unchanged; a successful one must export, import again and export to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPath.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdCell.h"

namespace {

std::vector<u8> Bytes(const MemBlock& block) {
  std::vector<u8> out(block.Size());
  MemBlockReader reader(block);
  if (!out.empty()) reader.ReadNextRaw(out.data(), out.size());
  return out;
}

template <class T, class ReadFn, class WriteFn>
void RoundTrip(const MemBlock& input, T& first, T& second, ReadFn read, WriteFn write) {
  MemBlockReader reader(input);
  if (!read(first, reader)) return;
  MemBlock once;
  MemBlockWriter w1(once);
  if (!write(first, w1)) std::abort();
  MemBlockReader again(once);
  if (!read(second, again)) std::abort();
  MemBlock twice;
  MemBlockWriter w2(twice);
  if (!write(second, w2) || Bytes(once) != Bytes(twice)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const u8 selector = data[0];
  MemBlock input(1 + (selector >> 1) % 64);
  MemBlockWriter writer(input);
  writer.AddRaw(data + 1, size - 1);

  if (selector & 1) {
    TagPath path, again, scratch;
    scratch.text = L"untouched";
    MemBlockReader probe(input);
    if (!scratch.Import(probe) && !(scratch.count == 0 && scratch.text == DynamicString<wchar_t>(L"untouched")))
      std::abort();
    RoundTrip(
        input, path, again, [](TagPath& p, MemBlockReader& r) { return p.Import(r); },
        [](const TagPath& p, MemBlockWriter& w) { return p.Export(w); });
  } else {
    StdCell cell, again, scratch;
    scratch.value = 77;
    MemBlockReader probe(input);
    if (!scratch.Import(probe, 5.5, nullptr) && (scratch.value != 77 || scratch.array.count != 0)) std::abort();
    RoundTrip(
        input, cell, again, [](StdCell& c, MemBlockReader& r) { return c.Import(r, 5.5, nullptr); },
        [](const StdCell& c, MemBlockWriter& w) { return c.Export(w, false); });
  }
  return 0;
}
