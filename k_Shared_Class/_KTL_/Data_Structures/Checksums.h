// Checksums, hashes and byte encodings: CRC-32, CRC-64/WE, FNV-1a-64, Base64 and hexadecimal.
//
//   Crc32Table, Crc64Table        the standard byte tables (constants)
//   CalcCrc32, CalcCrc64WE        whole-buffer checksums, chainable through `prev`
//   Fnv1a64                       hash of a zero-terminated wide text
//   Base64_EncodeChunk            one group of up to 3 bytes into 4 characters
//   Base64_DecodedSize, _Decode   validating decoder of narrow or wide text
//   Hex_DecodedSize, Hex_Decode   decoder of hexadecimal text
//
// The decoders never write more than the caller's `size` bytes and write nothing when the size
// does not match the text.
#pragma once

#include <array>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

namespace checksum_detail {
constexpr std::array<u32, 256> MakeCrc32Table() {
  std::array<u32, 256> t{};
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<u64, 256> MakeCrc64Table() {
  std::array<u64, 256> t{};
  for (u64 i = 0; i < 256; ++i) {
    u64 c = i << 56;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000000000000000ull) ? (c << 1) ^ 0x42F0E1EBA9EA3693ull : c << 1;
    t[i] = c;
  }
  return t;
}
template <class T>
constexpr std::array<T, 64> MakeBase64Encoding() {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<T, 64> t{};
  for (int i = 0; i < 64; ++i) t[i] = static_cast<T>(alphabet[i]);
  return t;
}
template <class T>
constexpr std::array<u8, 256> MakeBase64Decoding() {
  std::array<u8, 256> t{};
  for (auto& v : t) v = 255;
  const std::array<T, 64> enc = MakeBase64Encoding<T>();
  for (int i = 0; i < 64; ++i) t[static_cast<u8>(enc[i])] = static_cast<u8>(i);
  return t;
}
}  // namespace checksum_detail

// Reflected CRC-32 table of the polynomial 0xEDB88320.
inline constexpr std::array<u32, 256> Crc32Table = checksum_detail::MakeCrc32Table();
// MSB-first CRC-64 table of the ECMA-182 polynomial 0x42F0E1EBA9EA3693.
inline constexpr std::array<u64, 256> Crc64Table = checksum_detail::MakeCrc64Table();

// Base64 alphabet and its reverse (255 outside the alphabet), one pair per character type.
template <class T>
inline constexpr std::array<T, 64> ENCODING_TABLE = checksum_detail::MakeBase64Encoding<T>();
template <class T>
inline constexpr std::array<u8, 256> DECODING_TABLE = checksum_detail::MakeBase64Decoding<T>();

// CRC-32 as zlib and PNG compute it. `prev` is the result over the preceding bytes (0 to start).
u32 CalcCrc32(const void* data, u64 n, u32 prev = 0);
// CRC-64/WE (not reflected, initial value and final XOR all ones). `prev` chains like CalcCrc32.
u64 CalcCrc64WE(const void* data, u64 n, u64 prev = 0);
// FNV-1a-64 over the characters before the terminator, each sign-extended to 64 bits.
u64 Fnv1a64(const wchar_t* text);

// Encodes min(n, 3) bytes of `in` as four characters of `out` ("=" pads a short group) and
// returns the bytes consumed; n = 0 writes nothing.
template <class T>
u64 Base64_EncodeChunk(T* out, const void* in, u64 n) {
  if (n == 0) return 0;
  const u8* b = static_cast<const u8*>(in);
  const std::array<T, 64>& enc = ENCODING_TABLE<T>;
  const u32 b0 = b[0];
  const u32 b1 = n > 1 ? b[1] : 0;
  const u32 b2 = n > 2 ? b[2] : 0;
  out[0] = enc[b0 >> 2];
  out[1] = enc[((b0 & 3) << 4) | (b1 >> 4)];
  out[2] = n > 1 ? enc[((b1 & 15) << 2) | (b2 >> 6)] : static_cast<T>('=');
  out[3] = n > 2 ? enc[b2 & 63] : static_cast<T>('=');
  return n > 3 ? 3 : n;
}

// Length of the Base64 text of n bytes, without terminator.
inline u64 Base64_EncodedLength(u64 n) { return (n + 2) / 3 * 4; }

// Decoded size of `len` characters of Base64 text, or 0 when the text is not valid: the length
// a multiple of 4, only alphabet characters, "=" only as the last one or two.
u64 Base64_DecodedSize(const char* text, u64 len);
u64 Base64_DecodedSize(const wchar_t* text, u64 len);
// Decodes the text into exactly `size` bytes; false, with nothing written, unless `size` is
// non-zero and equals Base64_DecodedSize.
bool Base64_Decode(const char* text, u64 len, void* out, u64 size);
bool Base64_Decode(const wchar_t* text, u64 len, void* out, u64 size);

// Decoded size of `len` characters of hexadecimal text, or 0 unless the length is even and every
// character is a digit or an ASCII letter.
u64 Hex_DecodedSize(const char* text, u64 len);
// Decodes pairs of characters into exactly `size` bytes (digits count their value, letters of
// either case 10 and up); false, with nothing written, unless `size` is non-zero and equals
// Hex_DecodedSize.
bool Hex_Decode(const char* text, u64 len, void* out, u64 size);
