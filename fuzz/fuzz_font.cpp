// fuzz-libs: window
// The "BMFX" font reader on arbitrary bytes; a font that reads is then measured and drawn
// into vertices and into a memory bitmap. One font is read into again and again, so a
// failed read must leave it whole and a successful one must replace it without a leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FontGx* font = FontGx::MakeNew();
  if (size > (1u << 24)) return 0;
  const bool read = font->ReadFromMemory(data, static_cast<unsigned>(size));
  if (!read && !font->Atlas()) return 0;
  if (read) {
    // Truncated copies: each either reads (trailing bytes are allowed) or leaves the font
    // exactly as it was. Each lies in a heap block of its own size, so that a read past the
    // cut is an overflow.
    const size_t cuts[2] = {size - 1, size / 2};
    for (size_t cut : cuts) {
      const std::unique_ptr<uint8_t[]> piece(new uint8_t[cut]);
      if (cut > 0) std::memcpy(piece.get(), data, cut);
      const void* atlas = font->Atlas();
      const FontGx::s_Character* glyphs = font->glyphs;
      const s32 texW = font->texW, lineStep = font->lineStep;
      if (!font->ReadFromMemory(piece.get(), static_cast<unsigned>(cut)) &&
          (font->Atlas() != atlas || font->glyphs != glyphs || font->texW != texW || font->lineStep != lineStep))
        __builtin_trap();
    }
  }
  const wchar_t* text = L"Ab?\n\x4E2D\r\nq\x01y";
  int w = 0, h = 0;
  font->GetTextExtent(text, &w, &h, -1);
  font->CalcCharsThatFit(text, 20, 40, -1);
  unsigned bitmap[24 * 24] = {};
  font->Draw(bitmap, 24, 24, -3, -5, 30, 30, 0, text, LRC_Centre, DUC_Centre);
  font->vertices.ReAlloc(0);
  font->Draw(0, 0, 24, 24, 0xFFFFFFFFu, text, LRC_Right, DUC_Bottom, 0.5f);
  font->Draw(12, 12, 0xFFFFFFFFu, text, LRC_Centre, DUC_Top, 0.5f);
  return 0;
}
