// String algorithms and paths: splitting, wildcards, replacing, trimming, command-line
// escaping, joining and decomposing paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

namespace {

using WStr = DynamicString<wchar_t>;
using NStr = DynamicString<char>;

// The count includes the terminator, so one is taken off. Counts 0 and 1 both come out as empty
// text; tests that care about the difference look at count itself.
template <class T>
std::basic_string<T> Text(const DynamicString<T>& s) {
  if (s.count <= 0) return {};
  return std::basic_string<T>(s.data, static_cast<size_t>(s.count - 1));
}

template <class T>
std::vector<std::basic_string<T>> Texts(const Container<DynamicString<T>>& c) {
  std::vector<std::basic_string<T>> v;
  for (DynamicString<T>* s : c) v.push_back(Text(*s));
  return v;
}

// Checks that a non-empty count fits the capacity and ends in a zero. With count 0 the data
// pointer is not read, as there may be no buffer. A failed ASSERT leaves just this helper, and the
// calling test goes on.
template <class T>
void ExpectTerminated(const DynamicString<T>& s) {
  ASSERT_GE(s.count, 0);
  if (s.count > 0) {
    EXPECT_LE(s.count, s.capacity);
    EXPECT_EQ(s.data[s.count - 1], 0);
  }
}

// ---- Divide ----

TEST(Divide, KeepsEmptyPiecesTable) {
  // A text with n separators yields n + 1 pieces, so ",," gives three empty ones. The empty text
  // is the exception and yields none.
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}},         {"a,", {"a", ""}},
      {",", {"", ""}},          {"abc", {"abc"}},          {"a,bc,d", {"a", "bc", "d"}},
      {",,", {"", "", ""}},     {"", {}},
  };
  for (const Case& c : cases) {
    Container<NStr> out;
    // The divided string is a temporary that is gone before the pieces are read, so the pieces
    // must own their characters.
    NStr(c.text).Divide(out, ',');
    EXPECT_EQ(Texts(out), c.pieces) << c.text;
    for (NStr* p : out) ExpectTerminated(*p);
  }
  Container<WStr> wide;
  WStr(L"x;y").Divide(wide, L';');
  EXPECT_EQ(Texts(wide), (std::vector<std::wstring>{L"x", L"y"}));
  Container<NStr> none;
  NStr().Divide(none, ',');
  EXPECT_EQ(none.count, 0);
}

TEST(Divide, EmptyPiecesHaveCountZero) {
  Container<NStr> out;
  NStr(",").Divide(out, ',');
  ASSERT_EQ(out.count, 2);
  // Text shows counts 0 and 1 alike, so the count is read directly: an empty piece has no
  // terminator of its own.
  EXPECT_EQ(out[0]->count, 0);
  EXPECT_EQ(out[1]->count, 0);
}

// ---- SeparateArguments ----

TEST(SeparateArguments, QuotesAndSpacesTable) {
  // A quote opens a quoted argument at the start of an argument and its partner ends it, so "a"b
  // splits into a and b. Inside a word, or without a partner, the quote is an ordinary character.
  // Spaces separate and runs of them collapse, while a tab is kept as text.
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> args;
  } cases[] = {
      {L"\"\" x", {L"", L"x"}},
      {L"\"ab", {L"\"ab"}},
      {L"  one   two ", {L"one", L"two"}},
      {L"-p \"a b\" c", {L"-p", L"a b", L"c"}},
      {L"x\"y z", {L"x\"y", L"z"}},
      {L"\"a\"b", {L"a", L"b"}},
      {L"\t", {L"\t"}},
      {L"   ", {}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    Container<WStr> out;
    WStr(c.text).SeparateArguments(out);
    EXPECT_EQ(Texts(out), c.args) << c.text;
    for (WStr* a : out) ExpectTerminated(*a);
  }
}

// ---- CmpWildcards ----

TEST(CmpWildcards, MatchTable) {
  // Result 0 means that the whole text matches and 1 that it does not; letter case counts. The
  // star may have to give way and try again: for xaaab against *?ab it must take "xa", leaving a
  // for the question mark and "ab" for the rest. In x.cfg.cfg it must run past the first .cfg.
  struct Case {
    const wchar_t* text;
    const wchar_t* pattern;
    int result;
  } cases[] = {
      {L"abc", L"a*", 0},          {L"abc", L"*c", 0},           {L"abc", L"?b?", 0},
      {L"abc", L"abc*", 0},        {L"abc", L"*", 0},            {L"abc", L"abd", 1},
      {L"ABC", L"abc", 1},         {L"", L"*", 0},               {L"", L"?", 1},
      {L"xaaab", L"*?ab", 0},      {L"abc", L"", 1},             {L"", L"", 0},
      {L"a.cfg", L"*.cfg", 0},     {L"a.cfg.bak", L"*.cfg", 1},  {L"x.cfg.cfg", L"*.cfg", 0},
      {L"Foo.app", L"*.app", 0},   {L"app", L"*.app", 1},        {L"abc", L"ab", 1},
      {L"ab", L"abc", 1},          {L"abc", L"a**c", 0},         {L"abc", L"a*?*c", 0},
      {L"ac", L"a*?c", 1},         {L"mississippi", L"m*iss*ppi", 0},
      {L"mississippi", L"m*iss*x", 1}, {L"aXbXc", L"*X*c", 0},   {L"abcd", L"??", 1},
      {L"ab", L"??*", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WStr(c.text).CmpWildcards(c.pattern), c.result) << c.text << " ~ " << c.pattern;
  // A string with count 0 matches like the empty text.
  EXPECT_EQ(WStr().CmpWildcards(L"*"), 0);
  EXPECT_EQ(WStr().CmpWildcards(L""), 0);
  EXPECT_EQ(WStr(L"a").CmpWildcards(nullptr), 1);
}

// ---- ReplaceString / ReplaceAllStrings ----

TEST(ReplaceString, FirstOccurrenceTable) {
  // Replaces the first match and leaves later ones alone. The return value tells whether a match
  // was found, and without one the text stays as it was.
  struct Case {
    const char* text;
    const char* what;
    const char* with;
    bool found;
    std::string result;
  } cases[] = {
      {"one two two", "two", "2", true, "one 2 two"},
      {"abc", "x", "y", false, "abc"},
      {"abc", "b", "", true, "ac"},
      {"abc", "abc", "longer", true, "longer"},
      {"aXb", "X", "123", true, "a123b"},
      {"abc", "", "X", false, "abc"},
  };
  for (const Case& c : cases) {
    NStr s(c.text);
    EXPECT_EQ(s.ReplaceString(NStr(c.what), NStr(c.with)), c.found) << c.text;
    EXPECT_EQ(Text(s), c.result) << c.text;
    ExpectTerminated(s);
  }
}

TEST(ReplaceString, WholeTextByEmptyLeavesOnlyTerminator) {
  WStr s(L"gone");
  EXPECT_TRUE(s.ReplaceString(WStr(L"gone"), WStr(L"")));
  // Count 1 is an empty but terminated text; the string does not fall back to count 0, whichever
  // empty form the replacement has.
  EXPECT_EQ(s.count, 1);
  WStr t(L"gone");
  EXPECT_TRUE(t.ReplaceString(WStr(L"gone"), WStr()));
  EXPECT_EQ(t.count, 1);
}

// An empty search text counts as not found in both its forms, count 0 and count 1, even when the
// string searched is itself empty.
TEST(ReplaceString, EmptyWhatChangesNothing) {
  WStr s(L"keep");
  EXPECT_FALSE(s.ReplaceString(WStr(), WStr(L">")));
  EXPECT_EQ(Text(s), L"keep");
  EXPECT_FALSE(s.ReplaceString(WStr(L""), WStr(L">")));
  EXPECT_EQ(Text(s), L"keep");
  WStr e;
  EXPECT_FALSE(e.ReplaceString(WStr(L""), WStr(L"new")));
  EXPECT_EQ(e.count, 0);
}

// The search resumes after the inserted text, so replacing x by xx in "xx" gives four letters and
// ends, although the replacement contains the search text. Matches do not overlap: "aaaa" holds
// two of "aa". The call returns true even when nothing was replaced.
TEST(ReplaceAllStrings, EveryOccurrenceTable) {
  struct Case {
    const char* text;
    const char* what;
    const char* with;
    std::string result;
  } cases[] = {
      {"a\\b\\c\\", "\\", "\\\\", "a\\\\b\\\\c\\\\"},
      {"xx", "x", "xx", "xxxx"},
      {"aaaa", "aa", "b", "bb"},
      {"none", "q", "z", "none"},
      {"$A$/$A$", "$A$", "/root", "/root//root"},
      {"strip", "strip", "", ""},
      {"abab", "b", "", "aa"},
      {"keep", "", "x", "keep"},
  };
  for (const Case& c : cases) {
    NStr s(c.text);
    EXPECT_TRUE(s.ReplaceAllStrings(NStr(c.what), NStr(c.with))) << c.text;
    EXPECT_EQ(Text(s), c.result) << c.text;
    ExpectTerminated(s);
  }
  // Three backslashes once the C++ escapes are resolved, doubled to six below.
  NStr three("\\\\\\");
  three.ReplaceAllStrings(NStr("\\"), NStr("\\\\"));
  EXPECT_EQ(three.count - 1, 6);
}

// ---- DelInterval ----

TEST(DelInterval, InclusiveAndWrappingTable) {
  // Both ends are inclusive, and a last index past the end is cut to the text. When first is
  // greater than last the interval wraps: 4..1 on "abcdef" removes indexes 4, 5, 0 and 1 and
  // leaves "cd". A start beyond the text removes nothing.
  struct Case {
    const char* text;
    int first, last;
    std::string result;
  } cases[] = {
      {"abcdef", 1, 2, "adef"}, {"abcdef", 0, 0, "bcdef"}, {"abcdef", 4, 5, "abcd"},
      {"abcdef", 3, 100, "abc"}, {"abcdef", 4, 1, "cd"}, {"abc", 10, 12, "abc"},
  };
  for (const Case& c : cases) {
    NStr s(c.text);
    s.DelInterval(c.first, c.last);
    EXPECT_EQ(Text(s), c.result) << c.text << " " << c.first << ".." << c.last;
    ExpectTerminated(s);
  }
  WStr w(L"wide");
  w.DelInterval(0, 1);
  EXPECT_EQ(Text(w), L"de");
}

// ---- DeleteWhiteSpace / PadString ----

TEST(DeleteWhiteSpace, TrimTable) {
  // Text that is empty after trimming ends with count 0, not with a lone terminator, and this
  // applies to "" as well. Otherwise the count is the length plus one. The bytes C3 A9 must
  // survive, so bytes above 0x7F may not be taken for white space.
  struct Case {
    const char* text;
    bool front, back;
    int count;  // expected count
    std::string result;
  } cases[] = {
      {"   ", true, true, 0, ""},
      {"\tinner\n", true, true, 6, "inner"},
      {"  x  ", true, false, 4, "x  "},
      {"  x  ", false, true, 4, "  x"},
      {"   ", false, true, 0, ""},
      {"   ", true, false, 0, ""},
      {"\xC3\xA9 ", true, true, 3, "\xC3\xA9"},
      {"", true, true, 0, ""},
      {"word", true, true, 5, "word"},
  };
  for (const Case& c : cases) {
    NStr s(c.text);
    s.DeleteWhiteSpace(c.front, c.back);
    EXPECT_EQ(s.count, c.count) << '"' << c.text << '"' << c.front << c.back;
    EXPECT_EQ(Text(s), c.result) << '"' << c.text << '"';
    ExpectTerminated(s);
  }
}

TEST(PadString, AppendsUpToLength) {
  NStr s("ab");
  // The length is the total to reach, not the number of characters to add: three zeros bring "ab"
  // to 5, and the terminator makes the capacity 6. A length already exceeded changes nothing.
  s.PadString('0', 5);
  EXPECT_EQ(Text(s), "ab000");
  EXPECT_EQ(s.capacity, 6);
  s.PadString('x', 3);
  EXPECT_EQ(Text(s), "ab000");
  NStr e;
  e.PadString(' ', 2);
  EXPECT_EQ(Text(e), "  ");
}

// ---- EncodeCmdLine / DecodeCmdLine ----

TEST(CmdLineEscape, EncodeTable) {
  // An escape is an underscore and two lower-case hex digits, so a space (0x20) becomes _20, and
  // an underscore is doubled. The letters k, l and n are escaped too, while m is not. Units such
  // as 0xE9 pass through unchanged.
  struct Case {
    const wchar_t* text;
    const wchar_t* encoded;
  } cases[] = {
      {L"a_b c", L"a__b_20c"},
      {L"\t", L"_09"},
      {L"k", L"_6b"},
      {L"lnm", L"_6c_6em"},
      {L"!\"#$&'()*;<=>?[\\", L"_21_22_23_24_26_27_28_29_2a_3b_3c_3d_3e_3f_5b_5c"},
      {L"%+,-./:@]^`{|}~", L"%+,-./:@]^`{|}~"},
      {L"\n\xE9", L"_0a\xE9"},
  };
  for (const Case& c : cases) {
    WStr s(c.text);
    s.EncodeCmdLine();
    EXPECT_EQ(Text(s), std::wstring(c.encoded)) << c.text;
    ExpectTerminated(s);
    // Decodes the string just encoded, in place, so both directions are checked by one row.
    EXPECT_TRUE(s.DecodeCmdLine());
    EXPECT_EQ(Text(s), std::wstring(c.text));
  }
}

TEST(CmdLineEscape, RoundTripsEveryUnitFromZeroTo300AndNegatives) {
  std::vector<wchar_t> units;
  for (int u = 1; u <= 300; ++u) units.push_back(static_cast<wchar_t>(u));
  // Negative units occur when narrow bytes are widened as signed: byte 0xE9 becomes -23.
  units.push_back(-1);
  units.push_back(-23);
  units.push_back(0xFFFF);
  WStr original;
  original.SetString(units.data(), static_cast<int>(units.size()));
  WStr s(original);
  s.EncodeCmdLine();
  // The bound leaves out the terminator. A space or double quote in the encoded text could split
  // or end an argument on a command line.
  for (s32 i = 0; i + 1 < s.count; ++i) EXPECT_TRUE(s.data[i] != L' ' && s.data[i] != L'"') << i;
  ASSERT_TRUE(s.DecodeCmdLine());
  EXPECT_TRUE(s == original);
}

// Hex digits are accepted in either case, but a sign is not a digit. In "___" the first two
// underscores form one character and the third starts an escape that is never completed. A refused
// text must be left exactly as it was, which is why the expectation falls back to the input.
TEST(CmdLineEscape, DecodeAcceptsBothCasesAndRefusesMalformedTable) {
  struct Case {
    const wchar_t* text;
    bool ok;
    std::wstring decoded;
  } cases[] = {
      {L"_6B_6b", true, L"kk"},
      {L"__", true, L"_"},
      {L"a_4", false, L""},
      {L"_", false, L""},
      {L"x_4-", false, L""},
      {L"_-4", false, L""},
      {L"___", false, L""},
      {L"", true, L""},
  };
  for (const Case& c : cases) {
    WStr s(c.text);
    EXPECT_EQ(s.DecodeCmdLine(), c.ok) << c.text;
    EXPECT_EQ(Text(s), c.ok ? c.decoded : std::wstring(c.text)) << c.text;
    ExpectTerminated(s);
  }
}

// ---- Path ----

TEST(PathJoin, SeamTable) {
  // One slash ends up at the seam: a single leading slash of the tail is dropped if the path
  // already ends in one, so "a//" and "/b" give "a//b". No slash is added when either side is
  // empty.
  struct Case {
    const wchar_t* path;
    const wchar_t* tail;
    const wchar_t* joined;
  } cases[] = {
      {L"a/", L"/b", L"a/b"}, {L"a", L"b", L"a/b"},   {L"a//", L"/b", L"a//b"}, {L"", L"b", L"b"},
      {L"a", L"", L"a"},      {L"a/", L"b", L"a/b"}, {L"a", L"/b", L"a/b"},    {L"/", L"/", L"/"},
  };
  for (const Case& c : cases) {
    Path<wchar_t> p(c.path);
    p.JoinPath(c.tail);
    EXPECT_EQ(Text(p), std::wstring(c.joined)) << c.path << " + " << c.tail;
    ExpectTerminated(p);
  }
  Path<wchar_t> none;
  none.JoinPath(L"x");
  EXPECT_EQ(Text(none), L"x");
  none.JoinPath(nullptr);
  EXPECT_EQ(Text(none), L"x");
  Path<wchar_t> self(L"ab");
  // The tail points into the path's own buffer, so the join must still read it correctly while the
  // buffer grows or is rewritten.
  self.JoinPath(self.data);
  EXPECT_EQ(Text(self), L"ab/ab");
}

TEST(PathFolderOf, Table) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;  // null: no folder
  } cases[] = {
      {L"/a/b", L"/a"}, {L"/a/b//", L"/a"}, {L"/a", L"/"}, {L"a/b", L"a"},
      {L"b", nullptr},  {L"/", nullptr},    {L"", nullptr},
  };
  for (const Case& c : cases) {
    // The preset text shows that a path without a folder returns false and leaves the output
    // alone.
    Path<wchar_t> folder(L"unchanged");
    EXPECT_EQ(Path<wchar_t>(c.path).FolderOf(folder), c.folder != nullptr) << c.path;
    EXPECT_EQ(Text(folder), std::wstring(c.folder ? c.folder : L"unchanged")) << c.path;
  }
}

TEST(PathDecompose, ComponentsTable) {
  // A leading slash yields an empty first component and a doubled slash an empty one in between,
  // while a trailing slash adds nothing. So "/a//b/" has four components and "/" has one.
  struct Case {
    const wchar_t* path;
    std::vector<std::wstring> parts;
  } cases[] = {
      {L"/a//b/", {L"", L"a", L"", L"b"}},
      {L"a/b", {L"a", L"b"}},
      {L"/", {L""}},
      {L"name", {L"name"}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    Container<WStr> out;
    Path<wchar_t>(c.path).DecomposePath(out);
    EXPECT_EQ(Texts(out), c.parts) << c.path;
  }
  Container<WStr> none;
  Path<wchar_t>().DecomposePath(none);
  EXPECT_EQ(none.count, 0);
}

TEST(PathDecompose, GrowsContainerSixteenAtATime) {
  std::wstring p;
  for (int i = 0; i < 17; ++i) p += L"/x";
  Container<WStr> out;
  Path<wchar_t>(p.c_str()).DecomposePath(out);
  // Seventeen names and the empty component before the first slash make 18, which needs a second
  // step of 16.
  EXPECT_EQ(out.count, 18);
  EXPECT_EQ(out.capacity, 32);
}

TEST(PathConstruct, NarrowBytesWidenedAsSigned) {
  Path<wchar_t> p("/\xE9");
  ASSERT_EQ(p.count, 3);
  // Byte 0xE9 is 233, and as a signed char 233 - 256 = -23, which the widening preserves.
  EXPECT_EQ(p.data[1], -23);
  EXPECT_EQ(p.capacity, 3);
}

}  // namespace
