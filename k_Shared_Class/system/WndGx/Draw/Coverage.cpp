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

// BC4 blocks with the end points 85 <= 170 decode their indices to 85, 170, four values
// between them, 0 and 255: every 1- and 2-bit alpha is one of them.
constexpr u8 kBc4Low = 85, kBc4High = 170;

// The 3-bit indices of the four texels whose Bits-bit values make up each possible group.
template <unsigned Bits>
struct Bc4Rows {
  u16 indices[1u << (4 * Bits)];

  Bc4Rows() {
    // The index of each value: 0 -> 0, 85 -> low, 170 -> high, 255 -> 255.
    constexpr u8 kOne[2] = {6, 7}, kTwo[4] = {6, 0, 1, 7};
    constexpr unsigned mask = (1u << Bits) - 1;
    for (unsigned g = 0; g < (1u << (4 * Bits)); ++g) {
      unsigned row = 0;
      for (unsigned k = 0; k < 4; ++k) {
        const unsigned v = (g >> (Bits * k)) & mask;
        row |= static_cast<unsigned>(Bits == 1 ? kOne[v] : kTwo[v]) << (3 * k);
      }
      indices[g] = static_cast<u16>(row);
    }
  }
};

// One block: the end points, then the 48 index bits lowest first; put as one store.
void PutBc4Block(u64 indices, u8* out) {
  u8 block[kBc4BlockBytes] = {kBc4Low, kBc4High};
  for (unsigned k = 0; k < 6; ++k) block[2 + k] = static_cast<u8>(indices >> (8 * k));
  std::memcpy(out, block, sizeof block);
}

// The four pixel rows from `by` on of a picture whose rows start on a byte and hold whole
// groups: every byte of a row is one or two groups, lowest bits first.
template <unsigned Bits>
u8* Bc4WholeRows(const Bc4Rows<Bits>& table, const u8* packed, u64 w, u64 by, u8* out) {
  constexpr unsigned kGroupBits = 4 * Bits, kGroupsPerByte = 8 / kGroupBits, kMask = (1u << kGroupBits) - 1;
  const u64 rowBytes = w * Bits / 8;
  const u8* row = packed + by * rowBytes;
  for (u64 j = 0; j < rowBytes; ++j, ++row) {
    const unsigned b[4] = {row[0], row[rowBytes], row[2 * rowBytes], row[3 * rowBytes]};
    for (unsigned k = 0; k < kGroupsPerByte; ++k, out += kBc4BlockBytes) {
      const unsigned shift = kGroupBits * k;
      PutBc4Block(static_cast<u64>(table.indices[(b[0] >> shift) & kMask]) |
                      (static_cast<u64>(table.indices[(b[1] >> shift) & kMask]) << 12) |
                      (static_cast<u64>(table.indices[(b[2] >> shift) & kMask]) << 24) |
                      (static_cast<u64>(table.indices[(b[3] >> shift) & kMask]) << 36),
                  out);
    }
  }
  return out;
}

template <unsigned Bits>
void Bc4Bits(const u8* packed, u64 w, u64 h, u64 y0, u64 rows, u8* out) {
  static const Bc4Rows<Bits> table;
  const bool wholeGroups = w % 4 == 0 && (w * Bits) % 8 == 0;
  const u64 total = Bytes(w * h, Bits);
  // The values of texels pos .. pos + n - 1 (n <= 4) of the picture, the rest 0.
  auto group = [&](u64 pos, u64 n) {
    const u64 bit = pos * Bits, byte = bit >> 3;
    unsigned v = packed[byte];
    if (byte + 1 < total) v |= static_cast<unsigned>(packed[byte + 1]) << 8;
    return (v >> (bit & 7)) & ((1u << (n * Bits)) - 1);
  };
  const u64 end = y0 + rows < h ? y0 + rows : h;
  for (u64 by = y0; by < end; by += 4) {
    if (wholeGroups && by + 4 <= h) {
      out = Bc4WholeRows(table, packed, w, by, out);
      continue;
    }
    for (u64 bx = 0; bx < w; bx += 4, out += kBc4BlockBytes) {
      const u64 n = w - bx < 4 ? w - bx : 4;
      u64 indices = 0;
      for (u64 r = 0; r < 4; ++r) {
        const unsigned g = by + r < h ? group((by + r) * w + bx, n) : 0;
        indices |= static_cast<u64>(table.indices[g]) << (12 * r);
      }
      PutBc4Block(indices, out);
    }
  }
}

}  // namespace

void Bc4(const u8* packed, unsigned bits, u64 w, u64 h, u64 y0, u64 rows, u8* out) {
  if (bits == 1)
    Bc4Bits<1>(packed, w, h, y0, rows, out);
  else
    Bc4Bits<2>(packed, w, h, y0, rows, out);
}

void Expand(const u8* packed, unsigned bits, u64 first, u64 count, u8* out) {
  switch (bits) {
    case 1: ExpandBits<1>(packed, first, count, out); break;
    case 2: ExpandBits<2>(packed, first, count, out); break;
    case 4: ExpandBits<4>(packed, first, count, out); break;
    default: std::memcpy(out, packed + first, static_cast<size_t>(count)); break;
  }
}

}  // namespace coverage
