// Sha256: the SHA-256 digest of a byte buffer.
//
// Calculate hashes a whole buffer; the context operations underneath (Init, Process for each
// 64-byte block, End for the tail, padding and length) can also be driven by hand.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

struct st_Sha256Context {
  u32 length[2];  // message length in bytes: low and high halves
  u32 hash[8];
  u8 block[64];
};

class Sha256 {
public:
  u8 digest[32] = {};

  // Digest of the `n` bytes at `data`.
  void Calculate(const void* data, u64 n);

  static void Init(st_Sha256Context& ctx);
  // Compresses one 64-byte block into the hash words and counts it in the length.
  static void Process(st_Sha256Context& ctx, const void* block);
  // Hashes the remaining `n` bytes, the padding and the length, and stores the big-endian
  // digest.
  void End(st_Sha256Context& ctx, const void* tail, u64 n);
};
