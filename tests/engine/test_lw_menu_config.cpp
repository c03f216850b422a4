// LightWave menu configuration: removing the plug-in's entries, inserting its branches, the
// warnings and errors of the rewrite, and the configuration check with a recording stand-in
// for the Modeler bundle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/engine/engine_fixtures.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/InstallReport.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"

using namespace engine_test;
using sysio_test::WaitForFile;

namespace {

// Lines of a menu file with CR LF ends.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Layout that the configuration check can prepare: "GraphEditor", then "_" as the last entry.
const std::string kDefaultLayout = Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 2 \"Box\" ",
                                         "MenuEntry 0 .", "MenuEntry 131072 1 GraphEditor",
                                         "MenuEntry 2 \"Graph\" ", "MenuEntry 131072 1 _"});

const std::string kBranchA = "BranchEntry 65536 \"Varo5 Modeling\" _\r\nBranchEntry 2 \"MENU_VORNA5_Start\" \"Start\" \r\n";
const std::string kBranchB = "BranchEntry 65536 \"Varo5 Tools\"\r\nBranchEntry 2 \"MENU_VORNA5_Tools\" \"Tools\" \r\n";
// The two branches as they stand in the menu file.
const std::string kInsertedA = "MenuEntry 1 \"Varo5 Modeling\" \r\nMenuEntry 2 \"MENU_VORNA5_Start\" \"Start\" \r\nMenuEntry 0 . \r\n";
const std::string kInsertedB = "MenuEntry 1 \"Varo5 Tools\"\r\nMenuEntry 2 \"MENU_VORNA5_Tools\" \"Tools\" \r\nMenuEntry 0 . \r\n";

// One LightWave batch with one menu transfer: the menu file "config/Modeler 2018.0", the branch
// folder "branches" (holding b_tools.cfg and a_model.cfg) and the Modeler bundle "Modeler.app".
class MenuTest : public ::testing::Test {
protected:
  TempDir t;
  ScopedEnv home{"HOME", t.path.c_str()};  // the lock of runs lives below it
  Container<InstallBatch> batches;
  InstallBatchProcessor processor{batches};
  LwInstallBatch* batch = nullptr;
  FileTransfer* transfer = nullptr;
  std::string menu, record;

  void SetUp() override {
    t.Dir("config");
    t.Dir("branches");
    t.File("branches/b_tools.cfg", kBranchB);
    t.File("branches/a_model.cfg", kBranchA);
    t.File("branches/notes.txt", "BranchEntry 65536 \"Varo5 Notes\"\r\n");
    menu = t / "config/Modeler 2018.0";
    record = t / "launched";
    MakeAppBundle(t / "Modeler.app", "com.newtek.LightWave.Modeler", "2018.0.7", record);
    batch = new LwInstallBatch(L"LightWave 2018.0");
    batch->configPath = t.Wide("config").c_str();
    batches.Move(batch);
    transfer = new FileTransfer(transfer_LwMenu, L"", L"%CONFIG_PATH%/Modeler 2018.0", false);
    transfer->source = t.Wide("branches").c_str();
    transfer->auxPath = t.Wide("Modeler.app").c_str();
    batch->transfers.Move(transfer);
  }

  bool Install(s32 choice) {
    batch->menuInstall.value = choice;
    return batch->DoMenuInstall(processor, *transfer);
  }
  e_InstallBatchFix Check(s32 choice) {
    batch->menuInstall.value = choice;
    return batch->CheckAndFix(*transfer);
  }
  std::vector<std::string> Report() const { return Texts(processor.report); }
  std::vector<std::string> Warnings() const { return Texts(processor.warnings); }
  std::vector<std::string> Errors() const { return Texts(processor.errors); }
};

}  // namespace

// ---- removal of the plug-in's entries ----

TEST_F(MenuTest, RemovalTable) {
  struct Case {
    const char* name;
    std::string before, after;
    bool leftOver = false;  // entries of the plug-in stay: a warning, the menu left to the user
  } cases[] = {
      {"a command that was the only item removes its sub-menus outwards while they become empty",
       Crlf({"MenuSet 1", "MenuEntry 1 \"Tools\"", "MenuEntry 1 \"VORNA\"", "MenuEntry 2 \"MENU_VORNA5_Start\"",
             "MenuEntry 0 .", "MenuEntry 0 .", "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 65537"})},
      {"an enclosing sub-menu with another item stays",
       Crlf({"MenuSet 1", "MenuEntry 1 \"Tools\"", "MenuEntry 2 \"Knife\"", "MenuEntry 1 \"VORNA\"",
             "MenuEntry 2 \"MENU_VORNA5_Start\"", "MenuEntry 0 .", "MenuEntry 0 .", "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 1 \"Tools\"", "MenuEntry 2 \"Knife\"", "MenuEntry 0 .", "MenuEntry 65537"})},
      {"a command after non-ASCII text is removed as a whole line",
       Crlf({"MenuSet 1", "MenuEntry 1 \"Werkzeuge\"", "MenuEntry 2 \"Gr\xC3\xB6\xC3\x9F" "e\" \"MENU_VORNA5_Size\"",
             "MenuEntry 2 \"Messer\"", "MenuEntry 0 .", "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 1 \"Werkzeuge\"", "MenuEntry 2 \"Messer\"", "MenuEntry 0 .", "MenuEntry 65537"})},
      {"a Varo5 sub-menu of sub-menus and plain lines goes through its matching end",
       Crlf({"MenuSet 1", "MenuEntry 1 \"Varo5 Main\"", "MenuEntry 1 \"Inner\"", "Comment inside", "MenuEntry 0 .",
             "Comment", "MenuEntry 0 .", "MenuEntry 2 \"Keep\"", "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 2 \"Keep\"", "MenuEntry 65537"})},
      {"a Varo5 sub-menu holding an entry of another kind stays",
       Crlf({"MenuSet 1", "MenuEntry 1 \"Varo5 Main\"", "MenuEntry 2 \"User tool\"", "MenuEntry 0 .",
             "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 1 \"Varo5 Main\"", "MenuEntry 2 \"User tool\"", "MenuEntry 0 .",
             "MenuEntry 65537"}),
       true},
      {"a Varo5 line of another entry kind stays",
       Crlf({"MenuSet 1", "MenuEntry 2 \"Varo5 Item\"", "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 2 \"Varo5 Item\"", "MenuEntry 65537"}), true},
      {"two Varo5 lines in a row at different columns both go",
       Crlf({"MenuSet 1", "Varo5 first", "    key \"x\" Varo5", "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 65537"})},
      {"an unclosed Varo5 sub-menu stays",
       Crlf({"MenuSet 1", "MenuEntry 65537", "MenuEntry 1 \"Varo5 Open\"", "Comment"}),
       Crlf({"MenuSet 1", "MenuEntry 65537", "MenuEntry 1 \"Varo5 Open\"", "Comment"}), true},
      {"line feeds alone",
       "MenuSet 1\nMenuEntry 1 \"Tools\"\nMenuEntry 1 \"VORNA\"\nMenuEntry 2 \"MENU_VORNA5_A\"\nMenuEntry 0 .\n"
       "MenuEntry 0 .\nMenuEntry 1 \"Varo5 B\"\nx\nMenuEntry 0 .\nMenuEntry 65537\n",
       "MenuSet 1\nMenuEntry 65537\n"},
      {"entries spread through the file all go, the lines between stay",
       Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_A\"", "MenuEntry 1 \"Varo5 B\"", "MenuEntry 1 \"In\"",
             "MenuEntry 0 .", "MenuEntry 0 .", "MenuEntry 2 \"Keep 1\"", "MenuEntry 1 \"Tools\"",
             "MenuEntry 2 \"MENU_VORNA5_C\"", "MenuEntry 2 \"MENU_VORNA5_D\"", "MenuEntry 0 .", "Varo5 plain",
             "MenuEntry 2 \"Keep 2\"", "MenuEntry 65537", "MenuEntry 1 \"VORNA\"", "MenuEntry 1 \"Varo5 E\"",
             "MenuEntry 0 .", "MenuEntry 2 \"MENU_VORNA5_F\"", "MenuEntry 0 .", "MenuEntry 2 \"Keep 3\""}),
       // The commands go first: "VORNA" still held "Varo5 E" then, and stays.
       Crlf({"MenuSet 1", "MenuEntry 2 \"Keep 1\"", "MenuEntry 2 \"Keep 2\"", "MenuEntry 65537",
             "MenuEntry 1 \"VORNA\"", "MenuEntry 0 .", "MenuEntry 2 \"Keep 3\""})},
      {"a Varo5 sub-menu whose entry of another kind goes as an indented Varo5 line goes too",
       Crlf({"MenuSet 1", "MenuEntry 1 \"Varo5 Main\"", "  MenuEntry 2 \"Varo5 Item\"", "Comment", "MenuEntry 0 .",
             "MenuEntry 65537"}),
       Crlf({"MenuSet 1", "MenuEntry 65537"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(menu, c.before);
    processor.report.Reset();
    processor.warnings.Reset();
    processor.menuManual = false;
    EXPECT_TRUE(Install(choice_Remove));
    EXPECT_EQ(ReadFile(menu), c.after);
    EXPECT_EQ(Report(), std::vector<std::string>{"Modifying: " + menu});
    EXPECT_EQ(Warnings(), c.leftOver ? std::vector<std::string>{"Unknow LW menu format: " + menu}
                                     : std::vector<std::string>{});
    EXPECT_EQ(processor.menuManual, c.leftOver);
    EXPECT_TRUE(Install(choice_Remove));  // removing again changes nothing
    EXPECT_EQ(ReadFile(menu), c.after);
  }
  EXPECT_TRUE(Errors().empty());
}

// ---- insertion of the branches ----

TEST_F(MenuTest, InsertionTable) {
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"at the next non-empty line after the mark, in ascending file order",
       Crlf({"MenuSet 1", "MenuEntry 65537", "", "MenuEntry 1 \"Modify\"", "MenuEntry 0 ."}),
       Crlf({"MenuSet 1", "MenuEntry 65537", ""}) + kInsertedA + kInsertedB +
           Crlf({"MenuEntry 1 \"Modify\"", "MenuEntry 0 ."})},
      {"old entries are replaced",
       Crlf({"MenuSet 1", "MenuEntry 65537"}) + kInsertedB + Crlf({"MenuEntry 1 \"X\"", "MenuEntry 2 \"MENU_VORNA5_Old\"",
                                                                   "MenuEntry 0 ."}),
       Crlf({"MenuSet 1", "MenuEntry 65537"}) + kInsertedA + kInsertedB},
      {"a mark on the last line without its line end gets one before the branches",
       "MenuSet 1\r\nMenuEntry 65537", "MenuSet 1\r\nMenuEntry 65537\r\n" + kInsertedA + kInsertedB},
      {"line feeds alone", "MenuSet 1\nMenuEntry 65537\nMenuEntry 2 \"Knife\"\n",
       "MenuSet 1\nMenuEntry 65537\n" + kInsertedA + kInsertedB + "MenuEntry 2 \"Knife\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(menu, c.before);
    EXPECT_TRUE(Install(choice_Install));
    EXPECT_EQ(ReadFile(menu), c.after);
    EXPECT_TRUE(Install(choice_Install));  // a second installation changes nothing
    EXPECT_EQ(ReadFile(menu), c.after);
  }
  EXPECT_TRUE(Warnings().empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(processor.menuManual || processor.closeHosts);
}

TEST_F(MenuTest, BranchAlreadyPresentIsNotInsertedAgain) {
  // A branch without the plug-in's markers survives the removal and is found in the file.
  t.File("branches/c_extra.cfg", "BranchEntry 65536 \"Extra\"\r\n");
  const std::string extra = "MenuEntry 1 \"Extra\"\r\nMenuEntry 0 . \r\n";
  const std::string before = Crlf({"MenuSet 1", "MenuEntry 65537"}) + extra;
  WriteFile(menu, before);
  EXPECT_TRUE(Install(choice_Install));
  EXPECT_EQ(ReadFile(menu), Crlf({"MenuSet 1", "MenuEntry 65537"}) + kInsertedA + kInsertedB + extra);
}

TEST_F(MenuTest, InstallThenRemoveGivesBackTheOriginalBytes) {
  const std::string original = Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 0 .", "MenuEntry 65537", "",
                                     "MenuEntry 1 \"Modify\"", "MenuEntry 0 ."});
  WriteFile(menu, original);
  ASSERT_TRUE(Install(choice_Install));
  ASSERT_NE(ReadFile(menu), original);
  ASSERT_TRUE(Install(choice_Remove));
  EXPECT_EQ(ReadFile(menu), original);
}

TEST(LwMenuText, PreparedBranch) {
  struct Case {
    std::string source, prepared;
  } cases[] = {
      {kBranchA, kInsertedA},
      {"BranchEntry 65536 \"A\" _\r\nBranchEntry 2 \"65536\" _\r\n",
       "MenuEntry 1 \"A\" \r\nMenuEntry 2 \"65536\" \r\nMenuEntry 0 . \r\n"},
      {"", "MenuEntry 0 . \r\n"},
  };
  for (const Case& c : cases) {
    DynamicString<char> text(c.source.c_str());
    LwMenuPrepareBranch(text);
    EXPECT_STREQ(text.data, c.prepared.c_str()) << c.source;
  }
}

// ---- warnings, errors and flags ----

TEST_F(MenuTest, WithoutASingleMarkTheOldEntriesStillGo) {
  const std::string none = Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_Old\"", "MenuEntry 2 \"Knife\""});
  const std::string noneAfter = Crlf({"MenuSet 1", "MenuEntry 2 \"Knife\""});
  const std::string two = Crlf({"MenuEntry 65537", "MenuEntry 1 \"Varo5 Old\"", "MenuEntry 0 .", "MenuEntry 65537"});
  const std::string twoAfter = Crlf({"MenuEntry 65537", "MenuEntry 65537"});
  // A sub-menu of the plug-in that also holds a user's entry cannot be taken out.
  const std::string stuck = Crlf({"MenuSet 1", "MenuEntry 1 \"Varo5 Old\"", "MenuEntry 2 \"User\"", "MenuEntry 0 ."});
  const std::string missing = "LW menu branches are missing: " + menu, unknown = "Unknow LW menu format: " + menu;
  struct Case {
    const char* name;
    std::string before;
    s32 choice;
    std::string after;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no mark, install", none, choice_Install, noneAfter, {missing}},
      {"two marks, install", two, choice_Install, twoAfter, {unknown}},
      {"no mark, remove", none, choice_Remove, noneAfter, {}},
      {"two marks, remove", two, choice_Remove, twoAfter, {}},
      {"no mark, remove, an entry stays", stuck, choice_Remove, stuck, {unknown}},
      {"no mark, install, an entry stays", stuck, choice_Install, stuck, {missing, unknown}},
      {"two marks, remove, nothing of the plug-in", twoAfter, choice_Remove, twoAfter, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(menu, c.before);
    processor.warnings.Reset();
    processor.report.Reset();
    processor.menuManual = false;
    EXPECT_TRUE(Install(c.choice));
    EXPECT_EQ(ReadFile(menu), c.after);
    EXPECT_EQ(Warnings(), c.warnings);
    EXPECT_EQ(processor.menuManual, !c.warnings.empty());
    // Written only when something was taken out.
    EXPECT_EQ(Report(), c.after == c.before ? std::vector<std::string>{} : std::vector<std::string>{"Modifying: " + menu});
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MenuTest, KeepChoiceTouchesNothing) {
  WriteFile(menu, "MenuSet 1\r\nMenuEntry 2 \"MENU_VORNA5_Old\"\r\n");
  EXPECT_TRUE(Install(choice_Keep));
  EXPECT_EQ(ReadFile(menu), "MenuSet 1\r\nMenuEntry 2 \"MENU_VORNA5_Old\"\r\n");
  EXPECT_TRUE(Report().empty() && Warnings().empty() && Errors().empty());
}

TEST_F(MenuTest, UnreadableMenuFilesAreErrorsThatCloseHosts) {
  t.Dir("config/Modeler 11");
  struct Case {
    std::string path;
    std::string bytes;  // written unless empty
    std::string error;
  } cases[] = {
      {"missing/Modeler 2018.0", "", "File not found: "},
      {"config/Modeler 11", "", "File not found: "},  // a folder
      // A zero byte would cut the text, and the rewrite would lose the rest.
      {"config/Modeler 2018.0", std::string("MenuSet 1\r\nMenuEntry 65537\r\n\0tail\r\n", 35), "Cannot read: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (!c.bytes.empty()) t.File(c.path, c.bytes);
    transfer->destination = t.Wide(c.path).c_str();
    processor.errors.Reset();
    processor.closeHosts = false;
    EXPECT_FALSE(Install(choice_Install));
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error + (t / c.path)});
    EXPECT_TRUE(processor.closeHosts);
    if (!c.bytes.empty()) {
      EXPECT_EQ(ReadFile(t / c.path), c.bytes);
    }
  }
  EXPECT_TRUE(Report().empty());
}

namespace {
// Every call a batch makes on its report, in order.
class RecordingReport : public InstallReport {
public:
  std::vector<std::string> calls;
  void AddReport(const wchar_t* prefix, const wchar_t* path) override {
    calls.push_back("report " + U(prefix) + (path ? " " + U(path) : ""));
  }
  void AddError(const wchar_t* message, const wchar_t* path) override {
    calls.push_back("error " + U(message) + U(path));
  }
  void AddWarning(const wchar_t* message, const wchar_t* path) override {
    calls.push_back("warning " + U(message) + U(path));
  }
  void SetCloseHosts() override { calls.push_back("close hosts"); }
  void SetMenuManual() override { calls.push_back("menu manual"); }
};
}  // namespace

TEST_F(MenuTest, ABatchTellsAnyReportWhatItDoes) {
  WriteFile(menu, Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_Old\""}));
  batch->menuInstall.value = choice_Install;
  RecordingReport report;
  EXPECT_TRUE(batch->Install(report));
  EXPECT_EQ(report.calls, (std::vector<std::string>{"warning LW menu branches are missing: " + menu, "menu manual",
                                                    "report Modifying: " + menu}));
  const std::string gone = t / "missing/Modeler 2018.0";
  transfer->destination = t.Wide("missing/Modeler 2018.0").c_str();
  report.calls.clear();
  EXPECT_FALSE(batch->Install(report));
  EXPECT_EQ(report.calls, (std::vector<std::string>{"error File not found: " + gone, "close hosts"}));
  EXPECT_TRUE(Report().empty() && Warnings().empty() && Errors().empty());  // the fixture's processor heard nothing
}

TEST_F(MenuTest, PermissionErrorsNameTheirCause) {
  chmod(t.path.c_str(), 0755);
  chmod((t / "config").c_str(), 0755);
  t.File("config/Modeler 2018.0", "MenuSet 1\r\nMenuEntry 65537\r\n");
  chmod(menu.c_str(), 0);
  t.Dir("locked");
  t.File("locked/Modeler 11", "MenuSet 1\r\n");
  chmod((t / "locked").c_str(), 0600);  // the file's status cannot be read
  const std::string locked = t / "locked/Modeler 11";
  const int failed = AsUnprivileged([&] {
    int mask = 0;
    if (Install(choice_Install) || Errors() != std::vector<std::string>{"Cannot open: " + menu}) mask |= 1;
    transfer->destination = W(locked).c_str();
    if (Install(choice_Remove) || Errors().size() != 2 || Errors()[1] != "Access denied to file: " + locked) mask |= 2;
    if (!processor.closeHosts) mask |= 4;
    return mask;
  });
  EXPECT_EQ(failed, 0);
  chmod((t / "locked").c_str(), 0755);
}

TEST_F(MenuTest, UnreadableBranchEndsTheRunWithoutWriting) {
  const std::string before = Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_Old\"", "MenuEntry 65537"});
  WriteFile(menu, before);
  t.File("branches/c_bad.cfg", std::string("BranchEntry\0", 12));
  EXPECT_FALSE(Install(choice_Install));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Cannot read file: " + (t / "branches/c_bad.cfg")});
  EXPECT_EQ(ReadFile(menu), before);
  EXPECT_TRUE(Report().empty());
}

TEST_F(MenuTest, FailedWriteKeepsTheOldFileAndWarns) {
  const std::string before = Crlf({"MenuSet 1", "MenuEntry 65537"});
  WriteFile(menu, before);
  {
    FileSizeLimit full(before.size() + 10);  // the branches do not fit
    EXPECT_TRUE(Install(choice_Install));
  }
  EXPECT_EQ(ReadFile(menu), before);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Cannot write: " + menu});
  EXPECT_TRUE(processor.menuManual);
  EXPECT_FALSE(processor.closeHosts);
  EXPECT_EQ(Report(), std::vector<std::string>{});  // "Modifying:" only once written
  EXPECT_EQ(sysio_test::List(t / "config"), std::vector<std::string>{"Modeler 2018.0"});
}

// ---- configuration check ----

TEST_F(MenuTest, CheckAndFixTable) {
  const std::string placeholder = "MenuEntry 1 \"a\"\nMenuEntry 0 .\n";
  struct Case {
    const char* name;
    s32 choice;
    bool exists;
    std::string before;
    e_InstallBatchFix fix;
    bool launched;
    std::string after;  // the file afterwards, when it exists
  } cases[] = {
      {"remove choice", choice_Remove, false, "", fix_None, false, ""},
      {"keep choice", choice_Keep, false, "", fix_None, false, ""},
      {"missing file: Modeler creates it", choice_Install, false, "", fix_ModelerLaunched, true, ""},
      {"one mark", choice_Install, true, Crlf({"MenuSet 1", "MenuEntry 65537"}), fix_None, false,
       Crlf({"MenuSet 1", "MenuEntry 65537"})},
      {"two marks", choice_Install, true, Crlf({"MenuEntry 65537", "MenuEntry 65537"}) + kDefaultLayout, fix_Impossible,
       false, Crlf({"MenuEntry 65537", "MenuEntry 65537"}) + kDefaultLayout},
      {"default layout", choice_Install, true, kDefaultLayout, fix_MenuPrepared, true, kDefaultLayout + placeholder},
      {"default layout, last line without its end", choice_Install, true, "MenuEntry 131072 1 GraphEditor\nMenuEntry 131072 1 _",
       fix_MenuPrepared, true, "MenuEntry 131072 1 GraphEditor\nMenuEntry 131072 1 _\n" + placeholder},
      {"an entry after the last one", choice_Install, true, kDefaultLayout + "MenuEntry 2 \"User\"\r\n", fix_Impossible,
       false, kDefaultLayout + "MenuEntry 2 \"User\"\r\n"},
      {"an entry after the last one, a tab after MenuEntry", choice_Install, true,
       kDefaultLayout + "MenuEntry\t2 \"User\"\r\n", fix_Impossible, false, kDefaultLayout + "MenuEntry\t2 \"User\"\r\n"},
      {"no GraphEditor", choice_Install, true, Crlf({"MenuSet 1", "MenuEntry 131072 1 _"}), fix_Impossible, false,
       Crlf({"MenuSet 1", "MenuEntry 131072 1 _"})},
      {"the last one before GraphEditor", choice_Install, true,
       Crlf({"MenuEntry 131072 1 _", "MenuEntry 131072 1 GraphEditor"}), fix_Impossible, false,
       Crlf({"MenuEntry 131072 1 _", "MenuEntry 131072 1 GraphEditor"})},
  };
  int n = 0;
  std::vector<std::string> notLaunched;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record = t / ("launched" + std::to_string(n++));
    MakeAppBundle(t / "Modeler.app", "com.newtek.LightWave.Modeler", "2018.0.7", record);
    if (c.exists)
      WriteFile(menu, c.before);
    else
      std::filesystem::remove(menu);
    EXPECT_EQ(Check(c.choice), c.fix);
    if (c.exists) {
      EXPECT_EQ(ReadFile(menu), c.after);
    }
    if (c.launched) {
      ASSERT_TRUE(WaitForFile(record));
      EXPECT_EQ(ReadFile(record), "0\n");  // started without arguments
    } else {
      notLaunched.push_back(record);
    }
  }
  for (const std::string& r : notLaunched) EXPECT_FALSE(Exists(r)) << r;

  // Other transfers need nothing.
  FileTransfer ext(transfer_LwExtensions, L"", L"%CONFIG_PATH%/Extensions 2018.0", false);
  batch->menuInstall.value = choice_Install;
  EXPECT_EQ(batch->CheckAndFix(ext), fix_None);
}

TEST_F(MenuTest, CheckAndFixWithoutALaunchableModeler) {
  transfer->auxPath = t.Wide("Nothing.app").c_str();
  std::filesystem::remove(menu);
  EXPECT_EQ(Check(choice_Install), fix_Impossible);
  EXPECT_FALSE(Exists(menu));

  // The prepared file is put back when Modeler cannot be started.
  WriteFile(menu, kDefaultLayout);
  EXPECT_EQ(Check(choice_Install), fix_Impossible);
  EXPECT_EQ(ReadFile(menu), kDefaultLayout);
}

TEST_F(MenuTest, CheckAndFixFailedWriteLaunchesNothing) {
  WriteFile(menu, kDefaultLayout);
  {
    FileSizeLimit full(kDefaultLayout.size() + 4);
    EXPECT_EQ(Check(choice_Install), fix_Impossible);
  }
  EXPECT_EQ(ReadFile(menu), kDefaultLayout);
  EXPECT_FALSE(Exists(record));
}

TEST_F(MenuTest, CheckAndFixResultsThroughTheProcessor) {
  WriteFile(menu, kDefaultLayout);
  batch->menuInstall.value = choice_Install;
  DynamicArray<e_InstallBatchFix> fixes;
  processor.CheckAndFix(fixes);
  ASSERT_EQ(fixes.count, 1);
  EXPECT_EQ(fixes.data[0], fix_MenuPrepared);
  ASSERT_TRUE(WaitForFile(record));
}

// ---- files the user may not write ----

TEST_F(MenuTest, AReadOnlyMenuFileIsNotReplaced) {
  chmod(t.path.c_str(), 0755);
  chmod((t / "config").c_str(), 0777);  // the folder would allow a replacement
  chmod((t / "branches").c_str(), 0755);
  const std::string withMark = Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_Old\"", "MenuEntry 65537"});
  struct Case {
    const char* name;
    std::string before;
    unsigned mode;
    s32 choice;
  } cases[] = {
      {"install, mode 444", withMark, 0444, choice_Install},
      {"remove, mode 444", withMark, 0444, choice_Remove},
      {"install, writable by its owner only", withMark, 0644, choice_Install},
  };
  // The menu file with `text` and `mode`, whatever mode the row before left it with.
  const auto putMenu = [&](const std::string& text, unsigned mode) {
    if (Exists(menu)) {
      EXPECT_EQ(chmod(menu.c_str(), 0644), 0) << menu;
    }
    WriteFile(menu, text);
    EXPECT_EQ(chmod(menu.c_str(), mode), 0) << menu;
  };
  test_support::TableRows rows(std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (test_support::MayWrite(c.mode) && test_support::SkipRowWithoutOtherUser(rows, c.name)) continue;
    putMenu(c.before, c.mode);
    const int failed = AsUnprivileged([&] {
      int mask = Install(c.choice) ? 0 : 1;
      if (Warnings() != std::vector<std::string>{"Cannot write: " + menu}) mask |= 2;
      if (!processor.menuManual || processor.closeHosts || !Errors().empty()) mask |= 4;
      return mask;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ReadFile(menu), c.before);
    EXPECT_EQ(sysio_test::ModeOf(menu), c.mode);
    EXPECT_EQ(sysio_test::List(t / "config"), std::vector<std::string>{"Modeler 2018.0"});
  }

  // The configuration check cannot prepare it either, and launches nothing.
  putMenu(kDefaultLayout, 0444);
  const int failed = AsUnprivileged([&] { return Check(choice_Install) == fix_Impossible ? 0 : 1; });
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(menu), kDefaultLayout);
  EXPECT_FALSE(Exists(record));
}

// ---- branch files that could not be taken out again ----

TEST_F(MenuTest, ABranchTheRemovalWouldNotTakeOutIsRefused) {
  const std::string before = Crlf({"MenuSet 1", "MenuEntry 1 \"Utilities\"", "MenuEntry 65537", "MenuEntry 0 .",
                                   "MenuEntry 2 \"MENU_VORNA5_Old\""});
  struct Case {
    const char* name;
    std::string branch;
  } cases[] = {
      {"line feeds and its own closing line",
       "MenuEntry 1 Varo5\n  MenuEntry 2 MENU_VORNA5_Start\nMenuEntry 0 .\n"},
      {"nothing of the plug-in in it", "BranchEntry 65536 \"Extras\" _\r\nBranchEntry 2 \"Extra\" _\r\n"},
      {"an item of another kind in its sub-menu", "BranchEntry 65536 \"Varo5 X\" _\r\nBranchEntry 2 \"Other\" _\r\n"},
      {"a command without its line end", "BranchEntry 65536 \"Varo5 Y\" _\r\nBranchEntry 2 \"MENU_VORNA5_Y\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.File("branches/c_bad.cfg", c.branch);
    WriteFile(menu, before);
    processor.errors.Reset();
    EXPECT_FALSE(Install(choice_Install));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Invalid LW menu branch: " + (t / "branches/c_bad.cfg")});
    EXPECT_EQ(ReadFile(menu), before);
  }
  EXPECT_TRUE(Report().empty());
  EXPECT_TRUE(Warnings().empty());
  EXPECT_FALSE(processor.closeHosts || processor.menuManual);
}

// ---- the shipped installation sources ----

namespace {

// The data folder shipped with the installer, found from this file's path (relative paths are
// relative to the folder of the test program, where it was compiled).
std::string ShippedDistData() {
  std::filesystem::path source(__FILE__);
  if (source.is_relative()) source = std::filesystem::read_symlink("/proc/self/exe").parent_path() / source;
  return (source.parent_path().parent_path().parent_path() / "Utility/Installer/DistData").lexically_normal().string();
}

}  // namespace

TEST_F(MenuTest, ShippedSourcesInstallAndRemoveBackToTheOriginalBytes) {
  const std::string dist = ShippedDistData();
  const std::string branches = dist + "/LightWave/Menu branches";
  ASSERT_FALSE(sysio_test::List(branches).empty()) << branches;
  transfer->source = W(branches).c_str();

  // Real-shaped menus: the mark inside an enclosing sub-menu, CR LF line ends.
  const std::string head = Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 131072 1 Box",
                                 "MenuEntry 131072 1 Ball", "MenuEntry 0 .", "MenuEntry 1 \"Utilities\"",
                                 "MenuEntry 1 \"Plugins\"", "MenuEntry 131072 1 LW_Command"});
  const std::string tail = Crlf({"MenuEntry 131072 1 GraphEditor", "MenuEntry 131072 1 _"});
  const std::string menus[] = {
      head + Crlf({"MenuEntry 65537 ", "MenuEntry 131072 1 Additional", "MenuEntry 0 .", "MenuEntry 0 ."}) + tail,
      head + Crlf({"MenuEntry 65537 ", "MenuEntry 0 .", "MenuEntry 0 ."}) + tail,
      head + Crlf({"MenuEntry 65537 ", "", "MenuEntry 1 \"Inner\"", "MenuEntry 131072 1 Knife", "MenuEntry 0 .",
                   "MenuEntry 0 .", "MenuEntry 0 ."}) + tail,
  };
  for (const std::string& original : menus) {
    SCOPED_TRACE(original);
    WriteFile(menu, original);
    ASSERT_TRUE(Install(choice_Install));
    const std::string installed = ReadFile(menu);
    for (const std::string& name : sysio_test::List(branches)) {
      DynamicString<char> branch(ReadFile(branches + "/" + name).c_str());
      LwMenuPrepareBranch(branch);
      EXPECT_NE(installed.find(branch.data), std::string::npos) << name;
    }
    ASSERT_TRUE(Install(choice_Install));
    EXPECT_EQ(ReadFile(menu), installed);
    ASSERT_TRUE(Install(choice_Remove));
    EXPECT_EQ(ReadFile(menu), original);
  }
  EXPECT_TRUE(Warnings().empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(processor.menuManual || processor.closeHosts);

  // Every extension template, in a real-shaped extension file.
  const std::string ext = t / "config/Extensions 2018.0";
  const std::string original =
      "{ Entry\r\n  Class \"CommandSequence\"\r\n  Name \"Knife\"\r\n  Module \"/Applications/LW/knife.plugin\"\r\n}\r\n"
      "{ Entry\r\n  Class \"MeshDataEdit\"\r\n  Name \"Box\"\r\n  Module \"/Applications/LW/box.plugin\"\r\n}\r\n";
  for (const std::string& name : sysio_test::List(dist + "/LightWave/Extensions")) {
    SCOPED_TRACE(name);
    FileTransfer extTransfer(transfer_LwExtensions, L"", L"%CONFIG_PATH%/Extensions 2018.0", false);
    extTransfer.source = W(dist + "/LightWave/Extensions/" + name).c_str();
    extTransfer.auxPath = t.Wide("plugins/Korvimo/Vorna5").c_str();
    WriteFile(ext, original);
    batch->filesInstall.value = choice_Install;
    ASSERT_TRUE(batch->DoExtensionsInstall(processor, extTransfer));
    EXPECT_NE(ReadFile(ext).find("vorna5.plugin"), std::string::npos);
    batch->filesInstall.value = choice_Remove;
    ASSERT_TRUE(batch->DoExtensionsInstall(processor, extTransfer));
    EXPECT_EQ(ReadFile(ext), original);
  }
  EXPECT_TRUE(Errors().empty());
}
