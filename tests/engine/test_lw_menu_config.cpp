// LightWave menu configuration: removing the plug-in's entries, inserting its branches, the
// warnings and errors of the rewrite, and the configuration check with a recording stand-in
// for the Modeler bundle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "tests/engine/engine_fixtures.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/InstallReport.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"
#include "Utility/Installer/Batches/ModelerWatch.h"

using namespace engine_test;
using sysio_test::WaitForFile;

namespace {

// Lines of a menu file with CR LF ends.
std::string Crlf(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, so results can be joined with + without running two lines
  // together.
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Layout that the configuration check can prepare: "GraphEditor", then "_" as the last entry.
const std::string kDefaultLayout = Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 2 \"Box\" ",
                                         "MenuEntry 0 .", "MenuEntry 131072 1 GraphEditor",
                                         "MenuEntry 2 \"Graph\" ", "MenuEntry 131072 1 _"});

// In the menu file BranchEntry becomes MenuEntry, the kind 65536 becomes 1, and a final underscore
// goes while the space before it stays. A closing line "MenuEntry 0 . " is added, because a branch
// file leaves its sub-menu open.
const std::string kBranchA = "BranchEntry 65536 \"Varo5 Modeling\" _\r\nBranchEntry 2 \"MENU_VORNA5_Start\" \"Start\" \r\n";
// Its first line has no underscore, so the inserted form has no space before the line end either,
// unlike that of the first branch.
const std::string kBranchB = "BranchEntry 65536 \"Varo5 Tools\"\r\nBranchEntry 2 \"MENU_VORNA5_Tools\" \"Tools\" \r\n";
// The two branches as they stand in the menu file.
const std::string kInsertedA = "MenuEntry 1 \"Varo5 Modeling\" \r\nMenuEntry 2 \"MENU_VORNA5_Start\" \"Start\" \r\nMenuEntry 0 . \r\n";
// Compared byte for byte, including the spaces before the line ends, which come from the branch
// text and the added closing line.
const std::string kInsertedB = "MenuEntry 1 \"Varo5 Tools\"\r\nMenuEntry 2 \"MENU_VORNA5_Tools\" \"Tools\" \r\nMenuEntry 0 . \r\n";

// One LightWave batch with one menu transfer: the menu file "config/Modeler 2018.0", the branch
// folder "branches" (holding b_tools.cfg and a_model.cfg) and the Modeler bundle "Modeler.app".
class MenuTest : public ::testing::Test {
protected:
  TempDir t;
  // Built from t.path, so it must be declared after t.
  ScopedEnv home{"HOME", t.path.c_str()};  // the lock of runs lives below it
  std::string log;
  ModelerWatch modelers;  // as the installer keeps it from check to check
  Container<InstallBatch> batches;
  InstallBatchProcessor processor{batches};
  // Raw pointers to objects handed to containers in SetUp; the tests change choices, paths and
  // destinations through them.
  LwInstallBatch* batch = nullptr;
  FileTransfer* transfer = nullptr;
  std::string menu, record;

  // The branch files are created in the reverse of their name order, so the expected order,
  // a_model before b_tools, cannot come from creation alone. The notes.txt holds a valid-looking
  // branch that must not be inserted, as its name does not end in .cfg.
  void SetUp() override {
    t.Dir("config");
    t.Dir("branches");
    t.File("branches/b_tools.cfg", kBranchB);
    t.File("branches/a_model.cfg", kBranchA);
    t.File("branches/notes.txt", "BranchEntry 65536 \"Varo5 Notes\"\r\n");
    menu = t / "config/Modeler 2018.0";
    record = t / "launched";
    log = t / "vorna.log";
    g_log_path = Path<wchar_t>(t.Wide("vorna.log").c_str());
    MakeAppBundle(t / "Modeler.app", "com.newtek.LightWave.Modeler", "2018.0.7", record);
    batch = new LwInstallBatch(L"LightWave 2018.0");
    batch->configPath = t.Wide("config").c_str();
    // The batch is given a pointer to the fixture's watch, so what one check learns about a
    // started Modeler is there for the next check.
    batch->modelers = &modelers;
    batches.Move(batch);
    transfer = new FileTransfer(transfer_LwMenu, L"", L"%CONFIG_PATH%/Modeler 2018.0", false);
    transfer->source = t.Wide("branches").c_str();
    transfer->auxPath = t.Wide("Modeler.app").c_str();
    batch->transfers.Move(transfer);
  }

  // Runs only the menu transfer and returns its success. Note that a warning still gives true:
  // only errors make it false.
  bool Install(s32 choice) {
    batch->menuInstall.value = choice;
    return batch->DoMenuInstall(processor, *transfer);
  }
  // The check uses the same choice as the installation, but returns what the user has to wait for
  // or do next, and writes nothing to the processor's report.
  e_InstallBatchFix Check(s32 choice) {
    batch->menuInstall.value = choice;
    return batch->CheckAndFix(*transfer);
  }
  // The log path is global, so it is reset; otherwise later tests would log into the folder of
  // this one.
  void TearDown() override { g_log_path = Path<wchar_t>(); }
  // The log's lines since the last call, without their time stamps.
  std::vector<std::string> NewLogLines() {
    // Starts at logRead and stops at the last line feed. A line without its end is left for the
    // next call, since logRead moves only past complete lines.
    std::vector<std::string> out;
    const std::string text = Exists(log) ? ReadFile(log) : std::string();
    for (size_t end = text.find('\n', logRead); end != std::string::npos; logRead = end + 1, end = text.find('\n', logRead)) {
      const std::string line = text.substr(logRead, end - logRead);
      // A stamp is an opening bracket, 19 characters, then a closing bracket and a space at
      // positions 20 and 21, so the message begins at position 22. Lines of another shape are kept
      // whole.
      const bool stamped = line.size() >= 22 && line[0] == '[' && line.compare(20, 2, "] ") == 0;
      out.push_back(stamped ? line.substr(22) : line);
    }
    return out;
  }
  // Position in the log file of the first byte not yet returned.
  size_t logRead = 0;
  std::vector<std::string> Report() const { return Texts(processor.report); }
  std::vector<std::string> Warnings() const { return Texts(processor.warnings); }
  std::vector<std::string> Errors() const { return Texts(processor.errors); }
};

}  // namespace

// ---- removal of the plug-in's entries ----

TEST_F(MenuTest, RemovalTable) {
  // A Varo5 sub-menu goes whole only if it is closed and holds nothing but sub-menus and plain
  // lines. An entry of another kind, as in "User tool", keeps all of it, so that no item of the
  // user is lost. The same entry line stays at the start of a line, but goes when it is indented.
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
    // One processor serves all rows, so report, warnings and the flag are cleared here. The errors
    // are not, which lets the check after the loop cover every row.
    processor.report.Reset();
    processor.warnings.Reset();
    processor.menuManual = false;
    EXPECT_TRUE(Install(choice_Remove));
    EXPECT_EQ(ReadFile(menu), c.after);
    EXPECT_EQ(Report(), std::vector<std::string>{"Modifying: " + menu});
    EXPECT_EQ(Warnings(), c.leftOver ? std::vector<std::string>{"Unknow LW menu format: " + menu}
                                     : std::vector<std::string>{});
    EXPECT_EQ(processor.menuManual, c.leftOver);
    // The second removal finds nothing more to take out, which shows that one pass reaches the
    // final state even where entries are left over.
    EXPECT_TRUE(Install(choice_Remove));  // removing again changes nothing
    EXPECT_EQ(ReadFile(menu), c.after);
  }
  EXPECT_TRUE(Errors().empty());
}

// ---- insertion of the branches ----

TEST_F(MenuTest, InsertionTable) {
  // The mark is the line "MenuEntry 65537". The branches go before the next line that is not
  // blank, so a blank line directly after the mark stays where it is.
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
  // Each row runs on the bytes the installation left: the second run removes the branches and
  // inserts them again at the same place. If the place depended on the old branches, they would
  // move or double.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(menu, c.before);
    EXPECT_TRUE(Install(choice_Install));
    EXPECT_EQ(ReadFile(menu), c.after);
    EXPECT_TRUE(Install(choice_Install));  // a second installation changes nothing
    EXPECT_EQ(ReadFile(menu), c.after);
  }
  // Nothing is reset between the rows, so these checks hold for all installations above together.
  EXPECT_TRUE(Warnings().empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(processor.menuManual || processor.closeHosts);
}

// A branch whose prepared form already stands in the menu is left out of the insertion. In the
// test of refused branches below, one without the plug-in's text is an error instead; the menu
// there does not hold it.
TEST_F(MenuTest, BranchAlreadyPresentIsNotInsertedAgain) {
  // A branch without the plug-in's markers survives the removal and is found in the file.
  t.File("branches/c_extra.cfg", "BranchEntry 65536 \"Extra\"\r\n");
  const std::string extra = "MenuEntry 1 \"Extra\"\r\nMenuEntry 0 . \r\n";
  const std::string before = Crlf({"MenuSet 1", "MenuEntry 65537"}) + extra;
  WriteFile(menu, before);
  EXPECT_TRUE(Install(choice_Install));
  // The two other branches go in directly after the mark and so before the extra one, which
  // appears once and where it was.
  EXPECT_EQ(ReadFile(menu), Crlf({"MenuSet 1", "MenuEntry 65537"}) + kInsertedA + kInsertedB + extra);
}

// The blank line after the mark is the delicate part: the branches are inserted behind it, and the
// removal must neither take it along nor add another.
TEST_F(MenuTest, InstallThenRemoveGivesBackTheOriginalBytes) {
  const std::string original = Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 0 .", "MenuEntry 65537", "",
                                     "MenuEntry 1 \"Modify\"", "MenuEntry 0 ."});
  WriteFile(menu, original);
  ASSERT_TRUE(Install(choice_Install));
  // Without this check an installation that did nothing would pass as well.
  ASSERT_NE(ReadFile(menu), original);
  ASSERT_TRUE(Install(choice_Remove));
  EXPECT_EQ(ReadFile(menu), original);
}

TEST(LwMenuText, PreparedBranch) {
  // The number 65536 is changed only as the kind of an entry: the quoted "65536" in the second row
  // is a name and stays. An empty branch still gets the closing line.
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
  // Three menus: no mark, two marks, and one where a user's entry holds the plug-in's sub-menu in
  // place. In each, the branches have no clear place to go, and what can be removed is removed all
  // the same.
  const std::string none = Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_Old\"", "MenuEntry 2 \"Knife\""});
  const std::string noneAfter = Crlf({"MenuSet 1", "MenuEntry 2 \"Knife\""});
  const std::string two = Crlf({"MenuEntry 65537", "MenuEntry 1 \"Varo5 Old\"", "MenuEntry 0 .", "MenuEntry 65537"});
  const std::string twoAfter = Crlf({"MenuEntry 65537", "MenuEntry 65537"});
  // A sub-menu of the plug-in that also holds a user's entry cannot be taken out.
  const std::string stuck = Crlf({"MenuSet 1", "MenuEntry 1 \"Varo5 Old\"", "MenuEntry 2 \"User\"", "MenuEntry 0 ."});
  // The first text stands for a menu without a mark, the second for one with several marks or with
  // entries that could not be removed.
  const std::string missing = "LW menu branches are missing: " + menu, unknown = "Unknow LW menu format: " + menu;
  // A removal needs no mark, so its absence is worth a warning only for an installation. The row
  // with no mark and a stuck entry gets both warnings in this order.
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
    // True even with warnings, because the run could go on; the flag menuManual tells that the
    // user has to finish the menu.
    EXPECT_TRUE(Install(c.choice));
    EXPECT_EQ(ReadFile(menu), c.after);
    EXPECT_EQ(Warnings(), c.warnings);
    // The flag is set exactly when a row expects a warning.
    EXPECT_EQ(processor.menuManual, !c.warnings.empty());
    // Written only when something was taken out.
    EXPECT_EQ(Report(), c.after == c.before ? std::vector<std::string>{} : std::vector<std::string>{"Modifying: " + menu});
  }
  EXPECT_TRUE(Errors().empty());
}

// The entry would be taken out by an install as well as a remove, so its survival shows that
// neither ran.
TEST_F(MenuTest, KeepChoiceTouchesNothing) {
  WriteFile(menu, "MenuSet 1\r\nMenuEntry 2 \"MENU_VORNA5_Old\"\r\n");
  EXPECT_TRUE(Install(choice_Keep));
  EXPECT_EQ(ReadFile(menu), "MenuSet 1\r\nMenuEntry 2 \"MENU_VORNA5_Old\"\r\n");
  EXPECT_TRUE(Report().empty() && Warnings().empty() && Errors().empty());
}

TEST_F(MenuTest, UnreadableMenuFilesAreErrorsThatCloseHosts) {
  // A folder under the name of a menu file, which must be reported like a missing file.
  t.Dir("config/Modeler 11");
  // The rows go through the install choice only. A file that is refused keeps its bytes, including
  // those behind the zero byte.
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
    // A full path without a placeholder, so the batch's configPath plays no part in these rows.
    transfer->destination = t.Wide(c.path).c_str();
    // Cleared for each row, since the comparison expects one error and the flag must be set anew.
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
  // All kinds of calls go into one list, because the test compares their order across kinds, which
  // separate lists for reports, warnings and errors would lose.
  std::vector<std::string> calls;
  // The path may be null here, and then only the prefix is recorded; the other two calls join
  // message and path without a space, as the messages end in their own.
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

// Calls the batch's Install directly with another report than the processor, to show that a batch
// knows its report only through the interface.
TEST_F(MenuTest, ABatchTellsAnyReportWhatItDoes) {
  WriteFile(menu, Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_Old\""}));
  batch->menuInstall.value = choice_Install;
  RecordingReport report;
  EXPECT_TRUE(batch->Install(report));
  // The warning and its flag come before the line about modifying, which is reported once the file
  // has been written.
  EXPECT_EQ(report.calls, (std::vector<std::string>{"warning LW menu branches are missing: " + menu, "menu manual",
                                                    "report Modifying: " + menu}));
  const std::string gone = t / "missing/Modeler 2018.0";
  transfer->destination = t.Wide("missing/Modeler 2018.0").c_str();
  // Cleared so that the second list holds the failed run alone.
  report.calls.clear();
  EXPECT_FALSE(batch->Install(report));
  EXPECT_EQ(report.calls, (std::vector<std::string>{"error File not found: " + gone, "close hosts"}));
  EXPECT_TRUE(Report().empty() && Warnings().empty() && Errors().empty());  // the fixture's processor heard nothing
}

// Two causes are kept apart. A file with mode 0 is found but cannot be opened, while a folder with
// mode 0600 lacks the right to search it, so even the status of the file inside is refused.
TEST_F(MenuTest, PermissionErrorsNameTheirCause) {
  chmod(t.path.c_str(), 0755);
  chmod((t / "config").c_str(), 0755);
  t.File("config/Modeler 2018.0", "MenuSet 1\r\nMenuEntry 65537\r\n");
  chmod(menu.c_str(), 0);
  t.Dir("locked");
  t.File("locked/Modeler 11", "MenuSet 1\r\n");
  chmod((t / "locked").c_str(), 0600);  // the file's status cannot be read
  const std::string locked = t / "locked/Modeler 11";
  // The errors pile up across the two runs, so the second part expects two of them and looks at
  // the last. Bit 1 is for the file, 2 for the folder, 4 for the flag.
  const int failed = AsUnprivileged([&] {
    int mask = 0;
    if (Install(choice_Install) || Errors() != std::vector<std::string>{"Cannot open: " + menu}) mask |= 1;
    transfer->destination = W(locked).c_str();
    if (Install(choice_Remove) || Errors().size() != 2 || Errors()[1] != "Access denied to file: " + locked) mask |= 2;
    if (!processor.closeHosts) mask |= 4;
    return mask;
  });
  EXPECT_EQ(failed, 0);
  // The search right is given back so that the temporary folder can be emptied.
  chmod((t / "locked").c_str(), 0755);
}

// The bad branch comes last by name, after two good ones, and still nothing is written: even the
// old entry stays. The length 12 counts the zero byte after the 11 letters.
TEST_F(MenuTest, UnreadableBranchEndsTheRunWithoutWriting) {
  const std::string before = Crlf({"MenuSet 1", "MenuEntry 2 \"MENU_VORNA5_Old\"", "MenuEntry 65537"});
  WriteFile(menu, before);
  t.File("branches/c_bad.cfg", std::string("BranchEntry\0", 12));
  EXPECT_FALSE(Install(choice_Install));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Cannot read file: " + (t / "branches/c_bad.cfg")});
  EXPECT_EQ(ReadFile(menu), before);
  EXPECT_TRUE(Report().empty());
}

// Unlike a failed write of the extension file, this is a warning. The run returns true, asks for
// the menu to be done by hand, and does not ask for the hosts to be closed.
TEST_F(MenuTest, FailedWriteKeepsTheOldFileAndWarns) {
  const std::string before = Crlf({"MenuSet 1", "MenuEntry 65537"});
  WriteFile(menu, before);
  {
    // The old menu has 28 bytes, so the limit is 38, and either branch alone is longer than the 10
    // bytes left.
    FileSizeLimit full(before.size() + 10);  // the branches do not fit
    EXPECT_TRUE(Install(choice_Install));
  }
  EXPECT_EQ(ReadFile(menu), before);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Cannot write: " + menu});
  EXPECT_TRUE(processor.menuManual);
  EXPECT_FALSE(processor.closeHosts);
  EXPECT_EQ(Report(), std::vector<std::string>{});  // "Modifying:" only once written
  // The listing shows that no temporary file of the failed write was left.
  EXPECT_EQ(sysio_test::List(t / "config"), std::vector<std::string>{"Modeler 2018.0"});
}

// ---- configuration check ----

TEST_F(MenuTest, CheckAndFixTable) {
  // An empty sub-menu named "a" with plain line feeds. The exact bytes matter: the same sub-menu
  // with CR LF ends, after a blank line, with an item in it or standing twice is not taken for the
  // installer's own, and the menu counts as impossible to prepare.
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
      // Its own placeholder, as an earlier check left it: Modeler once more, the file as it is.
      {"its placeholder", choice_Install, true, kDefaultLayout + placeholder, fix_MenuPrepared, true,
       kDefaultLayout + placeholder},
      {"its placeholder before the lines without entries after the last one", choice_Install, true,
       kDefaultLayout + placeholder + "\r\n; end\r\n", fix_MenuPrepared, true, kDefaultLayout + placeholder + "\r\n; end\r\n"},
      {"its placeholder after a last line that had no line end", choice_Install, true,
       "MenuEntry 131072 1 GraphEditor\nMenuEntry 131072 1 _\n" + placeholder, fix_MenuPrepared, true,
       "MenuEntry 131072 1 GraphEditor\nMenuEntry 131072 1 _\n" + placeholder},
      {"a sub-menu a with an entry after the last one", choice_Install, true,
       kDefaultLayout + "MenuEntry 1 \"a\"\nMenuEntry 2 \"User\"\nMenuEntry 0 .\n", fix_Impossible, false,
       kDefaultLayout + "MenuEntry 1 \"a\"\nMenuEntry 2 \"User\"\nMenuEntry 0 .\n"},
      {"its placeholder and a further entry", choice_Install, true, kDefaultLayout + placeholder + "MenuEntry 2 \"User\"\r\n",
       fix_Impossible, false, kDefaultLayout + placeholder + "MenuEntry 2 \"User\"\r\n"},
      {"its placeholder twice", choice_Install, true, kDefaultLayout + placeholder + placeholder, fix_Impossible, false,
       kDefaultLayout + placeholder + placeholder},
      {"a sub-menu a with CR LF ends", choice_Install, true, kDefaultLayout + "MenuEntry 1 \"a\"\r\nMenuEntry 0 .\r\n",
       fix_Impossible, false, kDefaultLayout + "MenuEntry 1 \"a\"\r\nMenuEntry 0 .\r\n"},
      {"its placeholder after a blank line", choice_Install, true, kDefaultLayout + "\r\n" + placeholder, fix_Impossible,
       false, kDefaultLayout + "\r\n" + placeholder},
      {"an empty sub-menu of another name", choice_Install, true, kDefaultLayout + "MenuEntry 1 \"b\"\nMenuEntry 0 .\n",
       fix_Impossible, false, kDefaultLayout + "MenuEntry 1 \"b\"\nMenuEntry 0 .\n"},
  };
  int n = 0;
  // Checked only after all rows, which gives a Modeler started by mistake time to write its
  // record.
  std::vector<std::string> notLaunched;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A menu file of its own: a Modeler that the row before started may still run.
    const std::string config = "config" + std::to_string(n);
    t.Dir(config);
    batch->configPath = t.Wide(config).c_str();
    menu = t / (config + "/Modeler 2018.0");
    record = t / ("launched" + std::to_string(n++));
    // The bundle is made again at the same path with a new record file, so a late start from an
    // earlier row cannot count for this one.
    MakeAppBundle(t / "Modeler.app", "com.newtek.LightWave.Modeler", "2018.0.7", record);
    if (c.exists)
      WriteFile(menu, c.before);
    else
      std::filesystem::remove(menu);
    // A launch is not waited for by the check, so the result tells only that Modeler was started,
    // not that it has done its work.
    EXPECT_EQ(Check(c.choice), c.fix);
    if (c.exists) {
      // For a file that existed, the bytes are compared in all cases, including those where
      // nothing may change.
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

// The check run round after round in one process, as "Continue" runs it, with Modelers that
// end without preparing the menu, run on, cannot be started, write the menu, or write it and
// stay open (the file waits for them whatever it holds). Before each round the stand-in may be
// replaced, killed, told to quit or taken away; after it the started stand-ins are awaited
// (each but one that stays open until it has ended) and the file, the starts and the log lines
// are compared.
TEST_F(MenuTest, CheckRoundAfterRound) {
  // P is the placeholder, D the default layout, M the same layout with one mark, and N a layout
  // whose last line has no end. A round ends in fix_None only when the file has its single mark
  // and no started Modeler still runs.
  const std::string P = "MenuEntry 1 \"a\"\nMenuEntry 0 .\n";   // the placeholder
  const std::string D = kDefaultLayout, M = kDefaultLayout + "MenuEntry 65537\r\n";  // as Modeler writes it
  const std::string N = "MenuEntry 131072 1 GraphEditor\nMenuEntry 131072 1 _";  // no line end
  enum Step { kNothing, kKill, kQuit, kTakeAway, kNotExecutable };
  // The middle parts of the log lines; the menu file and the bundle are put around them where the
  // expected lines are built.
  const char* const started = "started for";
  const char* const runs = "still runs for";
  const char* const ended = "ended without preparing";
  const char* const cannot = "cannot be started for";
  struct Round {
    std::optional<ModelerKind> use;  // the stand-in from this round on
    Step before;
    e_InstallBatchFix fix;
    std::optional<std::string> after;  // the file afterwards; none: no file
    size_t launches;                   // starts so far
    std::vector<const char*> log;      // what the round logs about Modeler
  };
  struct Scenario {
    const char* name;
    std::optional<std::string> file;  // the file before the first round
    std::vector<Round> rounds;
    // Has a default so that scenarios can leave it out; only the one with two marks gives it.
    std::optional<std::string> written = std::nullopt;  // what Modeler writes; none: M
  } scenarios[] = {
      {"a Modeler that ends without writing the menu, then one that writes it", D,
       {{ModelerKind::Exits1, kNothing, fix_MenuPrepared, D + P, 1, {started}},
        {{}, kNothing, fix_MenuPrepared, D + P, 2, {ended, started}},
        {{}, kNothing, fix_MenuPrepared, D + P, 3, {ended, started}},
        {ModelerKind::WritesMenu, kNothing, fix_MenuPrepared, M, 4, {ended, started}},
        {{}, kNothing, fix_None, M, 4, {}}}},
      {"a Modeler that still runs, then one that writes the menu", D,
       {{ModelerKind::Hangs, kNothing, fix_MenuPrepared, D + P, 1, {started}},
        {{}, kNothing, fix_MenuPrepared, D + P, 1, {runs}},
        {{}, kNothing, fix_MenuPrepared, D + P, 1, {runs}},
        {ModelerKind::WritesMenu, kKill, fix_MenuPrepared, M, 2, {ended, started}},
        {{}, kNothing, fix_None, M, 2, {}}}},
      {"a placeholder an earlier session left, then no Modeler, then one that writes the menu", D + P,
       {{ModelerKind::Exits1, kNothing, fix_MenuPrepared, D + P, 1, {started}},
        {{}, kNothing, fix_MenuPrepared, D + P, 2, {ended, started}},
        {{}, kTakeAway, fix_Impossible, D, 2, {ended, cannot}},
        {{}, kNothing, fix_Impossible, D, 2, {cannot}},
        {ModelerKind::WritesMenu, kNothing, fix_MenuPrepared, M, 3, {started}},
        {{}, kNothing, fix_None, M, 3, {}}}},
      {"a last line without its line end, then a Modeler that cannot be started", N,
       {{ModelerKind::Exits1, kNothing, fix_MenuPrepared, N + "\n" + P, 1, {started}},
        {{}, kNotExecutable, fix_Impossible, N, 1, {ended, cannot}}}},
      {"a menu file that Modeler is to create", std::nullopt,
       {{ModelerKind::Hangs, kNothing, fix_ModelerLaunched, std::nullopt, 1, {started}},
        {{}, kNothing, fix_ModelerLaunched, std::nullopt, 1, {runs}},
        {ModelerKind::Exits1, kKill, fix_ModelerLaunched, std::nullopt, 2, {ended, started}},
        {ModelerKind::WritesMenu, kNothing, fix_ModelerLaunched, M, 3, {ended, started}},
        {{}, kNothing, fix_None, M, 3, {}}}},
      // Its menu written, it would write it again as it quits, over the branches of a run.
      {"a Modeler that writes the menu at once and stays open until it quits", D,
       {{ModelerKind::WritesMenuAndStays, kNothing, fix_MenuPrepared, M, 1, {started}},
        {{}, kNothing, fix_MenuPrepared, M, 1, {runs}},
        {{}, kNothing, fix_MenuPrepared, M, 1, {runs}},
        {{}, kQuit, fix_None, M, 1, {}}}},
      {"a Modeler that makes the missing menu at once and stays open until it quits", std::nullopt,
       {{ModelerKind::WritesMenuAndStays, kNothing, fix_ModelerLaunched, M, 1, {started}},
        {{}, kNothing, fix_MenuPrepared, M, 1, {runs}},
        {{}, kQuit, fix_None, M, 1, {}}}},
      {"a Modeler that stays open on a menu it made with two marks", D,
       {{ModelerKind::WritesMenuAndStays, kNothing, fix_MenuPrepared, M + M, 1, {started}},
        {{}, kNothing, fix_MenuPrepared, M + M, 1, {runs}},
        {{}, kQuit, fix_Impossible, M + M, 1, {}}},
       M + M},
  };
  int n = 0;
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    const std::string config = "rounds" + std::to_string(n), bundle = t / ("Modeler" + std::to_string(n++) + ".app");
    t.Dir(config);
    batch->configPath = t.Wide(config).c_str();
    menu = t / (config + "/Modeler 2018.0");
    transfer->auxPath = W(bundle).c_str();
    ModelerStandIns modeler(bundle, menu, sc.written ? *sc.written : M);
    if (sc.file) WriteFile(menu, *sc.file);
    // Drops the log lines of earlier scenarios.
    NewLogLines();
    ModelerKind kind = ModelerKind::Exits1;
    int round = 0;
    for (const Round& r : sc.rounds) {
      SCOPED_TRACE("round " + std::to_string(++round));
      if (r.before == kKill) {
        ASSERT_TRUE(modeler.KillLast());
      }
      if (r.before == kQuit) {
        ASSERT_TRUE(modeler.Quit());
      }
      if (r.before == kTakeAway) std::filesystem::remove(modeler.Program());
      if (r.before == kNotExecutable) {
        ASSERT_EQ(chmod(modeler.Program().c_str(), 0644), 0);
      }
      if (r.use) modeler.Use(kind = *r.use);
      EXPECT_EQ(Check(choice_Install), r.fix);
      ASSERT_TRUE(modeler.Started(r.launches));
      if (kind != ModelerKind::Hangs && (kind != ModelerKind::WritesMenuAndStays || r.before == kQuit)) {
        ASSERT_TRUE(modeler.LastEnded());
      }
      // An exact count, which also catches a start too many.
      EXPECT_EQ(modeler.Pids().size(), r.launches);
      if (r.after) {
        EXPECT_EQ(ReadFile(menu), *r.after);
      } else {
        EXPECT_FALSE(Exists(menu));
      }
      std::vector<std::string> expected;
      for (const char* what : r.log)
        expected.push_back(std::string("LightWave Modeler ") + what + " the menu file " + menu + ": " + bundle);
      // The order counts: a Modeler that ended is logged before the next one is started.
      EXPECT_EQ(NewLogLines(), expected);
    }
    // Once Modeler has written the menu, the run puts the branches in.
    if (sc.rounds.back().fix == fix_None) {
      // The mark is the last line of M, so the branches follow at the end. Scenarios that do not
      // end in fix_None have no menu ready for them.
      EXPECT_TRUE(Install(choice_Install));
      EXPECT_EQ(ReadFile(menu), M + kInsertedA + kInsertedB);
    }
  }
}

// Two hosts whose menu names lead to one file: one Modeler and one placeholder for it, and
// no host takes the placeholder out while the other's Modeler works on the file. The check
// runs twice, as "Continue" runs it, both Modelers staying open.
TEST_F(MenuTest, OneFileOneModelerWhateverNamesLeadToIt) {
  const std::string P = "MenuEntry 1 \"a\"\nMenuEntry 0 .\n";
  const std::string D = kDefaultLayout;
  // The ways by which the second host's menu name leads to the first host's file.
  enum Way { kLink, kLinkThroughALinkedFolder, kLinkToAMenuModelerIsToMake, kHardLink };
  // The results are listed in the order of the hosts, 2018.0 first. For links the second host gets
  // the same answer as the first although its own Modeler is not started, even where that Modeler
  // is missing: the one already running serves both.
  struct Case {
    const char* name;
    Way way;
    bool laterModeler;  // 2019.1's Modeler can be started
    std::vector<int> fixes;
    size_t starts2018, starts2019;
    std::optional<std::string> file2018, file2019;  // through each name; none: no file there
  } cases[] = {
      {"a link", kLink, true, {fix_MenuPrepared, fix_MenuPrepared}, 1, 0, D + P, D + P},
      {"a link, the later host's Modeler missing", kLink, false, {fix_MenuPrepared, fix_MenuPrepared}, 1, 0, D + P,
       D + P},
      {"a link through a linked folder", kLinkThroughALinkedFolder, true, {fix_MenuPrepared, fix_MenuPrepared}, 1, 0,
       D + P, D + P},
      {"a link to a menu that Modeler is to make", kLinkToAMenuModelerIsToMake, false,
       {fix_ModelerLaunched, fix_ModelerLaunched}, 1, 0, std::nullopt, std::nullopt},
      // The placeholder's write gives the name it writes a file of its own: two files.
      {"a hard link", kHardLink, true, {fix_MenuPrepared, fix_MenuPrepared}, 1, 1, D + P, D + P},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = "link" + std::to_string(n++);
    t.Dir(row + "/2018.0");
    t.Dir(row + "/2019.1");
    const std::string menu2018 = t / (row + "/2018.0/Modeler 2018.0"), menu2019 = t / (row + "/2019.1/Modeler 2019.1");
    // In the row without this write the link points to nothing, and must still be seen as the same
    // menu that the first Modeler is to make.
    if (c.way != kLinkToAMenuModelerIsToMake) WriteFile(menu2018, D);
    std::error_code error;
    if (c.way == kLinkThroughALinkedFolder) {
      std::filesystem::create_directory_symlink(t / (row + "/2018.0"), t / (row + "/linked"), error);
      // A relative target is resolved from the folder of the link, so it leads from 2019.1 up to
      // the linked folder and through that to 2018.0.
      std::filesystem::create_symlink("../linked/Modeler 2018.0", menu2019, error);
    } else if (c.way == kHardLink) {
      std::filesystem::create_hard_link(menu2018, menu2019, error);
    } else {
      std::filesystem::create_symlink(menu2018, menu2019, error);
    }
    ASSERT_FALSE(error) << error.message();
    ModelerStandIns modeler2018(t / (row + "/Modeler2018.app"), menu2018, ""),
        modeler2019(t / (row + "/Modeler2019.app"), menu2019, "");
    modeler2018.Use(ModelerKind::Hangs);
    modeler2019.Use(ModelerKind::Hangs);
    if (!c.laterModeler) std::filesystem::remove(modeler2019.Program());

    Container<InstallBatch> hosts;
    // Builds one host like the fixture does. Both get the same watch, through which the second
    // host can learn of the Modeler started for the first.
    const auto host = [&](const wchar_t* name, const std::string& config, const wchar_t* file, const std::string& bundle) {
      LwInstallBatch* b = new LwInstallBatch(name);
      b->configPath = W(config).c_str();
      b->modelers = &modelers;
      b->menuInstall.value = choice_Install;
      FileTransfer* menuTransfer = new FileTransfer(transfer_LwMenu, L"", file, false);
      menuTransfer->source = t.Wide("branches").c_str();
      menuTransfer->auxPath = W(bundle).c_str();
      b->transfers.Move(menuTransfer);
      hosts.Move(b);
    };
    host(L"LightWave 2018.0", t / (row + "/2018.0"), L"%CONFIG_PATH%/Modeler 2018.0", modeler2018.bundle);
    host(L"LightWave 2019.1", t / (row + "/2019.1"), L"%CONFIG_PATH%/Modeler 2019.1", modeler2019.bundle);
    // The check runs through the processor here, because the matter is how several hosts act
    // together in one pass.
    InstallBatchProcessor check(hosts);
    NewLogLines();
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      DynamicArray<e_InstallBatchFix> fixes;
      // The processor answers whether it got the lock of runs; the results are filled in one per
      // host.
      ASSERT_EQ(check.CheckAndFix(fixes), runLock_Taken);
      EXPECT_EQ(std::vector<int>(fixes.data, fixes.data + fixes.count), c.fixes);
      // The starts, as the check logs them before it returns.
      size_t logged2018 = 0, logged2019 = 0;
      for (const std::string& line : NewLogLines()) {
        // Only start lines count; lines about a Modeler that still runs are passed over.
        if (line.rfind("LightWave Modeler started for ", 0) != 0) continue;
        // A comparison adds 0 or 1, and the bundle at the end of the line tells which host's
        // Modeler was started.
        logged2018 += line.ends_with(": " + modeler2018.bundle);
        logged2019 += line.ends_with(": " + modeler2019.bundle);
      }
      // In the second round no host may start another Modeler.
      EXPECT_EQ(logged2018, round == 1 ? c.starts2018 : 0);
      EXPECT_EQ(logged2019, round == 1 ? c.starts2019 : 0);
      ASSERT_TRUE(modeler2018.Started(c.starts2018) && modeler2019.Started(c.starts2019));
      EXPECT_EQ(modeler2018.Pids().size(), c.starts2018);
      EXPECT_EQ(modeler2019.Pids().size(), c.starts2019);
      for (const auto& [file, text] : {std::pair{menu2018, c.file2018}, std::pair{menu2019, c.file2019}}) {
        if (text) {
          EXPECT_EQ(ReadFile(file), *text) << file;
        } else {
          EXPECT_FALSE(std::filesystem::exists(file)) << file;  // links followed
        }
      }
    }
  }
}

// With no menu file and no Modeler to create it, the check gives up without making a file of its
// own.
TEST_F(MenuTest, CheckAndFixWithoutALaunchableModeler) {
  transfer->auxPath = t.Wide("Nothing.app").c_str();
  const std::string logged = "LightWave Modeler cannot be started for the menu file " + menu + ": " + t / "Nothing.app";
  std::filesystem::remove(menu);
  EXPECT_EQ(Check(choice_Install), fix_Impossible);
  EXPECT_FALSE(Exists(menu));
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{logged});

  // The prepared file is put back when Modeler cannot be started.
  WriteFile(menu, kDefaultLayout);
  // The menu is prepared before the start is tried, so this also covers taking the placeholder out
  // again: the file must end with the bytes it began with.
  EXPECT_EQ(Check(choice_Install), fix_Impossible);
  EXPECT_EQ(ReadFile(menu), kDefaultLayout);
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{logged});
}

TEST_F(MenuTest, CheckAndFixFailedWriteLaunchesNothing) {
  WriteFile(menu, kDefaultLayout);
  {
    // Room for the old layout and 4 bytes more, while the placeholder needs 30.
    FileSizeLimit full(kDefaultLayout.size() + 4);
    EXPECT_EQ(Check(choice_Install), fix_Impossible);
  }
  EXPECT_EQ(ReadFile(menu), kDefaultLayout);
  // Modeler is started only after the placeholder has been written, so a failed write means no
  // launch.
  EXPECT_FALSE(Exists(record));
}

// The processor returns one result for each batch, here the single one of the fixture.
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
  // The last row is writable for the owner, so it proves something only when the run is done by
  // another user.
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
    // Where the mode would let the present user write, the row needs another user; it is skipped
    // if there is none to be had.
    if (test_support::MayWrite(c.mode) && test_support::SkipRowWithoutOtherUser(rows, c.name)) continue;
    putMenu(c.before, c.mode);
    const int failed = AsUnprivileged([&] {
      // A read-only menu is a warning and not an error, so here success is expected and bit 1
      // stands for a failed run. Bit 2 is for other warnings than expected, 4 for wrong flags or
      // any error.
      int mask = Install(c.choice) ? 0 : 1;
      if (Warnings() != std::vector<std::string>{"Cannot write: " + menu}) mask |= 2;
      if (!processor.menuManual || processor.closeHosts || !Errors().empty()) mask |= 4;
      return mask;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ReadFile(menu), c.before);
    EXPECT_EQ(sysio_test::ModeOf(menu), c.mode);
    // The folder could have taken a replacement, so the listing also shows that no temporary file
    // was left in it.
    EXPECT_EQ(sysio_test::List(t / "config"), std::vector<std::string>{"Modeler 2018.0"});
  }

  // The configuration check cannot prepare it either, and launches nothing.
  putMenu(kDefaultLayout, 0444);
  // The one thing to report is the result, so 0 stands for the expected value and 1 for any other.
  const int failed = AsUnprivileged([&] { return Check(choice_Install) == fix_Impossible ? 0 : 1; });
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(menu), kDefaultLayout);
  EXPECT_FALSE(Exists(record));
}

// ---- branch files that could not be taken out again ----

TEST_F(MenuTest, ABranchTheRemovalWouldNotTakeOutIsRefused) {
  // The old entry at the end would be removed by a normal run. That it stays shows that the
  // branches are judged before anything is written.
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
    // The same file is overwritten for each row, beside the two good branches of the fixture, so
    // one bad branch stops the whole installation.
    t.File("branches/c_bad.cfg", c.branch);
    WriteFile(menu, before);
    processor.errors.Reset();
    EXPECT_FALSE(Install(choice_Install));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Invalid LW menu branch: " + (t / "branches/c_bad.cfg")});
    EXPECT_EQ(ReadFile(menu), before);
  }
  EXPECT_TRUE(Report().empty());
  EXPECT_TRUE(Warnings().empty());
  // The fault lies in the branch file, so neither closing the hosts nor editing the menu by hand
  // is asked for.
  EXPECT_FALSE(processor.closeHosts || processor.menuManual);
}

// ---- the shipped installation sources ----

namespace {

// The data folder shipped with the installer, found from this file's path (relative paths are
// relative to the folder of the test program, where it was compiled).
std::string ShippedDistData() {
  std::filesystem::path source(__FILE__);
  // The link /proc/self/exe leads to the running test program on Linux; its folder is the base for
  // a relative path.
  if (source.is_relative()) source = std::filesystem::read_symlink("/proc/self/exe").parent_path() / source;
  // Three steps up: from the file to tests/engine, to tests, and to the root that holds Utility.
  return (source.parent_path().parent_path().parent_path() / "Utility/Installer/DistData").lexically_normal().string();
}

}  // namespace

TEST_F(MenuTest, ShippedSourcesInstallAndRemoveBackToTheOriginalBytes) {
  const std::string dist = ShippedDistData();
  const std::string branches = dist + "/LightWave/Menu branches";
  // An empty listing would let the loop over the branches pass without a single comparison.
  ASSERT_FALSE(sysio_test::List(branches).empty()) << branches;
  transfer->source = W(branches).c_str();

  // Real-shaped menus: the mark inside an enclosing sub-menu, CR LF line ends.
  const std::string head = Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 131072 1 Box",
                                 "MenuEntry 131072 1 Ball", "MenuEntry 0 .", "MenuEntry 1 \"Utilities\"",
                                 "MenuEntry 1 \"Plugins\"", "MenuEntry 131072 1 LW_Command"});
  const std::string tail = Crlf({"MenuEntry 131072 1 GraphEditor", "MenuEntry 131072 1 _"});
  // The mark has a space behind it here and must still be recognised. It is followed by an
  // ordinary entry, by the end of its sub-menu, or by a blank line and another sub-menu, so the
  // branches go in at three different kinds of place.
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
      // Each shipped branch is prepared again by the same function and looked up whole, so a
      // branch that was skipped or cut would be noticed by name.
      DynamicString<char> branch(ReadFile(branches + "/" + name).c_str());
      LwMenuPrepareBranch(branch);
      EXPECT_NE(installed.find(branch.data), std::string::npos) << name;
    }
    ASSERT_TRUE(Install(choice_Install));
    // Shipped branches must be recognised by the removal, or the second installation would add
    // them twice.
    EXPECT_EQ(ReadFile(menu), installed);
    ASSERT_TRUE(Install(choice_Remove));
    EXPECT_EQ(ReadFile(menu), original);
  }
  EXPECT_TRUE(Warnings().empty());
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(processor.menuManual || processor.closeHosts);

  // Every extension template, in a real-shaped extension file.
  const std::string ext = t / "config/Extensions 2018.0";
  // Two blocks of other plug-ins, which have to come through both runs unchanged.
  const std::string original =
      "{ Entry\r\n  Class \"CommandSequence\"\r\n  Name \"Knife\"\r\n  Module \"/Applications/LW/knife.plugin\"\r\n}\r\n"
      "{ Entry\r\n  Class \"MeshDataEdit\"\r\n  Name \"Box\"\r\n  Module \"/Applications/LW/box.plugin\"\r\n}\r\n";
  for (const std::string& name : sysio_test::List(dist + "/LightWave/Extensions")) {
    SCOPED_TRACE(name);
    // A transfer for each template, handed straight to the batch's method without joining its
    // list; the destination stays the same file.
    FileTransfer extTransfer(transfer_LwExtensions, L"", L"%CONFIG_PATH%/Extensions 2018.0", false);
    extTransfer.source = W(dist + "/LightWave/Extensions/" + name).c_str();
    extTransfer.auxPath = t.Wide("plugins/Korvimo/Vorna5").c_str();
    WriteFile(ext, original);
    batch->filesInstall.value = choice_Install;
    ASSERT_TRUE(batch->DoExtensionsInstall(processor, extTransfer));
    // Proves that the template put in a block with the marker, so the removal after it has
    // something to do.
    EXPECT_NE(ReadFile(ext).find("vorna5.plugin"), std::string::npos);
    batch->filesInstall.value = choice_Remove;
    ASSERT_TRUE(batch->DoExtensionsInstall(processor, extTransfer));
    EXPECT_EQ(ReadFile(ext), original);
  }
  EXPECT_TRUE(Errors().empty());
}
