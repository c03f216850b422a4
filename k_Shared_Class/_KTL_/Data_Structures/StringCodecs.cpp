// The string members that checksum, encode, check and encipher text.
#include <cstdio>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

namespace {
// Counts are s32 and include the terminator, so the longest text has one character fewer than
// this.
constexpr s32 kMaxCount = 0x7FFFFFFF;

bool IsAsciiAlnum(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// The dot is missing from the set on purpose: IsDottedRun handles dots before it asks this
// function.
bool IsLocalChar(wchar_t c) {
  if (IsAsciiAlnum(c)) return true;
  for (const wchar_t* p = L"!#$%&'*+-/=?^_`{|}~"; *p; ++p)
    if (c == *p) return true;
  return false;
}
bool IsDomainChar(wchar_t c) { return IsAsciiAlnum(c) || c == L'-'; }

// Characters [from, to) are allowed characters or dots, with no dot first, last or doubled.
template <class Allowed>
bool IsDottedRun(const wchar_t* s, s32 from, s32 to, Allowed allowed) {
  if (from >= to || s[from] == L'.' || s[to - 1] == L'.') return false;
  for (s32 i = from; i < to; ++i) {
    if (s[i] == L'.') {
      // Reading s[i - 1] stays inside the run, because a dot at `from` was already refused above.
      if (s[i - 1] == L'.') return false;
    } else if (!allowed(s[i])) {
      return false;
    }
  }
  return true;
}

// The 32-byte key: the key text repeated cyclically (its first 32 characters when longer).
bool MakeUrlKey(s_AesState& state, const char* keyText) {
  // Refusing an empty key also keeps the modulo below from dividing by zero.
  if (!keyText || !keyText[0]) return false;
  const size_t len = std::strlen(keyText);
  char key[32];
  // The key text "abc" gives "abcabc...", ten full rounds and then "ab".
  for (size_t i = 0; i < sizeof(key); ++i) key[i] = keyText[i % len];
  return Aes::MakeKey(state, key, nullptr, 32, 16);
}

// Maps the three URL-safe characters back to the Base64 ones, or the other way round.
void MapUrlChars(char* p, s32 n, bool toUrl) {
  static const char kBase64[] = "+=/";
  static const char kUrl[] = "~-_";
  const char* from = toUrl ? kBase64 : kUrl;
  const char* to = toUrl ? kUrl : kBase64;
  for (s32 i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      if (p[i] == from[k]) {
        // Each replacement is one character for one, '=' padding included, so the length never
        // changes and the mapping can run in place.
        p[i] = to[k];
        break;
      }
}
}  // namespace

// Covers all `count` elements, so a stored terminator is part of the checksum.
template <>
u32 DynamicString<char>::CalcCrc32() const {
  if (count <= 0) return 0;
  return ::CalcCrc32(data, static_cast<u64>(count));
}

// Replaces the text with the Base64 form of `n` bytes. The count is cleared first, so both early
// returns leave the string empty.
template <>
void DynamicString<char>::ImportBase64(const void* bytes, u64 n) {
  count = 0;
  if (n > 0 && !bytes) return;
  const u64 len = Base64_EncodedLength(n);
  if (len >= static_cast<u64>(kMaxCount)) return;  // the text would not fit a string
  ReAllocMem(static_cast<s32>(len) + 1);
  const u8* src = static_cast<const u8*>(bytes);
  char* out = data;
  // Each chunk writes four characters and returns how many source bytes it used; 5 bytes take two
  // rounds and give 8 characters, count 9.
  for (u64 done = 0; done < n; out += 4) done += Base64_EncodeChunk(out, src + done, n - done);
  *out = 0;
  count = static_cast<s32>(len) + 1;
}

template <>
bool DynamicString<char>::ExportBase64(void* out, u64 size) const {
  if (count <= 1) return false;
  return Base64_Decode(data, static_cast<u64>(count - 1), out, size);
}

template <>
bool DynamicString<wchar_t>::ExportBase64(void* out, u64 size) const {
  // A count of 1 is a lone terminator, so there is nothing to decode; otherwise the terminator is
  // left out of the input.
  if (count <= 1) return false;
  return Base64_Decode(data, static_cast<u64>(count - 1), out, size);
}

template <>
bool DynamicString<char>::ExportHex(void* out, u64 size) const {
  if (count <= 1) return false;
  return Hex_Decode(data, static_cast<u64>(count - 1), out, size);
}

template <>
bool DynamicString<wchar_t>::IsValidMailAddress() const {
  const s32 n = Length();
  if (n == 0 || n > 254) return false;
  s32 at = 0;
  while (at < n && data[at] != L'@') ++at;
  // The first '@' splits the address. A second one lands in the domain part, where IsDomainChar
  // refuses it, and an empty part fails in IsDottedRun.
  if (at == n || at > 64) return false;
  return IsDottedRun(data, 0, at, IsLocalChar) && IsDottedRun(data, at + 1, n, IsDomainChar);
}

// The result is eight hex digits of checksum followed by the URL-safe Base64 of the cipher blocks.
// `out` is assigned only at the end, so a failure leaves it unchanged.
template <>
bool DynamicString<char>::EncryptAesBase64URL(DynamicString<char>& out, const char* keyText) const {
  s_AesState state;
  if (!MakeUrlKey(state, keyText)) return false;
  const s32 len = Length();
  if (len == 0) {
    out.SetString("");
    return true;
  }
  // Rounds up to whole 16-byte blocks: 20 characters become 32, while 16 stay 16 and get no
  // padding.
  const s32 padded = (len + 15) / 16 * 16;
  if (padded > kMaxCount / 2) return false;  // its Base64 text would not fit a string

  DynamicArray<char> plain;
  plain.ReAlloc(padded);
  std::memcpy(plain.data, data, static_cast<size_t>(len));
  std::memset(plain.data + len, ' ', static_cast<size_t>(padded - len));

  char digits[9];
  // The checksum covers the padding spaces too, so decryption must compare it before trimming
  // them.
  std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(::CalcCrc32(plain.data, static_cast<u64>(padded))));

  // CBC: each plain block is XORed with the previous cipher block (the vector for the first).
  DynamicArray<char> cipher;
  cipher.ReAlloc(padded);
  const char* prev = reinterpret_cast<const char*>(g_arg_coder_iv);
  for (s32 at = 0; at < padded; at += 16) {
    char block[16];
    for (int i = 0; i < 16; ++i) block[i] = static_cast<char>(plain.data[at + i] ^ prev[i]);
    Aes::EncryptBlock(state, block, cipher.data + at);
    // `prev` points into the cipher buffer, which must not be reallocated during the loop.
    prev = cipher.data + at;
  }

  DynamicString<char> text;
  text.ImportBase64(cipher.data, static_cast<u64>(padded));
  MapUrlChars(text.data, text.Length(), true);
  DynamicString<char> result(digits);
  result.AddString(text);
  out = std::move(result);
  return true;
}

// Reverses EncryptAesBase64URL and writes `out` only after the checksum matches, or for an empty
// text.
template <>
bool DynamicString<char>::DecryptAesBase64URL(DynamicString<char>& out, const char* keyText) const {
  s_AesState state;
  if (!MakeUrlKey(state, keyText)) return false;
  const s32 len = Length();
  if (len == 0) {
    out.SetString("");
    return true;
  }
  if (len < 8) return false;

  DynamicString<char> text(*this);
  // The leading hex digits contain none of the three mapped characters, so mapping the whole text
  // leaves them intact.
  MapUrlChars(text.data, len, false);
  const u64 size = Base64_DecodedSize(text.data + 8, static_cast<u64>(len - 8));
  // CBC output is whole blocks, so any other size cannot be deciphered; a text of just the eight
  // digits also ends here.
  if (size == 0 || size % 16 != 0) return false;

  DynamicArray<char> cipher;
  cipher.ReAlloc(static_cast<s32>(size));
  if (!Base64_Decode(text.data + 8, static_cast<u64>(len - 8), cipher.data, size)) return false;

  // CBC: each deciphered block is XORed with the previous cipher block (the vector for the first).
  const s32 n = static_cast<s32>(size);
  // A separate buffer is needed because each step still reads the previous cipher block.
  DynamicArray<char> plain;
  plain.ReAlloc(n);
  const char* prev = reinterpret_cast<const char*>(g_arg_coder_iv);
  for (s32 at = 0; at < n; at += 16) {
    Aes::DecryptBlock(state, cipher.data + at, plain.data + at);
    for (int i = 0; i < 16; ++i) plain.data[at + i] = static_cast<char>(plain.data[at + i] ^ prev[i]);
    prev = cipher.data + at;
  }

  char digits[9];
  std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(::CalcCrc32(plain.data, size)));
  if (std::memcmp(digits, text.data, 8) != 0) return false;

  // Padding cannot be told from spaces that ended the original text, so those are dropped as well.
  s32 keep = n;
  while (keep > 0 && plain.data[keep - 1] == ' ') --keep;
  out.SetString(plain.data, keep);
  return true;
}
