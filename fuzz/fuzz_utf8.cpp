// Conversions and command-line text on arbitrary input: UTF-8 <-> UCS-2 round trips,
// command-line escaping, argument splitting and wildcard matching.
// fuzz-libs: foundation
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace {

using WStr = DynamicString<wchar_t>;
using NStr = DynamicString<char>;

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void CheckTerminated(const DynamicString<T>& s) {
  Check(s.count >= 0);
  if (s.count > 0) {
    Check(s.count <= s.capacity);
    Check(s.data[s.count - 1] == 0);
  }
}

bool SameText(const WStr& a, const WStr& b) {
  if (a.count <= 1 || b.count <= 1) return a.count <= 1 && b.count <= 1;
  return a.count == b.count && std::memcmp(a.data, b.data, sizeof(wchar_t) * static_cast<size_t>(a.count)) == 0;
}

void NarrowInput(const uint8_t* bytes, size_t size) {
  NStr n;
  n.SetString(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
  WStr w;
  const bool ok = UTF8_to_UCS2(n, w);
  CheckTerminated(w);
  // Decoded units are BMP scalars: they encode and decode back unchanged.
  NStr back;
  Check(UCS2_to_UTF8(w, back));
  CheckTerminated(back);
  WStr again;
  Check(UTF8_to_UCS2(back, again));
  Check(SameText(w, again));
  if (ok && n.count > 1) {
    // Well-formed input without four-byte sequences comes back byte for byte.
    bool four = false;
    for (size_t i = 0; i < size && bytes[i]; ++i) four = four || bytes[i] >= 0xF0;
    if (!four) Check(std::strcmp(back.data ? back.data : "", n.data) == 0);
  }
  // Any bytes, UTF-8 or not, come back from the file-system holders byte for byte.
  Utf32 u32(n.data ? n.data : "");
  Utf8 u8(u32.text);
  Check(std::strcmp(u8.text, n.data ? n.data : "") == 0);
  WStr added(L"x");
  added.AddString(n);
  CheckTerminated(added);
}

void WideInput(const uint8_t* bytes, size_t size) {
  std::vector<wchar_t> units(size / 4);
  if (!units.empty()) std::memcpy(units.data(), bytes, units.size() * 4);
  WStr w;
  w.SetString(units.data(), static_cast<int>(units.size()));
  NStr n;
  UCS2_to_UTF8(w, n);
  CheckTerminated(n);
  WStr back;
  UTF8_to_UCS2(n, back);  // lone surrogates come out as sequences the decoder refuses
  CheckTerminated(back);

  // Scalar values (and no escaped bytes) come back from the file-system holders unchanged.
  if (w.count > 1) {
    bool plain = true;
    for (s32 i = 0; i + 1 < w.count && w.data[i]; ++i) {
      const u32 u = static_cast<u32>(w.data[i]);
      plain = plain && (u < 0xD800 || (u > 0xDFFF && u < 0x110000));
    }
    Utf8 fs(w.data);
    if (plain) {
      Utf32 wide(fs.text);
      Check(std::wcscmp(wide.text, w.data) == 0);
    }
  }

  WStr enc(w);
  enc.EncodeCmdLine();
  CheckTerminated(enc);
  Check(enc.DecodeCmdLine());
  Check(SameText(enc, w));

  WStr dec(w);
  if (!dec.DecodeCmdLine()) Check(SameText(dec, w));
  CheckTerminated(dec);

  Container<WStr> args;
  w.SeparateArguments(args);
  for (WStr* a : args) CheckTerminated(*a);

  // The text ends at the first zero unit; whatever follows is the pattern.
  std::vector<wchar_t> pattern;
  size_t z = 0;
  while (z < units.size() && units[z] != 0) ++z;
  if (z < units.size()) pattern.assign(units.begin() + static_cast<std::ptrdiff_t>(z) + 1, units.end());
  pattern.push_back(0);
  const int r = w.CmpWildcards(pattern.data());
  Check(r == 0 || r == 1);
  Check(w.CmpWildcards(L"*") == 0);
  Utf8 u8(w.data ? w.data : L"");
  Check(u8.text != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  if (mode & 1) {
    if (size <= 16384) WideInput(data + 1, size - 1);  // wildcard matching is quadratic
  } else {
    NarrowInput(data + 1, size - 1);
  }
  return 0;
}
