#include "k_Shared_Class/system/WndGx/Draw/Coverage.h"

#include <cstring>

namespace coverage {

namespace {

// The alphas that each byte value of Bits-bit values gives, lowest bits first.
template <unsigned Bits>
struct ByteAlphas {
  static constexpr unsigned kPerByte = 8 / Bits;
  u8 alphas[256][kPerByte];

  ByteAlphas() {
    constexpr unsigned mask = (1u << Bits) - 1, scale = 255 / mask;
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned k = 0; k < kPerByte; ++k) alphas[b][k] = static_cast<u8>(((b >> (Bits * k)) & mask) * scale);
  }
};

// Single values up to a byte boundary, whole bytes through the table, then the rest.
template <unsigned Bits>
void ExpandBits(const u8* packed, u64 first, u64 count, u8* out) {
  static const ByteAlphas<Bits> table;
  constexpr unsigned perByte = ByteAlphas<Bits>::kPerByte;
  u64 i = first;
  const u64 end = first + count;
  for (; i < end && i % perByte != 0; ++i) *out++ = static_cast<u8>(Alpha(packed, Bits, i));
  for (; i + perByte <= end; i += perByte, out += perByte) std::memcpy(out, table.alphas[packed[i / perByte]], perByte);
  for (; i < end; ++i) *out++ = static_cast<u8>(Alpha(packed, Bits, i));
}

}  // namespace

void Expand(const u8* packed, unsigned bits, u64 first, u64 count, u8* out) {
  switch (bits) {
    case 1: ExpandBits<1>(packed, first, count, out); break;
    case 2: ExpandBits<2>(packed, first, count, out); break;
    case 4: ExpandBits<4>(packed, first, count, out); break;
    default: std::memcpy(out, packed + first, static_cast<size_t>(count)); break;
  }
}

}  // namespace coverage
