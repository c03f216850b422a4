/*
 * Checks the CRC-32, CRC-64 and FNV-1a hashes and the Base64 and hex conversions of DynamicString.
 * The CRC tests compare the library routines with fixed check values and with slow byte-wise
 * versions defined here, which read the library's own tables; a separate test pins entries of
 * those tables. The conversion tests encode known bytes, decode them again and make sure that a
 * refused text leaves the output buffer as it was. Text lengths in count include the terminator,
 * which matters for the hash and buffer checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Checksums.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"

namespace {
// Byte-at-a-time forms, straight from the definitions, as references for the fast routines.
u32 Crc32Bytewise(const u8* p, size_t n) {
  // The reflected form: the register shifts right and its low byte selects the table entry. It
  // starts with all bits set and is inverted at the end.
  u32 crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ Crc32Table[(crc ^ p[i]) & 0xFF];
  return ~crc;
}
// The unreflected form: the register shifts left and its top byte selects the entry. crc >> 56 is
// at most 255, so the index needs no mask.
u64 Crc64Bytewise(const u8* p, size_t n) {
  u64 crc = ~0ull;
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ Crc64Table[(crc >> 56) ^ p[i]];
  return ~crc;
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
std::vector<u8> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<u8> v(n);
  for (auto& b : v) b = static_cast<u8>(rng());
  return v;
}
}  // namespace

TEST(CrcTables, StandardEntries) {
  EXPECT_EQ(Crc32Table[0], 0u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
  EXPECT_EQ(Crc64Table[0], 0u);
  // Entry 1 is the polynomial itself. Its top bit is clear, so entry 2 is simply twice that value,
  // with no reduction.
  EXPECT_EQ(Crc64Table[1], 0x42F0E1EBA9EA3693ull);
  EXPECT_EQ(Crc64Table[2], 0x85E1C3D753D46D26ull);
}

TEST(Crc, CheckValues) {
  const char* check = "123456789";
  EXPECT_EQ(CalcCrc32(check, 9), 0xCBF43926u);
  EXPECT_EQ(CalcCrc64WE(check, 9), 0x62EC59E3F1A4F00Aull);
  // No bytes give 0 because the starting value of all ones is inverted straight back; the null
  // pointer must not be read.
  EXPECT_EQ(CalcCrc32(nullptr, 0), 0u);
  EXPECT_EQ(CalcCrc64WE(nullptr, 0), 0u);
  const u8 zeros[4] = {};
  // Zero bytes still change the result, because the register starts with all ones. Starting from 0
  // it would stay 0 for a run of zeros of any length.
  EXPECT_EQ(CalcCrc64WE(zeros, 4), 0xD2F9D878AC61A52Full);
}

TEST(Crc, ClassKeysAreCrc64OfTheName) {
  struct Case {
    const char* name;
    u64 key;
  } cases[] = {
      {"Cell", 0x002531B29CE02FC7ull},  {"HCell", 0x3C9B5C209794D713ull},  {"Tag", 0xDDF17E4CD14042E7ull},
      {"BTag", 0xF9D9DF0193D2DB06ull},  {"ExTag", 0x716F4F99FAE300AAull},  {"GCell", 0x441EC00AAE3B4DE5ull},
      {"IntCell", 0xDF95F7AA8D070204ull}, {"FloatCell", 0xE9C1212AD4C12E46ull},
  };
  // strlen leaves the terminator out of the key. The keys depend on the exact spelling, so
  // renaming a class changes its key.
  for (const Case& c : cases) EXPECT_EQ(CalcCrc64WE(c.name, std::strlen(c.name)), c.key) << c.name;
}

// The eight-byte folding must equal the byte-by-byte definition at every length and alignment,
// and chaining through `prev` must equal one pass over the whole buffer.
TEST(Crc, FastPathsEqualTheDefinition) {
  const std::vector<u8> buf = RandomBytes(300, 7);
  // Eight offsets cover the positions of the start within an eight-byte word. Lengths run one by
  // one up to 40, through several fold widths with all their remainders, and then in steps of 37
  // to save time.
  for (size_t offset = 0; offset < 8; ++offset)
    for (size_t n = 0; n + offset <= buf.size(); n += (n < 40 ? 1 : 37)) {
      const u8* p = buf.data() + offset;
      ASSERT_EQ(CalcCrc32(p, n), Crc32Bytewise(p, n)) << offset << " " << n;
      ASSERT_EQ(CalcCrc64WE(p, n), Crc64Bytewise(p, n)) << offset << " " << n;
    }
  const u32 whole32 = CalcCrc32(buf.data(), buf.size());
  const u64 whole64 = CalcCrc64WE(buf.data(), buf.size());
  // The second call receives the finished CRC of the first part, so the routine has to undo the
  // final inversion before it goes on. Cut 0 passes the CRC of nothing, which is 0, and cut 300
  // adds no bytes and has to return the previous value unchanged.
  for (size_t cut : {0, 1, 7, 8, 9, 150, 299, 300}) {
    EXPECT_EQ(CalcCrc32(buf.data() + cut, buf.size() - cut, CalcCrc32(buf.data(), cut)), whole32) << cut;
    EXPECT_EQ(CalcCrc64WE(buf.data() + cut, buf.size() - cut, CalcCrc64WE(buf.data(), cut)), whole64) << cut;
  }
}

TEST(Crc, StringCrc32IncludesTheTerminator) {
  DynamicString<char> abc("abc");
  // Four bytes are hashed here, the three letters and the zero after them.
  EXPECT_EQ(abc.CalcCrc32(), 0xA75D6850u);
  DynamicString<char> none;
  EXPECT_EQ(none.CalcCrc32(), 0u);  // count 0
  DynamicString<char> terminatorOnly("");
  // An empty text has count 1 and hashes its terminator, so it differs from a string without any
  // text.
  EXPECT_EQ(terminatorOnly.CalcCrc32(), CalcCrc32("", 1));
  EXPECT_NE(terminatorOnly.CalcCrc32(), 0u);
}

TEST(Fnv1a64, WideCharactersSignExtended) {
  EXPECT_EQ(Fnv1a64(L"abc"), 0xE71FA2190541574Bull);
  // Without characters only the starting value is left.
  EXPECT_EQ(Fnv1a64(L""), 0xcbf29ce484222325ull);
  // ASCII text hashes like its bytes.
  u64 bytes = 0xcbf29ce484222325ull;
  for (const char* p = "Name"; *p; ++p) bytes = (bytes ^ static_cast<u8>(*p)) * 0x100000001b3ull;
  EXPECT_EQ(Fnv1a64(L"Name"), bytes);
  // A negative unit is widened with its sign; one above 0xFF is not cut to a byte.
  const wchar_t negative[] = {static_cast<wchar_t>(-2), 0};
  EXPECT_EQ(Fnv1a64(negative), (0xcbf29ce484222325ull ^ 0xFFFFFFFFFFFFFFFEull) * 0x100000001b3ull);
  // Cut to a byte, 0x141 would become 0x41 and hash like 'A'.
  const wchar_t wide[] = {0x141, 0};
  EXPECT_EQ(Fnv1a64(wide), (0xcbf29ce484222325ull ^ 0x141ull) * 0x100000001b3ull);
}

// One call encodes at most three bytes into four characters and returns how many bytes it used, so
// 5 available bytes still give 3. One byte, 0x66, splits into 25 and 32, hence "Zg" and two
// padding signs. With no bytes the buffer keeps its dots.
TEST(Base64, EncodeChunk) {
  struct Case {
    u64 n;
    const char* text;
    u64 consumed;
  } cases[] = {{0, "....", 0}, {1, "Zg==", 1}, {2, "Zm8=", 2}, {3, "Zm9v", 3}, {5, "Zm9v", 3}};
  for (const Case& c : cases) {
    // The fifth element holds the terminator that the string comparison below relies on.
    char narrow[5] = "....";
    wchar_t wide[5] = L"....";
    EXPECT_EQ(Base64_EncodeChunk(narrow, "fooba", c.n), c.consumed);
    EXPECT_EQ(Base64_EncodeChunk(wide, "fooba", c.n), c.consumed);
    EXPECT_STREQ(narrow, c.text) << c.n;
    EXPECT_EQ(std::wstring(wide), std::wstring(c.text, c.text + 4)) << c.n;
  }
}

TEST(Base64, ImportGivesPaddedTextInAnExactBuffer) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    DynamicString<char> s;
    s.ImportBase64(c.bytes, std::strlen(c.bytes));
    const s32 len = static_cast<s32>(std::strlen(c.text));
    // The buffer fits exactly, without growth in steps: "foobar" needs 8 characters and the
    // terminator, so both count and capacity are 9.
    ASSERT_EQ(s.count, len + 1) << c.bytes;
    EXPECT_EQ(s.capacity, len + 1) << c.bytes;
    EXPECT_STREQ(s.data, c.text);
  }
  // Replaces earlier text.
  DynamicString<char> s("some earlier text");
  // Bytes above 0x7F have to be taken as unsigned. FF FE splits into 63, 63 and 56, which is "//4"
  // and one padding sign.
  s.ImportBase64("\xff\xfe", 2);
  EXPECT_STREQ(s.data, "//4=");
  EXPECT_EQ(s.count, 5);
}

TEST(Base64, ExportChecksTextAndSize) {
  struct Case {
    const char* text;
    // The size has to equal the decoded length exactly. "Zm9vYg==" holds 4 bytes, so 3 is refused
    // as well as 5 and 6, and an empty text is refused even for size 0.
    u64 size;
    const char* bytes;  // null: refused
  } cases[] = {
      {"Zm9vYg==", 4, "foob"}, {"Zm9vYg==", 5, nullptr}, {"Zm9vYg==", 6, nullptr}, {"Zm9vYg==", 3, nullptr},
      {"Zm9vYmE=", 5, "fooba"}, {"Zm9vYmFy", 6, "foobar"}, {"Zg==", 1, "f"},       {"Zm9vYg==", 0, nullptr},
      {"Zm9vY", 4, nullptr},   {"Zm9vY", 3, nullptr},    {"Zm9=YmFy", 5, nullptr}, {"Zm9=YmFy", 6, nullptr},
      {"Zg=a", 2, nullptr},    {"Z===", 1, nullptr},     {"====", 1, nullptr},     {"Zm9*", 3, nullptr},
      {"Zm 9", 3, nullptr},    {"", 0, nullptr},         {"", 1, nullptr},
  };
  for (const Case& c : cases) {
    DynamicString<char> narrow(c.text);
    DynamicString<wchar_t> wide(c.text);
    u8 outN[8], outW[8];
    // The fill makes stray writes visible. Since a refusal must leave all eight bytes alone, bad
    // characters and misplaced padding have to be found before the first byte is stored.
    std::memset(outN, 0xAA, sizeof(outN));
    std::memset(outW, 0xAA, sizeof(outW));
    const bool okN = narrow.ExportBase64(outN, c.size);
    const bool okW = wide.ExportBase64(outW, c.size);
    EXPECT_EQ(okN, c.bytes != nullptr) << c.text << " " << c.size;
    EXPECT_EQ(okW, c.bytes != nullptr) << c.text << " " << c.size;
    if (c.bytes) {
      EXPECT_EQ(std::memcmp(outN, c.bytes, c.size), 0) << c.text;
      EXPECT_EQ(std::memcmp(outW, c.bytes, c.size), 0) << c.text;
    }
    // Nothing beyond `size`, and nothing at all on a refusal.
    for (u64 i = c.bytes ? c.size : 0; i < sizeof(outN); ++i) {
      EXPECT_EQ(outN[i], 0xAA) << c.text << " byte " << i;
      EXPECT_EQ(outW[i], 0xAA) << c.text << " byte " << i;
    }
  }
  DynamicString<char> none;
  u8 b;
  EXPECT_FALSE(none.ExportBase64(&b, 1));
}

TEST(Base64, WideUnitsOutsideBytesAreNotAlphabet) {
  // 0x141 and 0x100 + '+' would be alphabet characters if cut to their low byte.
  const wchar_t cases[][5] = {{L'Z', L'm', L'9', 0x141, 0}, {L'Z', L'm', L'9', 0x100 + L'+', 0}, {L'Z', L'm', L'9', -1, 0}};
  for (const auto& text : cases) {
    DynamicString<wchar_t> s(text);
    u8 out[3];
    EXPECT_FALSE(s.ExportBase64(out, 3));
  }
}

TEST(Base64, RoundTripsEveryLength) {
  const std::vector<u8> bytes = RandomBytes(70, 11);
  // Starts at 1 because exporting an empty text is refused. The lengths up to 70 go through all
  // three padding forms many times.
  for (u64 n = 1; n <= bytes.size(); ++n) {
    DynamicString<char> s;
    s.ImportBase64(bytes.data(), n);
    // One byte longer than needed, so that the buffer really has the n + 1 bytes named in the
    // refused call below.
    std::vector<u8> back(n + 1, 0);
    ASSERT_TRUE(s.ExportBase64(back.data(), n)) << n;
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), n), 0) << n;
    EXPECT_FALSE(s.ExportBase64(back.data(), n + 1)) << n;
  }
}

// Two digits make one byte, in either letter case, and the size has to be exactly half the text
// length; an odd number of digits is refused for any size tried here.
TEST(Hex, ExportChecksTextAndSize) {
  struct Case {
    const char* text;
    u64 size;
    std::vector<u8> bytes;  // empty: refused
  } cases[] = {
      {"00ff7Fa0", 4, {0x00, 0xFF, 0x7F, 0xA0}},
      {"0123456789abcdefABCDEF", 11, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}},
      {"0g", 1, {}},  // only 0-9, a-f and A-F are digits
      {"zz", 1, {}},
      {"G0", 1, {}},
      {"00ff", 3, {}},
      {"00ff", 1, {}},
      {"00ff", 0, {}},
      {"0ff", 1, {}},
      {"0ff", 2, {}},
      {"0-", 1, {}},
      {"0 ", 1, {}},
      {"", 0, {}},
      {"", 1, {}},
  };
  for (const Case& c : cases) {
    DynamicString<char> s(c.text);
    u8 out[16];
    std::memset(out, 0xAA, sizeof(out));
    EXPECT_EQ(s.ExportHex(out, c.size), !c.bytes.empty()) << c.text << " " << c.size;
    if (!c.bytes.empty()) {
      EXPECT_EQ(std::memcmp(out, c.bytes.data(), c.bytes.size()), 0) << c.text;
    }
    // For a refused text bytes is empty, so the check starts at 0 and covers the whole buffer.
    // "0g" shows that a good first digit must not lead to a write.
    for (size_t i = c.bytes.size(); i < sizeof(out); ++i) EXPECT_EQ(out[i], 0xAA) << c.text << " byte " << i;
  }
}
