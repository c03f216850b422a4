// Coverage: alpha values packed 1, 2, 4 or 8 bits each, filling each byte from its least
// significant bits; a value v of b bits stands for the alpha v x 255 / (2^b - 1). Fonts keep
// their atlases so; textures expand them row band by row band for the upload, or, for 1 and
// 2 bits, turn them into BC4 blocks that hold every such alpha exactly.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

namespace coverage {

// Whether `bits` is one of 1, 2, 4 and 8.
inline bool ValidBits(unsigned bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// Bytes that `count` values of `bits` bits take.
inline u64 Bytes(u64 count, unsigned bits) { return (count * bits + 7) / 8; }

// The alpha of value i.
inline u32 Alpha(const u8* packed, unsigned bits, u64 i) {
  if (bits == 8) return packed[i];
  const unsigned mask = (1u << bits) - 1;
  const u64 bit = i * bits;
  return ((packed[bit >> 3] >> (bit & 7)) & mask) * (255 / mask);
}

// The alphas of values first .. first + count - 1, one byte each, into `out`.
void Expand(const u8* packed, unsigned bits, u64 first, u64 count, u8* out);

// Whether BC4 (RGTC1) blocks hold every alpha of `bits`-bit values exactly: 1 and 2 bits.
inline bool Bc4Exact(unsigned bits) { return bits == 1 || bits == 2; }

constexpr unsigned kBc4BlockBytes = 8;

// Bytes of the BC4 blocks of a w x h picture: one block for every 4 x 4 texels begun.
inline u64 Bc4Bytes(u64 w, u64 h) { return ((w + 3) / 4) * ((h + 3) / 4) * kBc4BlockBytes; }

// The BC4 blocks of rows y0 .. y0 + rows - 1 of a w x h picture of `bits`-bit values (y0 a
// multiple of 4, Bc4Exact(bits)) into `out`: block rows from y0 on, each block row left to
// right; texels past the picture's edges are transparent.
void Bc4(const u8* packed, unsigned bits, u64 w, u64 h, u64 y0, u64 rows, u8* out);

}  // namespace coverage
