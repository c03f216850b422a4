/*
 * Parses a glyph blob into a glyph table and an atlas, uploads the atlas as a texture, and lays
 * text out as mesh quads or blended bitmap pixels. ReadFromMemory fills the state that everything
 * else reads, and CreateTexture must follow it before a mesh can show the new atlas. Both Draw
 * families first find a start point from the measured extent, then walk the characters, looking
 * each one up through Glyph. Mesh output is appended to the shared vertex list, while bitmap
 * output reads the atlas directly and needs no texture. Measuring and drawing share the same break
 * and spacing rules, so changes to one must be carried to the other.
 */
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Growth step of the vertex list: the quads of 100 glyphs.
constexpr s32 kVertexStep = 600;

// Bounded little-endian reads out of a blob.
struct BlobReader {
  const void* data;
  unsigned size;
  unsigned pos = 0;

  bool Bytes(void* out, unsigned n) { return FontGx::ReadNextMem(out, data, size, pos, n); }
  bool Skip(unsigned n) {
    // Written as a subtraction because pos + n could wrap for a large n, whereas pos never passes
    // size.
    if (n > size - pos) return false;
    pos += n;
    return true;
  }
  bool U8(u32& v) {
    u8 b[1];
    if (!Bytes(b, 1)) return false;
    v = b[0];
    return true;
  }
  bool U16(u32& v) {
    u8 b[2];
    if (!Bytes(b, 2)) return false;
    v = static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8);
    return true;
  }
  bool U32(u32& v) {
    u8 b[4];
    if (!Bytes(b, 4)) return false;
    v = static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
        (static_cast<u32>(b[3]) << 24);
    return true;
  }
  bool S32(s32& v) {
    u32 u;
    if (!U32(u)) return false;
    // Copies the bit pattern; a pointer cast to another type would break the aliasing rules.
    std::memcpy(&v, &u, 4);
    return true;
  }
  bool F32(float& v) {
    u32 u;
    if (!U32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
  }
  // A metric stored as u32; refused when it does not fit an int32.
  bool Metric(s32& v) {
    u32 u;
    if (!U32(u) || u > static_cast<u32>(INT_MAX)) return false;
    v = static_cast<s32>(u);
    return true;
  }
};

u32 WhiteWithAlpha(u32 alpha) { return (alpha << 24) | 0x00FFFFFFu; }

// A texture coordinate pair that is finite, within the atlas and not running backwards.
bool CoordsValid(float first, float last) {
  // The two outer tests bound both values: first <= last <= 1 caps first, and last >= first >= 0
  // keeps last from being negative.
  return std::isfinite(first) && std::isfinite(last) && first >= 0 && last <= 1 && first <= last;
}

// Layout sums are 64-bit but callers receive int, so an extreme extent saturates instead of
// wrapping.
int ClampToInt(s64 v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Layout of a text walked character by character, as the measuring rules count it.
struct ExtentWalk {
  s64 height;
  s64 line = 0;
  s64 widest = 0;

  // The state after character c.
  ExtentWalk After(const FontGx& font, wchar_t c) const {
    ExtentWalk next = *this;
    // Each break character counts by itself, so 13 followed by 10 moves down two lines, here and
    // in the drawing loops.
    if (FontGx::IsLineBreak(c)) {
      next.height += font.lineStep;
      next.line = 0;
      return next;
    }
    // Spacing goes between glyphs, not after the last one: widths 5 and 7 with spacing 1 give 5,
    // then 5 + 1 + 7 = 13.
    if (next.line > 0) next.line += font.charSpacing;
    next.line += font.Glyph(c).width;
    if (next.line > next.widest) next.widest = next.line;
    return next;
  }
};

}  // namespace

FontGx::FontGx() {
  // Zeroed entries have `present` false, so before a successful read Glyph answers with the
  // equally zeroed `missing`, and text measures zero wide.
  glyphs = static_cast<s_Character*>(std::calloc(kGlyphCount, sizeof(s_Character)));
  material.Reset(MaterialGx::MakeNew());
}

FontGx::~FontGx() {
  // CreateTexture gave the material the atlas texture, so that link is cut before the members of
  // the font are destroyed.
  if (material) material->texture = nullptr;
  std::free(coverage);
  std::free(pixels);
  std::free(glyphs);
}

bool FontGx::ReadNextMem(void* out, const void* data, unsigned size, unsigned& pos, unsigned n) {
  // The test pos > size has to come first, since size - pos would wrap otherwise. With size 10 and
  // pos 8, a request for 4 bytes fails because only 2 remain.
  if (!data || pos > size || n > size - pos) return false;
  std::memcpy(out, static_cast<const u8*>(data) + pos, n);
  pos += n;
  return true;
}

bool FontGx::ReadFromMemory(const void* data, unsigned size) {
  if (!data) return false;
  BlobReader in{data, size};
  u8 magic[4];
  u32 version = 0, w = 0, h = 0;
  if (!in.Bytes(magic, 4) || std::memcmp(magic, "BMFX", 4) != 0) return false;
  if (!in.U32(version) || version < 3 || version > 6) return false;
  // The side limit also bounds later arithmetic: 4096 x 4096 is 16777216 pixels, or 67108864 bytes
  // as 32-bit words.
  if (!in.U32(w) || !in.U32(h) || w < 1 || w > kMaxTextureSide || h < 1 || h > kMaxTextureSide) return false;
  const u64 atlasCount = static_cast<u64>(w) * h;

  // Header and the place of the pixel block; nothing is decoded before the whole blob
  // has been checked.
  s32 newLineHeight = 0, newSpacing = 0, newLineStep = 0, newReserved = 0;
  u32 format = 0;          // versions 5 and 6: 0 ARGB, 1 to 3 packed, others no block
  bool argbWords = false;  // versions 3 and 4
  u64 stored = 0;          // pixels the block holds
  u64 blockBytes = 0;
  if (version <= 4) {
    u32 flags = 0;
    if (!in.U32(flags) || !in.Metric(newLineHeight) || !in.Metric(newSpacing) || !in.Metric(newLineStep))
      return false;
    argbWords = (flags & 1) != 0;
    stored = atlasCount;
    blockBytes = atlasCount * (argbWords ? 4 : 1);
  } else {
    u32 n = 0;
    if (!in.U8(format) || !in.Metric(newLineHeight) || !in.Metric(newSpacing) || !in.Metric(newLineStep))
      return false;
    if (version == 6 && !in.S32(newReserved)) return false;
    // A block may hold fewer pixels than the atlas but not more, which keeps the copies below
    // inside the allocation.
    if (!in.U32(n) || n > atlasCount) return false;
    stored = n;
    switch (format) {
      case 0: blockBytes = stored * 4; break;
      case 1: blockBytes = (stored + 7) / 8; break;
      // Packed sizes round up to whole bytes: 10 pixels of 2 bits are 20 bits, and (20 + 7) / 8
      // gives 3 bytes.
      case 2: blockBytes = (stored * 2 + 7) / 8; break;
      case 3: blockBytes = (stored * 4 + 7) / 8; break;
      // The declared pixel count is dropped for these formats, and the glyph records are expected
      // right after the header.
      default: stored = 0; blockBytes = 0; break;
    }
  }
  if (blockBytes > size - in.pos) return false;
  // The block is only located here and stepped over; its pixels are copied after the glyph records
  // behind it have passed their checks.
  const unsigned blockPos = in.pos;
  in.pos += static_cast<unsigned>(blockBytes);

  // Glyph records into a fresh table, each checked against the atlas.
  s_Character* table = static_cast<s_Character*>(std::calloc(kGlyphCount, sizeof(s_Character)));
  if (!table) return false;
  bool ok = true;
  u32 count = 0;
  constexpr unsigned kRecordBytes = 12;  // versions 5 and 6
  // Versions 3 and 4 check the blob's end at each field read, so only the count is limited here.
  // Versions 5 and 6 check the whole run of records at once, which lets the loop index the bytes
  // directly.
  if (version <= 4)
    ok = in.U32(count) && count <= static_cast<u32>(kGlyphCount);
  else
    ok = in.U16(count) && static_cast<u64>(count) * kRecordBytes <= size - in.pos;
  for (u32 i = 0; ok && i < count; ++i) {
    s_Character g{};
    u32 code = 0;
    if (version <= 4) {
      // The limit on code keeps the table index below kGlyphCount. Version 4 records are 16 bytes
      // longer than those of version 3, and those bytes are stepped over.
      ok = in.U32(code) && code <= 0xFFFF && in.F32(g.uFirst) && in.F32(g.vFirst) && in.F32(g.uLast) &&
           in.F32(g.vLast) && in.S32(g.yOffset) && in.S32(g.width) && in.S32(g.height) &&
           (version == 3 || in.Skip(16));
      // Finite coordinates, not running backwards, and a size that fits the atlas from the
      // first texel on.
      ok = ok && CoordsValid(g.uFirst, g.uLast) && CoordsValid(g.vFirst, g.vLast) && g.width >= 0 &&
           g.height >= 0 && static_cast<s64>(static_cast<float>(w) * g.uFirst) + g.width <= static_cast<s64>(w) &&
           static_cast<s64>(static_cast<float>(h) * g.vFirst) + g.height <= static_cast<s64>(h);
    } else {
      // Six 16-bit fields; the records' bytes were checked to be in the blob above.
      const u8* rec = static_cast<const u8*>(data) + in.pos + static_cast<u64>(i) * kRecordBytes;
      // Field k sits in bytes 2k and 2k + 1, low byte first. Reading by bytes also copes with a
      // record at an odd address.
      auto field = [rec](unsigned k) { return static_cast<u32>(rec[2 * k]) | (static_cast<u32>(rec[2 * k + 1]) << 8); };
      code = field(0);
      const u32 x0 = field(1), y0 = field(2), x1 = field(3), y1 = field(4), yOffset = field(5);
      // Both corners are inclusive, hence the strict comparison with the atlas size and the + 1 in
      // the sizes below: x0 = 10 and x1 = 14 make a width of 5.
      ok = x0 <= x1 && x1 < w && y0 <= y1 && y1 < h;
      if (ok) {
        // The half texel lets FillQuadToMemoryBitmap recover the texel by truncation. Texel 10 of
        // a 64 wide atlas becomes 10.5 / 64 = 0.1640625, and multiplying by 64 gives 10.5, cut to
        // 10.
        g.uFirst = static_cast<float>((x0 + 0.5) / w);
        g.vFirst = static_cast<float>((y0 + 0.5) / h);
        g.uLast = static_cast<float>((x1 + 0.5) / w);
        g.vLast = static_cast<float>((y1 + 0.5) / h);
        g.width = static_cast<s32>(x1 - x0 + 1);
        g.height = static_cast<s32>(y1 - y0 + 1);
        g.yOffset = static_cast<s32>(yOffset);
      }
    }
    if (ok) {
      g.present = true;
      // When a code occurs in several records, the last one wins.
      table[code] = g;
    }
  }

  // Fallback: '?' when defined, otherwise the lowest defined code; none fails the read.
  s32 fallback = -1;
  if (ok) {
    if (table[static_cast<u32>('?')].present) {
      fallback = '?';
    } else {
      for (s32 c = 0; c < kGlyphCount && fallback < 0; ++c)
        if (table[c].present) fallback = c;
    }
    ok = fallback >= 0;
  }
  // Every failure up to here has touched only the new table, so freeing it is enough to leave the
  // font as it was.
  if (!ok) {
    std::free(table);
    return false;
  }
  // Undefined codes stay zero in the table (its pages untouched); Glyph gives them this.
  s_Character newMissing = table[fallback];
  newMissing.present = false;

  // The atlas: the block's pixels from the first one on, the rest transparent. A block of
  // ARGB words keeps its words; every other pixel is white with an alpha, kept packed as the
  // block holds it (alpha bytes for versions 3 and 4).
  const bool words = version <= 4 ? argbWords : format == 0;
  unsigned bits = 8;
  // Formats without a block end up all zero, so they take the smallest depth, 1 bit a pixel.
  if (!words && version >= 5) bits = format == 1 ? 1 : format == 2 ? 2 : format == 3 ? 4 : 1;
  // Before :: the name `coverage` is looked up as a scope, so the data member of the same name
  // does not get in the way.
  const u64 atlasBytes = words ? atlasCount * sizeof(u32) : coverage::Bytes(atlasCount, bits);
  u8* atlas = static_cast<u8*>(std::malloc(static_cast<size_t>(atlasBytes)));
  if (!atlas) {
    std::free(table);
    return false;
  }
  const u8* block = static_cast<const u8*>(data) + blockPos;
  if (words) {
    u32* out = reinterpret_cast<u32*>(atlas);
    // Words are assembled from bytes because the block may start at an unaligned address and its
    // byte order is fixed, whatever the host's.
    for (u64 i = 0; i < stored; ++i)
      out[i] = static_cast<u32>(block[4 * i]) | (static_cast<u32>(block[4 * i + 1]) << 8) |
               (static_cast<u32>(block[4 * i + 2]) << 16) | (static_cast<u32>(block[4 * i + 3]) << 24);
    std::memset(out + stored, 0, static_cast<size_t>(atlasCount - stored) * sizeof(u32));
  } else {
    // Whole bytes of the block; the bits of its last byte past the stored pixels are cleared.
    const u64 used = coverage::Bytes(stored, bits);
    std::memcpy(atlas, block, static_cast<size_t>(used));
    // With 10 stored pixels of 2 bits, tail is 20 % 8 = 4 and the mask 0x0F keeps the low half of
    // the third byte. When nothing is stored, tail is 0, so atlas[used - 1] is not reached.
    if (const unsigned tail = static_cast<unsigned>((stored * bits) % 8); tail != 0)
      atlas[used - 1] &= static_cast<u8>((1u << tail) - 1);
    std::memset(atlas + used, 0, static_cast<size_t>(atlasBytes - used));
  }

  // Commit.
  std::free(coverage);
  std::free(pixels);
  // References obtained from Glyph before this point into the old table and must not be used after
  // a read.
  std::free(glyphs);
  // Exactly one of `coverage` and `pixels` is set, which Atlas and AtlasAlpha rely on to choose
  // the form.
  coverage = words ? nullptr : atlas;
  coverageBits = words ? 0 : bits;
  pixels = words ? reinterpret_cast<u32*>(atlas) : nullptr;
  storedPixels = static_cast<s64>(stored);
  glyphs = table;
  missing = newMissing;
  texW = static_cast<s32>(w);
  texH = static_cast<s32>(h);
  lineHeight = newLineHeight;
  charSpacing = newSpacing;
  lineStep = newLineStep;
  reserved = newReserved;
  return true;
}

bool FontGx::CreateTexture() {
  if (!Atlas()) return false;
  // An existing texture object is filled again after a later read instead of being replaced.
  if (!texture) texture.Reset(TextureGx::MakeNew());
  const unsigned w = static_cast<unsigned>(texW), h = static_cast<unsigned>(texH);
  const bool ok =
      coverage ? texture->CreateCoverage(w, h, coverage, coverageBits) : texture->Create32bitARGB(w, h, pixels);
  material->texture = texture.object;
  return ok;
}

bool FontGx::InitFromMemory(const void* data, unsigned size) {
  // A false result has two meanings: if the read failed, the font is unchanged; if the texture
  // failed, the new glyphs and atlas are already in place.
  if (!ReadFromMemory(data, size)) return false;
  return CreateTexture();
}

u32 FontGx::AtlasWord(s64 i) const {
  if (pixels) return pixels[i];
  // Pixels past the stored ones give 0, not white with alpha 0: a stored transparent pixel reads
  // 0x00FFFFFF, an absent one 0x00000000.
  return i < storedPixels ? WhiteWithAlpha(AtlasAlpha(i)) : 0;
}

const FontGx::s_Character& FontGx::Glyph(wchar_t c) const {
  static const s_Character none{};
  if (!glyphs) return none;
  // The mask bounds the index even where wchar_t has 32 bits; 0x1F600 is looked up as 0xF600.
  const s_Character& glyph = glyphs[static_cast<u32>(c) & 0xFFFF];
  return glyph.present ? glyph : missing;
}

// Null or empty text measures 0 x 0. Otherwise the height starts at lineHeight and each break adds
// lineStep, a trailing one included: lineHeight 12, lineStep 14 and two breaks give 40. With
// maxChars 0 the width is 0 but the height is still one line.
void FontGx::GetTextExtent(const wchar_t* text, int* width, int* height, int maxChars) const {
  ExtentWalk walk{0};
  if (text && text[0]) {
    walk.height = lineHeight;
    if (maxChars == -1 || maxChars > 0)
      for (s64 i = 0; text[i] && (maxChars == -1 || i < maxChars); ++i) walk = walk.After(*this, text[i]);
  }
  if (width) *width = ClampToInt(walk.widest);
  if (height) *height = ClampToInt(walk.height);
}

int FontGx::CalcCharsThatFit(const wchar_t* text, int maxWidth, int maxHeight, int maxChars) const {
  if (!text || !text[0] || maxHeight < lineHeight || maxChars == 0 || maxChars < -1) return 0;
  ExtentWalk walk{lineHeight};
  int fit = 0;
  for (; text[fit] && (maxChars == -1 || fit < maxChars) && fit < INT_MAX; ++fit) {
    // The step is tried on a copy and accepted only if it fits. With widths 5 and 7, spacing 1 and
    // maxWidth 12, the second glyph would reach 13, so the result is 1. Breaks count as characters
    // too.
    const ExtentWalk next = walk.After(*this, text[fit]);
    if (next.height > maxHeight || next.widest > maxWidth) break;
    walk = next;
  }
  return fit;
}

void FontGx::CalculateLeftTopPositionRect(int x0, int y0, int x1, int y1, const wchar_t* text, e_LRC alignX,
                                          e_DUC alignY, s64& x, s64& y) const {
  const s64 minX = x0 < x1 ? x0 : x1, maxX = x0 < x1 ? x1 : x0;
  const s64 minY = y0 < y1 ? y0 : y1, maxY = y0 < y1 ? y1 : y0;
  x = minX;
  y = minY;
  // The start corner needs no extent here, so the walk over the text is saved.
  if (alignX == LRC_Left && alignY == DUC_Top) return;
  int w = 0, h = 0;
  GetTextExtent(text, &w, &h, -1);
  if (alignX == LRC_Centre)
    x = (minX + maxX - w) / 2;
  else if (alignX == LRC_Right)
    x = maxX - w;
  if (alignY == DUC_Centre)
    y = (minY + maxY - h) / 2;
  else if (alignY == DUC_Bottom)
    y = maxY - h;
}

// The size is halved before it is subtracted, so an odd size rounds towards the pivot: x = 10 and
// w = 5 give 10 - 2 = 8. Widening x and y first prevents int overflow.
void FontGx::CalculateLeftTopPositionPivot(int x, int y, int w, int h, e_LRC alignX, e_DUC alignY, s64& outX,
                                           s64& outY) {
  outX = x;
  outY = y;
  if (alignX == LRC_Centre)
    outX = static_cast<s64>(x) - w / 2;
  else if (alignX == LRC_Right)
    outX = static_cast<s64>(x) - w;
  if (alignY == DUC_Centre)
    outY = static_cast<s64>(y) - h / 2;
  else if (alignY == DUC_Bottom)
    outY = static_cast<s64>(y) - h;
}

bool FontGx::Draw(int x0, int y0, int x1, int y1, unsigned colour, const wchar_t* text, e_LRC alignX, e_DUC alignY,
                  float z) {
  // The two extreme values mean "no limit"; DrawVisible tests for them by equality.
  return DrawVisible(x0, y0, x1, y1, INT_MIN, INT_MAX, colour, text, alignX, alignY, z);
}

bool FontGx::DrawVisible(int x0, int y0, int x1, int y1, int visMinY, int visMaxY, unsigned colour,
                         const wchar_t* text, e_LRC alignX, e_DUC alignY, float z) {
  if (!text) return false;
  s64 x = 0, y = 0;
  CalculateLeftTopPositionRect(x0, y0, x1, y1, text, alignX, alignY, x, y);
  const s64 cx0 = x0 < x1 ? x0 : x1, cx1 = x0 < x1 ? x1 : x0;
  const s64 cy0 = y0 < y1 ? y0 : y1, cy1 = y0 < y1 ? y1 : y0;
  // Left-aligned lines share one start x, so without a row limit no line has to be measured on its
  // own.
  if (alignX == LRC_Left && visMinY == INT_MIN && visMaxY == INT_MAX)
    return DrawToMemory(x, y, cx0, cy0, cx1, cy1, colour, text, z);
  // Window rows map onto layout rows mirrored within the clip rectangle.
  const s64 bandTop = visMaxY == INT_MAX ? LLONG_MIN : cy0 + cy1 - static_cast<s64>(visMaxY);
  // Mirroring swaps the ends: in a clip rectangle of rows 0 to 100, visible window rows 20 to 40
  // become layout rows 60 to 80.
  const s64 bandBottom = visMinY == INT_MIN ? LLONG_MAX : cy0 + cy1 - static_cast<s64>(visMinY);
  // Only y comes from the alignment of the whole text; x is worked out again for each line between
  // cx0 and cx1.
  return DrawLinesToMemory(cx0, cx1, alignX, y, cx0, cy0, cx1, cy1, bandTop, bandBottom, colour, text, z);
}

bool FontGx::Draw(int x, int y, unsigned colour, const wchar_t* text, e_LRC alignX, e_DUC alignY, float z) {
  if (!text) return false;
  int w = 0, h = 0;
  GetTextExtent(text, &w, &h, -1);
  s64 sx = 0, sy = 0;
  CalculateLeftTopPositionPivot(x, y, w, h, alignX, alignY, sx, sy);
  // The clip rectangle is the text's own extent, so mirroring flips the text within its own box:
  // with sy = 50 and h = 20, layout row 50 lands on window row 70. All lines start at sx, whatever
  // the alignment.
  return DrawToMemory(sx, sy, sx, sy, sx + w, sy + h, colour, text, z);
}

// The colour parameter is unnamed because the blend is fixed to white. Rows of the bitmap run down
// like layout rows, so nothing is mirrored on this path.
bool FontGx::Draw(unsigned* bitmap, int bmpW, int bmpH, int x0, int y0, int x1, int y1, unsigned,
                  const wchar_t* text, e_LRC alignX, e_DUC alignY) const {
  if (!bitmap || bmpW <= 0 || bmpH <= 0 || !text) return false;
  s64 x = 0, y = 0;
  CalculateLeftTopPositionRect(x0, y0, x1, y1, text, alignX, alignY, x, y);
  const s64 cx0 = x0 < x1 ? x0 : x1, cx1 = x0 < x1 ? x1 : x0;
  return DrawToMemoryBitmap(bitmap, bmpW, bmpH, x, y, cx0, y0 < y1 ? y0 : y1, cx1, y0 < y1 ? y1 : y0, text, alignX, cx0,
                            cx1);
}

bool FontGx::DrawToMemory(s64 startX, s64 startY, s64 cx0, s64 cy0, s64 cx1, s64 cy1, unsigned colour,
                          const wchar_t* text, float z) {
  bool drawn = false;
  s64 x = startX, lineY = startY;
  for (const wchar_t* p = text; *p; ++p) {
    if (IsLineBreak(*p)) {
      x = startX;
      lineY += lineStep;
      continue;
    }
    const s_Character& g = Glyph(*p);
    const s64 r = lineY + g.yOffset;
    if (x >= cx0 && x + g.width <= cx1 && r <= cy1 && r + g.height >= cy0) {
      // Mirrored within the clip rectangle: layout rows run down, window rows up.
      const s64 top = cy0 + cy1 - r;
      // For clip rows 0 to 100, a glyph at layout row 10 with height 12 gets top 90 and bottom 78.
      FillQuad(static_cast<float>(x), static_cast<float>(top), static_cast<float>(x + g.width),
               static_cast<float>(top - g.height), g, colour, z);
      drawn = true;
    }
    // A clipped glyph still advances x, so the ones after it keep their places.
    x += static_cast<s64>(g.width) + charSpacing;
  }
  return drawn;
}

bool FontGx::DrawLinesToMemory(s64 minX, s64 maxX, e_LRC alignX, s64 startY, s64 cx0, s64 cy0, s64 cx1, s64 cy1,
                               s64 bandTop, s64 bandBottom, unsigned colour, const wchar_t* text, float z) {
  bool drawn = false;
  s64 lineY = startY;
  // How far a line's glyphs may reach from its top, to skip lines outside the band.
  const s64 reach = 2 * (static_cast<s64>(lineHeight) + lineStep);
  const wchar_t* p = text;
  while (true) {
    const wchar_t* end = p;
    while (*end && !IsLineBreak(*end)) ++end;
    // This is a coarse test made before the line is measured; the glyph test below decides
    // exactly. With lineHeight 12 and lineStep 14, reach is 52, so a line at row 10 is still tried
    // for a band starting at 60.
    if (lineY + reach >= bandTop && lineY - reach <= bandBottom && end > p) {
      s64 x = AlignLine(alignX, minX, maxX, LineWidth(p));
      for (const wchar_t* q = p; q < end; ++q) {
        const s_Character& g = Glyph(*q);
        const s64 r = lineY + g.yOffset;
        if (x >= cx0 && x + g.width <= cx1 && r <= cy1 && r + g.height >= cy0 && r <= bandBottom &&
            r + g.height >= bandTop) {
          const s64 top = cy0 + cy1 - r;
          FillQuad(static_cast<float>(x), static_cast<float>(top), static_cast<float>(x + g.width),
                   static_cast<float>(top - g.height), g, colour, z);
          drawn = true;
        }
        x += static_cast<s64>(g.width) + charSpacing;
      }
    }
    // The zero terminator ends the last line. An empty line draws nothing but still moves lineY
    // on.
    if (!*end) break;
    lineY += lineStep;
    p = end + 1;
  }
  return drawn;
}

// Uses the spacing rule of ExtentWalk, so a line is aligned by the same width that GetTextExtent
// counts for it.
s64 FontGx::LineWidth(const wchar_t* line) const {
  s64 w = 0;
  for (const wchar_t* q = line; *q && !IsLineBreak(*q); ++q) {
    if (w > 0) w += charSpacing;
    w += Glyph(*q).width;
  }
  return w;
}

// A line wider than the range gets a start left of minX when centred or right-aligned; the clip
// tests of the callers then drop the glyphs that stick out.
s64 FontGx::AlignLine(e_LRC alignX, s64 minX, s64 maxX, s64 lineW) {
  if (alignX == LRC_Centre) return (minX + maxX - lineW) / 2;
  if (alignX == LRC_Right) return maxX - lineW;
  return minX;
}

bool FontGx::DrawToMemoryBitmap(unsigned* bitmap, int bmpW, int bmpH, s64 startX, s64 startY, s64 cx0, s64 cy0,
                                s64 cx1, s64 cy1, const wchar_t* text, e_LRC alignX, s64 minX, s64 maxX) const {
  bool drawn = false;
  const bool perLine = alignX == LRC_Centre || alignX == LRC_Right;
  s64 x = perLine ? AlignLine(alignX, minX, maxX, LineWidth(text)) : startX, lineY = startY;
  for (const wchar_t* p = text; *p; ++p) {
    if (IsLineBreak(*p)) {
      // p + 1 is readable because *p is a break, not the terminator; after a final break the width
      // is simply 0.
      x = perLine ? AlignLine(alignX, minX, maxX, LineWidth(p + 1)) : startX;
      lineY += lineStep;
      continue;
    }
    const s_Character& g = Glyph(*p);
    const s64 r = lineY + g.yOffset;
    if (x >= cx0 && r >= cy0 && x + g.width <= cx1 && r + g.height <= cy1) {
      FillQuadToMemoryBitmap(bitmap, bmpW, bmpH, x, r, g);
      drawn = true;
    }
    x += static_cast<s64>(g.width) + charSpacing;
  }
  return drawn;
}

void FontGx::FillQuad(float left, float top, float right, float bottom, const s_Character& g, unsigned colour,
                      float z) {
  // The larger y goes with vFirst, because window rows run up while atlas rows run down from v =
  // 0.
  const s_GxVert_PosColUV quad[6] = {
      {left, top, z, colour, g.uFirst, g.vFirst},     {right, bottom, z, colour, g.uLast, g.vLast},
      {right, top, z, colour, g.uLast, g.vFirst},     {left, top, z, colour, g.uFirst, g.vFirst},
      {left, bottom, z, colour, g.uFirst, g.vLast},   {right, bottom, z, colour, g.uLast, g.vLast},
  };
  for (const s_GxVert_PosColUV& v : quad) vertices.Add(v, kVertexStep);
}

void FontGx::FillQuadToMemoryBitmap(unsigned* bitmap, int bmpW, int bmpH, s64 x, s64 top,
                                    const s_Character& g) const {
  if (!Atlas()) return;
  // Truncation drops the half texel of the stored centre and leaves the index of the glyph's first
  // texel.
  const s64 tx0 = static_cast<s64>(static_cast<float>(texW) * g.uFirst);
  const s64 ty0 = static_cast<s64>(static_cast<float>(texH) * g.vFirst);
  for (s64 row = 0; row < g.height; ++row) {
    const s64 by = top + row, ty = ty0 + row;
    // The caller clips to the text rectangle, which may itself extend past the bitmap, so each row
    // and column is checked against the bitmap as well.
    if (by < 0 || by >= bmpH || ty < 0 || ty >= texH) continue;
    for (s64 col = 0; col < g.width; ++col) {
      const s64 bx = x + col, tx = tx0 + col;
      if (bx < 0 || bx >= bmpW || tx < 0 || tx >= texW) continue;
      const u32 e = AtlasAlpha(ty * texW + tx);
      u32& d = bitmap[by * bmpW + bx];
      u32 out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const u32 channel = (d >> shift) & 0xFF;
        // Moves each of the four bytes, the top one included, towards 255 by alpha e: channel 100
        // with e = 128 gives (12800 + 32640) >> 8 = 177. Alpha 0 leaves the byte as it is, and
        // alpha 255 over 0 gives 254, as the divisor is 256.
        out |= (((channel * (256 - e) + 255 * e) >> 8) & 0xFF) << shift;
      }
      d = out;
    }
  }
}
