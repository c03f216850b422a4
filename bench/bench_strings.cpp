// Throughput of the UTF-8 <-> UCS-2 conversions on a few MiB of mixed text.
#include <benchmark/benchmark.h>

#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

namespace {

// About 4 MiB of UTF-8: mostly ASCII paths and words, with accented Latin, Greek, CJK and
// an occasional emoji (which becomes "?" in UCS-2).
const DynamicString<char>& MixedUtf8() {
  static DynamicString<char> text;
  if (text.count == 0) {
    std::string s;
    const char* pieces[] = {"/Users/studio/Library/Preferences/Korvimo/Presets/",
                            "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e ",
                            "\xCE\xB1\xCE\xB2\xCE\xB3 ",
                            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ",
                            "plain words in a configuration line = 42\n",
                            "\xF0\x9F\x98\x80 "};
    for (unsigned i = 0; s.size() < (4u << 20); ++i) s += pieces[(i * 7) % 6];
    text.SetString(s.c_str());
  }
  return text;
}

const DynamicString<wchar_t>& MixedUcs2() {
  static DynamicString<wchar_t> text;
  if (text.count == 0) UTF8_to_UCS2(MixedUtf8(), text);
  return text;
}

void BM_Utf8ToUcs2(benchmark::State& state) {
  const DynamicString<char>& src = MixedUtf8();
  DynamicString<wchar_t> dst;
  for (auto _ : state) {
    UTF8_to_UCS2(src, dst);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (src.count - 1));
}
BENCHMARK(BM_Utf8ToUcs2)->Unit(benchmark::kMillisecond);

void BM_Ucs2ToUtf8(benchmark::State& state) {
  const DynamicString<wchar_t>& src = MixedUcs2();
  DynamicString<char> dst;
  for (auto _ : state) {
    UCS2_to_UTF8(src, dst);
    benchmark::DoNotOptimize(dst.data);
  }
  // Measured in UTF-8 bytes produced, comparable with the decoder.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (dst.count - 1));
}
BENCHMARK(BM_Ucs2ToUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
