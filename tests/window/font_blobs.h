// Hand-made "BMFX" font blobs for the font tests and the font fuzzer's seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace font_blobs {

// Little-endian byte writer.
struct Bytes {
  std::string data;
  void U8(uint32_t v) { data.push_back(static_cast<char>(v & 0xFF)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
};

struct Metrics {
  uint32_t lineHeight = 10, charSpacing = 1, lineStep = 12;
};

// A version 5/6 glyph record: inclusive atlas rectangle and offset from the line's top.
struct Rect56 {
  uint32_t code, x0, y0, x1, y1, yOffset;
};

// A version 3/4 glyph record.
struct Rec34 {
  uint32_t code;
  float uFirst, vFirst, uLast, vLast;
  int32_t yOffset, width, height;
};

// Version 5 or 6: the pixel format, the stored pixel count and the block as given.
inline std::string Blob56(uint32_t version, uint32_t w, uint32_t h, uint32_t format, uint32_t stored,
                          const std::string& block, const std::vector<Rect56>& glyphs, Metrics m = {},
                          uint32_t reserved = 0) {
  Bytes b;
  b.data = "BMFX";
  b.U32(version);
  b.U32(w);
  b.U32(h);
  b.U8(format);
  b.U32(m.lineHeight);
  b.U32(m.charSpacing);
  b.U32(m.lineStep);
  if (version == 6) b.U32(reserved);
  b.U32(stored);
  b.data += block;
  b.U16(static_cast<uint32_t>(glyphs.size()));
  for (const Rect56& g : glyphs) {
    b.U16(g.code);
    b.U16(g.x0);
    b.U16(g.y0);
    b.U16(g.x1);
    b.U16(g.y1);
    b.U16(g.yOffset);
  }
  return b.data;
}

// Version 3 or 4: ARGB words or alpha bytes for the whole atlas, given as the block.
inline std::string Blob34(uint32_t version, uint32_t w, uint32_t h, bool argb, const std::string& block,
                          const std::vector<Rec34>& glyphs, Metrics m = {}) {
  Bytes b;
  b.data = "BMFX";
  b.U32(version);
  b.U32(w);
  b.U32(h);
  b.U32(argb ? 1 : 0);
  b.U32(m.lineHeight);
  b.U32(m.charSpacing);
  b.U32(m.lineStep);
  b.data += block;
  b.U32(static_cast<uint32_t>(glyphs.size()));
  for (const Rec34& g : glyphs) {
    b.U32(g.code);
    b.F32(g.uFirst);
    b.F32(g.vFirst);
    b.F32(g.uLast);
    b.F32(g.vLast);
    b.U32(static_cast<uint32_t>(g.yOffset));
    b.U32(static_cast<uint32_t>(g.width));
    b.U32(static_cast<uint32_t>(g.height));
    if (version == 4) b.data.append(16, '\x5A');
  }
  return b.data;
}

// 4-bit alpha values packed low nibble first.
inline std::string Pack4(const std::vector<uint8_t>& values) {
  std::string out((values.size() + 1) / 2, '\0');
  for (size_t i = 0; i < values.size(); ++i)
    out[i / 2] = static_cast<char>(static_cast<uint8_t>(out[i / 2]) | ((values[i] & 15) << (4 * (i % 2))));
  return out;
}

// The test font: a 16 x 8 atlas in 4-bit pixels, lineHeight 10, charSpacing 1, lineStep 12.
//   'A' 3 x 7 at (0, 0), yOffset 2;  'B' 5 x 5 at (4, 0), yOffset 1;  '?' 2 x 8 at (10, 0), yOffset 0.
// Every texel's alpha value (0 to 15) is (x + y) % 16. Other metrics may be given.
inline std::string TestFont(uint32_t version = 6, Metrics m = {}) {
  std::vector<uint8_t> alpha;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) alpha.push_back(static_cast<uint8_t>((x + y) % 16));
  return Blob56(version, 16, 8, 3, 128, Pack4(alpha), {{'A', 0, 0, 2, 6, 2}, {'B', 4, 0, 8, 4, 1}, {'?', 10, 0, 11, 7, 0}}, m);
}

}  // namespace font_blobs
