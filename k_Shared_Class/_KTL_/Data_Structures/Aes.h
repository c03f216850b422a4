// Aes: the Rijndael block cipher, one block at a time.
//
// MakeKey builds the encryption and decryption round keys once; EncryptBlock and DecryptBlock
// then transform single blocks with no chaining (callers chain in CBC mode themselves). Keys and
// blocks are 16, 24 or 32 bytes; with 16-byte blocks this is AES-128, AES-192 and AES-256. The
// state belongs to the caller; the tables are shared, read-only constants.
#pragma once

#include <array>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

// Key schedule and working state of one cipher.
struct s_AesState {
  u32 Ke[15][8];     // encryption round keys
  u32 Kd[15][8];     // decryption round keys (equivalent inverse cipher)
  s32 keyLength;     // bytes
  s32 blockLength;   // bytes
  s32 rounds;
  char chain0[32];   // chain value given to MakeKey
  char chain[32];    // working copy of it
  u32 tk[8];         // key expansion scratch
  u32 work[2][8];    // round scratch for the wider blocks
};

// The fixed 16-byte initialisation vector of the argument coder, shared by the narrow-text URL
// cipher and the password mode of the file gate.
extern const u8 g_arg_coder_iv[16];

class Aes {
public:
  // Builds both schedules from `keyLength` bytes of `key` and stores `blockLength` bytes of
  // `chain` (zeros when null). False, with the state unusable, for lengths other than 16, 24
  // or 32 or a null key.
  static bool MakeKey(s_AesState& state, const char* key, const char* chain, int keyLength, int blockLength);
  // Transform exactly one block of the state's block length; `in` and `out` may be the same.
  static void EncryptBlock(s_AesState& state, const char* in, char* out);
  static void DecryptBlock(s_AesState& state, const char* in, char* out);

  static const std::array<u8, 256> sm_S;     // S-box
  static const std::array<u8, 256> sm_Si;    // inverse S-box
  static const std::array<u32, 256> sm_T1, sm_T2, sm_T3, sm_T4;  // encryption rounds
  static const std::array<u32, 256> sm_T5, sm_T6, sm_T7, sm_T8;  // decryption rounds
  static const std::array<u32, 256> sm_U1, sm_U2, sm_U3, sm_U4;  // inverse mix-columns
  static const std::array<u8, 30> sm_rcon;   // round constants
  static const s32 sm_shifts[3][4][2];       // row shifts (encrypt, decrypt) per block length
  static const std::array<u8, 256> sm_alog;  // antilogarithms of GF(2^8), generator 3
  static const std::array<u8, 256> sm_log;   // logarithms (sm_log[0] unused)
};
