/*
 * Computes SHA-256 digests. A context is set up by Init, takes whole 64-byte blocks through
 * Process, and is finished by End, which pads the rest, adds the length and writes the 32 result
 * bytes to `digest`. Calculate runs that sequence over one buffer. The chaining words and the byte
 * count live in the context, so Init has to come before anything else.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Sha256.h"

#include <cstring>

namespace {
constexpr u32 kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// `n` must be 1 to 31, since a shift by 32 is undefined; the callers here pass 2 to 22 and 25.
inline u32 Rotr(u32 x, int n) { return (x >> n) | (x << (32 - n)); }
// Built byte by byte, so neither the alignment of `p` nor the host's byte order matters.
inline u32 LoadBE32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
inline void StoreBE32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

// One round; the caller rotates the roles of the eight working words instead of moving them.
inline void Round(u32 a, u32 b, u32 c, u32& d, u32 e, u32 f, u32 g, u32& h, u32 kw) {
  const u32 t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kw;
  const u32 t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
  // Only `d` and `h` change. They serve as the next round's `e` and `a`, which is why the next
  // call shifts its arguments by one place.
  d += t1;
  h = t1 + t2;
}

void Compress(u32 hash[8], const u8* block) {
  u32 w[64];
  for (int i = 0; i < 16; ++i) w[i] = LoadBE32(block + 4 * i);
  // Each later word depends on words 2, 7, 15 and 16 places back, so the schedule is filled in
  // ascending order.
  for (int i = 16; i < 64; ++i) {
    const u32 s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const u32 s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  u32 a = hash[0], b = hash[1], c = hash[2], d = hash[3];
  u32 e = hash[4], f = hash[5], g = hash[6], h = hash[7];
  // Eight rounds bring the rotated roles full circle, so every pass starts with the names in their
  // original places.
  for (int i = 0; i < 64; i += 8) {
    Round(a, b, c, d, e, f, g, h, kK[i] + w[i]);
    Round(h, a, b, c, d, e, f, g, kK[i + 1] + w[i + 1]);
    Round(g, h, a, b, c, d, e, f, kK[i + 2] + w[i + 2]);
    Round(f, g, h, a, b, c, d, e, kK[i + 3] + w[i + 3]);
    Round(e, f, g, h, a, b, c, d, kK[i + 4] + w[i + 4]);
    Round(d, e, f, g, h, a, b, c, kK[i + 5] + w[i + 5]);
    Round(c, d, e, f, g, h, a, b, kK[i + 6] + w[i + 6]);
    Round(b, c, d, e, f, g, h, a, kK[i + 7] + w[i + 7]);
  }
  // The block's result is added to the previous state, which chains the blocks together; their
  // order therefore matters.
  hash[0] += a;
  hash[1] += b;
  hash[2] += c;
  hash[3] += d;
  hash[4] += e;
  hash[5] += f;
  hash[6] += g;
  hash[7] += h;
}

// Keeps a 64-bit byte count in two 32-bit halves. A sum smaller than `n` means the low half
// wrapped: 0xFFFFFFC0 plus 64 gives 0, so the high half goes up by one.
void AddLength(st_Sha256Context& ctx, u32 n) {
  ctx.length[0] += n;
  if (ctx.length[0] < n) ++ctx.length[1];
}
}  // namespace

void Sha256::Init(st_Sha256Context& ctx) {
  static constexpr u32 kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  ctx.length[0] = ctx.length[1] = 0;
  std::memcpy(ctx.hash, kInit, sizeof(kInit));
  std::memset(ctx.block, 0, sizeof(ctx.block));
}

// `block` must supply 64 readable bytes; shorter data belongs in End.
void Sha256::Process(st_Sha256Context& ctx, const void* block) {
  Compress(ctx.hash, static_cast<const u8*>(block));
  AddLength(ctx, 64);
}

void Sha256::End(st_Sha256Context& ctx, const void* tail, u64 n) {
  const u8* p = static_cast<const u8*>(tail);
  for (; n >= 64; n -= 64, p += 64) Process(ctx, p);
  // Counts the message bytes only. The padding blocks below go straight to Compress, because
  // Process would add them to the length.
  AddLength(ctx, static_cast<u32>(n));
  std::memset(ctx.block, 0, sizeof(ctx.block));
  // `n` is below 64 here, so the 0x80 marker always fits. The test keeps a possibly null `tail`
  // away from memcpy when nothing is left.
  if (n) std::memcpy(ctx.block, p, n);
  ctx.block[n] = 0x80;
  // The marker and the 8 length bytes need 9 bytes, so up to 55 data bytes fit in one block. From
  // 56 on this block goes out without the length, and a second, zeroed one carries it.
  if (n >= 56) {
    Compress(ctx.hash, ctx.block);
    std::memset(ctx.block, 0, sizeof(ctx.block));
  }
  // The length in bits, big-endian, in the last 8 bytes.
  const u32 bitsHigh = ctx.length[1] << 3 | ctx.length[0] >> 29;
  // Bytes times 8; the three bits shifted out here are the ones bitsHigh takes in. A 3-byte
  // message gives 24.
  const u32 bitsLow = ctx.length[0] << 3;
  StoreBE32(ctx.block + 56, bitsHigh);
  StoreBE32(ctx.block + 60, bitsLow);
  Compress(ctx.hash, ctx.block);
  for (int i = 0; i < 8; ++i) StoreBE32(digest + 4 * i, ctx.hash[i]);
}

void Sha256::Calculate(const void* data, u64 n) {
  st_Sha256Context ctx;
  Init(ctx);
  const u8* p = static_cast<const u8*>(data);
  for (; n >= 64; n -= 64, p += 64) Process(ctx, p);
  // Fewer than 64 bytes remain, possibly none; End must run even then, since it writes the digest.
  End(ctx, p, n);
}
