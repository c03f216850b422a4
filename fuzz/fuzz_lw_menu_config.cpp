// LightWave menu configuration text on arbitrary input: removing the plug-in's entries, the
// insertion mark, the placeholder and the branch form must stay inside the text and keep it
// well formed; removals never lengthen the text, removing the command lines twice changes
// nothing more than removing them once, and removing the plug-in's entries from the text
// without them changes nothing.
//
// The placeholder that the check puts in is known again, exactly in the texts that putting it
// in gives.
//
// The same text is then the menu file of a menu transfer in the program's scratch folder, run
// through the real operations. The check leaves the file as it was (the Modeler bundle it
// would launch does not exist), its own placeholder taken out of a file without a mark:
// nothing to fix with one mark, cannot be fixed otherwise.
// Removing writes the text without the plug-in's entries when it has one mark, and leaves it
// alone otherwise; installing inserts both branch files so that removing gives the text back,
// or leaves the file alone with a warning and the manual-menu flag when they would not come
// out again. The text function gives the same text as the file.
// fuzz-libs: engine
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const char* const kBranches[] = {
    "BranchEntry 65536 \"Varo5 Modeling\"\r\nBranchEntry 2 \"MENU_VORNA5_Start\" \"VORNA5 Start\" \r\n",
    "BranchEntry 65536 \"Varo5 Tools\"\r\nBranchEntry 2 \"MENU_VORNA5_Tools\" \"VORNA5 Tools\" \r\n",
};

std::string g_menu;  // the menu file
DynamicString<char> g_prepared[2];  // the branches as inserted

std::string Text(const DynamicString<char>& s) { return s.count > 1 ? std::string(s.data) : std::string(); }

// The batch and menu transfer of "Modeler 2018.0" in the scratch folder.
struct MenuHost {
  LwInstallBatch batch{L"LightWave 2018.0"};
  FileTransfer transfer{transfer_LwMenu, L"LightWave/Menu branches", L"%CONFIG_PATH%/Modeler 2018.0", false};

  MenuHost() {
    const std::string root = FuzzScratch() + "/lw_menu";
    static const bool made = [&] {
      std::filesystem::create_directories(root + "/config");
      std::filesystem::create_directories(root + "/branches");
      for (int i = 0; i < 2; ++i) {
        FuzzWriteFile(root + "/branches/" + std::to_string(i + 1) + "_vorna.cfg", kBranches[i], std::strlen(kBranches[i]));
        g_prepared[i].SetString(kBranches[i]);
        LwMenuPrepareBranch(g_prepared[i]);
      }
      g_menu = root + "/config/Modeler 2018.0";
      return true;
    }();
    (void)made;
    batch.configPath = fuzz_scratch::Wide(root + "/config");
    transfer.source = fuzz_scratch::Wide(root + "/branches");
    transfer.auxPath = fuzz_scratch::Wide(root + "/Missing Modeler.app");
    g_log_path = Path<wchar_t>(L"/dev/null");  // the check's lines about the missing Modeler
  }
};

// The plug-in's entries taken out of `text`.
std::string Removed(const std::string& text) {
  DynamicString<char> t;
  t.SetString(text.data(), static_cast<int>(text.size()));
  LwMenuRemoveCommandLines(t);
  LwMenuRemoveBranches(t);
  return Text(t);
}

// Whether `kept` (one mark, none of the plug-in's entries) comes back when both branches are
// put at its insertion point and taken out again. A mark on the last line without its line
// end gets one first, and that line end stays.
bool ComesOutAgain(const std::string& kept) {
  DynamicString<char> k;
  k.SetString(kept.data(), static_cast<int>(kept.size()));
  std::string before = kept;
  size_t at = static_cast<size_t>(LwMenuInsertPoint(k));
  if (before.find('\n', before.find("MenuEntry 65537")) == std::string::npos) {
    before += "\r\n";
    at = before.size();
  }
  const std::string both = Text(g_prepared[0]) + Text(g_prepared[1]);
  return Removed(before.substr(0, at) + both + before.substr(at)) == before;
}

// The real operations on `input` as the menu file; `cleaned` is the text without the
// plug-in's entries.
void RunOperations(const std::string& input, const DynamicString<char>& cleaned) {
  MenuHost host;
  const bool oneMark = LwMenuCountMarks(cleaned) == 1;

  FuzzWriteFile(g_menu, input.data(), input.size());
  host.batch.menuInstall.value = choice_Install;
  const e_InstallBatchFix fix = host.batch.CheckAndFix(host.transfer);
  DynamicString<char> original;
  original.SetString(input.data(), static_cast<int>(input.size()));
  Check(fix == (LwMenuCountMarks(original) == 1 ? fix_None : fix_Impossible));
  DynamicString<char> without;
  const bool placeholder = LwMenuCountMarks(original) == 0 && LwMenuTakePlaceholderOut(original, without);
  Check(FuzzReadFile(g_menu) == (placeholder ? Text(without) : input));

  // The removal takes the plug-in's entries out whatever the marks; what it cannot take out is
  // a warning for the user, and so is a missing or doubled mark when installing.
  const std::string kept = Text(cleaned);
  const bool remains = kept.find("MENU_VORNA5_") != std::string::npos || kept.find("Varo5") != std::string::npos;
  Container<InstallBatch> none;
  {
    FuzzWriteFile(g_menu, input.data(), input.size());
    InstallBatchProcessor processor(none);
    host.batch.menuInstall.value = choice_Remove;
    Check(host.batch.DoMenuInstall(processor, host.transfer));
    Check(processor.errors.count == 0);
    Check(processor.warnings.count == (remains ? 1 : 0) && processor.menuManual == remains);
    Check(FuzzReadFile(g_menu) == kept);
  }
  {
    FuzzWriteFile(g_menu, input.data(), input.size());
    InstallBatchProcessor processor(none);
    host.batch.menuInstall.value = choice_Install;
    const bool installed = host.batch.DoMenuInstall(processor, host.transfer);
    const std::string after = FuzzReadFile(g_menu);
    if (!oneMark) {
      const bool noMark = LwMenuCountMarks(cleaned) == 0;
      Check(installed && processor.errors.count == 0);
      Check(processor.warnings.count == (remains && noMark ? 2 : 1) && processor.menuManual && after == kept);
    } else {
      // The shipped branches are never refused; a menu from which they would not come out
      // again as they went in (the user's own entries of the plug-in, or a layout that puts
      // them into a sub-menu of the user's) is left to the user, without them.
      Check(installed && processor.errors.count == 0);
      bool all = true;
      for (const DynamicString<char>& branch : g_prepared) all = all && after.find(Text(branch)) != std::string::npos;
      if (all) {
        Check(processor.warnings.count == (remains ? 1 : 0) && processor.menuManual == remains);
        Check(after.size() >= kept.size() && std::memchr(after.data(), 0, after.size()) == nullptr);
        if (!remains) Check(Removed(after) == kept || Removed(after) == kept + "\r\n");
      } else {
        Check(processor.warnings.count == 1 && processor.menuManual && after == kept);
        Check(remains || !ComesOutAgain(kept));
      }
    }
  }
}

DynamicString<char> original(const std::string& input) {
  DynamicString<char> s;
  s.SetString(input.data(), static_cast<int>(input.size()));
  return s;
}

void CheckText(const DynamicString<char>& s) {
  Check(s.count >= 0 && s.count <= s.capacity);
  if (s.count > 0) Check(s.data[s.count - 1] == 0 && std::strlen(s.data) == static_cast<size_t>(s.count - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file reader refuses text holding a zero byte.
  if (size > (1u << 20) || std::memchr(data, 0, size)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  DynamicString<char> text;
  text.SetString(input.data(), static_cast<int>(size));
  const s32 before = text.Length();
  LwMenuRemoveCommandLines(text);
  CheckText(text);
  Check(text.Length() <= before);
  DynamicString<char> again(text);
  LwMenuRemoveCommandLines(again);
  Check(again == text);
  const s32 middle = text.Length();
  LwMenuRemoveBranches(text);
  CheckText(text);
  Check(text.Length() <= middle);
  DynamicString<char> twice(text);
  LwMenuRemoveCommandLines(twice);
  LwMenuRemoveBranches(twice);
  Check(twice == text);

  const s32 marks = LwMenuCountMarks(text);
  const s32 at = LwMenuInsertPoint(text);
  Check((marks == 0) == (at < 0));
  Check(at <= text.Length());

  DynamicString<char> prepared(text);
  DynamicString<char> taken;
  if (LwMenuAddPlaceholder(prepared)) {
    CheckText(prepared);
    Check(prepared.Length() > text.Length() && std::strstr(prepared.data, "MenuEntry 1 \"a\"\nMenuEntry 0 .\n"));
    // Taken out again: the text, or the text with the line end its last line got.
    Check(LwMenuTakePlaceholderOut(prepared, taken));
    CheckText(taken);
    Check(Text(taken) == Text(text) || Text(taken) == Text(text) + "\n");
  } else {
    Check(prepared == text);
  }
  // Only a text that putting the placeholder in gives holds it.
  if (LwMenuTakePlaceholderOut(text, taken)) {
    DynamicString<char> back(taken);
    Check(LwMenuAddPlaceholder(back) && Text(back) == Text(text));
  }

  DynamicString<char> branch(text);
  LwMenuPrepareBranch(branch);
  CheckText(branch);
  const s32 n = branch.Length();
  Check(n >= 16 && std::strcmp(branch.data + n - 16, "MenuEntry 0 . \r\n") == 0);

  // The whole rewrite as a text function: removing gives the text without the entries.
  LwMenuRewrite rewrite;
  Container<DynamicString<char>> none;
  LwMenuRewriteText(original(input), choice_Remove, none, rewrite);
  Check(rewrite.invalidBranch < 0 && Text(rewrite.text) == Text(text));

  RunOperations(input, text);
  return 0;
}
