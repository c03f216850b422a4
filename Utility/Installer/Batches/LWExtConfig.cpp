#include "Utility/Installer/Batches/LWExtConfig.h"

#include <cstring>

namespace {
constexpr const char* kPluginMarker = "vorna5.plugin";
}

void LwExtRemovePluginBlocks(DynamicString<char>& text) {
  const s32 marker = static_cast<s32>(std::strlen(kPluginMarker));
  s32 from = 0;
  for (;;) {
    if (text.count <= 1 || from >= text.Length()) return;
    const char* base = text.data;
    const s32 n = text.Length();
    const char* hit = std::strstr(base + from, kPluginMarker);
    if (!hit) return;
    const s32 i = static_cast<s32>(hit - base);
    // The block opens at the nearest "{" before the marker, and only encloses it when no
    // block closes in between; a mention outside every block is left alone.
    s32 open = -1;
    for (s32 j = i - 1; j >= 0 && base[j] != '}'; --j) {
      if (base[j] == '{') {
        open = j;
        break;
      }
    }
    if (open < 0) {
      from = i + 1;
      continue;
    }
    s32 close = i;
    while (close < n && base[close] != '}') ++close;
    if (close >= n) return;
    s32 after = close + 1;
    while (after < n && (base[after] == '\r' || base[after] == '\n')) ++after;
    const s32 end = after < n && base[after] == '}' ? after : after - 1;
    text.DelInterval(open, end);
    // The text before the block was searched already, up to a marker that the join may make.
    from = open >= marker ? open - marker + 1 : 0;
  }
}

void LwExtFillTemplate(DynamicString<char>& text, const Path<wchar_t>& pluginFolder) {
  DynamicString<char> folder;
  UCS2_to_UTF8(pluginFolder, folder);
  folder.AddString("/");
  folder.ReplaceAllStrings(DynamicString<char>("\\"), DynamicString<char>("\\\\"));
  text.ReplaceAllStrings(DynamicString<char>("%PATH%"), folder);
  text.ReplaceAllStrings(DynamicString<char>("%VORNA%"), DynamicString<char>(kPluginMarker));
  text.ReplaceAllStrings(DynamicString<char>("%VORNA_CUR%"), DynamicString<char>("VORNA4cur.plugin"));
  text.ReplaceAllStrings(DynamicString<char>("%VORNA_DIM%"), DynamicString<char>("VORNA4dim.plugin"));
  text.ReplaceAllStrings(DynamicString<char>("%VORNA_VERSION%"), DynamicString<char>("5.5"));
}

void LwExtRewriteText(const DynamicString<char>& text, const DynamicString<char>* entries,
                      const Path<wchar_t>& pluginFolder, DynamicString<char>& out) {
  out = text;
  LwExtRemovePluginBlocks(out);
  if (!entries) return;
  DynamicString<char> filled(*entries);
  LwExtFillTemplate(filled, pluginFolder);
  out.AddString(filled);
}
