#include "Utility/Installer/Batches/LWExtConfig.h"

#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

namespace {

constexpr const char* kPluginMarker = "vorna5.plugin";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsBrace(char c) { return c == '{' || c == '}'; }

// One line of the text: [start, end) without its line end.
struct Line {
  s32 start, end;
};

// The line holding `p`; a line-end byte at `p` ends the line.
Line LineAt(const char* t, s32 n, s32 p) {
  Line line{p, p};
  while (line.start > 0 && !IsLineEnd(t[line.start - 1])) --line.start;
  while (line.end < n && !IsLineEnd(t[line.end])) ++line.end;
  return line;
}

// The quotation mark that closes a string opened at `open`, or `end` when none does on the line.
// Inside a string a backslash takes the next byte as text (the file's strings escape "\" and
// the quotation mark).
s32 StringEnd(const char* t, s32 open, s32 end) {
  s32 k = open + 1;
  while (k < end && t[k] != '"') k += t[k] == '\\' && k + 1 < end ? 2 : 1;
  return k;
}

// Calls `brace(j)` for each brace of the line [start, end) that delimits a block, in order,
// until it answers false. A brace inside a quoted string is text; so is a quotation mark
// without a partner on its line, and then every later one on the line: none of them can find
// a partner either, and a stray quote never turns the following lines into a string.
template <class Brace>
void ForEachBrace(const char* t, s32 start, s32 end, Brace brace) {
  bool strings = true;
  for (s32 j = start; j < end; ++j) {
    if (t[j] == '"' && strings) {
      const s32 close = StringEnd(t, j, end);
      if (close < end)
        j = close;
      else
        strings = false;
    } else if (IsBrace(t[j]) && !brace(j)) {
      return;
    }
  }
}

// Whether [start, end) of a line ends inside a string that has not closed yet.
bool EndsInString(const char* t, s32 start, s32 end) {
  for (s32 j = start; j < end; ++j) {
    if (t[j] != '"') continue;
    j = StringEnd(t, j, end);
    if (j >= end) return true;
  }
  return false;
}

// The nearest brace before `p` that delimits a block, or -1.
s32 BraceBefore(const char* t, s32 n, s32 p) {
  for (s32 limit = p;;) {
    const Line line = LineAt(t, n, limit);
    s32 found = -1;
    ForEachBrace(t, line.start, line.end, [&](s32 j) {
      if (j >= limit) return false;
      found = j;
      return true;
    });
    if (found >= 0) return found;
    if (line.start == 0) return -1;
    limit = line.start - 1;
  }
}

// The nearest "}" at or after `p` that closes a block, or -1.
s32 CloseAfter(const char* t, s32 n, s32 p) {
  for (Line line = LineAt(t, n, p); line.start < n; line = LineAt(t, n, line.end + 1)) {
    s32 found = -1;
    ForEachBrace(t, line.start, line.end, [&](s32 j) {
      if (j < p || t[j] != '}') return true;
      found = j;
      return false;
    });
    if (found >= 0) return found;
    if (line.end >= n) break;
  }
  return -1;
}

}  // namespace

void LwExtRemovePluginBlocks(DynamicString<char>& text, Container<DynamicString<char>>* removed) {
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
    if (removed) {
      DynamicString<char>* block = new DynamicString<char>();
      block->SetString(base + open, end - open + 1);
      removed->Move(block);
    }
    text.DelInterval(open, end);
    if (text.count <= 1) return;
    // The text before the block was searched already, up to a marker that the join may make;
    // a string left open before the block may close after it now, and then its line is read
    // again from its start.
    const s32 lineStart = LineAt(text.data, text.Length(), open).start;
    if (EndsInString(text.data, lineStart, open))
      from = lineStart;
    else
      from = open >= marker ? open - marker + 1 : 0;
  }
}

void LwExtPluginModules(const DynamicString<char>& text, Container<DynamicString<char>>& modules) {
  DynamicString<char> rest(text);
  Container<DynamicString<char>> blocks;
  LwExtRemovePluginBlocks(rest, &blocks);
  constexpr const char kKeyword[] = "Module";
  const s32 keyword = static_cast<s32>(sizeof kKeyword - 1);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (const DynamicString<char>* block : blocks) {
    const char* t = block->data;
    const s32 n = block->Length();
    for (s32 start = 0; start < n;) {
      const Line line = LineAt(t, n, start);
      start = line.end + 1;
      s32 k = line.start;
      while (k < line.end && blank(t[k])) ++k;
      if (line.end - k <= keyword || std::strncmp(t + k, kKeyword, keyword) != 0 || !blank(t[k + keyword])) continue;
      k += keyword;
      while (k < line.end && blank(t[k])) ++k;
      if (k >= line.end || t[k] != '"') continue;
      const s32 close = StringEnd(t, k, line.end);
      if (close >= line.end) continue;
      DynamicString<char>* module = new DynamicString<char>();
      for (s32 j = k + 1; j < close; ++j) {
        if (t[j] == '\\' && j + 1 < close) ++j;
        module->Add(t[j]);
      }
      modules.Move(module);
    }
  }
}

bool LwExtCanName(const Path<wchar_t>& pluginFolder) {
  for (s32 i = 0; i < pluginFolder.Length(); ++i)
    if (pluginFolder.data[i] == L'\r' || pluginFolder.data[i] == L'\n') return false;
  return pluginFolder.Length() == 0 || Utf8(pluginFolder.data).text[0] != 0;
}

void LwExtFillTemplate(DynamicString<char>& text, const Path<wchar_t>& pluginFolder) {
  // The folder's name as the file system holds it, so that the host finds it byte for byte.
  DynamicString<char> folder(Utf8(pluginFolder.TextOrEmpty()).text);
  folder.AddString("/");
  // Backslashes first, so that the escape of a quotation mark stays single.
  folder.ReplaceAllStrings(DynamicString<char>("\\"), DynamicString<char>("\\\\"));
  folder.ReplaceAllStrings(DynamicString<char>("\""), DynamicString<char>("\\\""));
  text.ReplaceAllStrings(DynamicString<char>("%PATH%"), folder);
  text.ReplaceAllStrings(DynamicString<char>("%VORNA%"), DynamicString<char>(kPluginMarker));
  text.ReplaceAllStrings(DynamicString<char>("%VORNA_CUR%"), DynamicString<char>("VORNA4cur.plugin"));
  text.ReplaceAllStrings(DynamicString<char>("%VORNA_DIM%"), DynamicString<char>("VORNA4dim.plugin"));
  text.ReplaceAllStrings(DynamicString<char>("%VORNA_VERSION%"), DynamicString<char>("5.5"));
}

bool LwExtRewriteText(const DynamicString<char>& text, const DynamicString<char>* entries,
                      const Path<wchar_t>& pluginFolder, DynamicString<char>& out) {
  if (entries && !LwExtCanName(pluginFolder)) return false;
  out = text;
  LwExtRemovePluginBlocks(out);
  if (!entries) return true;
  DynamicString<char> filled(*entries);
  LwExtFillTemplate(filled, pluginFolder);
  out.AddString(filled);
  return true;
}
