// fuzz-libs: window
// Word wrapping of arbitrary text (such as a licence file shown in the wizard): two bytes of
// width, then UCS-2 characters. Wrapping only turns spaces into breaks and inserts or removes
// soft breaks, so the other characters must come out unchanged and in order, at the first
// wrap and at a second one over the wrapped text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Draw/Fonts/BuiltinFonts.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"

namespace {

bool IsBreakOrSpace(wchar_t c) { return c == 1 || c == 13 || c == L' '; }

// Whether a and b hold the same characters once breaks and spaces are left out.
bool SameWords(const DynamicString<wchar_t>& a, const DynamicString<wchar_t>& b) {
  s32 i = 0, j = 0;
  const s32 na = a.Length(), nb = b.Length();
  for (;;) {
    while (i < na && IsBreakOrSpace(a.data[i])) ++i;
    while (j < nb && IsBreakOrSpace(b.data[j])) ++j;
    if (i == na || j == nb) return i == na && j == nb;
    if (a.data[i++] != b.data[j++]) return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FontGx* font = [] {
    FontGx* f = FontGx::MakeNew();
    if (!f->ReadFromMemory(FontGxArial10Data, FontGxArial10Size)) std::abort();
    return f;
  }();
  if (size < 2 || size > 8192) return 0;
  const int width = static_cast<int16_t>(data[0] | (data[1] << 8));
  DynamicString<wchar_t> text;
  for (size_t i = 2; i + 1 < size; i += 2) {
    const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    if (c != 0) text.Add(c, static_cast<int>(size / 2) + 1);
  }
  const DynamicString<wchar_t> original(text);
  UiText::WrapText(*font, text, width);
  if (!SameWords(original, text)) std::abort();
  const DynamicString<wchar_t> once(text);
  UiText::WrapText(*font, text, width);
  if (!SameWords(once, text)) std::abort();
  return 0;
}
