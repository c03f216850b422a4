// Plain UTF-32 <-> UTF-8 conversion of file-system texts.
//
// A name is a string of bytes to the system, not always UTF-8. Each byte that is not part of a
// well-formed sequence is carried as the unit kEscapeBase + byte (U+DC80 to U+DCFF, lone low
// surrogates, which well-formed UTF-8 never yields) and written back as that byte, so every
// name the system hands out reaches the system again unchanged.
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

template <class C>
C* EmptyText() {
  C* t = static_cast<C*>(std::calloc(1, sizeof(C)));
  return t;
}

inline bool IsScalar(u32 u) { return u < 0xD800 || (u > 0xDFFF && u < 0x110000); }

constexpr u32 kEscapeBase = 0xDC00;
inline bool IsEscape(u32 u) { return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF; }

}  // namespace

Utf8::Utf8(const wchar_t* wide) {
  if (!wide) {
    text = EmptyText<char>();
    return;
  }
  size_t bytes = 0;
  const wchar_t* w = wide;
  for (; *w; ++w) {
    const u32 u = static_cast<u32>(*w);
    if (IsEscape(u)) {
      ++bytes;
      continue;
    }
    if (!IsScalar(u)) {
      text = EmptyText<char>();
      return;
    }
    bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
  }
  text = static_cast<char*>(std::malloc(bytes + 1));
  unsigned char* out = reinterpret_cast<unsigned char*>(text);
  for (w = wide; *w; ++w) {
    const u32 u = static_cast<u32>(*w);
    if (u < 0x80) {
      *out++ = static_cast<unsigned char>(u);
    } else if (IsEscape(u)) {
      *out++ = static_cast<unsigned char>(u - kEscapeBase);
    } else if (u < 0x800) {
      *out++ = static_cast<unsigned char>(0xC0 | (u >> 6));
      *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      *out++ = static_cast<unsigned char>(0xE0 | (u >> 12));
      *out++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else {
      *out++ = static_cast<unsigned char>(0xF0 | (u >> 18));
      *out++ = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
  }
  *out = 0;
}

Utf8::~Utf8() { std::free(text); }

Utf32::Utf32(const char* utf8) {
  if (!utf8) {
    text = EmptyText<wchar_t>();
    return;
  }
  const size_t len = std::strlen(utf8);
  // At most one unit per byte, plus the terminator; zero-filled.
  text = static_cast<wchar_t*>(std::calloc(len + 1, sizeof(wchar_t)));
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  const unsigned char* const end = p + len;
  wchar_t* out = text;
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      *out++ = static_cast<wchar_t>(c);
      ++p;
      continue;
    }
    size_t t;
    u32 cp;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      t = 1;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      t = 2;
      cp = c & 0x0Fu;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      t = 3;
      cp = c & 0x07u;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      t = 0;
      cp = 0;
    }
    bool ok = t > 0 && static_cast<size_t>(end - p) > t && p[1] >= lo && p[1] <= hi;
    for (size_t k = 1; ok && k <= t; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) ok = false;
      cp = (cp << 6) | (p[k] & 0x3Fu);
    }
    if (!ok) {
      *out++ = static_cast<wchar_t>(kEscapeBase + c);
      ++p;
      continue;
    }
    *out++ = static_cast<wchar_t>(cp);
    p += t + 1;
  }
  *out = 0;
}

Utf32::~Utf32() { std::free(text); }
