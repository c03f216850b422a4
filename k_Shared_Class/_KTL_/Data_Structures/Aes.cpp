/*
 * Builds the cipher's tables from field arithmetic and runs the key schedule and block rounds on
 * them. The tables depend on each other in order: powers of 3 give logarithms, these give products
 * and inverses, inverses give the S-box, and the S-box gives the round tables. MakeKey must fill a
 * state before a block is transformed; EncryptBlock then reads Ke and DecryptBlock reads Kd. Both
 * have an unrolled path for 16-byte blocks and a loop for wider ones, which also writes to the
 * state's work area, so concurrent calls must not share a state.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"

#include <cstring>

namespace {
// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr u8 XTime(u8 a) { return static_cast<u8>((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

// Each entry is 3 times the one before, as a ^ XTime(a) is a + 2a in this field: 1, 3, 5, 15 and
// so on. The powers repeat after 255 steps, so entry 255 is 1 again.
constexpr std::array<u8, 256> MakeAlog() {
  std::array<u8, 256> t{};
  t[0] = 1;
  for (int i = 1; i < 256; ++i) t[i] = static_cast<u8>(t[i - 1] ^ XTime(t[i - 1]));
  return t;
}
constexpr std::array<u8, 256> kAlog = MakeAlog();

constexpr std::array<u8, 256> MakeLog() {
  std::array<u8, 256> t{};
  // Stops at 254 because kAlog[255] is 1 again and would overwrite the logarithm of 1, which must
  // be 0.
  for (int i = 0; i < 255; ++i) t[kAlog[i]] = static_cast<u8>(i);
  return t;
}
constexpr std::array<u8, 256> kLog = MakeLog();

// Multiplies by adding logarithms modulo 255; for example 2 and 3 have logarithms 25 and 1, and
// kAlog[26] is 6. Zero has no logarithm, so it is handled apart.
constexpr u8 Mul(u8 a, u8 b) { return (a && b) ? kAlog[(kLog[a] + kLog[b]) % 255] : 0; }

constexpr u8 Rotl8(u8 v, int n) { return static_cast<u8>((v << n) | (v >> (8 - n))); }

constexpr std::array<u8, 256> MakeS() {
  std::array<u8, 256> t{};
  for (int x = 0; x < 256; ++x) {
    // The inverse of x is 3 to the power 255 - log x. For x = 1 this reads entry 255, which is 1.
    // Zero has no inverse and is mapped to 0, so its S-box value is 0x63.
    const u8 inv = x ? kAlog[255 - kLog[x]] : 0;
    t[x] = static_cast<u8>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
  }
  return t;
}
constexpr std::array<u8, 256> kS = MakeS();

constexpr std::array<u8, 256> MakeSi() {
  std::array<u8, 256> t{};
  // The S-box is a permutation, so this fills every entry exactly once.
  for (int x = 0; x < 256; ++x) t[kS[x]] = static_cast<u8>(x);
  return t;
}
constexpr std::array<u8, 256> kSi = MakeSi();

constexpr u32 Word(u8 a, u8 b, u8 c, u8 d) {
  return static_cast<u32>(a) << 24 | static_cast<u32>(b) << 16 | static_cast<u32>(c) << 8 | d;
}
// Needs n from 1 to 31: with 0 the left shift would be by 32 bits, which is undefined, so the
// table makers skip the call for a zero rotation.
constexpr u32 Ror(u32 v, int n) { return (v >> n) | (v << (32 - n)); }

// Column (2, 1, 1, 3) times S[x], rotated right by `rot` bits.
constexpr std::array<u32, 256> MakeT(int rot) {
  std::array<u32, 256> t{};
  for (int x = 0; x < 256; ++x) {
    const u8 s = kS[x];
    // For x = 0, s is 0x63, its double 0xC6 and its triple 0xA5, so the unrotated word is
    // 0xC66363A5.
    const u32 w = Word(Mul(2, s), s, s, Mul(3, s));
    t[x] = rot ? Ror(w, rot) : w;
  }
  return t;
}
// Column (14, 9, 13, 11) times Si[x] (decryption rounds) or times x (key schedule).
constexpr std::array<u32, 256> MakeInv(int rot, bool sbox) {
  std::array<u32, 256> t{};
  for (int x = 0; x < 256; ++x) {
    const u8 s = sbox ? kSi[x] : static_cast<u8>(x);
    const u32 w = Word(Mul(14, s), Mul(9, s), Mul(13, s), Mul(11, s));
    t[x] = rot ? Ror(w, rot) : w;
  }
  return t;
}
constexpr std::array<u8, 30> MakeRcon() {
  std::array<u8, 30> t{};
  t[0] = 1;
  // The longest schedule, a 16-byte key with 32-byte blocks, places 120 words in groups of 4 and
  // so uses entries 0 to 28.
  for (int i = 1; i < 30; ++i) t[i] = XTime(t[i - 1]);
  return t;
}

// Assembles the word byte by byte, so the result depends on neither the host's byte order nor the
// pointer's alignment.
inline u32 LoadBE32(const char* p) {
  const u8* b = reinterpret_cast<const u8*>(p);
  return Word(b[0], b[1], b[2], b[3]);
}
inline void StoreBytes(char* p, u8 a, u8 b, u8 c, u8 d) {
  p[0] = static_cast<char>(a);
  p[1] = static_cast<char>(b);
  p[2] = static_cast<char>(c);
  p[3] = static_cast<char>(d);
}
inline u8 B0(u32 w) { return static_cast<u8>(w >> 24); }
inline u8 B1(u32 w) { return static_cast<u8>(w >> 16); }
inline u8 B2(u32 w) { return static_cast<u8>(w >> 8); }
inline u8 B3(u32 w) { return static_cast<u8>(w); }

inline u32 SubWord(u32 w) { return Word(kS[B0(w)], kS[B1(w)], kS[B2(w)], kS[B3(w)]); }

inline bool ValidLength(int n) { return n == 16 || n == 24 || n == 32; }

// Index of a block length in sm_shifts: 16, 24, 32 bytes give 0, 1, 2.
inline int ShiftRow(int bc) { return (bc - 4) / 2; }
}  // namespace

const u8 g_arg_coder_iv[16] = {0x4B, 0x9E, 0x21, 0xD7, 0x05, 0x63, 0xA8, 0x3F,
                               0xC2, 0x70, 0x1D, 0xB6, 0x8A, 0x34, 0xF9, 0x5C};

const std::array<u8, 256> Aes::sm_S = kS;
const std::array<u8, 256> Aes::sm_Si = kSi;
const std::array<u32, 256> Aes::sm_T1 = MakeT(0);
const std::array<u32, 256> Aes::sm_T2 = MakeT(8);
const std::array<u32, 256> Aes::sm_T3 = MakeT(16);
const std::array<u32, 256> Aes::sm_T4 = MakeT(24);
const std::array<u32, 256> Aes::sm_T5 = MakeInv(0, true);
const std::array<u32, 256> Aes::sm_T6 = MakeInv(8, true);
const std::array<u32, 256> Aes::sm_T7 = MakeInv(16, true);
const std::array<u32, 256> Aes::sm_T8 = MakeInv(24, true);
const std::array<u32, 256> Aes::sm_U1 = MakeInv(0, false);
const std::array<u32, 256> Aes::sm_U2 = MakeInv(8, false);
const std::array<u32, 256> Aes::sm_U3 = MakeInv(16, false);
const std::array<u32, 256> Aes::sm_U4 = MakeInv(24, false);
const std::array<u8, 30> Aes::sm_rcon = MakeRcon();
// In rows 1 to 3 each pair adds up to the number of columns, so the second shift undoes the first:
// for 24-byte blocks 1 + 5, 2 + 4 and 3 + 3 are all 6.
const s32 Aes::sm_shifts[3][4][2] = {
    {{0, 0}, {1, 3}, {2, 2}, {3, 1}},
    {{0, 0}, {1, 5}, {2, 4}, {3, 3}},
    {{0, 0}, {1, 7}, {3, 5}, {4, 4}},
};
const std::array<u8, 256> Aes::sm_alog = kAlog;
const std::array<u8, 256> Aes::sm_log = kLog;

bool Aes::MakeKey(s_AesState& state, const char* key, const char* chain, int keyLength, int blockLength) {
  // Clearing first means a refused call leaves blockLength 0, and the block functions then return
  // without writing any output.
  std::memset(&state, 0, sizeof(state));
  if (!key || !ValidLength(keyLength) || !ValidLength(blockLength)) return false;

  const int kc = keyLength / 4;
  const int bc = blockLength / 4;
  // The longer of key and block decides: 4, 6 or 8 words give 10, 12 or 14 rounds.
  const int rounds = (kc > bc ? kc : bc) + 6;
  state.keyLength = keyLength;
  state.blockLength = blockLength;
  state.rounds = rounds;
  if (chain) std::memcpy(state.chain0, chain, static_cast<size_t>(blockLength));
  std::memcpy(state.chain, state.chain0, sizeof(state.chain));

  // Expansion: the last `kc` words live in tk; each step derives the next kc words from them.
  const int total = (rounds + 1) * bc;
  for (int j = 0; j < kc; ++j) state.tk[j] = LoadBE32(key + 4 * j);
  for (int placed = 0, step = 0;; ++step) {
    // Key words come in groups of kc but are stored in rows of bc. With a 24-byte key and 16-byte
    // blocks, the first six words fill Ke[0] and half of Ke[1]; 52 words are needed, so the ninth
    // group stops after four.
    for (int j = 0; j < kc && placed < total; ++j, ++placed) state.Ke[placed / bc][placed % bc] = state.tk[j];
    if (placed == total) break;
    const u32 last = state.tk[kc - 1];
    // The last word is rotated left by one byte, substituted, and mixed with the round constant in
    // its top byte.
    state.tk[0] ^= SubWord(Word(B1(last), B2(last), B3(last), B0(last))) ^ static_cast<u32>(sm_rcon[step]) << 24;
    if (kc != 8) {
      for (int j = 1; j < kc; ++j) state.tk[j] ^= state.tk[j - 1];
    } else {
      for (int j = 1; j < 4; ++j) state.tk[j] ^= state.tk[j - 1];
      // Eight-word keys get a second substitution halfway through the group, without rotation or
      // round constant.
      state.tk[4] ^= SubWord(state.tk[3]);
      for (int j = 5; j < 8; ++j) state.tk[j] ^= state.tk[j - 1];
    }
  }

  // Decryption keys: encryption keys in reverse order, inner rounds through InvMixColumns.
  for (int j = 0; j < bc; ++j) {
    state.Kd[0][j] = state.Ke[rounds][j];
    state.Kd[rounds][j] = state.Ke[0][j];
  }
  for (int r = 1; r < rounds; ++r)
    for (int j = 0; j < bc; ++j) {
      const u32 w = state.Ke[rounds - r][j];
      // The decryption tables apply the inverse column mix before the round key is added, so the
      // inner keys need the same mix. The first and last keys are added outside those table rounds
      // and stay as they are.
      state.Kd[r][j] = sm_U1[B0(w)] ^ sm_U2[B1(w)] ^ sm_U3[B2(w)] ^ sm_U4[B3(w)];
    }
  return true;
}

void Aes::EncryptBlock(s_AesState& state, const char* in, char* out) {
  const int rounds = state.rounds;
  if (state.blockLength == 16) {
    const u32(*k)[8] = state.Ke;
    // All input is loaded before any output is stored, which is what lets in and out be the same
    // buffer.
    u32 s0 = LoadBE32(in) ^ k[0][0];
    u32 s1 = LoadBE32(in + 4) ^ k[0][1];
    u32 s2 = LoadBE32(in + 8) ^ k[0][2];
    u32 s3 = LoadBE32(in + 12) ^ k[0][3];
    for (int r = 1; r < rounds; ++r) {
      // One lookup per byte does substitution and column mixing together, and taking the bytes
      // from successive columns does the row shift. The new columns go to temporaries because each
      // needs all four old ones.
      const u32 t0 = sm_T1[B0(s0)] ^ sm_T2[B1(s1)] ^ sm_T3[B2(s2)] ^ sm_T4[B3(s3)] ^ k[r][0];
      const u32 t1 = sm_T1[B0(s1)] ^ sm_T2[B1(s2)] ^ sm_T3[B2(s3)] ^ sm_T4[B3(s0)] ^ k[r][1];
      const u32 t2 = sm_T1[B0(s2)] ^ sm_T2[B1(s3)] ^ sm_T3[B2(s0)] ^ sm_T4[B3(s1)] ^ k[r][2];
      const u32 t3 = sm_T1[B0(s3)] ^ sm_T2[B1(s0)] ^ sm_T3[B2(s1)] ^ sm_T4[B3(s2)] ^ k[r][3];
      s0 = t0;
      s1 = t1;
      s2 = t2;
      s3 = t3;
    }
    const u32* kl = k[rounds];
    // The last round has no column mix, so it uses the plain S-box instead of the round tables.
    const u32 w0 = Word(sm_S[B0(s0)], sm_S[B1(s1)], sm_S[B2(s2)], sm_S[B3(s3)]) ^ kl[0];
    const u32 w1 = Word(sm_S[B0(s1)], sm_S[B1(s2)], sm_S[B2(s3)], sm_S[B3(s0)]) ^ kl[1];
    const u32 w2 = Word(sm_S[B0(s2)], sm_S[B1(s3)], sm_S[B2(s0)], sm_S[B3(s1)]) ^ kl[2];
    const u32 w3 = Word(sm_S[B0(s3)], sm_S[B1(s0)], sm_S[B2(s1)], sm_S[B3(s2)]) ^ kl[3];
    StoreBytes(out, B0(w0), B1(w0), B2(w0), B3(w0));
    StoreBytes(out + 4, B0(w1), B1(w1), B2(w1), B3(w1));
    StoreBytes(out + 8, B0(w2), B1(w2), B2(w2), B3(w2));
    StoreBytes(out + 12, B0(w3), B1(w3), B2(w3), B3(w3));
    return;
  }
  if (state.blockLength != 24 && state.blockLength != 32) return;

  // Wider blocks: the same rounds over bc columns with that length's row shifts.
  const int bc = state.blockLength / 4;
  const s32(*sh)[2] = sm_shifts[ShiftRow(bc)];
  const int s1 = sh[1][0], s2 = sh[2][0], s3 = sh[3][0];
  u32* a = state.work[0];
  u32* t = state.work[1];
  for (int i = 0; i < bc; ++i) a[i] = LoadBE32(in + 4 * i) ^ state.Ke[0][i];
  for (int r = 1; r < rounds; ++r) {
    // The column index wraps: with six columns and a shift of 1, column 5 takes its second byte
    // from column 0.
    for (int i = 0; i < bc; ++i)
      t[i] = sm_T1[B0(a[i])] ^ sm_T2[B1(a[(i + s1) % bc])] ^ sm_T3[B2(a[(i + s2) % bc])] ^
             sm_T4[B3(a[(i + s3) % bc])] ^ state.Ke[r][i];
    std::memcpy(a, t, sizeof(u32) * static_cast<size_t>(bc));
  }
  for (int i = 0; i < bc; ++i) {
    const u32 k = state.Ke[rounds][i];
    StoreBytes(out + 4 * i, static_cast<u8>(sm_S[B0(a[i])] ^ B0(k)), static_cast<u8>(sm_S[B1(a[(i + s1) % bc])] ^ B1(k)),
               static_cast<u8>(sm_S[B2(a[(i + s2) % bc])] ^ B2(k)), static_cast<u8>(sm_S[B3(a[(i + s3) % bc])] ^ B3(k)));
  }
}

void Aes::DecryptBlock(s_AesState& state, const char* in, char* out) {
  const int rounds = state.rounds;
  if (state.blockLength == 16) {
    const u32(*k)[8] = state.Kd;
    u32 s0 = LoadBE32(in) ^ k[0][0];
    u32 s1 = LoadBE32(in + 4) ^ k[0][1];
    u32 s2 = LoadBE32(in + 8) ^ k[0][2];
    u32 s3 = LoadBE32(in + 12) ^ k[0][3];
    for (int r = 1; r < rounds; ++r) {
      // The bytes come from columns 0, 3, 2, 1, the reverse of the encryption order, which undoes
      // the row shift.
      const u32 t0 = sm_T5[B0(s0)] ^ sm_T6[B1(s3)] ^ sm_T7[B2(s2)] ^ sm_T8[B3(s1)] ^ k[r][0];
      const u32 t1 = sm_T5[B0(s1)] ^ sm_T6[B1(s0)] ^ sm_T7[B2(s3)] ^ sm_T8[B3(s2)] ^ k[r][1];
      const u32 t2 = sm_T5[B0(s2)] ^ sm_T6[B1(s1)] ^ sm_T7[B2(s0)] ^ sm_T8[B3(s3)] ^ k[r][2];
      const u32 t3 = sm_T5[B0(s3)] ^ sm_T6[B1(s2)] ^ sm_T7[B2(s1)] ^ sm_T8[B3(s0)] ^ k[r][3];
      s0 = t0;
      s1 = t1;
      s2 = t2;
      s3 = t3;
    }
    const u32* kl = k[rounds];
    const u32 w0 = Word(sm_Si[B0(s0)], sm_Si[B1(s3)], sm_Si[B2(s2)], sm_Si[B3(s1)]) ^ kl[0];
    const u32 w1 = Word(sm_Si[B0(s1)], sm_Si[B1(s0)], sm_Si[B2(s3)], sm_Si[B3(s2)]) ^ kl[1];
    const u32 w2 = Word(sm_Si[B0(s2)], sm_Si[B1(s1)], sm_Si[B2(s0)], sm_Si[B3(s3)]) ^ kl[2];
    const u32 w3 = Word(sm_Si[B0(s3)], sm_Si[B1(s2)], sm_Si[B2(s1)], sm_Si[B3(s0)]) ^ kl[3];
    StoreBytes(out, B0(w0), B1(w0), B2(w0), B3(w0));
    StoreBytes(out + 4, B0(w1), B1(w1), B2(w1), B3(w1));
    StoreBytes(out + 8, B0(w2), B1(w2), B2(w2), B3(w2));
    StoreBytes(out + 12, B0(w3), B1(w3), B2(w3), B3(w3));
    return;
  }
  if (state.blockLength != 24 && state.blockLength != 32) return;

  const int bc = state.blockLength / 4;
  const s32(*sh)[2] = sm_shifts[ShiftRow(bc)];
  // Takes the second number of each pair, the decryption shift; otherwise the loops mirror those
  // of EncryptBlock, with Kd and the inverse tables.
  const int s1 = sh[1][1], s2 = sh[2][1], s3 = sh[3][1];
  u32* a = state.work[0];
  u32* t = state.work[1];
  for (int i = 0; i < bc; ++i) a[i] = LoadBE32(in + 4 * i) ^ state.Kd[0][i];
  for (int r = 1; r < rounds; ++r) {
    for (int i = 0; i < bc; ++i)
      t[i] = sm_T5[B0(a[i])] ^ sm_T6[B1(a[(i + s1) % bc])] ^ sm_T7[B2(a[(i + s2) % bc])] ^
             sm_T8[B3(a[(i + s3) % bc])] ^ state.Kd[r][i];
    std::memcpy(a, t, sizeof(u32) * static_cast<size_t>(bc));
  }
  for (int i = 0; i < bc; ++i) {
    const u32 k = state.Kd[rounds][i];
    StoreBytes(out + 4 * i, static_cast<u8>(sm_Si[B0(a[i])] ^ B0(k)), static_cast<u8>(sm_Si[B1(a[(i + s1) % bc])] ^ B1(k)),
               static_cast<u8>(sm_Si[B2(a[(i + s2) % bc])] ^ B2(k)), static_cast<u8>(sm_Si[B3(a[(i + s3) % bc])] ^ B3(k)));
  }
}
