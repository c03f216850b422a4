#include "Utility/Installer/Batches/LWMenuConfig.h"

#include <cstring>
#include <utility>

#include "Utility/Installer/Batches/InstallChoiceCells.h"

namespace {

constexpr const char* kMark = "MenuEntry 65537";
constexpr const char* kCommand = "MENU_VORNA5_";
constexpr const char* kBranch = "Varo5";
constexpr const char* kOpen = "MenuEntry 1 ";
constexpr const char* kCloseLine = "MenuEntry 0 .";
constexpr const char* kClose = "MenuEntry 0 ";
constexpr const char* kEntry = "MenuEntry ";
constexpr const char* kGraphEditor = "MenuEntry 131072 1 GraphEditor";
constexpr const char* kLastEntry = "MenuEntry 131072 1 _";
// The empty sub-menu that the configuration check puts after the last entry.
constexpr const char* kPlaceholder = "MenuEntry 1 \"a\"\nMenuEntry 0 .\n";

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

const char* Bytes(const DynamicString<char>& t) { return t.count > 0 ? t.data : ""; }

bool StartsAt(const DynamicString<char>& t, s32 pos, const char* what) {
  const size_t n = std::strlen(what);
  return pos >= 0 && static_cast<size_t>(t.Length() - pos) >= n && std::memcmp(t.data + pos, what, n) == 0;
}

// First position of `what` at or after `from`; -1 when there is none.
s32 FindFrom(const DynamicString<char>& t, const char* what, s32 from) {
  if (from < 0) from = 0;
  if (from >= t.Length()) return -1;
  const char* hit = std::strstr(t.data + from, what);
  return hit ? static_cast<s32>(hit - t.data) : -1;
}

// First line feed at or after `from`; -1 when there is none.
s32 NextLineFeed(const DynamicString<char>& t, s32 from) {
  for (s32 i = from < 0 ? 0 : from; i < t.Length(); ++i)
    if (t.data[i] == '\n') return i;
  return -1;
}

void InsertAt(DynamicString<char>& t, s32 pos, const char* what) {
  DynamicString<char> out;
  out.SetString(Bytes(t), pos);
  out.AddString(what, Bytes(t) + pos);
  t = std::move(out);
}

void RemovePluginEntries(DynamicString<char>& text) {
  LwMenuRemoveCommandLines(text);
  LwMenuRemoveBranches(text);
}

bool HoldsPluginEntries(const DynamicString<char>& text) {
  return std::strstr(Bytes(text), kCommand) || std::strstr(Bytes(text), kBranch);
}

bool SameText(const DynamicString<char>& a, const DynamicString<char>& b) {
  return a.Length() == b.Length() && std::memcmp(Bytes(a), Bytes(b), static_cast<size_t>(a.Length())) == 0;
}

// Whether removing the plug-in's entries from `text` gives exactly `expected`.
bool TakenOutAgain(const DynamicString<char>& text, const DynamicString<char>& expected) {
  DynamicString<char> copy(text);
  RemovePluginEntries(copy);
  return SameText(copy, expected);
}

}  // namespace

// ---- text steps ----

// A pass of either removal compacts the text in place: text.data[0, w) is the text kept so
// far, text.data[r, n) the text still to read. What they delete always begins just after a
// control byte and ends with a line feed, and no marker holds a control byte, so a deletion
// never makes a new marker: every search can go on where the last one ended.

void LwMenuRemoveCommandLines(DynamicString<char>& text) {
  if (text.count <= 1) return;
  char* d = text.data;
  const s32 n = text.Length();
  s32 w = 0, r = 0;
  auto keep = [&](s32 to) {
    if (w != r) std::memmove(d + w, d + r, static_cast<size_t>(to - r));
    w += to - r;
    r = to;
  };
  // Start of the kept line that holds `from`, by a scan backwards for a control byte.
  auto keptLineStart = [&](s32 from) -> s32 {
    for (s32 j = from; j >= 0; --j)
      if (IsControl(d[j])) return j + 1;
    return -1;
  };
  auto lineFeed = [&](s32 from) -> s32 {
    const void* lf = std::memchr(d + from, '\n', static_cast<size_t>(n - from));
    return lf ? static_cast<s32>(static_cast<const char*>(lf) - d) : -1;
  };
  for (;;) {
    const char* hit = std::strstr(d + r, kCommand);
    if (!hit) break;
    keep(static_cast<s32>(hit - d));
    const s32 start = keptLineStart(w - 1);
    if (start < 0) break;
    const s32 end = lineFeed(r);
    if (end < 0) break;
    w = start;
    r = end + 1;
    // Sub-menus emptied by the deletion go too, outwards: a closing line right here whose
    // previous line opens a sub-menu.
    while (r < n && std::strncmp(d + r, kCloseLine, std::strlen(kCloseLine)) == 0) {
      const s32 close = lineFeed(r);
      if (close < 0) break;
      const s32 prev = keptLineStart(w - 3);
      const size_t open = std::strlen(kOpen);
      if (prev < 0 || static_cast<size_t>(w - prev) < open || std::memcmp(d + prev, kOpen, open) != 0) break;
      w = prev;
      r = close + 1;
    }
  }
  keep(n);
  d[w] = 0;
  text.count = w + 1;
}

namespace {

// One pass of the branch removal over the text.
void RemoveBranchesOnce(DynamicString<char>& text) {
  char* d = text.data;
  const s32 n = text.Length();
  // The kept text is empty or ends with a control byte, so the line of an occurrence starts
  // at the last control byte between r and the occurrence, or at r.
  s32 w = 0, r = 0, from = 0;
  s32 scanned = 0, lastControl = -1;  // the last control byte in [r, scanned), -1 for none
  for (;;) {
    const char* hit = std::strstr(d + from, kBranch);
    if (!hit) break;
    const s32 i = static_cast<s32>(hit - d);
    for (; scanned < i; ++scanned)
      if (IsControl(d[scanned])) lastControl = scanned;
    const s32 start = lastControl >= 0 ? lastControl + 1 : (w > 0 ? r : -1);
    if (start < 0) break;
    s32 depth = 0, p = start;
    bool otherKind = false;
    do {
      if (d[p] == 'M') {
        if (StartsAt(text, p, kOpen))
          ++depth;
        else if (StartsAt(text, p, kClose))
          --depth;
        else if (StartsAt(text, p, kEntry)) {
          otherKind = true;
          break;
        }
      }
      ++p;
    } while (depth > 0 && p < n);
    if (otherKind) {
      from = i + 1;
      continue;
    }
    if (depth > 0) break;  // the walk ran off the end: an unclosed sub-menu
    const s32 end = NextLineFeed(text, p);
    if (end < 0) break;
    if (w != r) std::memmove(d + w, d + r, static_cast<size_t>(start - r));
    w += start - r;
    r = from = scanned = end + 1;
    lastControl = -1;
  }
  if (w != r) std::memmove(d + w, d + r, static_cast<size_t>(n - r));
  w += n - r;
  d[w] = 0;
  text.count = w + 1;
}

}  // namespace

// A sub-menu that a pass keeps for an entry of another kind may lose that entry later in the
// same pass, with a line deleted for its own "Varo5": the passes go on until one deletes
// nothing, so that removing again changes nothing.
void LwMenuRemoveBranches(DynamicString<char>& text) {
  for (s32 length = -1; text.count > 1 && text.Length() != length;) {
    length = text.Length();
    RemoveBranchesOnce(text);
  }
}

bool LwMenuShowsPluginEntries(const DynamicString<char>& text) {
  if (text.count <= 1) return false;
  if (std::strstr(text.data, kCommand)) return true;
  const size_t n = std::strlen(kBranch);
  for (const char* hit = std::strstr(text.data, kBranch); hit; hit = std::strstr(hit + 1, kBranch))
    if (hit[n] == ' ') return true;
  return false;
}

s32 LwMenuCountMarks(const DynamicString<char>& text) {
  s32 n = 0;
  for (s32 at = FindFrom(text, kMark, 0); at >= 0; at = FindFrom(text, kMark, at + 1)) ++n;
  return n;
}

s32 LwMenuInsertPoint(const DynamicString<char>& text) {
  const s32 mark = FindFrom(text, kMark, 0);
  if (mark < 0) return -1;
  const s32 end = NextLineFeed(text, mark);
  if (end < 0) return text.Length();
  s32 p = end + 1;
  while (p < text.Length() && IsControl(text.data[p])) ++p;
  return p;
}

void LwMenuPrepareBranch(DynamicString<char>& branch) {
  branch.ReplaceString(DynamicString<char>("65536"), DynamicString<char>("1"));
  branch.ReplaceAllStrings(DynamicString<char>("BranchEntry"), DynamicString<char>("MenuEntry"));
  branch.ReplaceAllStrings(DynamicString<char>("\" _\r\n"), DynamicString<char>("\" \r\n"));
  branch.AddString("MenuEntry 0 . \r\n");
}

bool LwMenuAddPlaceholder(DynamicString<char>& text) {
  const s32 d = FindFrom(text, kGraphEditor, 0);
  const s32 e = FindFrom(text, kLastEntry, 0);
  if (d < 0 || e < 0 || e < d || FindFrom(text, "MenuEntry", e + 1) >= 0) return false;
  const s32 end = NextLineFeed(text, e);
  if (end >= 0) {
    InsertAt(text, end + 1, kPlaceholder);
    return true;
  }
  // The line has no line end: it gets one, so that the placeholder does not join it.
  DynamicString<char> tail("\n");
  tail.AddString(kPlaceholder);
  InsertAt(text, text.Length(), tail.data);
  return true;
}

bool LwMenuTakePlaceholderOut(const DynamicString<char>& text, DynamicString<char>& original) {
  const s32 e = FindFrom(text, kLastEntry, 0);
  const s32 end = e < 0 ? -1 : NextLineFeed(text, e);
  if (end < 0 || !StartsAt(text, end + 1, kPlaceholder)) return false;
  DynamicString<char> out;
  out.SetString(Bytes(text), end + 1);
  out.AddString(Bytes(text) + end + 1 + std::strlen(kPlaceholder));
  // Only a text that the insertion gives back exactly held it.
  DynamicString<char> again(out);
  if (!LwMenuAddPlaceholder(again) || !SameText(again, text)) return false;
  original = std::move(out);
  return true;
}

// ---- the whole rewrite ----

namespace {

// Menus in which every branch must come out again as it went in: the mark on the last line,
// and the mark inside a sub-menu with more lines after it.
const char* const kNeutralMenus[] = {
    "MenuSet 1\r\nMenuEntry 65537\r\n",
    "MenuSet 1\r\nMenuEntry 1 \"a\"\r\nMenuEntry 65537\r\nMenuEntry 0 .\r\nMenuEntry 2 \"b\"\r\n",
};

// The first of the branches `order` names (in the order of insertion, each inserted at the
// mark as a rewrite does) after which the removal no longer gives a neutral menu back; -1.
s32 FirstInvalidBranch(const Container<DynamicString<char>>& prepared, const DynamicArray<s32>& order) {
  for (const char* neutral : kNeutralMenus) {
    const DynamicString<char> menu(neutral);
    DynamicString<char> trial(menu);
    const s32 at = LwMenuInsertPoint(menu);
    for (s32 i = 0; i < order.count; ++i) {
      InsertAt(trial, at, Bytes(*prepared[order.data[i]]));
      if (!TakenOutAgain(trial, menu)) return order.data[i];
    }
  }
  return -1;
}

}  // namespace

void LwMenuRewriteText(const DynamicString<char>& menu, s32 choice, const Container<DynamicString<char>>& branches,
                       LwMenuRewrite& out) {
  out.text = menu;
  out.write = false;
  out.warnings.count = 0;
  out.invalidBranch = -1;
  if (choice != choice_Install && choice != choice_Remove) return;
  DynamicString<char>& text = out.text;
  const s32 length = text.Length();
  RemovePluginEntries(text);
  const bool removed = text.Length() != length;
  // What the removal could not take out must be taken out by hand.
  const bool remains = HoldsPluginEntries(text);
  const wchar_t* const unknown = L"Unknow LW menu format: ";

  const s32 marks = LwMenuCountMarks(text);
  if (marks != 1) {
    // Without a single mark nothing is inserted, but the old entries still go.
    if (choice != choice_Remove) out.warnings.Add(marks == 0 ? L"LW menu branches are missing: " : unknown);
    if (remains && (marks == 0 || choice == choice_Remove)) out.warnings.Add(unknown);
    out.write = removed;
    return;
  }

  if (choice == choice_Install) {
    Container<DynamicString<char>> prepared;
    for (const DynamicString<char>* b : branches) {
      DynamicString<char>* p = new DynamicString<char>(b ? Bytes(*b) : "");
      LwMenuPrepareBranch(*p);
      prepared.Move(p);
    }
    const DynamicString<char> cleaned(text);
    s32 at = LwMenuInsertPoint(text);
    // A mark on the last line without its line end gets one before anything is put after it.
    bool markEnded = NextLineFeed(text, FindFrom(text, kMark, 0)) >= 0;
    DynamicString<char> before;  // the text that taking the branches out again must give back
    DynamicArray<s32> inserted;  // the branches inserted, in the order inserted
    for (s32 k = prepared.count - 1; k >= 0; --k) {
      const DynamicString<char>& branch = *prepared[k];
      if (std::strstr(Bytes(text), Bytes(branch))) continue;
      if (!markEnded) {
        text.AddString("\r\n");
        at = text.Length();
        markEnded = true;
      }
      if (inserted.count == 0) before = text;
      InsertAt(text, at, Bytes(branch));
      inserted.Add(k);
    }
    // A branch that the removal would not take out again from any menu (or not cleanly) is
    // refused: the next run could never give back the user's own menu.
    out.invalidBranch = FirstInvalidBranch(prepared, inserted);
    if (out.invalidBranch >= 0) {
      out.text = menu;
      return;
    }
    // The user's own entries of the plug-in may keep the removal from taking the branches out
    // again: such a menu is left to the user, as one of unknown layout.
    if (inserted.count > 0 && !TakenOutAgain(text, before)) {
      text = cleaned;
      out.warnings.Add(unknown);
      out.write = removed;
      return;
    }
  }

  if (remains) out.warnings.Add(unknown);
  out.write = true;
}
