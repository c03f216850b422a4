// Strings: layout, setting, appending, formatting, comparing, number parsing, the UTF-8 and
// UCS-2 conversions and the file-system texts.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace {

using WStr = DynamicString<wchar_t>;
using NStr = DynamicString<char>;

// The text of a string as the standard type (empty for count 0).
template <class T>
std::basic_string<T> Text(const DynamicString<T>& s) {
  if (s.count <= 0) return {};
  // Count includes the terminator. Passing the length explicitly keeps zeros inside the text.
  return std::basic_string<T>(s.data, static_cast<size_t>(s.count - 1));
}

// Checks the layout invariants every operation must keep.
template <class T>
void ExpectWellFormed(const DynamicString<T>& s) {
  ASSERT_GE(s.count, 0);
  // With capacity 0 the count is compared with itself, so the bound applies to strings that report
  // a capacity.
  ASSERT_LE(s.count, s.capacity > 0 ? s.capacity : s.count);
  if (s.count > 0) {
    EXPECT_EQ(s.data[s.count - 1], 0) << "not terminated";
  }
}

// Builds a string from numeric byte values, including those above 0x7F. The counted form of
// SetString keeps zeros in the middle, which a terminated literal would cut.
NStr Bytes(std::initializer_list<int> bytes) {
  std::string b;
  for (int c : bytes) b.push_back(static_cast<char>(c));
  NStr s;
  s.SetString(b.data(), static_cast<int>(b.size()));
  return s;
}

// The wide counterpart of Bytes. Values beyond 0xFFFF and negative ones can be stored because
// wchar_t has 32 bits on this platform.
WStr Units(std::initializer_list<int> units) {
  std::wstring w;
  for (int u : units) w.push_back(static_cast<wchar_t>(u));
  WStr s;
  s.SetString(w.data(), static_cast<int>(w.size()));
  return s;
}

// ---- construction and setting ----

TEST(StringSet, DefaultIsCountZeroWithNoBuffer) {
  WStr s;
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.capacity, 0);
  EXPECT_EQ(s.data, nullptr);
}

// The two empty states differ: null gives count 0, an empty text gives count 1 with a terminator.
// Cmp treats them as equal in order, whereas operator== tells them apart.
TEST(StringSet, NullGivesCountZeroAndEmptyTextGivesCountOne) {
  WStr a, b;
  a.SetString(static_cast<const wchar_t*>(nullptr));
  b.SetString(L"");
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(a.Cmp(b), 0);
  EXPECT_EQ(b.Cmp(a), 0);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b == a);
}

// Capacity is taken exactly, five letters and the terminator for "hello", and a shorter text
// reuses the same buffer.
TEST(StringSet, GrowsExactlyAndNeverShrinks) {
  NStr s;
  s.SetString("hello");
  EXPECT_EQ(s.count, 6);
  EXPECT_EQ(s.capacity, 6);
  s.SetString("hi");
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.capacity, 6);
  EXPECT_EQ(Text(s), "hi");
}

TEST(StringSet, CountedFormKeepsInnerZerosAndTerminates) {
  NStr s;
  s.SetString("ab\0cd", 5);
  EXPECT_EQ(s.count, 6);
  // The expected value needs its length too, since a std::string made from the bare literal would
  // stop at the inner zero.
  EXPECT_EQ(std::string(s.data, 5), std::string("ab\0cd", 5));
  ExpectWellFormed(s);
  // Length 0 with a valid pointer is an empty text, not a null one, so the terminator is written
  // and count is 1.
  s.SetString("xyz", 0);
  EXPECT_EQ(s.count, 1);
  ExpectWellFormed(s);
}

// Source and destination overlap here, so the characters must be moved before the old text is
// overwritten or its buffer released.
TEST(StringSet, FromOwnTailIsSafe) {
  WStr s(L"abcdef");
  s.SetString(s.data + 2);
  EXPECT_EQ(Text(s), L"cdef");
  s.SetString(s.data + 1, 2);
  EXPECT_EQ(Text(s), L"de");
}

TEST(StringSet, CopyAndMove) {
  WStr a(L"text");
  WStr b(a);
  EXPECT_NE(a.data, b.data);
  EXPECT_TRUE(a == b);
  WStr c(std::move(a));
  // The moved-from string is read on purpose: it must be left with count 0.
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(Text(c), L"text");
  WStr d;
  d = c;
  EXPECT_EQ(Text(d), L"text");
  d = WStr(L"other");
  EXPECT_EQ(Text(d), L"other");
  WStr empty;
  d = empty;
  EXPECT_EQ(d.count, 0);
}

TEST(StringSet, WideFromUnsignedDecimal) {
  EXPECT_EQ(Text(WStr(0ull)), L"0");
  EXPECT_EQ(Text(WStr(18446744073709551615ull)), L"18446744073709551615");
}

// Byte 0xE9 is sign-extended to -23, or 0xFFFFFFE9, and not to U+00E9. As that is no valid code
// point, the conversion to UTF-8 yields a question mark. Text with bytes above 0x7F therefore
// needs UTF8_to_UCS2 instead of this constructor.
TEST(StringSet, WideFromNarrowWidensBytesAsSigned) {
  WStr s("a\xE9");
  ASSERT_EQ(s.count, 3);
  EXPECT_EQ(s.data[0], L'a');
  EXPECT_EQ(s.data[1], -23);
  EXPECT_EQ(static_cast<u32>(s.data[1]), 0xFFFFFFE9u);
  NStr n;
  EXPECT_TRUE(UCS2_to_UTF8(Units({-23}), n));
  EXPECT_EQ(Text(n), "?");
}

// Narrowing drops the high bits: 0x1E9 keeps 0xE9.
TEST(StringSet, NarrowFromWideKeepsLowBytes) {
  NStr s(L"A\x1E9");
  ASSERT_EQ(s.count, 3);
  EXPECT_EQ(static_cast<unsigned char>(s.data[1]), 0xE9);
  EXPECT_EQ(NStr(static_cast<const wchar_t*>(nullptr)).count, 0);
}

// ---- appending ----

TEST(StringAdd, ToEmptyStringLeavesRoomForTerminator) {
  // A reserve of 0 or 1 is less than a character and its terminator need, so Add must make room
  // for two units by itself. The string s has no terminator to overwrite, while t has one.
  for (int reserve : {0, 1}) {
    WStr s;
    s.Add(L'x', reserve);
    ASSERT_EQ(s.count, 2);
    EXPECT_GE(s.capacity, 2);
    EXPECT_EQ(Text(s), L"x");
    WStr t(L"");
    t.Add(L'y', reserve);
    EXPECT_EQ(Text(t), L"y");
    EXPECT_GE(t.capacity, 2);
  }
}

TEST(StringAdd, AppendsInPlaceOfTerminatorWithExactReserve) {
  NStr s("ab");
  s.Add('c', 1);
  EXPECT_EQ(Text(s), "abc");
  // Count 3 plus the reserve of 1 gives exactly 4.
  EXPECT_EQ(s.capacity, 4);
  NStr t;
  for (int i = 0; i < 10; ++i) t.Add('z', 11);
  // Ten characters and the terminator fill 11 units, so later calls must not reserve again while
  // there is still space.
  EXPECT_EQ(t.capacity, 11);
  EXPECT_EQ(Text(t), std::string(10, 'z'));
}

// Arguments of both character types may be mixed. Nulls and empty strings add nothing, narrow text
// is read as UTF-8, and wide text is written as UTF-8, so the unit 0xE9 becomes the two bytes C3
// A9.
TEST(StringAdd, AddStringSkipsNullsAndEmptiesAndConvertsOtherType) {
  WStr s;
  WStr empty;
  s.AddString(static_cast<const char*>(nullptr), "a", empty, L"b");
  EXPECT_EQ(Text(s), L"ab");
  ExpectWellFormed(s);

  NStr n("x");
  n.AddString(L"\xE9", NStr("y"), WStr(L"z"), nullptr);
  EXPECT_EQ(Text(n), "x\xC3\xA9yz");
}

// An argument with an encoding fault contributes what precedes the fault and loses the rest: "zz"
// after the overlong pair C0 80 is dropped, and so is a high surrogate at the end.
TEST(StringAdd, AddStringOfOtherTypeUsesPrefixBeforeFault) {
  WStr s(L"x");
  s.AddString("ab\xC0\x80zz");
  EXPECT_EQ(Text(s), L"xab");
  NStr n("x");
  n.AddString(Units({'c', 0xD83D}));
  EXPECT_EQ(Text(n), "xc");
}

TEST(StringAdd, AddStringToItself) {
  WStr s(L"ab");
  // The arguments take effect in turn. The first makes "ab" into "abab", and the second then sees
  // that longer text and doubles it to eight characters.
  s.AddString(s, s.data);
  EXPECT_EQ(Text(s), L"abababab");
  ExpectWellFormed(s);
}

TEST(StringAdd, AddStringToEmptyTakesArgument) {
  NStr s;
  s.AddString("");
  // Adding an empty text to a string with count 0 still gives it a terminator.
  EXPECT_EQ(s.count, 1);
  NStr t;
  t.AddString(NStr("q"));
  EXPECT_EQ(Text(t), "q");
}

// ---- formatting ----

TEST(StringPrintf, NarrowCutsToCapacityAndReturnsFullLength) {
  NStr s;
  // The maximum of 4 includes the terminator, so three characters remain. The result 6 is the
  // length before cutting, as with snprintf.
  EXPECT_EQ(s.Printf(4, "%s", "abcdef"), 6);
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(Text(s), "abc");
}

TEST(StringPrintf, WideFormatsWithinMax) {
  WStr s;
  EXPECT_EQ(s.Printf(64, L"%ls=%d %.2f", L"v", 42, 5.5), 9);
  EXPECT_EQ(Text(s), L"v=42 5.50");
  EXPECT_EQ(s.count, 10);
}

TEST(StringPrintf, WideOverflowLeavesTerminatedEmptyTextAndPrintfAddAppendsNothing) {
  WStr s;
  // Wide formatting reports an overflow with a negative result and no length, so unlike the narrow
  // form nothing is kept.
  EXPECT_LT(s.Printf(4, L"%ls", L"abcdefgh"), 0);
  EXPECT_EQ(s.count, 1);
  ExpectWellFormed(s);

  WStr t(L"keep");
  EXPECT_LT(t.PrintfAdd(3, L"%d", 123456), 0);
  EXPECT_EQ(Text(t), L"keep");
  // The result counts the appended characters, not the whole text.
  EXPECT_EQ(t.PrintfAdd(16, L"-%d", 7), 2);
  EXPECT_EQ(Text(t), L"keep-7");
}

TEST(StringPrintf, WrappersOnCallerBuffersAndFiles) {
  wchar_t buf[16];
  EXPECT_EQ(WSPrintf(buf, 16, L"%d-%ls", 3, L"x"), 3);
  EXPECT_EQ(std::wstring(buf), L"3-x");
  int a = 0, b = 0;
  EXPECT_EQ(WSScanf(L"7 8", L"%d %d", &a, &b), 2);
  EXPECT_EQ(a + b, 15);
  unsigned x = 0;
  EXPECT_EQ(WSScanf("ff", "%x", &x), 1);
  EXPECT_EQ(x, 255u);

  std::string dir = ::testing::TempDir() + "strings_wfopen";
  std::filesystem::create_directories(dir);
  WStr path;
  // The path is written as UTF-8 and widened for WFOpen; the exists check below, with the narrow
  // form, shows that the name on disk is the same UTF-8.
  UTF8_to_UCS2((dir + "/d\xC3\xA9j\xC3\xA0.txt").c_str(), path);
  FILE* f = WFOpen(path.data, L"w");
  ASSERT_NE(f, nullptr);
  EXPECT_GT(WFPrintf(f, L"%d %ls\n", 12, L"ab"), 0);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(dir + "/d\xC3\xA9j\xC3\xA0.txt"));
  f = WFOpen(path.data, L"r");
  ASSERT_NE(f, nullptr);
  int n = 0;
  wchar_t word[8] = {};
  // The width 7 leaves room for the terminator in the eight-unit buffer.
  EXPECT_EQ(WFScanf(f, L"%d %7ls", &n, word), 2);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(std::wstring(word), L"ab");
  std::fclose(f);
  WStr missing;
  UTF8_to_UCS2((dir + "/none/x").c_str(), missing);
  // The folder "none" does not exist, so opening must give null.
  EXPECT_EQ(WFOpen(missing.data, L"r"), nullptr);
  std::filesystem::remove_all(dir);
}

// ---- comparing ----

TEST(StringCmp, EmptyAndNonEmptyOrderingTable) {
  const WStr none, term(L""), a(L"a"), b(L"b"), A(L"A");
  // Holds references to the named strings above, which must outlive the table.
  struct Case {
    const WStr& x;
    const WStr& y;
    int cmp;
    bool equal;
  } cases[] = {
      {none, none, 0, true}, {none, term, 0, false}, {term, none, 0, false}, {term, term, 0, true},
      {none, a, -1, false},  {term, a, -1, false},   {a, none, 1, false},    {a, term, 1, false},
      {a, a, 0, true},       {a, b, -1, false},      {b, a, 1, false},
  };
  for (const Case& c : cases) {
    int r = c.x.Cmp(c.y);
    // Cmp promises a sign and not a fixed value, so the result is reduced to -1, 0 or 1 first.
    EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.cmp) << Text(c.x).size() << " vs " << Text(c.y).size();
    EXPECT_EQ(c.x == c.y, c.equal);
  }
  EXPECT_EQ(a.ICmp(A), 0);
  EXPECT_EQ(none.ICmp(A), -1);
  EXPECT_NE(a.Cmp(A), 0);
}

// ---- number parsing ----

TEST(StringNumbers, ParsingTable) {
  // Parsing stops at the first character that does not fit, so "12abc" gives 12 and "2.75" gives 2
  // as an integer. A negative number read as unsigned wraps: -7 becomes 2^32 - 7 or 2^64 - 7. The
  // value -99999999999 does not fit 32 bits and is clamped to UINT32_MAX, yet it still wraps in 64
  // bits.
  struct Case {
    const wchar_t* text;
    s32 i;
    u32 u;
    u64 u64v;
    double d;
  } cases[] = {
      {L"12abc", 12, 12, 12, 12.0},
      {L"abc", 0, 0, 0, 0.0},
      {L"", 0, 0, 0, 0.0},
      {L"  -7", -7, 4294967289u, 18446744073709551609ull, -7.0},
      {L"2.75", 2, 2, 2, 2.75},
      // Out of range: clamped, never undefined.
      {L"4294967296", INT32_MAX, UINT32_MAX, 4294967296ull, 4294967296.0},
      {L"-99999999999", INT32_MIN, UINT32_MAX, 18446743973709551617ull, -99999999999.0},
      {L"99999999999999999999999", INT32_MAX, UINT32_MAX, UINT64_MAX, 1e23},
  };
  for (const Case& c : cases) {
    WStr w(c.text);
    // The narrow copy is also used in the failure messages.
    NStr n(c.text);
    EXPECT_EQ(w.GetInt(), c.i) << n.data;
    EXPECT_EQ(n.GetInt(), c.i) << n.data;
    EXPECT_EQ(w.GetUInt(), c.u) << n.data;
    EXPECT_EQ(w.GetU64(), c.u64v) << n.data;
    EXPECT_EQ(n.GetU64(), c.u64v) << n.data;
    EXPECT_DOUBLE_EQ(w.GetDouble(), c.d) << n.data;
  }
  EXPECT_EQ(WStr().GetInt(), 0);
  EXPECT_EQ(NStr("ffFF").GetU64Hex(), 0xFFFFu);
  EXPECT_EQ(NStr("zz").GetU64Hex(), 0u);
  // The 0x prefix is optional, and the 19 digits in the next line exceed 64 bits and are clamped.
  EXPECT_EQ(NStr("0x1F").GetU64Hex(), 0x1Fu);
  EXPECT_EQ(NStr("fffffffffffffffffff").GetU64Hex(), UINT64_MAX);
}

// Numbers are parsed and formatted with "." whatever LC_NUMERIC the process has. The locale
// de_DE.UTF-8 is built by scripts/setup.sh.
TEST(StringNumbers, ParsingAndFormattingIgnoreCommaDecimalLocale) {
  // Returns null when the locale is not installed; the checks are then passed over and the test is
  // reported as skipped.
  const bool set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  if (set) {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is really in effect
    EXPECT_DOUBLE_EQ(WStr(L"1.5").GetDouble(), 1.5);
    WStr w;
    w.Printf(16, L"%.4f", 5.5);
    EXPECT_EQ(Text(w), L"5.5000");
    NStr n;
    n.Printf(16, "%f", 5.5);
    EXPECT_EQ(Text(n), "5.500000");
    double d = 0;
    EXPECT_EQ(WSScanf("2.25", "%lf", &d), 1);
    EXPECT_DOUBLE_EQ(d, 2.25);
  }
  // The locale belongs to the whole process, so it is reset before the skip can return. The block
  // above uses EXPECT and not ASSERT, so a failure there still reaches this line.
  std::setlocale(LC_NUMERIC, "C");
  if (!set) GTEST_SKIP() << "de_DE.UTF-8 missing: run scripts/setup.sh";
}

// ---- narrow helpers ----

TEST(StringNarrow, AllocMakesExactBuffer) {
  NStr s("previous text");
  // The old buffer had room for 14 units, but Alloc replaces it with one of exactly 4, unlike
  // SetString, which keeps a larger buffer.
  s.Alloc('x', 3);
  EXPECT_EQ(Text(s), "xxx");
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(s.capacity, 4);
}

TEST(StringNarrow, IsWithoutErrorsTable) {
  NStr ok("abc"), none, inner = Bytes({'a', 0, 'b'}), unterminated("abc");
  // Index 3 is the terminator of "abc"; overwriting it must be noticed.
  unterminated.data[3] = 'x';
  EXPECT_TRUE(ok.IsWithoutErrors());
  EXPECT_TRUE(none.IsWithoutErrors());
  EXPECT_FALSE(inner.IsWithoutErrors());
  EXPECT_FALSE(unterminated.IsWithoutErrors());
  unterminated.data[3] = 0;
  NStr over("ab");
  over.count = over.capacity + 1;
  EXPECT_FALSE(over.IsWithoutErrors());
  // Restores the true count, so the string is consistent again when it is destroyed.
  over.count = 3;
}

// ---- conversions ----

TEST(StringConvert, Utf8ToUcs2Table) {
  // A four-byte sequence is valid but too large for one UCS-2 unit, so it becomes a question mark
  // and the call still succeeds. Overlong forms, surrogates, values above 0x10FFFF and cut
  // sequences fail, and the text before them is kept. Example: E2 82 AC gives 0x2000 + 0x80 + 0x2C
  // = 0x20AC.
  struct Case {
    const char* name;
    NStr src;
    bool ok;
    std::vector<int> units;  // converted text (the prefix when !ok)
  } cases[] = {
      {"ascii", Bytes({'a', 'b'}), true, {'a', 'b'}},
      {"two bytes", Bytes({0xC3, 0xA9}), true, {0xE9}},
      {"three bytes", Bytes({0xE2, 0x82, 0xAC}), true, {0x20AC}},
      {"lowest three", Bytes({0xE0, 0xA0, 0x80}), true, {0x800}},
      {"highest bmp", Bytes({0xEF, 0xBF, 0xBF}), true, {0xFFFF}},
      {"four bytes", Bytes({0xF0, 0x9F, 0x98, 0x80}), true, {'?'}},
      {"max scalar", Bytes({'x', 0xF4, 0x8F, 0xBF, 0xBF}), true, {'x', '?'}},
      {"overlong nul", Bytes({0xC0, 0x80}), false, {}},
      {"overlong C1", Bytes({'a', 0xC1, 0xBF}), false, {'a'}},
      {"surrogate", Bytes({0xED, 0xA0, 0x80}), false, {}},
      {"lone continuation", Bytes({0x80}), false, {}},
      {"cut short", Bytes({0xE2, 0x82}), false, {}},
      {"cut after prefix", Bytes({'o', 'k', 0xF0, 0x9F}), false, {'o', 'k'}},
      {"overlong three", Bytes({0xE0, 0x9F, 0xBF}), false, {}},
      {"overlong four", Bytes({0xF0, 0x8F, 0xBF, 0xBF}), false, {}},
      {"above max", Bytes({0xF4, 0x90, 0x80, 0x80}), false, {}},
      {"F5 lead", Bytes({0xF5, 0x80, 0x80, 0x80}), false, {}},
      {"five bytes", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), false, {}},
      {"bad trail", Bytes({'z', 0xC3, 0x41}), false, {'z'}},
      {"empty", NStr(""), true, {}},
      {"none", NStr(), true, {}},
  };
  for (const Case& c : cases) {
    // Starts with old text so that leftovers would show, also after a failure.
    WStr dst(L"old contents");
    EXPECT_EQ(UTF8_to_UCS2(c.src, dst), c.ok) << c.name;
    std::vector<int> got;
    for (wchar_t w : Text(dst)) got.push_back(w);
    EXPECT_EQ(got, c.units) << c.name;
    if (c.units.empty()) {
      // An empty result has count 0 even when the source was an empty text with count 1.
      EXPECT_EQ(dst.count, 0) << c.name;
    }
    ExpectWellFormed(dst);
    // A byte produces at most one unit, so a buffer as large as the source, terminator included,
    // is enough.
    EXPECT_GE(dst.capacity, c.src.count > 1 ? c.src.count : 0) << c.name;
  }
}

TEST(StringConvert, Ucs2ToUtf8Table) {
  // A surrogate pair is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone
  // low surrogate, or a high one before an ordinary unit, is encoded as three bytes, but a high
  // one at the end fails and keeps the prefix. Units above 0xFFFF are encoded directly, and those
  // outside Unicode become a question mark.
  struct Case {
    const char* name;
    WStr src;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"ascii", Units({'h', 'i'}), true, "hi"},
      {"two bytes", Units({0xE9}), true, "\xC3\xA9"},
      {"lowest two", Units({0x80}), true, "\xC2\x80"},
      {"three bytes", Units({0x20AC}), true, "\xE2\x82\xAC"},
      {"pair", Units({0xD83D, 0xDE00}), true, "\xF0\x9F\x98\x80"},
      {"lone low", Units({0xDE00}), true, "\xED\xB8\x80"},
      {"high then ascii", Units({0xD83D, 'a'}), true, "\xED\xA0\xBD" "a"},
      {"ends with high", Units({'a', 'b', 0xD83D}), false, "ab"},
      {"only high", Units({0xDBFF}), false, ""},
      {"above bmp unit", Units({0x10FFFF}), true, "\xF4\x8F\xBF\xBF"},
      {"run of supplementary units", Units({0x10000, 0x10000, 0x10000}), true,
       "\xF0\x90\x80\x80\xF0\x90\x80\x80\xF0\x90\x80\x80"},
      {"too large unit", Units({0x110000}), true, "?"},
      {"negative unit", Units({-1, 'x'}), true, "?x"},
      {"empty", WStr(L""), true, ""},
      {"none", WStr(), true, ""},
  };
  for (const Case& c : cases) {
    NStr dst("old contents");
    EXPECT_EQ(UCS2_to_UTF8(c.src, dst), c.ok) << c.name;
    EXPECT_EQ(Text(dst), c.bytes) << c.name;
    if (c.bytes.empty()) {
      EXPECT_EQ(dst.count, 0) << c.name;
    }
    ExpectWellFormed(dst);
  }
}

TEST(StringConvert, RoundTripOfEveryBmpUnitOutsideSurrogates) {
  std::wstring all;
  // Starts at 1 because src is built from a terminated text. Surrogates are left out since
  // UTF8_to_UCS2 refuses their three-byte form.
  for (int u = 1; u < 0x10000; ++u)
    if (u < 0xD800 || u > 0xDFFF) all.push_back(static_cast<wchar_t>(u));
  WStr src(all.c_str()), back;
  NStr mid;
  ASSERT_TRUE(UCS2_to_UTF8(src, mid));
  ASSERT_TRUE(UTF8_to_UCS2(mid, back));
  EXPECT_TRUE(back == src);
  EXPECT_EQ(mid.count, mid.capacity);  // sized exactly for the encoded text
}

TEST(StringConvert, UnsignedByteStringFromWide) {
  DynamicString<unsigned char> u;
  u.SetString(reinterpret_cast<const unsigned char*>("raw"));
  EXPECT_EQ(u.count, 4);
  EXPECT_TRUE(UCS2_to_UTF8(WStr(L"\xE9"), u));
  ASSERT_EQ(u.count, 3);
  EXPECT_EQ(u.data[0], 0xC3);
  EXPECT_EQ(u.data[1], 0xA9);
}

TEST(StringConvert, NamedMappingsAndPointerForms) {
  WStr w;
  NStr n;
  EXPECT_TRUE(UTF8_to_T(NStr("\xC3\xA9"), w));
  EXPECT_EQ(Text(w), L"\xE9");
  EXPECT_TRUE(T_to_UCS2(NStr("x"), w));
  EXPECT_EQ(Text(w), L"x");
  EXPECT_TRUE(UCS2_to_T(WStr(L"\xE9"), n));
  EXPECT_EQ(Text(n), "\xC3\xA9");
  EXPECT_TRUE(T_to_UTF8(WStr(L"y"), n));
  EXPECT_EQ(Text(n), "y");
  WStr same;
  EXPECT_TRUE(UCS2_to_T(WStr(L"copy"), same));
  EXPECT_EQ(Text(same), L"copy");
  NStr sameN;
  // With equal character types the bytes are copied as they are.
  EXPECT_TRUE(ASCII_to_T(NStr("\xC3\xA9"), sameN));
  EXPECT_EQ(Text(sameN), "\xC3\xA9");
  EXPECT_TRUE(ASCII_to_T(NStr("a\xE9"), w));
  ASSERT_EQ(w.count, 3);
  // ASCII_to_T widens the byte as signed, while UTF8_to_T above decodes a sequence.
  EXPECT_EQ(w.data[1], -23);

  const char* narrow = "plain";
  NStr tmpN;
  // When the types already agree, the pointer forms return the input pointer itself. Otherwise
  // they convert by way of the string passed second, which should stay alive while the result is
  // used.
  EXPECT_EQ(UTF8_to_T(narrow, tmpN), narrow);
  WStr tmpW;
  EXPECT_EQ(std::wstring(UTF8_to_T("\xC3\xA9", tmpW)), L"\xE9");
  // Empty input must give a readable empty text, since a std::wstring cannot be built from null.
  EXPECT_EQ(std::wstring(UTF8_to_T("", tmpW)), L"");
  const wchar_t* wide = L"wide";
  EXPECT_EQ(UCS2_to_T(wide, tmpW), wide);
  EXPECT_EQ(std::string(UCS2_to_T(L"\xE9", tmpN)), "\xC3\xA9");
  EXPECT_EQ(std::string(UCS2_to_T(L"", tmpN)), "");
}

// ---- file-system texts ----

TEST(StringFileSystem, Utf8HolderTable) {
  // Unlike UCS2_to_UTF8, one unit that cannot be converted empties the whole result, so no
  // shortened file name comes out. Units 0xDC80 to 0xDCFF stand for single raw bytes: 0xDCE7 goes
  // back as E7.
  struct Case {
    std::vector<int> units;
    std::string utf8;
  } cases[] = {
      {{'/', 't', 'm', 'p'}, "/tmp"},
      {{0xE9}, "\xC3\xA9"},
      {{'e', 0x301}, "e\xCC\x81"},  // not normalised
      {{0x1F600}, "\xF0\x9F\x98\x80"},
      {{'a', 0xD83D, 0xDE00}, ""},  // surrogates are not UTF-32
      {{'a', 0x110000}, ""},
      {{'a', -23}, ""},
      {{}, ""},
      // A byte that was not UTF-8, as Utf32 carries it, goes back as that byte.
      {{'F', 'r', 'a', 'n', 0xDCE7, 'a', 'i', 's'}, "Fran\xE7" "ais"},
      {{0xDC80, 0xDCFF}, "\x80\xFF"},
      {{'a', 0xDC7F}, ""},  // below the escaped bytes
      {{'a', 0xDD00}, ""},
  };
  for (const Case& c : cases) {
    std::wstring w;
    for (int u : c.units) w.push_back(static_cast<wchar_t>(u));
    Utf8 t(w.c_str());
    // The text pointer is set even when the conversion fails, so callers can read it without a
    // test.
    ASSERT_NE(t.text, nullptr);
    EXPECT_EQ(std::string(t.text), c.utf8);
  }
  Utf8 none(nullptr);
  EXPECT_STREQ(none.text, "");
}

TEST(StringFileSystem, Utf32HolderTable) {
  // The reverse of the table above. After a byte that does not fit, decoding resumes at the very
  // next byte, so E9 C3 A9 gives the escaped unit 0xDCE9 followed by a properly decoded 0xE9.
  struct Case {
    std::string utf8;
    std::vector<int> units;
  } cases[] = {
      {"/tmp", {'/', 't', 'm', 'p'}},
      {"\xC3\xA9", {0xE9}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF0\xA0\x80\x8B", {0x2000B}},
      // Bytes that are not UTF-8 are kept, each as U+DC00 + byte, and the text goes on.
      {"a\xC0\x80", {'a', 0xDCC0, 0xDC80}},
      {"\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
      {"ok\xE2\x82", {'o', 'k', 0xDCE2, 0xDC82}},
      {"\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
      {"Fran\xE7" "ais", {'F', 'r', 'a', 'n', 0xDCE7, 'a', 'i', 's'}},
      {"\xE9\xC3\xA9", {0xDCE9, 0xE9}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Utf32 t(c.utf8.c_str());
    ASSERT_NE(t.text, nullptr);
    std::vector<int> got;
    for (const wchar_t* p = t.text; *p; ++p) got.push_back(*p);
    EXPECT_EQ(got, c.units) << c.utf8;
  }
  Utf32 none(nullptr);
  EXPECT_EQ(none.text[0], 0);
}

// Whatever bytes a name holds, the wide text made of them gives them back.
TEST(StringFileSystem, NamesOfAnyBytesGoBackAsTheyCame) {
  // The sequence ED B2 80 would decode to 0xDC80, which is itself an escape unit and would go back
  // as the single byte 80. It therefore has to be refused and its three bytes escaped one by one.
  const std::string names[] = {
      "/home/\xF0\x9F\x93\xA6 plug-ins/RealV", "lang \xF0\x9F\x8E\xA8", "\xF0\xA0\x80\x8B", "Fran\xE7" "ais",
      "\xC3", "\xFF\xFE\x80", "\xE2\x82\xAC\xE2\x82", "\xED\xB2\x80", "\xC0\xAF", "\xF8\x88\x80\x80\x80",
  };
  for (const std::string& name : names) {
    Utf32 wide(name.c_str());
    Utf8 back(wide.text);
    EXPECT_EQ(std::string(back.text), name);
  }
  // Zero is left out because it ends the text. Values below 0x80 travel as themselves, and the
  // others as escaped units.
  for (int b = 1; b < 256; ++b) {
    const char one[] = {static_cast<char>(b), 0};
    Utf32 wide(one);
    // The temporary holder lives until the end of the full expression, long enough for the
    // std::string to copy its text.
    EXPECT_EQ(std::string(Utf8(wide.text).text), one) << b;
  }
}

}  // namespace
