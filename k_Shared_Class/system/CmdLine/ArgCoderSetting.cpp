/*
 * Supplies the argument coder's key and vector as raw bytes, taking each from its environment
 * variable when that is set and from a built-in default otherwise. Both getters share one reader,
 * which looks the variable up afresh on each call and keeps nothing in between.
 */
#include "k_Shared_Class/system/CmdLine/ArgCoderSetting.h"

#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Aes.h"

namespace {

// The built-in key: the only copy of it in the program.
constexpr u8 kDefaultKey[ArgCoderSetting::kKeyBytes] = {
    0x3A, 0xC7, 0x58, 0x11, 0xE4, 0x9D, 0x62, 0x0F, 0xB3, 0x7E, 0x25, 0xD9, 0x81, 0x4C, 0xF6, 0x1A,
    0x6D, 0x02, 0xAF, 0x93, 0x38, 0xEB, 0x74, 0xC5, 0x1E, 0x5B, 0x89, 0x40, 0xD2, 0x67, 0xBC, 0x0A,
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `n` bytes from the variable `name`, else from `fallback`; false for a malformed variable.
bool Read(const char* name, const u8* fallback, u8* out, int n) {
  const char* text = std::getenv(name);
  if (!text) {
    std::memcpy(out, fallback, static_cast<size_t>(n));
    return true;
  }
  // An empty variable counts as set: its length 0 is not 2 * n, so it is refused and the default
  // is not used.
  if (std::strlen(text) != static_cast<size_t>(2 * n)) return false;
  for (int i = 0; i < n; ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      // Clears the bytes already decoded, so that a bad digit late in the text leaves no partial
      // key behind.
      std::memset(out, 0, static_cast<size_t>(n));
      return false;
    }
    out[i] = static_cast<u8>(hi << 4 | lo);
  }
  return true;
}

}  // namespace

bool ArgCoderSetting::Key(u8 (&key)[kKeyBytes]) { return Read(kKeyVariable, kDefaultKey, key, kKeyBytes); }

bool ArgCoderSetting::Vector(u8 (&vector)[kVectorBytes]) {
  return Read(kVectorVariable, g_arg_coder_iv, vector, kVectorBytes);
}
