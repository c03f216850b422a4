/*
 * Computes table-driven CRCs and an FNV-1a hash, and decodes Base64 and hexadecimal text. Both
 * CRCs take eight bytes per round through slice tables built at compile time, then finish the
 * remaining bytes one at a time. Both decoders validate the whole text through their size function
 * before the first byte is written, so their loops need no error path.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"

#include <cstring>

namespace {
// Slicing-by-8: slice k advances a byte through k further zero bytes, so eight bytes are folded
// with eight independent lookups. Slice 0 is the standard table.
constexpr std::array<std::array<u32, 256>, 8> MakeCrc32Slices() {
  std::array<std::array<u32, 256>, 8> s{};
  s[0] = Crc32Table;
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) s[k][i] = (s[k - 1][i] >> 8) ^ s[0][s[k - 1][i] & 0xFF];
  return s;
}
constexpr std::array<std::array<u64, 256>, 8> MakeCrc64Slices() {
  std::array<std::array<u64, 256>, 8> s{};
  s[0] = Crc64Table;
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) s[k][i] = (s[k - 1][i] << 8) ^ s[0][s[k - 1][i] >> 56];
  return s;
}
constexpr std::array<std::array<u32, 256>, 8> kCrc32Slices = MakeCrc32Slices();
constexpr std::array<std::array<u64, 256>, 8> kCrc64Slices = MakeCrc64Slices();

static_assert(Crc32Table[1] == 0x77073096u);
// Entry 1 is the polynomial itself, because its single bit reaches the top only at the eighth
// shift. A change of polynomial or bit order stops the build here.
static_assert(Crc64Table[1] == 0x42F0E1EBA9EA3693ull);

// Assembled from bytes, so neither host byte order nor alignment of `p` matters.
inline u32 LoadLE32(const u8* p) {
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}
inline u64 LoadBE64(const u8* p) {
  u64 v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Characters 0..255 go through the reverse table; anything else is outside the alphabet.
inline u8 Base64Value(char c) { return DECODING_TABLE<char>[static_cast<u8>(c)]; }
// The range test must precede the lookup: cut to a byte, character 0x141 would pass for "A"
// (0x41).
inline u8 Base64Value(wchar_t c) { return (c >= 0 && c < 256) ? DECODING_TABLE<wchar_t>[static_cast<u32>(c)] : 255; }

template <class T>
u64 DecodedSizeOf(const T* text, u64 len) {
  // A non-zero multiple of 4 is at least 4, so the look at the last two characters stays inside
  // the text.
  if (!text || len == 0 || len % 4 != 0) return 0;
  u64 pad = 0;
  if (text[len - 1] == static_cast<T>('=')) {
    pad = 1;
    if (text[len - 2] == static_cast<T>('=')) pad = 2;
  }
  // An "=" anywhere before the padding has value 255 and fails here.
  for (u64 i = 0; i < len - pad; ++i)
    if (Base64Value(text[i]) == 255) return 0;
  return len / 4 * 3 - pad;
}

template <class T>
bool DecodeBase64(const T* text, u64 len, void* out, u64 size) {
  if (size == 0 || !out || DecodedSizeOf(text, len) != size) return false;
  u8* dst = static_cast<u8*>(out);
  u64 written = 0;
  for (u64 i = 0; i < len; i += 4) {
    const u32 v0 = Base64Value(text[i]);
    const u32 v1 = Base64Value(text[i + 1]);
    const u8 r2 = Base64Value(text[i + 2]);
    const u8 r3 = Base64Value(text[i + 3]);
    const u32 v2 = r2 == 255 ? 0 : r2;
    const u32 v3 = r3 == 255 ? 0 : r3;
    // "TWE=" has values 19, 22 and 4 and a padded 0, giving 0x4D6100; with n = 2 the bytes 4D 61
    // are written.
    const u32 group = v0 << 18 | v1 << 12 | v2 << 6 | v3;
    // Only the last group may carry "=", and the size check above has accounted for it.
    const u64 n = r2 == 255 ? 1 : (r3 == 255 ? 2 : 3);
    for (u64 k = 0; k < n && written < size; ++k) dst[written++] = static_cast<u8>(group >> (16 - 8 * k));
  }
  return written == size;
}

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

u32 CalcCrc32(const void* data, u64 n, u32 prev) {
  const u8* p = static_cast<const u8*>(data);
  // Inverting `prev` undoes the final inversion of the previous call, which makes chaining work; 0
  // gives the all-ones start.
  u32 crc = ~prev;
  const auto& t = kCrc32Slices;
  for (; n >= 8; n -= 8, p += 8) {
    // The running CRC is folded into the first four bytes. The first byte has seven more behind it
    // in the round, hence slice 7.
    const u32 lo = LoadLE32(p) ^ crc;
    const u32 hi = LoadLE32(p + 4);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; n > 0; --n, ++p) crc = (crc >> 8) ^ Crc32Table[(crc ^ *p) & 0xFF];
  return ~crc;
}

u64 CalcCrc64WE(const void* data, u64 n, u64 prev) {
  const u8* p = static_cast<const u8*>(data);
  u64 crc = ~prev;
  const auto& t = kCrc64Slices;
  for (; n >= 8; n -= 8, p += 8) {
    // Loaded big-endian to suit the MSB-first CRC, whose 64 bits cover all eight bytes.
    const u64 v = LoadBE64(p) ^ crc;
    crc = t[7][v >> 56] ^ t[6][(v >> 48) & 0xFF] ^ t[5][(v >> 40) & 0xFF] ^ t[4][(v >> 32) & 0xFF] ^
          t[3][(v >> 24) & 0xFF] ^ t[2][(v >> 16) & 0xFF] ^ t[1][(v >> 8) & 0xFF] ^ t[0][v & 0xFF];
  }
  for (; n > 0; --n, ++p) crc = (crc << 8) ^ Crc64Table[(crc >> 56) ^ *p];
  return ~crc;
}

u64 Fnv1a64(const wchar_t* text) {
  u64 hash = 0xcbf29ce484222325ull;
  // Null hashes like an empty text.
  if (!text) return hash;
  for (; *text; ++text) {
    // One step takes a whole character, not its single bytes. BTag::CalcTagCRC() builds on this
    // value, so a change here changes tag checksums.
    hash ^= static_cast<u64>(static_cast<s64>(static_cast<s32>(*text)));
    hash *= 0x100000001b3ull;
  }
  return hash;
}

u64 Base64_DecodedSize(const char* text, u64 len) { return DecodedSizeOf(text, len); }
u64 Base64_DecodedSize(const wchar_t* text, u64 len) { return DecodedSizeOf(text, len); }
bool Base64_Decode(const char* text, u64 len, void* out, u64 size) { return DecodeBase64(text, len, out, size); }
bool Base64_Decode(const wchar_t* text, u64 len, void* out, u64 size) { return DecodeBase64(text, len, out, size); }

u64 Hex_DecodedSize(const char* text, u64 len) {
  if (!text || len % 2 != 0) return 0;
  for (u64 i = 0; i < len; ++i)
    if (HexValue(text[i]) < 0) return 0;
  return len / 2;
}

bool Hex_Decode(const char* text, u64 len, void* out, u64 size) {
  // Size 0 is refused because Hex_DecodedSize() returns 0 for invalid text as well as for empty
  // text.
  if (size == 0 || !out || Hex_DecodedSize(text, len) != size) return false;
  u8* dst = static_cast<u8*>(out);
  // Each digit is known to be valid by now, so HexValue() cannot return -1; "4f" gives 4 << 4 | 15
  // = 0x4F.
  for (u64 i = 0; i < size; ++i)
    dst[i] = static_cast<u8>((HexValue(text[2 * i]) << 4) | HexValue(text[2 * i + 1]));
  return true;
}
