// Conversions between the wide (UCS-2) and narrow (UTF-8) string forms, and the wrappers of
// the C library's formatted input and output.
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <strings.h>
#include <wchar.h>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace {

// Formatting and reading run in the "C" locale whatever the process locale is, so that
// stored and parsed numbers never depend on it.
locale_t CLocale() {
  // Created on the first call and kept for the life of the process. If creation fails it stays
  // null, and CLocaleScope then switches nothing.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Covers the library calls here that take no locale argument. uselocale changes the calling thread
// only and returns its previous locale, which the destructor puts back on every way out of the
// scope.
class CLocaleScope {
public:
  CLocaleScope() : old_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
  ~CLocaleScope() {
    if (old_) uselocale(old_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
  locale_t old_;
};

// Length of the text up to its first zero, looking at no more than `bound` elements.
template <class C>
s32 BoundedLen(const C* s, s32 bound) {
  // The bound keeps the scan inside a string's count, which includes the terminator, even when no
  // zero is stored; an embedded zero ends the text early.
  s32 n = 0;
  while (n < bound && s[n] != 0) ++n;
  return n;
}

// Number of trailing bytes announced by a UTF-8 lead byte.
inline s32 TrailingBytes(u8 c) {
  // Continuation bytes 0x80 to 0xBF also answer 0, so the caller must still pass them to
  // WellFormed, which refuses them by their value.
  if (c < 0xC0) return 0;
  if (c < 0xE0) return 1;
  if (c < 0xF0) return 2;
  if (c < 0xF8) return 3;
  if (c < 0xFC) return 4;
  return 5;
}

// True when the `t` + 1 bytes at `p` form a well-formed UTF-8 sequence.
inline bool WellFormed(const u8* p, s32 t) {
  const u8 c = p[0];
  if (c < 0xC2 || c > 0xF4) return false;  // stray continuation, overlong C0/C1, 5 and 6 bytes
  // Only the second byte has lead-dependent limits: E0 and F0 exclude overlong forms, ED excludes
  // the surrogates U+D800 to U+DFFF, and F4 excludes values above U+10FFFF.
  u8 lo = 0x80, hi = 0xBF;
  if (c == 0xE0)
    lo = 0xA0;
  else if (c == 0xED)
    hi = 0x9F;
  else if (c == 0xF0)
    lo = 0x90;
  else if (c == 0xF4)
    hi = 0x8F;
  if (p[1] < lo || p[1] > hi) return false;
  for (s32 k = 2; k <= t; ++k)
    if (p[k] < 0x80 || p[k] > 0xBF) return false;
  return true;
}

inline bool AllAscii8(const u8* p) {
  u64 w;
  // The copy allows any alignment of p. The mask tests the top bit of all eight bytes at once, so
  // byte order does not matter.
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// Decodes `len` bytes into dst (capacity len + 1 reserved). Returns false at ill-formed
// input, keeping the prefix.
bool DecodeUtf8(const u8* p, s32 len, DynamicString<wchar_t>& dst) {
  dst.count = 0;
  if (len <= 0) return true;
  // Each input byte yields at most one output element, so this single reservation lets the loop
  // write without checking room.
  dst.ReAllocMem(len + 1);
  wchar_t* out = dst.data;
  const u8* const end = p + len;
  bool ok = true;
  while (p < end) {
    // Fast path for runs of eight ASCII bytes. It may consume the text exactly, hence the end
    // check after it.
    while (end - p >= 8 && AllAscii8(p)) {
      for (int k = 0; k < 8; ++k) out[k] = static_cast<wchar_t>(p[k]);
      out += 8;
      p += 8;
    }
    if (p >= end) break;
    const u8 c = *p;
    if (c < 0x80) {
      *out++ = static_cast<wchar_t>(c);
      ++p;
      continue;
    }
    const s32 t = TrailingBytes(c);
    // The length test must come first, as WellFormed reads t + 1 bytes. With E2 and one more byte
    // left, t is 2 and end - p is 2, so the sequence is cut short and refused.
    if (end - p <= t || !WellFormed(p, t)) {
      ok = false;
      break;
    }
    u32 cp;
    // Example: E2 82 AC has t = 2 and gives 0x2000 | 0x80 | 0x2C = 0x20AC. A four-byte sequence
    // becomes a single "?", whatever its code point.
    if (t == 1)
      cp = (static_cast<u32>(c & 0x1F) << 6) | (p[1] & 0x3Fu);
    else if (t == 2)
      cp = (static_cast<u32>(c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    else
      cp = 0x10000;  // four bytes: always above U+FFFF
    *out++ = cp > 0xFFFF ? L'?' : static_cast<wchar_t>(cp);
    p += t + 1;
  }
  const s32 n = static_cast<s32>(out - dst.data);
  // The count includes the terminator, but an empty result keeps count 0 and gets no terminator.
  // After ill-formed input the prefix is finished here in the same way.
  if (n > 0) {
    dst.data[n] = 0;
    dst.count = n + 1;
  }
  return ok;
}

// Where wchar_t is signed, a negative unit turns into a large value and so lands in the "?" case.
inline u32 Unit(wchar_t w) { return static_cast<u32>(w); }

// Bytes that UCS-2 units s[0..len) encode to; `stop` receives the number of units converted
// (all of them unless a high surrogate ends the text).
s64 EncodedSize(const wchar_t* s, s32 len, s32& stop, bool& ok) {
  s64 bytes = 0;
  s32 i = 0;
  ok = true;
  while (i < len) {
    u32 u = Unit(s[i]);
    if (u < 0x80) {
      ++bytes;
      ++i;
      continue;
    }
    // A high surrogate followed by a low one counts as one four-byte character. Followed by
    // anything else it falls through and counts three bytes; as the last unit it ends the
    // conversion with ok false.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == len) {
        ok = false;
        break;
      }
      const u32 v = Unit(s[i + 1]);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        bytes += 4;
        i += 2;
        continue;
      }
    }
    bytes += u < 0x800 ? 2 : u < 0x10000 ? 3 : u < 0x110000 ? 4 : 1;  // 1: written as "?"
    ++i;
  }
  stop = i;
  return bytes;
}

template <class B>
bool EncodeUtf8(const wchar_t* s, s32 len, DynamicString<B>& dst) {
  dst.count = 0;
  if (len <= 0) return true;
  s32 stop = 0;
  bool ok = true;
  // Sizing first lets the loop below write unchecked, so both loops must classify every unit
  // alike; a change to one needs the same change in the other.
  const s64 bytes = EncodedSize(s, len, stop, ok);
  if (bytes + 1 > 0x7FFFFFFF) return false;  // cannot be held by a string
  const s32 need = static_cast<s32>(bytes) + 1;
  // `need` is below len + 1 only when a final high surrogate was dropped: for that unit alone,
  // bytes is 0 and need is 1, while len + 1 is 2.
  dst.ReAllocMem(need > len + 1 ? need : len + 1);
  B* out = dst.data;
  s32 i = 0;
  while (i < stop) {
    u32 u = Unit(s[i]);
    if (u < 0x80) {
      *out++ = static_cast<B>(u);
      ++i;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < stop) {
      const u32 v = Unit(s[i + 1]);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // Example: D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600, written as F0 9F 98
        // 80. The extra increment skips the low surrogate.
        u = (u - 0xD800) * 0x400 + (v - 0xDC00) + 0x10000;
        ++i;
      }
    }
    ++i;
    if (u < 0x800) {
      *out++ = static_cast<B>(0xC0 | (u >> 6));
      *out++ = static_cast<B>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      *out++ = static_cast<B>(0xE0 | (u >> 12));
      *out++ = static_cast<B>(0x80 | ((u >> 6) & 0x3F));
      *out++ = static_cast<B>(0x80 | (u & 0x3F));
    } else if (u < 0x110000) {
      *out++ = static_cast<B>(0xF0 | (u >> 18));
      *out++ = static_cast<B>(0x80 | ((u >> 12) & 0x3F));
      *out++ = static_cast<B>(0x80 | ((u >> 6) & 0x3F));
      *out++ = static_cast<B>(0x80 | (u & 0x3F));
    } else {
      *out++ = static_cast<B>('?');
    }
  }
  const s32 n = static_cast<s32>(out - dst.data);
  if (n > 0) {
    dst.data[n] = 0;
    dst.count = n + 1;
  }
  return ok;
}


// The strto* family reports overflow with a clamped value and ERANGE, where the scanf family
// would be undefined; the text is read as "%d" and friends read it.
template <class C>
long long ToLongLong(const C* text) {
  if constexpr (std::is_same_v<C, wchar_t>)
    return wcstoll_l(text, nullptr, 10, CLocale());
  else
    return strtoll_l(text, nullptr, 10, CLocale());
}
template <class C>
unsigned long long ToULongLong(const C* text, int base) {
  if constexpr (std::is_same_v<C, wchar_t>)
    return wcstoull_l(text, nullptr, base, CLocale());
  else
    return strtoull_l(text, nullptr, base, CLocale());
}
template <class C>
double ToDouble(const C* text) {
  if constexpr (std::is_same_v<C, wchar_t>)
    return wcstod_l(text, nullptr, CLocale());
  else
    return strtod_l(text, nullptr, CLocale());
}
template <class C>
s32 IntOf(const C* text) {
  // Parsing in 64 bits lets values outside the int32 range be seen and clamped: "3000000000" gives
  // INT32_MAX. Text without a leading number gives 0.
  const long long v = ToLongLong(text);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<s32>(v);
}
// "%u" takes a minus sign as negation modulo 2^32, as the C library does.
template <class C>
u32 UIntOf(const C* text) {
  // Examples: "-1" gives 4294967295 and "-4294967295" gives 1, while "4294967296" and
  // "-4294967296" both give UINT32_MAX.
  const long long v = ToLongLong(text);
  if (v > static_cast<long long>(UINT32_MAX) || v < -static_cast<long long>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<u32>(v);
}
}  // namespace

namespace str_detail {

// Only the sign or zero of the result has meaning. Case folding follows the thread's current
// locale, as no CLocaleScope is opened here.
int ICmp(const char* a, const char* b) { return strcasecmp(a, b); }
int ICmp(const wchar_t* a, const wchar_t* b) { return wcscasecmp(a, b); }

// When the text does not fit, this form returns the full length it needs, whereas the wide form
// below returns a negative value; code serving both must handle each.
int VFormat(char* buf, size_t size, const char* fmt, va_list ap) {
  CLocaleScope c;
  return std::vsnprintf(buf, size, fmt, ap);
}

int VFormat(wchar_t* buf, size_t size, const wchar_t* fmt, va_list ap) {
  CLocaleScope c;
  return std::vswprintf(buf, size, fmt, ap);
}

}  // namespace str_detail

bool UTF8_to_UCS2(const char* src, DynamicString<wchar_t>& dst) {
  if (!src) {
    dst.count = 0;
    return true;
  }
  return DecodeUtf8(reinterpret_cast<const u8*>(src), str_detail::Len(src), dst);
}

bool UTF8_to_UCS2(const DynamicString<char>& src, DynamicString<wchar_t>& dst) {
  if (src.count <= 0) {
    dst.count = 0;
    return true;
  }
  // The stored count may include the terminator, so the text length is measured up to the first
  // zero within it.
  return DecodeUtf8(reinterpret_cast<const u8*>(src.data), BoundedLen(src.data, src.count), dst);
}

bool UCS2_to_UTF8(const wchar_t* src, DynamicString<char>& dst) {
  if (!src) {
    dst.count = 0;
    return true;
  }
  return EncodeUtf8(src, str_detail::Len(src), dst);
}

bool UCS2_to_UTF8(const DynamicString<wchar_t>& src, DynamicString<char>& dst) {
  if (src.count <= 0) {
    dst.count = 0;
    return true;
  }
  return EncodeUtf8(src.data, BoundedLen(src.data, src.count), dst);
}

bool UCS2_to_UTF8(const DynamicString<wchar_t>& src, DynamicString<unsigned char>& dst) {
  if (src.count <= 0) {
    dst.count = 0;
    return true;
  }
  return EncodeUtf8(src.data, BoundedLen(src.data, src.count), dst);
}

bool ASCII_to_T(const DynamicString<char>& src, DynamicString<wchar_t>& dst) {
  dst.count = 0;
  if (src.count <= 0) return true;
  const s32 n = BoundedLen(src.data, src.count);
  dst.ReAllocMem(n + 1);
  // Widens each byte without decoding. Going through signed char makes bytes from 0x80 up convert
  // alike whether plain char is signed or not: 0xE9 is -23 before widening.
  for (s32 i = 0; i < n; ++i) dst.Add(static_cast<wchar_t>(static_cast<signed char>(src.data[i])), n + 1);
  return true;
}

const wchar_t* UTF8_to_T(const char* p, DynamicString<wchar_t>& tmp) {
  // The result is ignored, so ill-formed input yields the text before the error. The returned
  // pointer may lie in `tmp` and is good only while `tmp` lives unchanged.
  UTF8_to_UCS2(p, tmp);
  return tmp.TextOrEmpty();
}

const char* UCS2_to_T(const wchar_t* p, DynamicString<char>& tmp) {
  UCS2_to_UTF8(p, tmp);
  // An empty conversion leaves the buffer unterminated, so the literal stands in for it.
  return tmp.count > 0 ? tmp.data : "";
}

int WSPrintf(wchar_t* buf, int size, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // A negative size becomes 0 instead of converting to a huge size_t.
  int r = str_detail::VFormat(buf, size > 0 ? static_cast<size_t>(size) : 0, fmt, ap);
  va_end(ap);
  return r;
}

int WSScanf(const wchar_t* text, const wchar_t* fmt, ...) {
  // Keeps "." as the decimal point, so "1.5" reads alike under any process locale.
  CLocaleScope c;
  va_list ap;
  va_start(ap, fmt);
  int r = std::vswscanf(text, fmt, ap);
  va_end(ap);
  return r;
}

int WSScanf(const char* text, const char* fmt, ...) {
  CLocaleScope c;
  va_list ap;
  va_start(ap, fmt);
  int r = std::vsscanf(text, fmt, ap);
  va_end(ap);
  return r;
}

int WFScanf(FILE* f, const wchar_t* fmt, ...) {
  CLocaleScope c;
  va_list ap;
  va_start(ap, fmt);
  int r = std::vfwscanf(f, fmt, ap);
  va_end(ap);
  return r;
}

int WFPrintf(FILE* f, const wchar_t* fmt, ...) {
  CLocaleScope c;
  va_list ap;
  va_start(ap, fmt);
  int r = std::vfwprintf(f, fmt, ap);
  va_end(ap);
  return r;
}

FILE* WFOpen(const wchar_t* path, const wchar_t* mode) {
  // Both converted strings must live until fopen returns. The caller gets null on failure and
  // otherwise closes the file.
  Utf8 p(path), m(mode);
  return std::fopen(p.text, m.text);
}

namespace str_detail {
s32 ParseInt(const char* text) { return IntOf(text); }
s32 ParseInt(const wchar_t* text) { return IntOf(text); }
u32 ParseUInt(const char* text) { return UIntOf(text); }
u32 ParseUInt(const wchar_t* text) { return UIntOf(text); }
// No clamping step is needed at this width: overflow already gives the largest u64, and "-1" gives
// that value by negation.
u64 ParseU64(const char* text, int base) { return ToULongLong(text, base); }
u64 ParseU64(const wchar_t* text, int base) { return ToULongLong(text, base); }
double ParseDouble(const char* text) { return ToDouble(text); }
double ParseDouble(const wchar_t* text) { return ToDouble(text); }
}  // namespace str_detail
