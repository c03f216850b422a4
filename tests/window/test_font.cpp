// Bitmap fonts: the "BMFX" reader (every version and pixel format, every refusal), text
// measuring, mesh and memory layout, the two built-in fonts, and their drawing on the GPU
// against the font's own memory drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Draw/Fonts/BuiltinFonts.h"
#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlTextureGx.h"
#include "tests/window/font_blobs.h"
#include "tests/window/gl_test_context.h"

namespace {

using namespace font_blobs;

// A refused blob marks the test as failed but does not stop it, because EXPECT goes on where
// ASSERT cannot be used in a function that returns a value. The caller then holds an unread font,
// so tests that go on to use the atlas check it first or rely on the recorded failure.
std::unique_ptr<FontGx> Read(const std::string& blob) {
  std::unique_ptr<FontGx> font(FontGx::MakeNew());
  EXPECT_TRUE(font->ReadFromMemory(blob.data(), static_cast<unsigned>(blob.size())));
  return font;
}

// White(0) is 0x00FFFFFF and not 0. The tables below depend on this: a stored pixel of zero alpha
// reads as White(0), while an atlas word that no stored pixel reached reads as plain 0.
unsigned White(unsigned alpha) { return (alpha << 24) | 0x00FFFFFFu; }

// Packs the words through the same Bytes writer that appends the glyph count further down, so a
// pixel block of n words is 4 * n bytes long.
std::string Words(const std::vector<uint32_t>& words) {
  Bytes b;
  for (uint32_t w : words) b.U32(w);
  return b.data;
}

// The fields are code, first x, first y, last x, last y and y offset. The last column and row
// belong to the glyph, so all zeros describe a glyph of 1 x 1 texel, not an empty one.
const Rect56 kOneGlyph56[] = {{'?', 0, 0, 0, 0, 0}};
// Here the record carries texture coordinates, then y offset, width and height. In a 4 x 2 atlas
// the centre of texel (0, 0) is 0.5 / 4 = 0.125 and 0.5 / 2 = 0.25, so this is the same single
// texel as the record above.
const Rec34 kOneGlyph34[] = {{'?', 0.125f, 0.25f, 0.125f, 0.25f, 0, 1, 1}};

// ---- Reading ----

TEST(FontReadTest, ReadsEveryVersionAndPixelFormat) {
  const std::vector<Rect56> g56(std::begin(kOneGlyph56), std::end(kOneGlyph56));
  const std::vector<Rec34> g34(std::begin(kOneGlyph34), std::end(kOneGlyph34));
  // The words mix full, partial and zero alpha with different colours, so a reader that forced the
  // colour to white or dropped the colour of transparent pixels would be caught.
  const std::vector<uint32_t> argb = {0x11223344u, 0xFF000000u, 0x00FFFFFFu, 0x80808080u,
                                      0xDEADBEEFu, 0x01020304u, 0xFFFFFFFFu, 0u};
  struct Case {
    const char* name;
    std::string blob;
    std::vector<unsigned> atlas;  // all 8 words of a 4 x 2 atlas
  } cases[] = {
      {"v3 alpha bytes", Blob34(3, 4, 2, false, std::string("\x00\x01\x7F\x80\xFE\xFF\x10\x20", 8), g34),
       {White(0), White(1), White(0x7F), White(0x80), White(0xFE), White(0xFF), White(0x10), White(0x20)}},
      {"v4 ARGB words", Blob34(4, 4, 2, true, Words(argb), g34), {argb.begin(), argb.end()}},
      {"v5 ARGB words", Blob56(5, 4, 2, 0, 8, Words(argb), g56), {argb.begin(), argb.end()}},
      {"v6 ARGB, 3 of 8 stored", Blob56(6, 4, 2, 0, 3, Words({1, 2, 3}), g56), {1, 2, 3, 0, 0, 0, 0, 0}},
      {"v6 1 bit", Blob56(6, 4, 2, 1, 8, std::string("\xA5", 1), g56),
       {White(255), White(0), White(255), White(0), White(0), White(255), White(0), White(255)}},
      {"v6 2 bits", Blob56(6, 4, 2, 2, 8, std::string("\xE4\x1B", 2), g56),
       {White(0), White(0x55), White(0xAA), White(0xFF), White(0xFF), White(0xAA), White(0x55), White(0)}},
      {"v5 4 bits", Blob56(5, 4, 2, 3, 8, std::string("\x10\x32\xF0\x8F", 4), g56),
       {White(0), White(0x11), White(0x22), White(0x33), White(0), White(0xFF), White(0xFF), White(0x88)}},
      {"v6 4 bits, odd count", Blob56(6, 4, 2, 3, 3, std::string("\x21\x03", 2), g56),
       {White(0x11), White(0x22), White(0x33), 0, 0, 0, 0, 0}},
      {"v6 unknown format: no block", Blob56(6, 4, 2, 9, 5, "", g56), {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Packed pixels are taken from the low bits of each byte upwards and widened to 8 bits by
  // repetition. With 2 bits, 0xE4 is 11 10 01 00 and yields 0, 1, 2, 3, which become 0, 0x55, 0xAA
  // and 0xFF. With 4 bits, 0x10 yields 0 and then 1, which becomes 0x11.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FontGx> font = Read(c.blob);
    // The read only records a failure, so this stops the case before the atlas words are fetched
    // from a font that has none.
    ASSERT_NE(font->Atlas(), nullptr);
    EXPECT_EQ(font->texW, 4);
    EXPECT_EQ(font->texH, 2);
    EXPECT_EQ(font->lineHeight, 10);
    EXPECT_EQ(font->charSpacing, 1);
    EXPECT_EQ(font->lineStep, 12);
    // All eight words are compared even when fewer are stored: with 3 of 8 stored, words 3 to 7
    // must read 0.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(font->AtlasWord(i), c.atlas[i]) << i;
  }
}

TEST(FontReadTest, OnePixelFormatDecodesTenPixelsFromTwoBytes) {
  // 4 x 4 atlas, n = 10: bits of 0xFF then the low two bits of 0x03.
  std::unique_ptr<FontGx> font = Read(Blob56(6, 4, 4, 1, 10, std::string("\xFF\x03", 2),
                                             {kOneGlyph56[0]}, {18, 1, 19}, 7));
  // Words 10 to 15 must be 0 and not White(0). The second byte still has six zero bits left, and
  // decoding them as pixels would give 0x00FFFFFF, so this shows that the count ends the decoding
  // and not the end of the byte.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(font->AtlasWord(i), i < 10 ? White(255) : 0u) << i;
  EXPECT_EQ(font->reserved, 7);
  EXPECT_EQ(font->lineHeight, 18);
  EXPECT_EQ(font->lineStep, 19);
}

TEST(FontReadTest, GlyphRecordsBecomeEntries) {
  // Format 9 with a count of 0 carries no pixel block, which keeps the blob down to header and
  // records where only the glyphs matter.
  std::unique_ptr<FontGx> v6 = Read(Blob56(6, 4, 2, 9, 0, "", {{'?', 1, 0, 2, 1, 3}, {0x263A, 3, 1, 3, 1, 9}}));
  const FontGx::s_Character& q = v6->Glyph('?');
  // Texture coordinates point at texel centres: first column 1 in a 4 wide atlas gives (1 + 0.5) /
  // 4, and last column 2 gives (2 + 0.5) / 4. The width counts both ends, 2 - 1 + 1 = 2.
  EXPECT_FLOAT_EQ(q.uFirst, 1.5f / 4);
  EXPECT_FLOAT_EQ(q.vFirst, 0.5f / 2);
  EXPECT_FLOAT_EQ(q.uLast, 2.5f / 4);
  EXPECT_FLOAT_EQ(q.vLast, 1.5f / 2);
  EXPECT_EQ(q.width, 2);
  EXPECT_EQ(q.height, 2);
  EXPECT_EQ(q.yOffset, 3);
  EXPECT_TRUE(q.present);
  EXPECT_TRUE(v6->Glyph(0x263A).present);
  EXPECT_EQ(v6->Glyph(0x263A).width, 1);
  EXPECT_EQ(v6->Glyph(0x263A).yOffset, 9);

  // Versions 3 and 4 hold finished coordinates and sizes, which must reach the entry unchanged.
  // The y offset is signed here, so -2 is a legal value.
  for (uint32_t version : {3u, 4u}) {
    SCOPED_TRACE(version);
    std::unique_ptr<FontGx> old =
        Read(Blob34(version, 4, 2, false, std::string(8, '\0'), {{'?', 0.375f, 0.25f, 0.625f, 0.75f, -2, 2, 2}}));
    const FontGx::s_Character& g = old->Glyph('?');
    EXPECT_FLOAT_EQ(g.uFirst, 0.375f);
    EXPECT_FLOAT_EQ(g.vLast, 0.75f);
    EXPECT_EQ(g.yOffset, -2);
    EXPECT_EQ(g.width, 2);
    EXPECT_TRUE(g.present);
  }
}

// The fallback is '?' if the font defines it, otherwise the lowest defined code. The records are
// out of code order on purpose: 'C' comes before 'B', yet 'B' must win.
TEST(FontReadTest, UndefinedCodesDrawAsTheFallbackGlyph) {
  struct Case {
    const char* name;
    std::vector<Rect56> glyphs;
    wchar_t fallback;
  } cases[] = {
      {"question mark", {{'C', 2, 0, 3, 1, 4}, {'?', 0, 0, 0, 1, 1}, {'B', 1, 0, 1, 0, 2}}, L'?'},
      {"lowest code without a question mark", {{'C', 2, 0, 3, 1, 4}, {'B', 1, 0, 1, 0, 2}}, L'B'},
      {"a single high code", {{0xFFFD, 2, 0, 3, 1, 5}}, static_cast<wchar_t>(0xFFFD)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FontGx> font = Read(Blob56(6, 4, 2, 9, 0, "", c.glyphs));
    const FontGx::s_Character& f = font->Glyph(c.fallback);
    // 0x20041 does not fit 16 bits. Its low half is 'A', which none of these fonts defines, so it
    // must end at the fallback like the others.
    const wchar_t undefined[] = {L'x', 0, 0x1234, 0xFFFF, 0x20041};
    for (wchar_t u : undefined) {
      const FontGx::s_Character& g = font->Glyph(u);
      // An undefined code has the coordinates and size of the fallback but not its present flag.
      // That flag is the one way to tell a real glyph from a substitute.
      EXPECT_FALSE(g.present) << static_cast<int>(u);
      EXPECT_EQ(g.uFirst, f.uFirst);
      EXPECT_EQ(g.vLast, f.vLast);
      EXPECT_EQ(g.width, f.width);
      EXPECT_EQ(g.height, f.height);
      EXPECT_EQ(g.yOffset, f.yOffset);
    }
  }
}

// Undefined codes follow the fallback of the font's latest accepted read.
TEST(FontReadTest, UndefinedCodesFollowTheLatestAcceptedRead) {
  std::unique_ptr<FontGx> font = Read(Blob56(6, 4, 2, 9, 0, "", {{'?', 0, 0, 0, 1, 1}}));
  EXPECT_EQ(font->Glyph(L'x').height, 2);
  const std::string second = Blob56(6, 4, 2, 9, 0, "", {{'B', 1, 0, 3, 0, 2}});
  ASSERT_TRUE(font->ReadFromMemory(second.data(), static_cast<unsigned>(second.size())));
  // The x range runs from 2 back to 1, so the blob is refused. It names '?', so a reader that
  // chose the new fallback before finishing its checks would change the answers below.
  const std::string refused = Blob56(6, 4, 2, 9, 0, "", {{'?', 2, 0, 1, 0, 0}});
  EXPECT_FALSE(font->ReadFromMemory(refused.data(), static_cast<unsigned>(refused.size())));
  // '?' is among the undefined codes now, because the second read replaced the font that had it.
  // All three must show 'B', which is 3 - 1 + 1 = 3 wide, 1 high and 2 down.
  for (wchar_t u : {L'x', L'?', static_cast<wchar_t>(0)}) {
    const FontGx::s_Character& g = font->Glyph(u);
    EXPECT_FALSE(g.present);
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 1);
    EXPECT_EQ(g.yOffset, 2);
  }
  EXPECT_TRUE(font->Glyph(L'B').present);
}

// A blob changed at one place must be refused and leave the font as it was.
TEST(FontReadTest, RefusesEveryFaultAndKeepsTheEarlierFont) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::string px8(8, '\0');
  // Both helpers put one record into a blob that is otherwise well formed, so the record itself is
  // what the reader has to object to.
  auto v3 = [&](Rec34 g) { return Blob34(3, 4, 2, false, px8, {g}); };
  auto v6 = [&](Rect56 g) { return Blob56(6, 4, 2, 9, 0, "", {g}); };
  std::string badMagic = TestFont();
  badMagic[3] = 'Y';
  Bytes tooMany;
  // With no records the glyph count is the last word of the blob, so cutting four bytes and
  // appending a new word replaces the count alone. 65537 is one more than the number of 16-bit
  // codes.
  tooMany.data = Blob34(3, 4, 2, false, px8, {});
  tooMany.data.resize(tooMany.data.size() - 4);
  tooMany.U32(65537);
  struct Case {
    const char* name;
    std::string blob;
  } cases[] = {
      {"magic", badMagic},
      {"version 2", Blob56(2, 4, 2, 9, 0, "", {kOneGlyph56[0]})},
      {"version 7", Blob56(7, 4, 2, 9, 0, "", {kOneGlyph56[0]})},
      {"texW 0", Blob56(6, 0, 2, 9, 0, "", {kOneGlyph56[0]})},
      {"texW 4097", Blob56(6, 4097, 2, 9, 0, "", {kOneGlyph56[0]})},
      {"texH 0", Blob56(5, 4, 0, 9, 0, "", {kOneGlyph56[0]})},
      {"texH 4097", Blob56(5, 4, 4097, 9, 0, "", {kOneGlyph56[0]})},
      {"more pixels than the atlas", Blob56(6, 4, 2, 1, 9, std::string(2, '\0'), {kOneGlyph56[0]})},
      {"lineHeight beyond int32", Blob56(6, 4, 2, 9, 0, "", {kOneGlyph56[0]}, {0x80000000u, 1, 12})},
      {"lineStep beyond int32", Blob34(3, 4, 2, false, px8, {kOneGlyph34[0]}, {10, 1, 0xFFFFFFFFu})},
      {"no glyph at all", Blob56(6, 4, 2, 9, 0, "", {})},
      {"v3 glyph count 65537", tooMany.data},
      {"v3 code above 0xFFFF", v3({0x10000, 0.125f, 0.25f, 0.125f, 0.25f, 0, 1, 1})},
      {"v3 NaN coordinate", v3({'?', nan, 0.25f, 0.125f, 0.25f, 0, 1, 1})},
      {"v3 infinite coordinate", v3({'?', 0.125f, 0.25f, 0.125f, inf, 0, 1, 1})},
      {"v3 coordinates running backwards", v3({'?', 0.625f, 0.25f, 0.125f, 0.25f, 0, 1, 1})},
      {"v3 coordinate below 0", v3({'?', -0.125f, 0.25f, 0.125f, 0.25f, 0, 1, 1})},
      {"v3 coordinate above 1", v3({'?', 0.125f, 0.25f, 1.5f, 0.25f, 0, 1, 1})},
      {"v3 width beyond the atlas", v3({'?', 0.125f, 0.25f, 0.125f, 0.25f, 0, 5, 1})},
      {"v3 negative height", v3({'?', 0.125f, 0.25f, 0.125f, 0.25f, 0, 1, -1})},
      {"v3 glyph running off the atlas", v3({'?', 0.875f, 0.25f, 0.875f, 0.25f, 0, 2, 1})},
      {"v6 rectangle backwards in x", v6({'?', 2, 0, 1, 0, 0})},
      {"v6 rectangle backwards in y", v6({'?', 0, 1, 0, 0, 0})},
      {"v6 rectangle past the right edge", v6({'?', 3, 0, 4, 0, 0})},
      {"v6 rectangle past the last row", v6({'?', 0, 1, 0, 2, 0})},
  };
  // One font goes through all the refusals in turn, so a trace left by any blob would also show in
  // the cases after it.
  std::unique_ptr<FontGx> font = Read(TestFont());
  // The addresses are kept as well as the values: a refused read must neither free nor exchange
  // the atlas or the glyph table, since callers may still hold pointers into them.
  const void* atlas = font->Atlas();
  const FontGx::s_Character* table = font->glyphs;
  // This is a copy and not a reference, as a reference into the table would change along with it
  // and the comparison below would prove nothing.
  const FontGx::s_Character a = font->Glyph('A');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(font->ReadFromMemory(c.blob.data(), static_cast<unsigned>(c.blob.size())));
    EXPECT_EQ(font->Atlas(), atlas);
    EXPECT_EQ(font->glyphs, table);
    EXPECT_EQ(font->texW, 16);
    EXPECT_EQ(font->texH, 8);
    EXPECT_EQ(font->lineHeight, 10);
    EXPECT_EQ(font->lineStep, 12);
    EXPECT_EQ(std::memcmp(&font->Glyph('A'), &a, sizeof(a)), 0);
  }
  // The size claims 100 bytes, so the null pointer has to be noticed before anything is read
  // through it.
  EXPECT_FALSE(font->ReadFromMemory(nullptr, 100));
}

// Each blob is cut at every length from 0 to one byte short, so every field and block boundary is
// met once. A reader that looked past the given size, or treated the tail as optional, would
// accept one of the prefixes.
TEST(FontReadTest, EveryTruncatedPrefixIsRefused) {
  const std::string blobs[] = {
      TestFont(6),
      TestFont(5),
      Blob34(3, 4, 2, false, std::string(8, '\x40'), {kOneGlyph34[0], {'A', 0.375f, 0.25f, 0.375f, 0.25f, 1, 1, 1}}),
      Blob34(4, 4, 2, true, std::string(32, '\x40'), {kOneGlyph34[0]}),
      Blob56(6, 4, 2, 0, 8, std::string(32, '\x01'), {kOneGlyph56[0]}),
  };
  for (const std::string& blob : blobs) {
    std::unique_ptr<FontGx> font(FontGx::MakeNew());
    for (size_t n = 0; n < blob.size(); ++n)
      ASSERT_FALSE(font->ReadFromMemory(blob.data(), static_cast<unsigned>(n))) << n << " of " << blob.size();
    // None of the refused prefixes may leave a half-built atlas behind in a font that had nothing
    // before.
    EXPECT_EQ(font->Atlas(), nullptr);
    // The full blob must pass on the same object. This proves that the blob was sound, so the
    // refusals came from the cut, and that a refused read leaves the font usable.
    EXPECT_TRUE(font->ReadFromMemory(blob.data(), static_cast<unsigned>(blob.size())));
  }
}

// The second font has another size, other metrics and a different single glyph, so anything merged
// from the first one would show.
TEST(FontReadTest, ReadingAgainReplacesTheFontWhole) {
  std::unique_ptr<FontGx> font = Read(TestFont());
  ASSERT_TRUE(font->Glyph('A').present);
  const std::string other = Blob56(5, 4, 2, 9, 0, "", {{'Z', 0, 0, 1, 1, 0}}, {20, 2, 30});
  ASSERT_TRUE(font->ReadFromMemory(other.data(), static_cast<unsigned>(other.size())));
  EXPECT_FALSE(font->Glyph('A').present);
  EXPECT_EQ(font->Glyph('A').width, 2);  // now the fallback 'Z'
  EXPECT_EQ(font->texW, 4);
  EXPECT_EQ(font->lineHeight, 20);
  EXPECT_EQ(font->charSpacing, 2);
  EXPECT_EQ(font->AtlasWord(0), 0u);
}

// ---- Measuring ----

// The test font: 'A' 3 wide, 'B' 5 wide, '?' 2 wide, spacing 1, lineHeight 10, lineStep 12.
class FontLayoutTest : public ::testing::Test {
protected:
  // gtest builds a new fixture object for each test, so every test starts with a freshly read font
  // and an empty vertex list.
  std::unique_ptr<FontGx> font = Read(TestFont());
};

// The width is that of the widest line and the height is lineHeight plus one lineStep per break.
// Spacing counts between glyphs only, so "AB" is 3 + 1 + 5 = 9. '\r' and '\n' each break the line,
// which makes "A\r\nB" 10 + 2 * 12 = 34 high. A limit of -1 means the whole text, while 0 and -2
// mean no characters but still one line's height. Empty or null text has no height.
TEST_F(FontLayoutTest, TextExtent) {
  struct Case {
    const wchar_t* text;
    int maxChars, width, height;
  } cases[] = {
      {L"AB", -1, 3 + 1 + 5, 10},
      {L"A\nB", -1, 5, 10 + 12},
      {L"", -1, 0, 0},
      {nullptr, -1, 0, 0},
      {L"AB", 0, 0, 10},
      {L"AB", -2, 0, 10},
      {L"AB", 1, 3, 10},
      {L"AB", 9, 9, 10},
      {L"A\r\nB", -1, 5, 10 + 2 * 12},
      {L"A\x01" L"B", -1, 5, 22},
      {L"\n", -1, 0, 22},
      {L"Z", -1, 2, 10},  // undefined: the '?' glyph
      {L"AAB\nA", -1, 3 + 1 + 3 + 1 + 5, 22},
      {L"\x10041", -1, 3, 10},  // low 16 bits: 'A'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : L"(null)");
    // The start value -7 is no possible answer, so a call that returned early without writing its
    // outputs, for instance on null text, would be noticed.
    int w = -7, h = -7;
    font->GetTextExtent(c.text, &w, &h, c.maxChars);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  int h = 0;
  // Either output may be left out; here the width is not wanted.
  font->GetTextExtent(L"AB", nullptr, &h, -1);
  EXPECT_EQ(h, 10);
}

// Counting stops at the first character that does not fit and does not resume on a later line:
// "AB\nA" in 8 pixels gives 1, though the last 'A' would fit. A break counts as a character only
// if the line after it fits, so "A\nB" gives 1 at height 21 and 3 at 10 + 12 = 22.
TEST_F(FontLayoutTest, CharsThatFit) {
  struct Case {
    const wchar_t* text;
    int maxWidth, maxHeight, maxChars, fit;
  } cases[] = {
      {L"AB", 9, 10, -1, 2},   {L"AB", 8, 10, -1, 1},   {L"AB", 2, 10, -1, 0},  {L"AB", 100, 9, -1, 0},
      {L"", 100, 100, -1, 0},  {L"AB", 100, 100, 0, 0}, {L"AB", 100, 100, -2, 0}, {L"AB", 100, 100, 1, 1},
      {L"A\nB", 100, 21, -1, 1}, {L"A\nB", 100, 22, -1, 3}, {L"AB\nA", 8, 100, -1, 1},
      {L"A\nBA", 5, 100, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(font->CalcCharsThatFit(c.text, c.maxWidth, c.maxHeight, c.maxChars), c.fit);
  }
}

// ---- Mesh layout ----

struct Quad {
  // Window coordinates with y pointing up, so top is the larger of the two vertical values.
  float left, top, right, bottom;
};

// The quads of the font's vertex list.
std::vector<Quad> Quads(const FontGx& font) {
  std::vector<Quad> quads;
  // A glyph is six vertices, and the loop takes whole groups only. The first two vertices of a
  // group are the upper left and lower right corners, which is enough to recover the rectangle. A
  // change to the vertex order in Draw would break this helper.
  for (int i = 0; i + 6 <= font.vertices.count; i += 6) {
    const s_GxVert_PosColUV* v = font.vertices.data + i;
    quads.push_back({v[0].x, v[0].y, v[1].x, v[1].y});
  }
  return quads;
}

TEST_F(FontLayoutTest, AGlyphBecomesTwoCounterClockwiseTriangles) {
  ASSERT_TRUE(font->Draw(0, 0, 100, 50, 0x80FF0000u, L"A", LRC_Left, DUC_Top, 0.5f));
  ASSERT_EQ(font->vertices.count, 6);
  const FontGx::s_Character& a = font->Glyph('A');
  // Layout top 2 becomes window top 50 - 2; the quad is 3 x 7.
  const float l = 0, t = 48, r = 3, b = 41;
  // The two triangles share the diagonal from upper left to lower right. The first texture row
  // goes with the top edge, so the glyph stands upright although window y points up.
  const s_GxVert_PosColUV want[6] = {
      {l, t, 0.5f, 0x80FF0000u, a.uFirst, a.vFirst}, {r, b, 0.5f, 0x80FF0000u, a.uLast, a.vLast},
      {r, t, 0.5f, 0x80FF0000u, a.uLast, a.vFirst},  {l, t, 0.5f, 0x80FF0000u, a.uFirst, a.vFirst},
      {l, b, 0.5f, 0x80FF0000u, a.uFirst, a.vLast},  {r, b, 0.5f, 0x80FF0000u, a.uLast, a.vLast},
  };
  for (int i = 0; i < 6; ++i) {
    // The comparison is bitwise, so depth, colour and coordinates must match exactly and not just
    // nearly.
    const s_GxVert_PosColUV& v = font->vertices[i];
    EXPECT_EQ(std::memcmp(&v, &want[i], sizeof(v)), 0) << i;
  }
  for (int tri = 0; tri < 2; ++tri) {
    const s_GxVert_PosColUV* p = font->vertices.data + 3 * tri;
    // With y pointing up a positive cross product means counter-clockwise. For the first triangle
    // (0,48), (3,41), (3,48) it is 3 * 0 - (-7) * 3 = 21.
    const float cross = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    EXPECT_GT(cross, 0) << tri;
  }
}

// A glyph is dropped if it crosses the left or right edge, but one that crosses the top or bottom
// is kept whole. Dropped glyphs still take up their width: "ABA" is 13 wide, so centred in 11 it
// starts at -1. The first 'A' sticks out on the left, 'B' lies at 3 to 8, and the last 'A' ends at
// 12 and is dropped too.
TEST_F(FontLayoutTest, PlacementAndClipping) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    const wchar_t* text;
    e_LRC alignX;
    e_DUC alignY;
    std::vector<Quad> quads;
  } cases[] = {
      {"a glyph sticking out on the right is not drawn", 0, 0, 8, 50, L"AB", LRC_Left, DUC_Top, {{0, 48, 3, 41}}},
      {"sticking out at the bottom is drawn whole", 0, 0, 100, 5, L"A", LRC_Left, DUC_Top, {{0, 3, 3, -4}}},
      {"sticking out at the top is drawn whole", 0, 0, 100, 5, L"A", LRC_Left, DUC_Bottom, {{0, 8, 3, 1}}},
      {"a line wholly below is not drawn", 0, 0, 100, 5, L"A\nA", LRC_Left, DUC_Top, {{0, 3, 3, -4}}},
      {"centred 11 pixels wider starts 5 in", 10, 0, 30, 50, L"AB", LRC_Centre, DUC_Top,
       {{15, 48, 18, 41}, {19, 49, 24, 44}}},
      {"right-aligned", 0, 0, 30, 50, L"AB", LRC_Right, DUC_Top, {{21, 48, 24, 41}, {25, 49, 30, 44}}},
      {"vertically centred", 0, 0, 100, 50, L"A", LRC_Left, DUC_Centre, {{0, 28, 3, 21}}},
      {"corners in any order", 100, 50, 0, 0, L"A", LRC_Left, DUC_Top, {{0, 48, 3, 41}}},
      {"skipped glyphs still advance", 0, 0, 11, 50, L"ABA", LRC_Centre, DUC_Top, {{3, 49, 8, 44}}},
      {"a line break returns to the start", 0, 0, 100, 50, L"B\nA", LRC_Left, DUC_Top,
       {{0, 49, 5, 44}, {0, 36, 3, 29}}},
      {"an undefined code draws as '?'", 0, 0, 100, 50, L"\x4E2D", LRC_Left, DUC_Top, {{0, 50, 2, 42}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Draw appends to the list, so it must be emptied or the quads of the previous case would be
    // counted again.
    font->vertices.ReAlloc(0);
    font->Draw(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFFu, c.text, c.alignX, c.alignY, 0);
    const std::vector<Quad> got = Quads(*font);
    // The sizes must agree before the loop below, which indexes both lists with the same number.
    ASSERT_EQ(got.size(), c.quads.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.quads[i].left) << i;
      EXPECT_EQ(got[i].top, c.quads[i].top) << i;
      EXPECT_EQ(got[i].right, c.quads[i].right) << i;
      EXPECT_EQ(got[i].bottom, c.quads[i].bottom) << i;
    }
  }
}

// The alignment tells which part of the pivot's surroundings the text takes. DUC_Top puts its box
// above the pivot, from 20 to 30, so 'A' with offset 2 tops out at 28; DUC_Bottom puts it below,
// from 20 down to 10. LRC_Left starts at the pivot and LRC_Right ends there, 50 - 9 = 41. Centring
// halves with integers: 50 - 9 / 2 = 46.
TEST_F(FontLayoutTest, PivotPlacement) {
  struct Case {
    e_LRC alignX;
    e_DUC alignY;
    Quad a;  // the quad of 'A' in "AB" (9 x 10) at the pivot (50, 20)
  } cases[] = {
      {LRC_Left, DUC_Top, {50, 28, 53, 21}},
      {LRC_Centre, DUC_Centre, {46, 23, 49, 16}},
      {LRC_Right, DUC_Bottom, {41, 18, 44, 11}},
  };
  for (const Case& c : cases) {
    font->vertices.ReAlloc(0);
    ASSERT_TRUE(font->Draw(50, 20, 0xFFFFFFFFu, L"AB", c.alignX, c.alignY, 0));
    const std::vector<Quad> got = Quads(*font);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].left, c.a.left);
    EXPECT_EQ(got[0].top, c.a.top);
    EXPECT_EQ(got[0].right, c.a.right);
    EXPECT_EQ(got[0].bottom, c.a.bottom);
  }
}

// Two calls leave 12 + 6 = 18 vertices. The calls after them draw nothing, through lack of room,
// empty text or null text, and must both answer false and leave the count alone.
TEST_F(FontLayoutTest, DrawingAppendsAndAnswersWhetherItDrew) {
  EXPECT_TRUE(font->Draw(0, 0, 100, 50, 0xFFFFFFFFu, L"AB", LRC_Left, DUC_Top, 0));
  EXPECT_TRUE(font->Draw(0, 0, 100, 50, 0xFFFFFFFFu, L"A", LRC_Left, DUC_Top, 0));
  EXPECT_EQ(font->vertices.count, 18);
  EXPECT_FALSE(font->Draw(0, 0, 2, 50, 0xFFFFFFFFu, L"B", LRC_Left, DUC_Top, 0));
  EXPECT_FALSE(font->Draw(0, 0, 100, 50, 0xFFFFFFFFu, L"", LRC_Left, DUC_Top, 0));
  EXPECT_FALSE(font->Draw(0, 0, 100, 50, 0xFFFFFFFFu, nullptr, LRC_Left, DUC_Top, 0));
  EXPECT_FALSE(font->Draw(0, 0, 0xFFFFFFFFu, nullptr, LRC_Left, DUC_Top, 0));
  EXPECT_EQ(font->vertices.count, 18);
}

TEST_F(FontLayoutTest, ExtremeRectanglesDoNotOverflow) {
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  EXPECT_TRUE(font->Draw(big - 100, 0, big, 50, 0xFFFFFFFFu, L"AB", LRC_Centre, DUC_Centre, 0));
  // This rectangle is 2^32 - 1 wide and high, which no int can hold, so sizes and alignment
  // offsets need a wider type.
  EXPECT_TRUE(font->Draw(small, small, big, big, 0xFFFFFFFFu, L"AB", LRC_Right, DUC_Bottom, 0));
  EXPECT_TRUE(font->Draw(0, 0, big, 50, 0xFFFFFFFFu, L"AB", LRC_Left, DUC_Top, 0));
  EXPECT_TRUE(font->Draw(big, big, 0xFFFFFFFFu, L"AB", LRC_Left, DUC_Top, 0));
  // 5000 breaks make 5001 lines, and the last one adds lineHeight instead of a step: 60010 in all.
  std::wstring manyLines(5000, L'\n');
  int w = 0, h = 0;
  font->GetTextExtent(manyLines.c_str(), &w, &h, -1);
  EXPECT_EQ(h, 10 + 5000 * 12);
}

// Spacing and line step at the int32 limit: places are counted past int, so the next glyph
// lands where the whole distance takes it, inside a rectangle as wide as int or beyond it.
TEST(FontLayoutLimitsTest, HugeSpacingAndLineStepDoNotWrapAround) {
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  const uint32_t huge = static_cast<uint32_t>(big);
  // The largest int32 is still accepted for spacing and line step, as the reader refuses only
  // values beyond it.
  std::unique_ptr<FontGx> font = Read(TestFont(6, Metrics{10, huge, huge}));
  int w = 0, h = 0;
  font->GetTextExtent(L"AB\nA", &w, &h, -1);
  // The true width is 2^31 + 7 and the true height 2^31 + 9. GetTextExtent answers in int, so both
  // are held at the largest int instead of turning negative.
  EXPECT_EQ(w, big);
  EXPECT_EQ(h, big);
  // "AB" is 3 + 2^31 - 1 + 5 wide: 'B' lies 2^31 + 2 to the right of 'A'.
  const struct {
    e_LRC align;
    int x0, glyphs;
    // The left edge of 'B'. From INT_MIN it is -2^31 + 2^31 + 2 = 2. Centred, the free space is
    // (2^32 - 1) - (2^31 + 7) = 2^31 - 8, half of it is 2^30 - 4, and 'B' lands at 2^30 - 2.
    // Right-aligned it ends at INT_MAX, so it starts 5 before that. In the first row 'B' is not
    // drawn and the value is unused.
    float bLeft;
  } rows[] = {
      {LRC_Left, 0, 1, 0},
      {LRC_Left, small, 2, 2.0f},
      {LRC_Centre, small, 2, 1073741822.0f},
      {LRC_Right, small, 2, 2147483642.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.align) * 10 + (r.x0 == 0));
    font->vertices.ReAlloc(0);
    EXPECT_TRUE(font->Draw(r.x0, 0, big, 50, 0xFFFFFFFFu, L"AB", r.align, DUC_Top, 0));
    ASSERT_EQ(font->vertices.count, 6 * r.glyphs);
    // Vertex 6 opens the second quad and exists only if 'B' was drawn.
    if (r.glyphs == 2) {
      EXPECT_EQ(font->vertices.data[6].x, r.bLeft);
    }
  }
  // The second line one line step below the first.
  font->vertices.ReAlloc(0);
  EXPECT_TRUE(font->Draw(0, small, big, big, 0xFFFFFFFFu, L"A\nA", LRC_Left, DUC_Top, 0));
  EXPECT_EQ(font->vertices.count, 12);
  font->vertices.ReAlloc(0);
  // At a pivot there is no rectangle to clip against, yet 'B' would start at 2^31 + 2, beyond any
  // int, so only 'A' is drawn.
  EXPECT_TRUE(font->Draw(0, 0, 0xFFFFFFFFu, L"AB", LRC_Left, DUC_Top, 0));
  EXPECT_EQ(font->vertices.count, 6);
  // In memory: from a rectangle starting at INT_MIN, 'B' covers columns 2 to 6, rows 1 to 5.
  std::vector<unsigned> bitmap(16 * 16, 0);
  EXPECT_TRUE(font->Draw(bitmap.data(), 16, 16, small, 0, big, 50, 0, L"AB", LRC_Left, DUC_Top));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // 'B' starts at atlas column 4, and a texel's alpha step is (column + row) % 16. The last
      // condition leaves out texels of zero alpha, which would not change the bitmap.
      const bool b = x >= 2 && x <= 6 && y >= 1 && y <= 5 && (x - 2 + 4 + y - 1) % 16 != 0;
      ASSERT_EQ(bitmap[y * 16 + x] != 0, b) << x << "," << y;
    }
}

// ---- Memory drawing ----

TEST_F(FontLayoutTest, MemoryDrawingBlendsWhiteWithTheGlyphsAlpha) {
  const int W = 8, H = 12;
  std::vector<unsigned> bitmap(W * H, 0x3F000000u);
  ASSERT_TRUE(font->Draw(bitmap.data(), W, H, 1, 0, W, H, 0xFF00FF00u, L"A", LRC_Left, DUC_Top));
  // 'A' covers columns 1 to 3 and rows 2 to 8 (atlas texels (0..2, 0..6)).
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      unsigned want = 0x3F000000u;
      if (x >= 1 && x <= 3 && y >= 2 && y <= 8) {
        const unsigned e = ((x - 1 + y - 2) % 16) * 0x11;
        want = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const unsigned d = (0x3F000000u >> shift) & 0xFF;
          // All four bytes are blended alike, alpha included. At column 3, row 8, e is 8 * 0x11 =
          // 136: the alpha byte becomes (63 * 120 + 255 * 136) >> 8 = 165 and each colour byte
          // 34680 >> 8 = 135. With e = 0 the pixel stays as it was, because the old value is
          // weighted with 256.
          want |= ((d * (256 - e) + 255 * e) >> 8) << shift;
        }
      }
      ASSERT_EQ(bitmap[y * W + x], want) << x << "," << y;
    }
}

// This is stricter than the mesh drawing, which keeps glyphs that cross the lower edge. 'A' fills
// rows 2 to 8, so a rectangle 8 high rejects it. The rectangle decides whether a glyph is drawn;
// the bitmap's edges only cut pixels, so from (-1, -4) a part of 'A' still appears in a 2 x 4
// bitmap.
TEST_F(FontLayoutTest, MemoryDrawingTakesOnlyGlyphsWhollyInside) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1, bmpW, bmpH;
    bool drawn;
  } cases[] = {
      {"inside", 0, 0, 10, 10, 10, 10, true},
      {"cut at the bottom", 0, 0, 10, 8, 10, 10, false},
      {"cut on the right", 0, 0, 2, 10, 10, 10, false},
      {"beyond the bitmap is skipped pixel by pixel", -1, -4, 20, 20, 2, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned> bitmap(c.bmpW * c.bmpH, 0);
    EXPECT_EQ(font->Draw(bitmap.data(), c.bmpW, c.bmpH, c.x0, c.y0, c.x1, c.y1, 0, L"A", LRC_Left, DUC_Top),
              c.drawn);
    // The return value and the pixels are checked separately, so an answer of true without any
    // drawing fails as well.
    bool any = false;
    for (unsigned p : bitmap) any = any || p != 0;
    EXPECT_EQ(any, c.drawn);
  }
  unsigned one = 0;
  EXPECT_FALSE(font->Draw(nullptr, 1, 1, 0, 0, 10, 10, 0, L"A", LRC_Left, DUC_Top));
  EXPECT_FALSE(font->Draw(&one, 0, 1, 0, 0, 10, 10, 0, L"A", LRC_Left, DUC_Top));
  EXPECT_FALSE(font->Draw(&one, 1, 1, 0, 0, 10, 10, 0, nullptr, LRC_Left, DUC_Top));
}

// Before the first read a font must still be usable: glyphs and spacing have no width, and the
// line height is 1. Without an atlas there is nothing to upload, so CreateTexture answers false.
TEST(FontLayoutUnreadTest, AnUnreadFontDrawsGlyphsOfZeroSize) {
  std::unique_ptr<FontGx> font(FontGx::MakeNew());
  int w = -1, h = -1;
  font->GetTextExtent(L"AB", &w, &h, -1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 1);
  unsigned px = 0;
  font->Draw(&px, 1, 1, 0, 0, 1, 1, 0, L"A", LRC_Left, DUC_Top);
  EXPECT_EQ(px, 0u);
  EXPECT_FALSE(font->CreateTexture());
}

// ---- The built-in fonts ----

struct Builtin {
  const char* name;
  const unsigned char* data;
  unsigned size;
  int lineHeight, charSpacing, lineStep;
};
// The metrics are repeated here by hand and must be changed together with the font data.
const Builtin kBuiltins[] = {
    {"regular 10", FontGxArial10Data, FontGxArial10Size, 18, 1, 19},
    {"bold 12", FontGxArial12bData, FontGxArial12bSize, 21, 1, 22},
};

TEST(BuiltinFontTest, BothFontsReadWithTheirMetrics) {
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<FontGx> font(FontGx::MakeNew());
    ASSERT_TRUE(font->ReadFromMemory(b.data, b.size));
    EXPECT_EQ(font->lineHeight, b.lineHeight);
    EXPECT_EQ(font->charSpacing, b.charSpacing);
    EXPECT_EQ(font->lineStep, b.lineStep);
    EXPECT_GE(font->texW, 1);
    EXPECT_LE(font->texW, 4096);
    // The list goes beyond ASCII: 0xC4 is an umlaut and 0xFFFD is the top of the range that the
    // faces cover.
    for (wchar_t c : {L'?', L'A', L'g', static_cast<wchar_t>(0xFFFD), static_cast<wchar_t>(0x00C4)})
      EXPECT_TRUE(font->Glyph(c).present) << static_cast<int>(c);
    EXPECT_FALSE(font->Glyph(0xE000).present);  // private use: drawn as '?'
    EXPECT_EQ(font->Glyph(0xE000).width, font->Glyph('?').width);
    int w = 0, h = 0;
    font->GetTextExtent(L"VORNA installation", &w, &h, -1);
    EXPECT_GT(w, 50);
    EXPECT_EQ(h, b.lineHeight);
  }
}

// Both faces cover codes 32 to U+FFFD with at least 23150 glyphs, every kana and unified
// ideograph among them, and every glyph lies within the line.
TEST(BuiltinFontTest, GlyphCountAndCoverage) {
  struct Block {
    const char* name;
    unsigned first, last;
  } blocks[] = {
      {"Hiragana", 0x3041, 0x3096}, {"Katakana", 0x30A1, 0x30FA}, {"CJK Unified Ideographs", 0x4E00, 0x9FEF},
      {"full-width forms", 0xFF01, 0xFF5E}, {"CJK punctuation", 0x3001, 0x3003},
  };
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<FontGx> font(FontGx::MakeNew());
    ASSERT_TRUE(font->ReadFromMemory(b.data, b.size));
    int count = 0;
    for (int c = 0; c < FontGx::kGlyphCount; ++c) {
      const FontGx::s_Character& g = font->Glyph(static_cast<wchar_t>(c));
      // An undefined code answers with the measures of the fallback, so without this test every
      // code would count as a glyph.
      if (!g.present) continue;
      ++count;
      EXPECT_TRUE(c >= 32 && c <= 0xFFFD) << c;
      EXPECT_TRUE(g.yOffset >= 0 && g.yOffset + g.height <= font->lineHeight) << c;
    }
    EXPECT_GE(count, 23150);
    for (const Block& block : blocks) {
      int missing = 0;
      // The range includes its last code. Counting the gaps gives one message per block instead of
      // one per missing character.
      for (unsigned c = block.first; c <= block.last; ++c) missing += !font->Glyph(static_cast<wchar_t>(c)).present;
      EXPECT_EQ(missing, 0) << block.name;
    }
    // An ideograph is a glyph of its own, close to the line's height.
    const FontGx::s_Character& ideograph = font->Glyph(0x8A9E);
    // Only the bytes before the present flag are compared. A code drawn as '?' differs from '?' in
    // that flag alone, so comparing whole entries would call every substitute a glyph of its own.
    EXPECT_NE(std::memcmp(&ideograph, &font->Glyph('?'), offsetof(FontGx::s_Character, present)), 0);
    // In integers the bound is 18 * 5 / 8 = 11 for the first face and 21 * 5 / 8 = 13 for the
    // second.
    EXPECT_GE(ideograph.height, font->lineHeight * 5 / 8);
  }
}

// One font is read once and the other twice from the same data, and their packed texels and glyph
// tables must agree byte for byte. Anything the second read added to the first instead of
// replacing it would differ.
TEST(BuiltinFontTest, ReadingTwiceGivesTheSameFont) {
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<FontGx> first(FontGx::MakeNew()), font(FontGx::MakeNew());
    ASSERT_TRUE(first->ReadFromMemory(b.data, b.size));
    ASSERT_TRUE(font->ReadFromMemory(b.data, b.size));
    ASSERT_TRUE(font->ReadFromMemory(b.data, b.size));
    ASSERT_EQ(font->texW, first->texW);
    ASSERT_EQ(font->texH, first->texH);
    ASSERT_TRUE(font->coverage && first->coverage);
    ASSERT_EQ(font->coverageBits, first->coverageBits);
    // The texel count is widened before the multiplication, and coverage::Bytes turns it into the
    // length of the packed block at the font's bits per texel.
    EXPECT_EQ(std::memcmp(font->coverage, first->coverage,
                          coverage::Bytes(static_cast<u64>(font->texW) * font->texH, font->coverageBits)),
              0);
    EXPECT_EQ(std::memcmp(font->glyphs, first->glyphs, sizeof(FontGx::s_Character) * FontGx::kGlyphCount), 0);
    // A damaged copy is refused and the font stays.
    EXPECT_FALSE(font->ReadFromMemory(b.data, b.size - 1));
    EXPECT_EQ(std::memcmp(font->glyphs, first->glyphs, sizeof(FontGx::s_Character) * FontGx::kGlyphCount), 0);
  }
}

// ---- Drawing on the GPU ----

class FontGlTest : public GlTest {};

TEST_F(FontGlTest, InitMakesTheAtlasTextureAndTheMaterialUsesIt) {
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<FontGx> font(FontGx::MakeNew());
    ASSERT_TRUE(font->InitFromMemory(b.data, b.size));
    ASSERT_TRUE(font->texture);
    EXPECT_EQ(font->texture->Width(), font->texW);
    EXPECT_EQ(font->texture->Height(), font->texH);
    // The material must point at the font's own texture object, because meshes drawn with this
    // material reach the atlas through it.
    EXPECT_EQ(font->material->texture, font->texture.object);
    EXPECT_NE(static_cast<GlTextureGx&>(*font->texture).name, 0u);
  }
  std::unique_ptr<FontGx> bad(FontGx::MakeNew());
  // The magic is right but the rest is not a header, so the failure comes after the first check.
  // Neither a texture nor a link from the material may be left behind.
  const char junk[] = "BMFX junk";
  EXPECT_FALSE(bad->InitFromMemory(junk, sizeof(junk)));
  EXPECT_FALSE(bad->texture);
  EXPECT_EQ(bad->material->texture, nullptr);
}

// The GPU draws a text exactly as the font's memory drawing does (full coverage is 255 on
// the GPU and 254 in memory: within one step).
TEST_F(FontGlTest, GpuDrawingMatchesMemoryDrawing) {
  const wchar_t* texts[] = {L"VORNA installation", L"Ab\u00C4\u00D6\u00DC\u00DF? 12,5% {x}\nLine two\r\n\u4E2D\uFFFD",
                            L"Wjq|gy_ ^~",
                            // Ideographs, Hiragana and Katakana, and CJK punctuation between Latin
                            L"\u65E5\u672C\u8A9E\u6F22\u5B57 \u3072\u3089\u304C\u306A\n\u30AB\u30BF\u30AB\u30CA\u3001"
                            L"VORNA\u3002\u9F98\u4E00"};
  const int W = 200, H = 100;
  for (const Builtin& b : kBuiltins) {
    std::unique_ptr<FontGx> font(FontGx::MakeNew());
    ASSERT_TRUE(font->InitFromMemory(b.data, b.size));
    for (const wchar_t* text : texts) {
      for (e_LRC alignX : {LRC_Left, LRC_Centre}) {
        SCOPED_TRACE(b.name);
        font->vertices.ReAlloc(0);
        // The vertex colour is white because the memory drawing blends with white; any other
        // colour would make the two differ.
        ASSERT_TRUE(font->Draw(0, 0, W, H, 0xFFFFFFFFu, text, alignX, DUC_Top, 0.5f));
        OffscreenScene scene(W, H);
        SObject<MeshGx> mesh(MeshGx::MakeNew());
        ASSERT_TRUE(mesh->SetTriangles(font->vertices.data, font->vertices.count));
        mesh->material = font->material.object;
        scene.drawer->AddToList(mesh.object, 1);
        scene.Draw();
        const std::vector<unsigned> gpu = scene.Read();

        std::vector<unsigned> memory(W * H, 0);
        ASSERT_TRUE(font->Draw(memory.data(), W, H, 0, 0, W, H, 0, text, alignX, DUC_Top));
        int lit = 0;
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            // The rows read back from the scene start at the bottom and those of the bitmap at the
            // top, hence the flip.
            const unsigned m = memory[y * W + x], g = gpu[(H - 1 - y) * W + x];
            ASSERT_TRUE(ColoursNear(m, g, 1)) << std::hex << m << " vs " << g << std::dec << " at " << x << "," << y;
            lit += m != 0;
          }
        // Two blank pictures would agree perfectly, so a minimum of lit pixels is required.
        EXPECT_GT(lit, 100);
      }
    }
  }
}

// Every glyph of each built-in face, drawn page by page in a translucent colour over a
// coloured ground, gives exactly the pixels that the atlas gives when it goes up the way it
// always could: as white 32-bit words with the texels' alphas.
TEST_F(FontGlTest, EveryGlyphDrawsAsFromWhiteWords) {
  const int side = 1024, perLine = 48;
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    std::unique_ptr<FontGx> font(FontGx::MakeNew());
    ASSERT_TRUE(font->InitFromMemory(b.data, b.size));
    ASSERT_TRUE(font->coverage);
    const size_t count = static_cast<size_t>(font->texW) * font->texH;
    std::vector<unsigned> words(count);
    // AtlasWord unpacks each texel to a white word with its alpha, so the reference holds the same
    // picture as the font's texture in another storage format.
    for (size_t i = 0; i < count; ++i) words[i] = font->AtlasWord(static_cast<s64>(i));
    SObject<TextureGx> reference(TextureGx::MakeNew());
    ASSERT_TRUE(reference->Create32bitARGB(static_cast<unsigned>(font->texW), static_cast<unsigned>(font->texH),
                                           words.data()));
    // A single white texel lets the ground show the plain colour of its vertices while it uses the
    // same kind of material as the text.
    const unsigned white = 0xFFFFFFFFu;
    SObject<TextureGx> plain(TextureGx::MakeNew());
    ASSERT_TRUE(plain->Create32bitARGB(1, 1, &white));
    SObject<MaterialGx> ground(MaterialGx::MakeNew());
    ground->texture = plain.object;

    // Pages of whole lines of the defined codes.
    std::vector<std::wstring> pages(1);
    int lines = 0, inLine = 0, glyphs = 0;
    // For the first face this is (1024 - 18) / 19 = 52 lines, which take 51 * 19 + 18 = 987 rows,
    // so the last line of a page lies wholly inside the picture.
    const int linesPerPage = (side - font->lineHeight) / font->lineStep;
    for (int c = 0; c < FontGx::kGlyphCount; ++c) {
      // A defined code that breaks lines would start a new line instead of drawing, and would
      // upset the count of lines per page.
      if (!font->Glyph(static_cast<wchar_t>(c)).present || FontGx::IsLineBreak(static_cast<wchar_t>(c))) continue;
      pages.back() += static_cast<wchar_t>(c);
      ++glyphs;
      if (++inLine == perLine) {
        inLine = 0;
        if (++lines == linesPerPage) {
          lines = 0;
          // The break goes only between lines of one page. If the last glyph happens to fill a
          // page, an empty one is left at the end, which the loop below passes over.
          pages.emplace_back();
        } else {
          pages.back() += L'\n';
        }
      }
    }
    EXPECT_GE(glyphs, 23150);
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE(p);
      font->vertices.ReAlloc(0);
      if (pages[p].empty()) continue;
      ASSERT_TRUE(font->Draw(0, 0, side, side, 0xC0F0D0A0u, pages[p].c_str(), LRC_Left, DUC_Top, 0.5f));
      SObject<MeshGx> text(MeshGx::MakeNew()), back(MeshGx::MakeNew());
      ASSERT_TRUE(text->SetTriangles(font->vertices.data, font->vertices.count));
      std::vector<s_GxVert_PosColUV> quad;
      AddQuad(quad, 0, 0, static_cast<float>(side), static_cast<float>(side), 0xFF336699u, 0.5f);
      ASSERT_TRUE(back->SetTriangles(quad.data(), static_cast<int>(quad.size())));
      back->material = ground.object;
      text->material = font->material.object;
      std::vector<unsigned> drawn[2];
      for (int k = 0; k < 2; ++k) {
        // Both passes use the same meshes, and the text mesh keeps its material, so switching that
        // material's texture is the only difference between the two pictures.
        font->material->texture = k == 0 ? font->texture.object : reference.object;
        OffscreenScene scene(side, side);
        scene.drawer->AddToList(back.object, 1);
        scene.drawer->AddToList(text.object, 1);
        scene.Draw();
        drawn[k] = scene.Read();
      }
      // The material belongs to the font, so its own texture is put back before the font is used
      // further.
      font->material->texture = font->texture.object;
      size_t differing = 0, lit = 0;
      for (size_t i = 0; i < drawn[0].size(); ++i) {
        // Unlike the comparison with the memory drawing there is no tolerance here: both pictures
        // come from the same blending, so equal texels must give equal pixels.
        differing += drawn[0][i] != drawn[1][i];
        // Pixel 0 serves as a sample of the bare ground. Counting what differs from it makes sure
        // that the page really shows text and that the equality above is not that of two empty
        // grounds.
        lit += drawn[1][i] != drawn[1][0];
      }
      EXPECT_EQ(differing, 0u);
      EXPECT_GT(lit, 1000u);
    }
  }
}

}  // namespace
