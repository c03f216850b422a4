// DynamicString<T>: the zero-terminated text type of the library.
//
// Instances: wchar_t (UCS-2 units in signed 32-bit characters, the text of cells, paths and
// messages), char (UTF-8 and byte texts at system boundaries) and unsigned char (setting
// from a C string and conversion from wide text only).
//
// The characters live in the inherited DynamicArray fields `data`, `count` and `capacity`.
// `count` INCLUDES the terminating zero: count 0 is empty with no terminator (data may be
// null), count 1 holds only the terminator and is empty too for everything but ==. Every
// operation that leaves a non-empty string leaves data[count - 1] == 0. The buffer comes from
// the C allocator, is owned while capacity > 0 and grows exactly to the size an operation
// needs, never geometrically; it never shrinks while the string lives.
//
// Contents:
//   construction and assignment, SetString, Add, AddString
//   Printf / VPrintf / PrintfAdd, comparison, number parsing, narrow helpers
//   string algorithms: Divide, SeparateArguments, CmpWildcards, ReplaceString,
//     ReplaceAllStrings, DelInterval, DeleteWhiteSpace, PadString, Encode/DecodeCmdLine
//   conversions between the wide and narrow forms (UTF8_to_UCS2, UCS2_to_UTF8, ...)
//   wrappers of the C library's formatted input and output (WSPrintf, WSScanf, ...)
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>
#include <utility>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"

template <class T>
class DynamicString;

namespace str_detail {
inline s32 Len(const char* p) { return static_cast<s32>(std::strlen(p)); }
inline s32 Len(const unsigned char* p) { return static_cast<s32>(std::strlen(reinterpret_cast<const char*>(p))); }
inline s32 Len(const wchar_t* p) { return static_cast<s32>(std::wcslen(p)); }
inline int Cmp(const char* a, const char* b) { return std::strcmp(a, b); }
inline int Cmp(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b); }
int ICmp(const char* a, const char* b);
int ICmp(const wchar_t* a, const wchar_t* b);
inline const char* Find(const char* s, const char* what) { return std::strstr(s, what); }
inline const wchar_t* Find(const wchar_t* s, const wchar_t* what) { return std::wcsstr(s, what); }

// Bounded formatting and reading in the "C" locale, whatever the process locale is.
int VFormat(char* buf, size_t size, const char* fmt, va_list ap);
int VFormat(wchar_t* buf, size_t size, const wchar_t* fmt, va_list ap);

template <class T>
constexpr const T* Pick(const char* narrow, const wchar_t* wide) {
  if constexpr (std::is_same_v<T, wchar_t>)
    return wide;
  else
    return narrow;
}

// Number reading in the "C" locale with out-of-range values clamped.
s32 ParseInt(const char* text);
s32 ParseInt(const wchar_t* text);
u32 ParseUInt(const char* text);
u32 ParseUInt(const wchar_t* text);
u64 ParseU64(const char* text, int base);
u64 ParseU64(const wchar_t* text, int base);
double ParseDouble(const char* text);
double ParseDouble(const wchar_t* text);

// Wide-only algorithms on zero-terminated or counted text.
int CmpWildcards(const wchar_t* text, const wchar_t* pattern);
void SeparateArguments(const wchar_t* text, s32 n, Container<DynamicString<wchar_t>>& out);
void EncodeCmdLine(const wchar_t* text, s32 n, DynamicString<wchar_t>& out);
bool DecodeCmdLine(const wchar_t* text, s32 n, DynamicString<wchar_t>& out);
}  // namespace str_detail

// Conversions (defined after the class). Each empties the target first and returns false at
// ill-formed input, keeping the converted prefix terminated.
bool UTF8_to_UCS2(const char* src, DynamicString<wchar_t>& dst);
bool UTF8_to_UCS2(const DynamicString<char>& src, DynamicString<wchar_t>& dst);
bool UCS2_to_UTF8(const wchar_t* src, DynamicString<char>& dst);
bool UCS2_to_UTF8(const DynamicString<wchar_t>& src, DynamicString<char>& dst);
bool UCS2_to_UTF8(const DynamicString<wchar_t>& src, DynamicString<unsigned char>& dst);

// C library wrappers; every one answers what the C library answers. Numbers are formatted
// and read in the "C" locale.
int WSPrintf(wchar_t* buf, int size, const wchar_t* fmt, ...);
int WSScanf(const wchar_t* text, const wchar_t* fmt, ...);
int WSScanf(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
int WFScanf(FILE* f, const wchar_t* fmt, ...);
int WFPrintf(FILE* f, const wchar_t* fmt, ...);
// Opens `path` with fopen after converting both texts to UTF-8; null on failure.
FILE* WFOpen(const wchar_t* path, const wchar_t* mode);

template <class T>
class DynamicString : public DynamicArray<T> {
  using Base = DynamicArray<T>;

public:
  using Base::capacity;
  using Base::count;
  using Base::data;
  using Base::ReAllocMem;

  DynamicString() = default;
  DynamicString(const T* p) { SetString(p); }
  DynamicString(const DynamicString& s) : Base() { SetString(s); }
  DynamicString(DynamicString&& s) noexcept : Base(std::move(s)) {}
  // Wide from a narrow C string: each byte widened as a signed 8-bit value (ASCII input).
  DynamicString(const char* p)
    requires std::is_same_v<T, wchar_t>
  {
    WidenBytes(p);
  }
  // Narrow from a wide C string: each unit keeps its low 8 bits.
  DynamicString(const wchar_t* p)
    requires std::is_same_v<T, char>
  {
    if (!p) return;
    const s32 n = str_detail::Len(p);
    for (s32 i = 0; i < n; ++i) Add(static_cast<char>(p[i]), n + 1);
  }
  // Wide decimal text of `v`.
  explicit DynamicString(unsigned long long v)
    requires std::is_same_v<T, wchar_t>
  {
    wchar_t buf[64];
    WSPrintf(buf, 64, L"%llu", v);
    SetString(buf);
  }
  ~DynamicString() override = default;

  DynamicString& operator=(const DynamicString& s) {
    if (this != &s) SetString(s);
    return *this;
  }
  DynamicString& operator=(DynamicString&& s) noexcept {
    Base::operator=(std::move(s));
    return *this;
  }
  DynamicString& operator=(const T* p) {
    SetString(p);
    return *this;
  }

  // Text length without the terminator.
  s32 Length() const { return count > 0 ? count - 1 : 0; }
  bool IsEmpty() const { return count <= 1; }
  // The text, or an empty text when there is no buffer; never null.
  const T* TextOrEmpty() const {
    static constexpr T kEmpty[1] = {};
    return count > 0 && data ? data : kEmpty;
  }

  // ---- setting ----

  // Refers to the zero-terminated `p` without copying it (capacity 0): `p` must outlive the
  // string, which must not be written in place; setting or growing it makes a copy of its own.
  void Borrow(const T* p) { Base::Borrow(p, p ? str_detail::Len(p) + 1 : 0); }

  // Null empties (count 0); otherwise copies the text and its terminator.
  void SetString(const T* p) {
    if (!p) {
      count = 0;
      return;
    }
    const s32 n = str_detail::Len(p) + 1;
    if (InOwnBuffer(p)) {  // a tail of this string: no growth is needed
      std::memmove(static_cast<void*>(data), static_cast<const void*>(p), sizeof(T) * static_cast<size_t>(n));
      count = n;
      return;
    }
    count = 0;
    ReAllocMem(n);
    std::memcpy(static_cast<void*>(data), static_cast<const void*>(p), sizeof(T) * static_cast<size_t>(n));
    count = n;
  }
  void SetString(const DynamicString& s) {
    if (&s == this) return;
    if (s.count <= 0) {
      count = 0;
      return;
    }
    count = 0;
    ReAllocMem(s.count);
    std::memcpy(static_cast<void*>(data), static_cast<const void*>(s.data), sizeof(T) * static_cast<size_t>(s.count));
    count = s.count;
  }
  // Exactly the first `n` characters of `p` (zeros included) and a terminator.
  void SetString(const T* p, int n) {
    if (n < 0) n = 0;
    if (n > 0 && InOwnBuffer(p) && n + 1 <= capacity) {
      std::memmove(static_cast<void*>(data), static_cast<const void*>(p), sizeof(T) * static_cast<size_t>(n));
    } else {
      DynamicString keep;
      if (n > 0 && InOwnBuffer(p)) {  // the buffer may move while it grows
        keep.SetString(p, n);
        p = keep.data;
      }
      count = 0;
      ReAllocMem(n + 1);
      if (n > 0) std::memcpy(static_cast<void*>(data), static_cast<const void*>(p), sizeof(T) * static_cast<size_t>(n));
    }
    data[n] = 0;
    count = n + 1;
  }

  // ---- appending ----

  // Appends `c`. When there is no room for the character and a terminator, the capacity
  // grows to count + reserve (at least to what is needed): callers pass 1, or the expected
  // final length when they append many characters. An empty string becomes the
  // one-character text.
  void Add(T c, int reserve = 1) {
    const s32 need = (count > 0 ? count : 1) + 1;
    if (capacity < need) ReAllocMem(count + reserve > need ? count + reserve : need);
    if (count <= 0) {
      data[0] = c;
      data[1] = 0;
      count = 2;
      return;
    }
    data[count - 1] = c;
    data[count] = 0;
    ++count;
  }

  // Appends each argument in order: C strings of either character type, wide or narrow
  // DynamicStrings. Null pointers and strings of count 0 are skipped; text of the other
  // character type is converted first (its well-formed prefix when the conversion fails).
  template <class... A>
  void AddString(const A&... args) {
    (AddOne(args), ...);
  }

  // ---- formatting ----

  // Formats into the buffer (capacity at least `max`, the capacity is the bound) and sets the
  // count to the produced length + 1. Wide: the result is negative when the text did not fit,
  // and the string is then left empty and terminated (count 1). Narrow: the text is cut to the
  // capacity and the result is the length the full text would have had.
  int Printf(int max, const T* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = VPrintf(max, fmt, ap);
    va_end(ap);
    return r;
  }
  int VPrintf(int max, const T* fmt, va_list ap) {
    ReAllocMem(max > 1 ? max : 1);
    int r = str_detail::VFormat(data, static_cast<size_t>(capacity), fmt, ap);
    // A failed wide format leaves unspecified contents: keep an empty text instead. The
    // length is searched within the buffer only.
    if (r < 0) data[0] = 0;
    s32 n = 0;
    while (n < capacity && data[n] != 0) ++n;
    if (n == capacity) {
      n = capacity - 1;
      data[n] = 0;
    }
    count = n + 1;
    return r;
  }
  // Wide: formats as VPrintf into a temporary and appends it; nothing is appended when the
  // text did not fit.
  int PrintfAdd(int max, const wchar_t* fmt, ...)
    requires std::is_same_v<T, wchar_t>
  {
    DynamicString tmp;
    va_list ap;
    va_start(ap, fmt);
    int r = tmp.VPrintf(max, fmt, ap);
    va_end(ap);
    if (r >= 0) AddString(tmp);
    return r;
  }

  // ---- comparing ----

  // Three-way: empty (count 0 or 1) sorts before everything else; else the C library's
  // comparison of the code units.
  int Cmp(const DynamicString& s) const {
    const bool e1 = count <= 1, e2 = s.count <= 1;
    if (e1 || e2) return e1 == e2 ? 0 : (e1 ? -1 : 1);
    return str_detail::Cmp(data, s.data);
  }
  // As Cmp, case-insensitive in the process's locale.
  int ICmp(const DynamicString& s) const {
    const bool e1 = count <= 1, e2 = s.count <= 1;
    if (e1 || e2) return e1 == e2 ? 0 : (e1 ? -1 : 1);
    return str_detail::ICmp(data, s.data);
  }
  // Both of count 0, or both of non-zero count with equal texts; count 0 != count 1.
  bool operator==(const DynamicString& s) const {
    if (count == 0 || s.count == 0) return count == 0 && s.count == 0;
    return str_detail::Cmp(data, s.data) == 0;
  }

  // ---- number parsing: 0 for empty or unparsable text ----

  // Read like "%d", "%u", "%llu", "%lf" and "%llx" in the "C" locale; a number out of range
  // is clamped instead of being undefined.
  s32 GetInt() const { return count > 1 ? str_detail::ParseInt(data) : 0; }
  u32 GetUInt() const { return count > 1 ? str_detail::ParseUInt(data) : 0; }
  u64 GetU64() const { return count > 1 ? str_detail::ParseU64(data, 10) : 0; }
  double GetDouble() const { return count > 1 ? str_detail::ParseDouble(data) : 0; }
  u64 GetU64Hex() const
    requires std::is_same_v<T, char>
  {
    return count > 1 ? str_detail::ParseU64(data, 16) : 0;
  }

  // ---- narrow helpers ----

  // `n` copies of `c` and a terminator in a fresh buffer of exactly n + 1 bytes.
  void Alloc(char c, int n)
    requires std::is_same_v<T, char>
  {
    if (n < 0) n = 0;
    if (capacity > 0) std::free(data);
    data = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    std::memset(data, c, static_cast<size_t>(n));
    data[n] = 0;
    count = capacity = n + 1;
  }
  // A well-formed text: no zero before the last element, the last element zero (or count
  // 0), and the count within the capacity.
  bool IsWithoutErrors() const
    requires std::is_same_v<T, char>
  {
    if (count < 0 || capacity < count) return false;
    if (count == 0) return true;
    for (s32 i = 0; i < count - 1; ++i)
      if (data[i] == 0) return false;
    return data[count - 1] == 0;
  }

  // ---- string algorithms ----

  // Splits at every `sep`, keeping empty pieces (count 0): n separators give n + 1 pieces.
  void Divide(Container<DynamicString>& out, T sep) const {
    if (count < 2) return;
    const s32 n = count - 1;
    s32 i = 0;
    while (i < n) {
      if (data[i] == sep) {
        out.Move(new DynamicString());
        ++i;
        continue;
      }
      s32 j = i;
      while (j < n && data[j] != sep) ++j;
      DynamicString* piece = new DynamicString();
      piece->SetString(data + i, j - i);
      out.Move(piece);
      i = j + 1;
    }
    if (data[n - 1] == sep) out.Move(new DynamicString());
  }

  // Splits a command line into arguments at spaces; a quoted argument loses its quotes
  // (unless it is not closed). `out` must be empty.
  void SeparateArguments(Container<DynamicString<wchar_t>>& out) const
    requires std::is_same_v<T, wchar_t>
  {
    str_detail::SeparateArguments(data, count, out);
  }

  // 0 when the whole text matches `pattern` ("*" any run, "?" one character), else 1.
  int CmpWildcards(const wchar_t* pattern) const
    requires std::is_same_v<T, wchar_t>
  {
    return str_detail::CmpWildcards(TextOrEmpty(), pattern ? pattern : L"");
  }

  // Replaces the first occurrence of `what` by `with`; false when there is none. An empty
  // `what` changes nothing (false).
  bool ReplaceString(const DynamicString& what, const DynamicString& with) {
    if (what.count <= 1 || what.data[0] == 0) return false;
    const T* hay = TextOrEmpty();
    const T* needle = what.data;
    const T* hit = str_detail::Find(hay, needle);
    if (!hit) return false;
    const s32 pos = static_cast<s32>(hit - hay), len = str_detail::Len(needle);
    if (&with == this) {
      const DynamicString copy(with);
      ReplaceAt(pos, len, copy);
    } else {
      ReplaceAt(pos, len, with);
    }
    return true;
  }

  // Narrow: replaces every occurrence; each search resumes after the inserted text. An
  // empty `what` changes nothing. Always true.
  bool ReplaceAllStrings(const DynamicString<char>& what, const DynamicString<char>& with)
    requires std::is_same_v<T, char>
  {
    if (what.count <= 1 || what.data[0] == 0) return true;
    const DynamicString<char> w(what), r(with);  // either may alias this string
    const s32 wl = str_detail::Len(w.data);
    const s32 rl = r.count > 0 ? str_detail::Len(r.data) : 0;
    s32 from = 0;
    while (count > 1 && from < count - 1) {
      const char* hit = std::strstr(data + from, w.data);
      if (!hit) break;
      const s32 pos = static_cast<s32>(hit - data);
      ReplaceAt(pos, wl, r);
      from = pos + rl;
    }
    return true;
  }

  // Deletes characters first..last (wrapping when last < first), then re-terminates.
  void DelInterval(int first, int last) {
    data = DeleteArrayInterval(data, count, first, last);
    if (count > 0 && data[count - 1] != 0) {
      ReAllocMem(count + 1);
      data[count++] = 0;
    }
  }

  // Narrow: drops white space (bytes 0x00-0x20) at the back and/or the front. A text of
  // white space only becomes count 0.
  void DeleteWhiteSpace(bool front, bool back)
    requires std::is_same_v<T, char>
  {
    if (back) {
      while (count > 0 && static_cast<unsigned char>(data[count - 1]) <= 0x20) --count;
      if (count > 0) {
        ReAllocMem(count + 1);
        data[count++] = 0;
      }
    }
    if (front) {
      s32 n = 0;
      while (n < count && static_cast<unsigned char>(data[n]) <= 0x20) ++n;
      if (n > 0) data = DeleteArrayInterval(data, count, 0, n - 1);
    }
  }

  // Narrow: appends `c` until the text is at least `n` characters long.
  void PadString(char c, int n)
    requires std::is_same_v<T, char>
  {
    ReAllocMem(n + 1);
    while (Length() < n) Add(c, 1);
  }

  // Wide: escapes the text for one command-line argument ("_" + two hex digits for the
  // flagged characters, "__" for "_").
  void EncodeCmdLine()
    requires std::is_same_v<T, wchar_t>
  {
    if (count <= 0) return;
    DynamicString out;
    str_detail::EncodeCmdLine(data, count, out);
    *this = std::move(out);
  }
  // Wide: undoes EncodeCmdLine; false (string unchanged) on a malformed escape.
  bool DecodeCmdLine()
    requires std::is_same_v<T, wchar_t>
  {
    if (count <= 0) return true;
    DynamicString out;
    if (!str_detail::DecodeCmdLine(data, count, out)) return false;
    *this = std::move(out);
    return true;
  }

  // ---- checksums and encodings (defined with the codecs) ----

  u32 CalcCrc32() const;
  void ImportBase64(const void* bytes, u64 n);
  bool ExportBase64(void* out, u64 size) const;
  bool ExportHex(void* out, u64 size) const;
  bool IsValidMailAddress() const;
  bool EncryptAesBase64URL(DynamicString<char>& out, const char* keyText) const;
  bool DecryptAesBase64URL(DynamicString<char>& out, const char* keyText) const;

protected:
  // Each byte becomes one wide unit, widened as a signed 8-bit value.
  void WidenBytes(const char* p) {
    if (!p) return;
    const s32 n = str_detail::Len(p);
    for (s32 i = 0; i < n; ++i) Add(static_cast<T>(static_cast<signed char>(p[i])), n + 1);
  }

private:
  bool InOwnBuffer(const T* p) const { return p && capacity > 0 && p >= data && p < data + capacity; }

  // Deletes `len` characters at `pos` and inserts the text of `with` there.
  void ReplaceAt(s32 pos, s32 len, const DynamicString& with) {
    if (len > 0) DelInterval(pos, pos + len - 1);
    if (with.count <= 0) return;
    if (count <= 1) {
      SetString(with);
      return;
    }
    const s32 add = with.count - 1;
    if (add <= 0) return;
    ReAllocMem(count + add);
    std::memmove(static_cast<void*>(data + pos + add), static_cast<const void*>(data + pos),
                 sizeof(T) * static_cast<size_t>(count - pos));
    std::memcpy(static_cast<void*>(data + pos), static_cast<const void*>(with.data), sizeof(T) * static_cast<size_t>(add));
    count += add;
  }

  // Appends `n` characters of `p` (plus a terminator) to a non-empty string, then takes the
  // count from the joined zero-terminated text.
  void Join(const T* p, s32 n) {
    if (n <= 0) return;
    const s32 at = count - 1;
    ReAllocMem(at + n + 1);
    std::memmove(static_cast<void*>(data + at), static_cast<const void*>(p), sizeof(T) * static_cast<size_t>(n));
    data[at + n] = 0;
    count = str_detail::Len(data) + 1;
  }
  void AddSame(const T* p) {
    if (!p) return;
    if (count <= 1) {
      SetString(p);
      return;
    }
    if (InOwnBuffer(p)) {
      DynamicString copy(p);
      Join(copy.data, copy.count - 1);
      return;
    }
    Join(p, str_detail::Len(p));
  }
  void AddSame(const DynamicString& s) {
    if (s.count < 1) return;
    if (count <= 1) {
      SetString(s);
      return;
    }
    if (&s == this) {
      DynamicString copy(s);
      Join(copy.data, copy.count - 1);
      return;
    }
    Join(s.data, s.count - 1);
  }

  void AddOne(std::nullptr_t) {}
  void AddOne(const T* p) { AddSame(p); }
  void AddOne(const DynamicString& s) { AddSame(s); }
  template <class A>
  void AddOne(const A& a) {
    if constexpr (std::is_same_v<T, wchar_t> &&
                  (std::is_convertible_v<const A&, const char*> || std::is_base_of_v<DynamicString<char>, A>)) {
      if constexpr (std::is_convertible_v<const A&, const char*>) {
        const char* p = a;
        if (!p) return;
      }
      DynamicString tmp;
      UTF8_to_UCS2(a, tmp);
      if (tmp.count >= 1) AddSame(tmp);
    } else if constexpr (std::is_same_v<T, char> &&
                         (std::is_convertible_v<const A&, const wchar_t*> || std::is_base_of_v<DynamicString<wchar_t>, A>)) {
      if constexpr (std::is_convertible_v<const A&, const wchar_t*>) {
        const wchar_t* p = a;
        if (!p) return;
      }
      DynamicString tmp;
      UCS2_to_UTF8(a, tmp);
      if (tmp.count >= 1) AddSame(tmp);
    } else if constexpr (std::is_convertible_v<const A&, const T*>) {
      AddSame(static_cast<const T*>(a));
    } else {
      static_assert(std::is_base_of_v<DynamicString, A>, "AddString takes C strings and DynamicStrings");
      AddSame(static_cast<const DynamicString&>(a));
    }
  }
};

// Defined with the checksums and codecs.
template <>
u32 DynamicString<char>::CalcCrc32() const;
template <>
void DynamicString<char>::ImportBase64(const void*, u64);
template <>
bool DynamicString<char>::ExportBase64(void*, u64) const;
template <>
bool DynamicString<wchar_t>::ExportBase64(void*, u64) const;
template <>
bool DynamicString<char>::ExportHex(void*, u64) const;
template <>
bool DynamicString<wchar_t>::IsValidMailAddress() const;
template <>
bool DynamicString<char>::EncryptAesBase64URL(DynamicString<char>&, const char*) const;
template <>
bool DynamicString<char>::DecryptAesBase64URL(DynamicString<char>&, const char*) const;

// ---- conversions between the two forms ----
//
// Cross-type names map onto UTF8_to_UCS2 / UCS2_to_UTF8; same-type names copy with SetString.

inline bool UTF8_to_T(const DynamicString<char>& src, DynamicString<wchar_t>& dst) { return UTF8_to_UCS2(src, dst); }
inline bool T_to_UCS2(const DynamicString<char>& src, DynamicString<wchar_t>& dst) { return UTF8_to_UCS2(src, dst); }
inline bool UCS2_to_T(const DynamicString<wchar_t>& src, DynamicString<char>& dst) { return UCS2_to_UTF8(src, dst); }
inline bool T_to_UTF8(const DynamicString<wchar_t>& src, DynamicString<char>& dst) { return UCS2_to_UTF8(src, dst); }

template <class T>
bool UTF8_to_T(const DynamicString<T>& src, DynamicString<T>& dst) {
  dst.SetString(src);
  return true;
}
template <class T>
bool UCS2_to_T(const DynamicString<T>& src, DynamicString<T>& dst) {
  dst.SetString(src);
  return true;
}
template <class T>
bool T_to_UTF8(const DynamicString<T>& src, DynamicString<T>& dst) {
  dst.SetString(src);
  return true;
}
template <class T>
bool T_to_UCS2(const DynamicString<T>& src, DynamicString<T>& dst) {
  dst.SetString(src);
  return true;
}
template <class T>
bool ASCII_to_T(const DynamicString<T>& src, DynamicString<T>& dst) {
  dst.SetString(src);
  return true;
}
// Each byte appended as one wide unit, widened as a signed 8-bit value.
bool ASCII_to_T(const DynamicString<char>& src, DynamicString<wchar_t>& dst);

// Usable text of the target type: the input itself when no conversion is needed, else the
// converted text in `tmp`, or a static empty text when that is empty.
inline const char* UTF8_to_T(const char* p, DynamicString<char>& /*tmp*/) { return p ? p : ""; }
const wchar_t* UTF8_to_T(const char* p, DynamicString<wchar_t>& tmp);
inline const wchar_t* UCS2_to_T(const wchar_t* p, DynamicString<wchar_t>& /*tmp*/) { return p ? p : L""; }
const char* UCS2_to_T(const wchar_t* p, DynamicString<char>& tmp);
