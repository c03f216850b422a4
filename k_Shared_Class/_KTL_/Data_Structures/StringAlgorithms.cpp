// Wide text algorithms: wildcard matching, command-line splitting and escaping.
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

namespace {

// Characters escaped by EncodeCmdLine (non-zero flag), for the codes 0 to 112.
const u32 prohibited[113] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0,  //   0..15: tab, line feed
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //  16..31
    1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,  //  32..47: space ! " # $ & ' ( ) *
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1,  //  48..63: ; < = > ?
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //  64..79
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,  //  80..95: [ backslash
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0,  //  96..111: k l n
    0,                                               // 112
};

inline bool IsWild(wchar_t c) { return c == L'*' || c == L'?'; }

// Value of a digit or an ASCII letter (10..35), or -1.
inline int DigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'z') return c - L'a' + 10;
  if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
  return -1;
}

// Text of the `n` elements of `p` as a new string (terminated, count n + 1).
DynamicString<wchar_t>* Piece(const wchar_t* p, s32 n) {
  DynamicString<wchar_t>* s = new DynamicString<wchar_t>();
  s->SetString(p, n);
  return s;
}

}  // namespace

namespace str_detail {

int CmpWildcards(const wchar_t* s, const wchar_t* p) {
  if (*p == 0) return *s == 0 ? 0 : 1;
  // The one backtrack point: the pattern literal that follows the latest open-ended run, and
  // where it was last found in the text.
  const wchar_t* litPattern = nullptr;
  const wchar_t* litFound = nullptr;
  for (;;) {
    bool failed = false;
    if (IsWild(*p)) {
      bool open = false;
      for (; IsWild(*p); ++p) {
        if (*p == L'*') {
          open = true;
        } else if (*s == 0) {
          failed = true;
        } else if (!failed) {
          ++s;
        }
      }
      if (!failed && open) {
        if (*p == 0) return 0;  // the run takes the rest of the text
        const wchar_t* t = s;
        while (*t && *t != *p) ++t;
        if (*t == 0) return 1;  // the literal is nowhere further on
        litPattern = p;
        litFound = t;
        s = t + 1;
        ++p;
        continue;
      }
    } else if (*p == 0) {
      if (*s == 0) return 0;
      failed = true;
    } else if (*s != 0 && *s == *p) {
      ++s;
      ++p;
      continue;
    } else {
      failed = true;
    }
    if (!failed) continue;
    if (!litPattern) return 1;
    const wchar_t* t = litFound + 1;
    while (*t && *t != *litPattern) ++t;
    if (*t == 0) return 1;
    litFound = t;
    s = t + 1;
    p = litPattern + 1;
  }
}

void SeparateArguments(const wchar_t* text, s32 n, Container<DynamicString<wchar_t>>& out) {
  if (n <= 0) return;
  out.ReAllocMem(n);
  s32 i = 0;
  auto at = [&](s32 k) { return k < n ? text[k] : L'\0'; };
  for (;;) {
    while (at(i) == L' ') ++i;
    if (at(i) == 0) return;
    if (at(i) == L'"') {
      s32 k = i + 1;
      while (at(k) != 0 && at(k) != L'"') ++k;
      if (at(k) == L'"') {
        out.Move(Piece(text + i + 1, k - i - 1));
        i = k + 1;
      } else {
        out.Move(Piece(text + i, k - i));  // not closed: keeps its opening quote
        i = k;
      }
      continue;
    }
    s32 k = i;
    while (at(k) != 0 && at(k) != L' ') ++k;
    out.Move(Piece(text + i, k - i));
    i = k;
  }
}

void EncodeCmdLine(const wchar_t* text, s32 n, DynamicString<wchar_t>& out) {
  s32 size = 0;
  for (s32 i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    size += (c >= 0 && c <= 112 && prohibited[c]) ? 3 : c == L'_' ? 2 : 1;
  }
  out.count = 0;
  out.ReAllocMem(size);
  static const wchar_t hex[] = L"0123456789abcdef";
  for (s32 i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    if (c >= 0 && c <= 112 && prohibited[c]) {
      out.data[out.count++] = L'_';
      out.data[out.count++] = hex[(c >> 4) & 0xF];
      out.data[out.count++] = hex[c & 0xF];
    } else if (c == L'_') {
      out.data[out.count++] = L'_';
      out.data[out.count++] = L'_';
    } else {
      out.data[out.count++] = c;
    }
  }
  if (out.count > 0 && out.data[out.count - 1] != 0) {
    out.ReAllocMem(out.count + 1);
    out.data[out.count++] = 0;
  }
}

bool DecodeCmdLine(const wchar_t* text, s32 n, DynamicString<wchar_t>& out) {
  out.count = 0;
  out.ReAllocMem(n + 1);
  for (s32 i = 0; i < n;) {
    const wchar_t c = text[i];
    if (c != L'_') {
      out.data[out.count++] = c;
      ++i;
      continue;
    }
    if (i + 1 < n && text[i + 1] == L'_') {
      out.data[out.count++] = L'_';
      i += 2;
      continue;
    }
    const int hi = i + 1 < n ? DigitValue(text[i + 1]) : -1;
    const int lo = i + 2 < n ? DigitValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    out.data[out.count++] = static_cast<wchar_t>((hi << 4) | lo);
    i += 3;
  }
  if (out.count > 0 && out.data[out.count - 1] != 0) out.data[out.count++] = 0;
  return true;
}

}  // namespace str_detail
