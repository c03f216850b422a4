#include "Utility/Installer/Batches/LWExtConfig.h"

#include <cstring>

namespace {

constexpr const char* kPluginMarker = "vorna5.plugin";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsBrace(char c) { return c == '{' || c == '}'; }

// One line of the text: [start, end) without its line end, and the quotation marks it holds.
struct Line {
  s32 start, end, quotes;
};

// The line holding `p`; a line-end byte at `p` ends the line.
Line LineAt(const char* t, s32 n, s32 p) {
  Line line{p, p, 0};
  while (line.start > 0 && !IsLineEnd(t[line.start - 1])) --line.start;
  while (line.end < n && !IsLineEnd(t[line.end])) ++line.end;
  for (s32 j = line.start; j < line.end; ++j)
    if (t[j] == '"') ++line.quotes;
  return line;
}

// The quotation marks of a line pair up from its start, the first with the second and so on. A
// brace between two partners is text; so is a quotation mark without a partner on its line,
// which never turns the following lines into a string. `seen` counts the quotation marks before
// the brace on its line.
bool Delimits(s32 seen, s32 quotes) { return seen % 2 == 0 || seen == quotes; }

s32 QuotesIn(const char* t, s32 from, s32 to) {
  s32 quotes = 0;
  for (s32 j = from; j < to; ++j)
    if (t[j] == '"') ++quotes;
  return quotes;
}

// The nearest brace before `p` that delimits a block, or -1.
s32 BraceBefore(const char* t, s32 n, s32 p) {
  for (s32 limit = p;;) {
    const Line line = LineAt(t, n, limit);
    s32 found = -1, seen = 0;
    for (s32 j = line.start; j < limit; ++j) {
      if (t[j] == '"')
        ++seen;
      else if (IsBrace(t[j]) && Delimits(seen, line.quotes))
        found = j;
    }
    if (found >= 0) return found;
    if (line.start == 0) return -1;
    limit = line.start - 1;
  }
}

// The nearest "}" at or after `p` that closes a block, or -1.
s32 CloseAfter(const char* t, s32 n, s32 p) {
  Line line = LineAt(t, n, p);
  s32 seen = QuotesIn(t, line.start, p);
  for (s32 j = p; j < n; ++j) {
    if (IsLineEnd(t[j])) {
      line = LineAt(t, n, j + 1);
      seen = 0;
    } else if (t[j] == '"') {
      ++seen;
    } else if (t[j] == '}' && Delimits(seen, line.quotes)) {
      return j;
    }
  }
  return -1;
}

}  // namespace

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
    const s32 open = BraceBefore(base, n, i);
    if (open < 0 || base[open] != '{') {
      from = i + 1;
      continue;
    }
    const s32 close = CloseAfter(base, n, i);
    if (close < 0) return;
    s32 after = close + 1;
    while (after < n && IsLineEnd(base[after])) ++after;
    const s32 end = after < n && base[after] == '}' ? after : after - 1;
    text.DelInterval(open, end);
    if (text.count <= 1) return;
    // The text before the block was searched already, up to a marker that the join may make;
    // an unpaired quotation mark before the block may pair with one after it now, and then its
    // line is read again from its start.
    const s32 lineStart = LineAt(text.data, text.Length(), open).start;
    if (QuotesIn(text.data, lineStart, open) % 2 != 0)
      from = lineStart;
    else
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
