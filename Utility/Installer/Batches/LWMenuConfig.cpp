#include "Utility/Installer/Batches/LWMenuConfig.h"

#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Sort.h"
#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"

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

// Start of the line holding `from`, found by scanning backwards from `from` for a control
// byte; -1 when the scan reaches the start of the text without one.
s32 LineStartBefore(const DynamicString<char>& t, s32 from) {
  for (s32 j = from; j >= 0; --j)
    if (IsControl(t.data[j])) return j + 1;
  return -1;
}

void Erase(DynamicString<char>& t, s32 first, s32 last) { t.DelInterval(first, last); }

void InsertAt(DynamicString<char>& t, s32 pos, const char* what) {
  DynamicString<char> out;
  out.SetString(Bytes(t), pos);
  out.AddString(what, Bytes(t) + pos);
  t = std::move(out);
}

// Deletes the empty sub-menus that close at `at`, outwards, as long as the line before each
// closing line opens a sub-menu.
void CollapseEmptySubMenus(DynamicString<char>& t, s32 at) {
  while (StartsAt(t, at, kCloseLine)) {
    const s32 end = NextLineFeed(t, at);
    if (end < 0) return;
    const s32 prev = LineStartBefore(t, at - 3);
    if (prev < 0 || !StartsAt(t, prev, kOpen)) return;
    Erase(t, prev, end);
    at = prev;
  }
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

struct ByPath {
  bool operator()(const WFILE* a, const WFILE* b) const {
    if (!b) return false;
    if (!a) return true;
    return std::wcscmp(a->path, b->path) < 0;
  }
};

}  // namespace

// ---- text steps ----

void LwMenuRemoveCommandLines(DynamicString<char>& text) {
  for (;;) {
    const s32 i = FindFrom(text, kCommand, 0);
    if (i < 0) return;
    const s32 start = LineStartBefore(text, i - 1);
    if (start < 0) return;
    const s32 end = NextLineFeed(text, i);
    if (end < 0) return;
    Erase(text, start, end);
    CollapseEmptySubMenus(text, start);
  }
}

void LwMenuRemoveBranches(DynamicString<char>& text) {
  s32 from = 0;
  for (;;) {
    const s32 i = FindFrom(text, kBranch, from);
    if (i < 0) return;
    const s32 start = LineStartBefore(text, i - 1);
    if (start < 0) return;
    const s32 n = text.Length();
    s32 depth = 0, p = start;
    bool otherKind = false;
    do {
      if (text.data[p] == 'M') {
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
    if (depth > 0) return;  // the walk ran off the end: an unclosed sub-menu
    const s32 end = NextLineFeed(text, p);
    if (end < 0) return;
    Erase(text, start, end);
    from = start;
  }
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
  if (d < 0 || e < 0 || e < d || FindFrom(text, kEntry, e + 1) >= 0) return false;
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

bool LwMenuInstall(LwInstallBatch& batch, InstallBatchProcessor& processor, const FileTransfer& transfer) {
  const s32 choice = batch.menuInstall.value;
  if (choice != choice_Install && choice != choice_Remove) return true;
  const Path<wchar_t> menu = Destination(batch, transfer);
  DynamicString<char> text;
  // A file holding a zero byte fails here too: rewriting it would cut it at that byte.
  const int code = SysIO::ReadTextUTF8FileToDACSTR(menu.data, text);
  if (code != FileResult_Ok) {
    processor.AddError(ReadErrorPrefix(code), menu.data);
    processor.closeHosts = true;
    return false;
  }
  LwMenuRemoveCommandLines(text);
  LwMenuRemoveBranches(text);

  const s32 marks = LwMenuCountMarks(text);
  if (marks != 1) {
    if (choice != choice_Remove) {
      processor.AddWarning(marks == 0 ? L"LW menu branches are missing: " : L"Unknow LW menu format: ", menu.data);
      processor.menuManual = true;
    }
    return true;
  }
  s32 at = LwMenuInsertPoint(text);
  // A mark on the last line without its line end gets one before anything is put after it.
  bool markEnded = NextLineFeed(text, FindFrom(text, kMark, 0)) >= 0;

  if (choice == choice_Install) {
    Container<WFILE> files;
    SysIO::ScanFiles(files, transfer.source.data, L"*.cfg", false);
    SortCont(files.begin(), 0, files.count - 1, ByPath());
    for (s32 k = files.count - 1; k >= 0; --k) {
      const WFILE* f = files[k];
      if (!f) continue;
      DynamicString<char> branch;
      if (SysIO::ReadTextUTF8FileToDACSTR(f->path, branch) != FileResult_Ok) {
        processor.AddError(L"Cannot read file: ", f->path);
        return false;
      }
      LwMenuPrepareBranch(branch);
      if (std::strstr(Bytes(text), Bytes(branch))) continue;
      if (!markEnded) {
        text.AddString("\r\n");
        at = text.Length();
        markEnded = true;
      }
      InsertAt(text, at, Bytes(branch));
    }
  }

  processor.AddReport(L"Modifying:", menu.data);
  if (SysIO::WriteTextUTF8FileFromDACSTR(menu.data, text) != FileResult_Ok) {
    processor.AddWarning(L"Cannot write: ", menu.data);
    processor.menuManual = true;
  }
  return true;
}
