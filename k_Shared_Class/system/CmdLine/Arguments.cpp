/*
 * Turns a command line into argument cells and back, with an optional coding step in both
 * directions. Both constructors end in Ini, which splits the line, swaps coded tokens for the
 * tokens of their text and builds the cells; Export joins the cells' texts and hands them to
 * Encrypt when a key is given. Encrypt and Decrypt mirror each other, so a change to the check
 * value, padding, chaining or Base64 form in one needs the same change in the other. Each coding
 * call sets up its own CoderState.
 */
#include "k_Shared_Class/system/CmdLine/Arguments.h"

#include <string.h>  // explicit_bzero

#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/system/CmdLine/ArgCoderSetting.h"

namespace {

constexpr s32 kBlock = 16;

// The coder's key schedule and vector; wiped when it goes out of scope.
class CoderState {
public:
  s_AesState aes;
  u8 vector[ArgCoderSetting::kVectorBytes];
  bool ok = false;

  CoderState() {
    u8 key[ArgCoderSetting::kKeyBytes];
    // The chain stops at the first failure, so ok is true only when key, vector and schedule are
    // all in place. Encrypt and Decrypt test it before they touch aes or vector.
    ok = ArgCoderSetting::Key(key) && ArgCoderSetting::Vector(vector) &&
         Aes::MakeKey(aes, reinterpret_cast<const char*>(key), nullptr, ArgCoderSetting::kKeyBytes, kBlock);
    // The raw key is needed only to build the schedule. Unlike a plain memset of a dying local,
    // explicit_bzero is not optimised away.
    explicit_bzero(key, sizeof(key));
  }
  ~CoderState() {
    explicit_bzero(&aes, sizeof(aes));
    explicit_bzero(vector, sizeof(vector));
  }
  CoderState(const CoderState&) = delete;
  CoderState& operator=(const CoderState&) = delete;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Arguments::Arguments(int argc, const char** argv, const char* key) {
  DynamicString<wchar_t> line;
  for (int i = 0; argv && i < argc; ++i) {
    DynamicString<wchar_t> arg;
    if (argv[i] && !UTF8_to_UCS2(argv[i], arg)) arg.SetString(L"\uFFFD");
    if (!line.IsEmpty()) line.AddString(L" ");
    line.AddString(arg);
  }
  Ini(line, key);
}

Arguments::Arguments(int, const wchar_t* line, const char* key) { Ini(DynamicString<wchar_t>(line), key); }

void Arguments::Ini(const DynamicString<wchar_t>& line, const char* key) {
  ArgTokens tokens;
  line.SeparateArguments(tokens);
  if (key) {
    // The index moves only past finished tokens. A token that fails is deleted and its successor
    // slides into place i; when the first of two tokens decodes to two, these take places 0 and 1
    // and i becomes 2, the old second token. Inserted tokens are therefore not decoded again.
    for (s32 i = 0; i < tokens.count;) {
      DynamicString<wchar_t> text;
      const bool decoded = tokens[i] && Decrypt(text, *tokens[i], key);
      tokens.Delete(i);
      if (!decoded) continue;
      ArgTokens inner;
      text.SeparateArguments(inner);
      // Taken before IncludeCont gets the list, so the step does not depend on what that call
      // leaves in it.
      const s32 n = inner.count;
      IncludeCont(tokens, inner, i);
      i += n;
    }
  }
  Arg::CreateArguments(args, tokens);
}

bool Arguments::Export(DynamicString<wchar_t>& out, const char* key) const {
  DynamicString<wchar_t> line(L"");
  for (s32 i = 0; i < args.count; ++i) {
    if (!args[i]) continue;
    DynamicString<wchar_t> one;
    args[i]->Export(one);
    if (!line.IsEmpty()) line.AddString(L" ");
    line.AddString(one);
  }
  if (!key) {
    out = std::move(line);
    return true;
  }
  return Encrypt(out, line, key);
}

bool Arguments::Encrypt(DynamicString<wchar_t>& out, const DynamicString<wchar_t>& text, const char* key) const {
  if (!key) return false;
  // Only text that decodes again: no zero unit inside, no lone surrogate.
  for (s32 i = 0; i < text.Length(); ++i)
    if (text.data[i] == 0) return false;
  DynamicString<char> utf8;
  DynamicString<wchar_t> check;
  // The text converted back is not used; only success counts, because Decrypt must make the same
  // conversion.
  if (!UCS2_to_UTF8(text, utf8) || !UTF8_to_UCS2(utf8, check)) return false;
  // The padding is blanks too, and Decrypt trims the tail before it computes the check value.
  // Trimming here first makes both sides take it over the same bytes.
  utf8.DeleteWhiteSpace(true, true);
  const s32 len = utf8.Length();
  if (len > 0x3FFFFFFF) return false;  // its Base64 text would not fit a string
  // Rounds the eight check digits plus the text up to whole blocks: 8 bytes of text give 31 / 16 *
  // 16 = 16, and 9 bytes give 32 / 16 * 16 = 32.
  const s32 padded = (8 + len + kBlock - 1) / kBlock * kBlock;

  CoderState coder;
  if (!coder.ok) return false;

  DynamicArray<char> plain;
  plain.ReAlloc(padded);
  char digits[9];
  std::snprintf(digits, sizeof(digits), "%08x", static_cast<unsigned>(CalcCrc32(utf8.data, static_cast<u64>(len))));
  std::memcpy(plain.data, digits, 8);
  if (len > 0) std::memcpy(plain.data + 8, utf8.data, static_cast<size_t>(len));
  std::memset(plain.data + 8 + len, ' ', static_cast<size_t>(padded - 8 - len));

  // CBC: each plain block is XORed with the previous cipher block (the vector for the first).
  DynamicArray<char> cipher;
  // Sized in full before the loop, since prev points into this buffer from the second block on.
  cipher.ReAlloc(padded);
  const char* prev = reinterpret_cast<const char*>(coder.vector);
  for (s32 at = 0; at < padded; at += kBlock) {
    char block[kBlock];
    for (s32 i = 0; i < kBlock; ++i) block[i] = static_cast<char>(plain.data[at + i] ^ prev[i]);
    Aes::EncryptBlock(coder.aes, block, cipher.data + at);
    prev = cipher.data + at;
  }

  DynamicString<char> base64;
  base64.ImportBase64(cipher.data, static_cast<u64>(padded));
  if (base64.IsEmpty()) return false;
  DynamicString<wchar_t> coded;
  coded.ReAllocMem(base64.count);
  for (s32 i = 0; i < base64.Length(); ++i) coded.Add(base64.data[i] == '=' ? L'_' : static_cast<wchar_t>(base64.data[i]), base64.count);
  out = std::move(coded);
  return true;
}

bool Arguments::Decrypt(DynamicString<wchar_t>& out, const DynamicString<wchar_t>& token, const char* key) const {
  if (!key) return false;
  const s32 n = token.Length();
  if (n == 0) return false;
  DynamicString<wchar_t> text(token);
  for (s32 i = 0; i < n; ++i)
    if (text.data[i] == L'_') text.data[i] = L'=';
  const u64 size = Base64_DecodedSize(text.data, static_cast<u64>(n));
  if (size == 0 || size % kBlock != 0) return false;

  CoderState coder;
  if (!coder.ok) return false;

  const s32 bytes = static_cast<s32>(size);
  DynamicArray<char> cipher;
  cipher.ReAlloc(bytes);
  if (!Base64_Decode(text.data, static_cast<u64>(n), cipher.data, size)) return false;

  // CBC: each deciphered block is XORed with the previous cipher block (the vector for the first).
  DynamicString<char> plain;
  // One byte more than the blocks hold, for the terminator, which count includes.
  plain.ReAllocMem(bytes + 1);
  const char* prev = reinterpret_cast<const char*>(coder.vector);
  for (s32 at = 0; at < bytes; at += kBlock) {
    char block[kBlock];
    // Deciphers into a separate block, so that the cipher bytes stay intact to serve as prev in
    // the next round.
    Aes::DecryptBlock(coder.aes, cipher.data + at, block);
    for (s32 i = 0; i < kBlock; ++i) plain.data[at + i] = static_cast<char>(block[i] ^ prev[i]);
    prev = cipher.data + at;
  }
  plain.data[bytes] = 0;
  plain.count = bytes + 1;

  // A zero byte would hide the rest of the text from the checks below.
  bool sound = std::memchr(plain.data, 0, static_cast<size_t>(bytes)) == nullptr;
  DynamicString<wchar_t> wide;
  if (sound) sound = UTF8_to_UCS2(plain, wide);
  if (sound) {
    plain.DeleteWhiteSpace(false, true);
    // Exactly eight is allowed: an empty text is coded as "00000000" and eight blanks, and
    // trimming leaves just the digits.
    sound = plain.Length() >= 8;
  }
  u32 check = 0;
  for (s32 i = 0; sound && i < 8; ++i) {
    const int d = HexDigit(plain.data[i]);
    sound = d >= 0;
    // A bad digit puts -1 into check, but sound is false by then, so the value is not compared.
    check = check << 4 | static_cast<u32>(d);
  }
  const s32 rest = sound ? plain.Length() - 8 : 0;
  if (sound) sound = CalcCrc32(plain.data + 8, static_cast<u64>(rest)) == check;
  if (sound) sound = UTF8_to_UCS2(plain.data + 8, wide);
  if (!sound) return false;
  out = std::move(wide);
  return true;
}
