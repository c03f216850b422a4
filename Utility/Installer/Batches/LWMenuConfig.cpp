#include "Utility/Installer/Batches/LWMenuConfig.h"

#include <cstring>
#include <utility>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Sort.h"
#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/InstallReport.h"

namespace {

constexpr const char* kMark = "MenuEntry 65537";
constexpr const char* kCommand = "MENU_VORNA5_";
constexpr const char* kBranch = "Varo5";
constexpr const char* kOpen = "MenuEntry 1 ";
constexpr const char* kCloseLine = "MenuEntry 0 .";
constexpr const char* kClose = "MenuEntry 0 ";
constexpr const char* kEntry = "MenuEntry ";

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

Path<wchar_t> Destination(const LwInstallBatch& batch, const FileTransfer& transfer) {
  Path<wchar_t> path(transfer.destination);
  batch.ReplacePathVariables(path);
  return path;
}

const wchar_t* ReadErrorPrefix(int code) {
  switch (code) {
    case FileResult_Missing:
      return L"File not found: ";
    case FileResult_NoStatus:
      return L"Access denied to file: ";
    case FileResult_NoOpenRead:
      return L"Cannot open: ";
    default:
      return L"Cannot read: ";
  }
}

bool LaunchModeler(const FileTransfer& transfer) {
  return SysIO::Execute(transfer.auxPath, DynamicString<wchar_t>(L""), false);
}

void RemovePluginEntries(DynamicString<char>& text) {
  LwMenuRemoveCommandLines(text);
  LwMenuRemoveBranches(text);
}

bool HoldsPluginEntries(const DynamicString<char>& text) {
  return std::strstr(Bytes(text), kCommand) || std::strstr(Bytes(text), kBranch);
}

// Whether removing the plug-in's entries from `text` gives exactly `expected`.
bool TakenOutAgain(const DynamicString<char>& text, const DynamicString<char>& expected) {
  DynamicString<char> copy(text);
  RemovePluginEntries(copy);
  return copy.Length() == expected.Length() && std::memcmp(Bytes(copy), Bytes(expected), copy.Length()) == 0;
}

// Writes the rewritten menu file; a failed write leaves the old file and the menu to the user.
void WriteMenu(InstallReport& report, const Path<wchar_t>& menu, const DynamicString<char>& text) {
  report.AddReport(L"Modifying:", menu.data);
  if (SysIO::WriteTextUTF8FileFromDACSTR(menu.data, text) != FileResult_Ok) {
    report.AddWarning(L"Cannot write: ", menu.data);
    report.SetMenuManual();
  }
}

struct ByPath {
  bool operator()(const WFILE* a, const WFILE* b) const {
    if (!b) return false;
    if (!a) return true;
    return std::wcscmp(a->path, b->path) < 0;
  }
};

}  // namespace

// ---- text steps ----

// Both removals compact the text in place, in one pass: text.data[0, w) is the text kept so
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

void LwMenuRemoveBranches(DynamicString<char>& text) {
  if (text.count <= 1) return;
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
  const s32 d = FindFrom(text, "MenuEntry 131072 1 GraphEditor", 0);
  const s32 e = FindFrom(text, "MenuEntry 131072 1 _", 0);
  if (d < 0 || e < 0 || e < d || FindFrom(text, "MenuEntry", e + 1) >= 0) return false;
  constexpr const char* kPlaceholder = "MenuEntry 1 \"a\"\nMenuEntry 0 .\n";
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

// ---- operations of a menu transfer ----

e_InstallBatchFix LwMenuCheckAndFix(LwInstallBatch& batch, const FileTransfer& transfer) {
  if (batch.menuInstall.value != choice_Install || transfer.type != transfer_LwMenu) return fix_None;
  const Path<wchar_t> menu = Destination(batch, transfer);
  DynamicString<char> text;
  if (SysIO::ReadTextUTF8FileToDACSTR(menu.data, text) != FileResult_Ok)
    return LaunchModeler(transfer) ? fix_ModelerLaunched : fix_Impossible;
  const s32 marks = LwMenuCountMarks(text);
  if (marks == 1) return fix_None;
  if (marks > 1) return fix_Impossible;
  const DynamicString<char> original(text);
  if (!LwMenuAddPlaceholder(text)) return fix_Impossible;
  if (SysIO::WriteTextUTF8FileFromDACSTR(menu.data, text) != FileResult_Ok) return fix_Impossible;
  if (LaunchModeler(transfer)) return fix_MenuPrepared;
  SysIO::WriteTextUTF8FileFromDACSTR(menu.data, original);
  return fix_Impossible;
}

bool LwMenuInstall(LwInstallBatch& batch, InstallReport& report, const FileTransfer& transfer) {
  const s32 choice = batch.menuInstall.value;
  if (choice != choice_Install && choice != choice_Remove) return true;
  const Path<wchar_t> menu = Destination(batch, transfer);
  DynamicString<char> text;
  // A file holding a zero byte fails here too: rewriting it would cut it at that byte.
  const int code = SysIO::ReadTextUTF8FileToDACSTR(menu.data, text);
  if (code != FileResult_Ok) {
    report.AddError(ReadErrorPrefix(code), menu.data);
    report.SetCloseHosts();
    return false;
  }
  const s32 length = text.Length();
  RemovePluginEntries(text);
  const bool removed = text.Length() != length;
  // What the removal could not take out must be taken out by hand.
  const bool remains = HoldsPluginEntries(text);

  const s32 marks = LwMenuCountMarks(text);
  if (marks != 1) {
    // Without a single mark nothing is inserted, but the old entries still go.
    if (choice != choice_Remove) {
      report.AddWarning(marks == 0 ? L"LW menu branches are missing: " : L"Unknow LW menu format: ", menu.data);
      report.SetMenuManual();
    }
    if (remains && (marks == 0 || choice == choice_Remove)) {
      report.AddWarning(L"Unknow LW menu format: ", menu.data);
      report.SetMenuManual();
    }
    if (removed) WriteMenu(report, menu, text);
    return true;
  }
  s32 at = LwMenuInsertPoint(text);
  // A mark on the last line without its line end gets one before anything is put after it.
  bool markEnded = NextLineFeed(text, FindFrom(text, kMark, 0)) >= 0;

  if (choice == choice_Install) {
    Container<WFILE> files;
    SysIO::ScanFiles(files, transfer.source.data, L"*.cfg", false);
    SortCont(files.begin(), 0, files.count - 1, ByPath());
    DynamicString<char> before;  // the text that taking the branches out again must give back
    std::vector<std::pair<const wchar_t*, DynamicString<char>>> inserted;  // in insertion order
    for (s32 k = files.count - 1; k >= 0; --k) {
      const WFILE* f = files[k];
      if (!f) continue;
      DynamicString<char> branch;
      if (SysIO::ReadTextUTF8FileToDACSTR(f->path, branch) != FileResult_Ok) {
        report.AddError(L"Cannot read file: ", f->path);
        return false;
      }
      LwMenuPrepareBranch(branch);
      if (std::strstr(Bytes(text), Bytes(branch))) continue;
      if (!markEnded) {
        text.AddString("\r\n");
        at = text.Length();
        markEnded = true;
      }
      if (inserted.empty()) before = text;
      InsertAt(text, at, Bytes(branch));
      inserted.emplace_back(f->path, std::move(branch));
    }
    // A branch that the removal would not take out again (or not cleanly) is refused before the
    // file is written: the next run could never give back the user's own menu.
    if (!inserted.empty() && !TakenOutAgain(text, before)) {
      DynamicString<char> trial(before);
      const wchar_t* culprit = inserted.back().first;
      for (const auto& [path, branch] : inserted) {
        InsertAt(trial, at, Bytes(branch));
        if (!TakenOutAgain(trial, before)) {
          culprit = path;
          break;
        }
      }
      report.AddError(L"Invalid LW menu branch: ", culprit);
      return false;
    }
  }

  if (remains) {
    report.AddWarning(L"Unknow LW menu format: ", menu.data);
    report.SetMenuManual();
  }
  WriteMenu(report, menu, text);
  return true;
}
