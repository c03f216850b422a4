// FontGx: a bitmap font read from a "BMFX" blob.
//
// It keeps a glyph table indexed by the low 16 bits of a character and a glyph atlas (row 0 at
// texture row v = 0) that becomes a texture: white texels with an alpha, kept packed at the
// blob's own depth (coverage::Alpha reads them), or, for a blob that stores ARGB words,
// those 32-bit words. It measures text and turns
// it into textured quads: vertices for a mesh (window coordinates, y up) or pixels blended
// into a memory bitmap (rows running down). Characters 1, 10 and 13 are line breaks.
//
// Layout coordinates run downward: the start point is the top-left of the first line, a
// glyph's top lies yOffset below its line's top, x advances by the glyph's width plus
// charSpacing and a line break adds lineStep. Layout arithmetic is 64-bit, so no text or
// rectangle can overflow it.
//
// A read is all or nothing: a blob that fails any check leaves the font as it was. The blob
// is never written to. The font owns its atlas, its glyph table, the atlas texture and the
// material that text meshes use. Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/system/WndGx/Draw/Coverage.h"
#include "k_Shared_Class/system/WndGx/Draw/GxVertex.h"
#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/TextAlign.h"
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"

class FontGx : public Cell {
public:
  // One glyph: texture coordinates of its first and last texel (at the texel centres), its
  // size in pixels and its offset from the line's top. For a code the font does not define
  // Glyph gives a copy of the fallback glyph with `present` false.
  struct s_Character {
    float uFirst, vFirst, uLast, vLast;
    s32 width, height;
    s32 yOffset;
    bool present;
  };

  static constexpr s32 kGlyphCount = 65536;
  static constexpr s32 kMaxTextureSide = 4096;

  // The atlas, one of the two (the other null; both null until a read succeeds):
  u8* coverage = nullptr;  // texW x texH alphas of white texels, coverageBits each
  u32 coverageBits = 0;    // 1, 2, 4 or 8 with coverage
  u32* pixels = nullptr;   // texW x texH words 0xAARRGGBB, from a blob of ARGB words
  s64 storedPixels = 0;    // atlas pixels the blob stored; the rest are transparent black
  s32 texW = 0;
  s32 texH = 0;
  s32 lineHeight = 1;   // height of a text of one line
  s32 charSpacing = 1;  // pixels between consecutive glyphs of a line
  s32 lineStep = 1;     // vertical advance per line break
  s32 reserved = 0;     // read from version 6 blobs, not used
  // kGlyphCount entries; those of undefined codes are all zero (Glyph gives `missing`).
  s_Character* glyphs = nullptr;
  s_Character missing{};  // the fallback glyph with `present` false
  // Where the mesh drawing appends; users empty it before drawing and upload it after.
  DynamicArray<s_GxVert_PosColUV> vertices;
  SObject<TextureGx> texture;
  SObject<MaterialGx> material;  // text meshes use it; its texture is the atlas texture

  FontGx();
  FontGx(const FontGx&) = delete;
  FontGx& operator=(const FontGx&) = delete;
  ~FontGx() override;

  static FontGx* MakeNew() { return new FontGx(); }

  // ReadFromMemory, then CreateTexture; the texture's result. Needs an OpenGL context.
  bool InitFromMemory(const void* data, unsigned size);
  // Makes the atlas texture and gives it to the material.
  bool CreateTexture();
  // Parses a blob (versions 3 to 6); false, leaving the font unchanged, on any fault.
  bool ReadFromMemory(const void* data, unsigned size);

  // Extent of at most maxChars characters (-1: all): the widest line by the lines' height.
  void GetTextExtent(const wchar_t* text, int* width, int* height, int maxChars) const;
  // How many leading characters (at most maxChars, -1: all) fit into maxWidth x maxHeight.
  int CalcCharsThatFit(const wchar_t* text, int maxWidth, int maxHeight, int maxChars) const;

  // Text aligned in a rectangle, appended to `vertices`: glyphs wholly inside horizontally
  // and not wholly outside vertically. A right or centred text aligns each of its lines on
  // its own. True when a glyph was added.
  bool Draw(int x0, int y0, int x1, int y1, unsigned colour, const wchar_t* text, e_LRC alignX, e_DUC alignY,
            float z);
  // The same, keeping only the lines that reach into the rows visMinY..visMaxY (window
  // coordinates, y up); the other lines are skipped without being measured glyph by glyph.
  bool DrawVisible(int x0, int y0, int x1, int y1, int visMinY, int visMaxY, unsigned colour, const wchar_t* text,
                   e_LRC alignX, e_DUC alignY, float z);
  // Text placed at a pivot point, appended to `vertices`. True when a glyph was added.
  bool Draw(int x, int y, unsigned colour, const wchar_t* text, e_LRC alignX, e_DUC alignY, float z);
  // Text aligned in a rectangle of a bmpW x bmpH memory bitmap (rows running down), blended
  // in white; glyphs wholly inside the rectangle only. True when a glyph was drawn.
  bool Draw(unsigned* bitmap, int bmpW, int bmpH, int x0, int y0, int x1, int y1, unsigned colour,
            const wchar_t* text, e_LRC alignX, e_DUC alignY) const;

  // The atlas, whichever form it has; null until a read succeeds.
  const void* Atlas() const { return coverage ? static_cast<const void*>(coverage) : pixels; }
  // Atlas pixel i (row by row) as the word 0xAARRGGBB it stands for.
  u32 AtlasWord(s64 i) const;
  // Alpha of atlas pixel i.
  u32 AtlasAlpha(s64 i) const {
    return coverage ? coverage::Alpha(coverage, coverageBits, static_cast<u64>(i)) : pixels[i] >> 24;
  }

  // The entry of a character (its low 16 bits).
  const s_Character& Glyph(wchar_t c) const;
  static bool IsLineBreak(wchar_t c) { return c == 1 || c == 10 || c == 13; }

  // Start point of text aligned in the rectangle (corners in any order).
  void CalculateLeftTopPositionRect(int x0, int y0, int x1, int y1, const wchar_t* text, e_LRC alignX,
                                    e_DUC alignY, s64& x, s64& y) const;
  // Start point of a w x h text aligned on the pivot (x, y).
  static void CalculateLeftTopPositionPivot(int x, int y, int w, int h, e_LRC alignX, e_DUC alignY, s64& outX,
                                            s64& outY);
  // Quads of the glyphs from the start point within the clip rectangle, mirrored into
  // window coordinates.
  bool DrawToMemory(s64 startX, s64 startY, s64 cx0, s64 cy0, s64 cx1, s64 cy1, unsigned colour,
                    const wchar_t* text, float z);
  // As DrawToMemory, each line placed by `alignX` between minX and maxX, only lines that
  // reach into the layout rows bandTop..bandBottom.
  bool DrawLinesToMemory(s64 minX, s64 maxX, e_LRC alignX, s64 startY, s64 cx0, s64 cy0, s64 cx1, s64 cy1,
                         s64 bandTop, s64 bandBottom, unsigned colour, const wchar_t* text, float z);
  // A right or centred `alignX` places each line on its own between minX and maxX.
  bool DrawToMemoryBitmap(unsigned* bitmap, int bmpW, int bmpH, s64 startX, s64 startY, s64 cx0, s64 cy0, s64 cx1,
                          s64 cy1, const wchar_t* text, e_LRC alignX = LRC_Left, s64 minX = 0, s64 maxX = 0) const;
  // Width of the line starting at `line` (up to the next line break).
  s64 LineWidth(const wchar_t* line) const;
  // Left edge of a line `lineW` wide placed by `alignX` between minX and maxX.
  static s64 AlignLine(e_LRC alignX, s64 minX, s64 maxX, s64 lineW);
  // Six vertices, two counter-clockwise triangles.
  void FillQuad(float left, float top, float right, float bottom, const s_Character& glyph, unsigned colour,
                float z);
  void FillQuadToMemoryBitmap(unsigned* bitmap, int bmpW, int bmpH, s64 x, s64 top, const s_Character& glyph) const;
  // Copies n bytes at `pos` out of the blob and advances; false when they are not all there.
  static bool ReadNextMem(void* out, const void* data, unsigned size, unsigned& pos, unsigned n);
};
