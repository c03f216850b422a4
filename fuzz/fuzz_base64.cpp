// fuzz-libs: foundation
// Base64 and hexadecimal decoding and the URL cipher text on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // Narrow text: the bytes up to the first zero.
  char* narrow = static_cast<char*>(std::malloc(size + 1));
  std::memcpy(narrow, data, size);
  narrow[size] = 0;
  DynamicString<char> text(narrow);
  // Wide text: the bytes in groups of four, any value.
  DynamicString<wchar_t> wide;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    s32 v;
    std::memcpy(&v, data + i, 4);
    if (v == 0) break;
    wide.Add(static_cast<wchar_t>(v), 1);
  }

  const u64 len = static_cast<u64>(text.Length());
  const u64 want = Base64_DecodedSize(text.data, len);
  // Exactly sized and off-by-one buffers; a guard byte catches any write past `size`.
  for (u64 n : {want, want + 1, want > 0 ? want - 1 : 0}) {
    u8* out = static_cast<u8*>(std::malloc(n + 1));
    out[n] = 0xA5;
    const bool ok = text.ExportBase64(out, n);
    if (ok != (n == want && want > 0)) std::abort();
    if (out[n] != 0xA5) std::abort();
    if (ok) {
      // Re-encoding the bytes gives a text of the same length that decodes to the same bytes.
      DynamicString<char> again;
      again.ImportBase64(out, n);
      u8* back = static_cast<u8*>(std::malloc(n));
      if (static_cast<u64>(again.Length()) != len || !again.ExportBase64(back, n) || std::memcmp(back, out, n) != 0)
        std::abort();
      std::free(back);
    }
    std::free(out);
  }

  const u64 wideWant = Base64_DecodedSize(wide.data, static_cast<u64>(wide.Length()));
  if (wideWant > 0) {
    u8* out = static_cast<u8*>(std::malloc(wideWant));
    if (!wide.ExportBase64(out, wideWant)) std::abort();
    std::free(out);
  }
  (void)wide.IsValidMailAddress();

  const u64 hexWant = Hex_DecodedSize(text.data, len);
  if (hexWant > 0) {
    u8* out = static_cast<u8*>(std::malloc(hexWant + 1));
    out[hexWant] = 0xA5;
    if (!text.ExportHex(out, hexWant) || out[hexWant] != 0xA5) std::abort();
    std::free(out);
  }

  DynamicString<char> plain;
  if (text.DecryptAesBase64URL(plain, "fuzzing key")) {
    DynamicString<char> url;
    if (!plain.EncryptAesBase64URL(url, "fuzzing key")) std::abort();
  }
  std::free(narrow);
  return 0;
}
