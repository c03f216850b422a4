// The Installer cell: its action cells, the function dispatch, the quick choices and the sort,
// the hand-over of the batch list and of the processor after a worker thread's running flag
// drops (real threads over real folders), the tutorial link, the window's close flag and the
// gated-cell table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/window/gl_test_context.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Panels/InstallPanel0_Welcome.h"
#include "Utility/Installer/Panels/InstallPanel1_SearchingPlatforms.h"
#include "Utility/Installer/Panels/InstallPanel2_QuickSettings.h"
#include "Utility/Installer/Panels/InstallPanel3_Fix.h"
#include "Utility/Installer/RegisterAllCells.h"
#include "tests/support/poll.h"

using namespace engine_test;

namespace {

// Stands in for the report panel: it reports that panel's class key and keeps the processor
// it was made with.
class StandInBase : public InstallPanel {
  CELL_CLASS_KEYS(StandInBase, InstallPanel)
};
Cell* StandInBase::Create() { return nullptr; }

class ReportStandIn : public StandInBase {
public:
  static int made;
  InstallBatchProcessor* processor = nullptr;
  u64 ShortKey() const override { return Installer::kPanelCompleteKey; }
};
int ReportStandIn::made = 0;

InstallPanel* MakeReportStandIn(InstallBatchProcessor& processor) {
  ++ReportStandIn::made;
  ReportStandIn* p = new ReportStandIn();
  p->processor = &processor;
  return p;
}

void RegisterInstallerCells() {
  Cell::s_cell_table.ResizeAndRehash(64);
  GCell::s_gcelltable.ResizeAndRehash(64);
  RegisterAllCells();
  Cell::RegisterClass<Installer>();
  Cell::RegisterClass<Installer_Fnc>();
  Cell::RegisterClass<Installer_Param_Fnc>();
  Cell::RegisterClass<InstallPanel>();
  Cell::RegisterClass<InstallPanel0_Welcome>();
  Cell::RegisterClass<InstallPanel1_SearchingPlatforms>();
  Cell::RegisterClass<InstallPanel3_Fix>();
  Cell::RegisterClass<InstallPanel4_Installation>();
  Cell::RegisterClass(Installer::kPanelCompleteKey, &StandInBase::Create, &StandInBase::BaseShortKeyStat);
}

u64 ChildKey(const Installer& in) { return in.children.count == 1 ? in.children.items[0]->ShortKey() : 0; }

// The codes of the fix panel on show; none for another panel.
std::vector<int> FixCodesShown(const Installer& in) {
  std::vector<int> codes;
  if (ChildKey(in) != InstallPanel3_Fix::kShortKey) return codes;
  const InstallPanel3_Fix* fix = static_cast<const InstallPanel3_Fix*>(in.children.items[0]);
  for (s32 i = 0; i < fix->fixes.count; ++i) codes.push_back(fix->fixes.data[i]);
  return codes;
}

// A home for the lock of installation runs and a folder with a menu file "Modeler 2018" in
// Modeler's default layout and one branch, with the texts the menu goes through.
struct MenuScene {
  TempDir home;
  ScopedEnv homeEnv{"HOME", home.path.c_str()};
  TempDir tmp;
  const std::string menu = tmp / "Modeler 2018";
  const std::string layout = "MenuEntry 131072 1 GraphEditor\r\nMenuEntry 131072 1 _\r\n";
  const std::string prepared = layout + "MenuEntry 65537\r\n";  // as Modeler writes it
  const std::string installed =
      prepared + "MenuEntry 1 \"Varo5 Modeling\"\r\nMenuEntry 2 \"MENU_VORNA5_A\" \"A\" \r\nMenuEntry 0 . \r\n";

  MenuScene() {
    WriteFile(menu, layout);
    tmp.Dir("branches");
    tmp.File("branches/1_vorna.cfg", "BranchEntry 65536 \"Varo5 Modeling\"\r\nBranchEntry 2 \"MENU_VORNA5_A\" \"A\" \r\n");
  }
};

// A LightWave host with only its menu file "Modeler 2018" in `config`, the branches of
// `config`/branches and the Modeler bundle `modeler`, at the end of the batch list.
void AddMenuHost(Installer& in, const std::string& config, const std::string& modeler) {
  LwInstallBatch* lw = new LwInstallBatch(L"LW");
  lw->configPath = Path<wchar_t>(W(config).c_str());
  FileTransfer* transfer = new FileTransfer(transfer_LwMenu, L"", L"%CONFIG_PATH%/Modeler 2018", false);
  transfer->source = W(config + "/branches").c_str();
  transfer->auxPath = W(modeler).c_str();
  lw->transfers.Move(transfer);
  in.batches.Move(lw);
}

// Frames until `done` holds (at most 30 s of frames).
template <class F>
bool FrameUntil(Installer& in, F done) {
  return test_support::PollUntil([&] {
    if (done()) return true;
    in.Frame();
    return false;
  });
}

class InstallerTest : public GlTest {
protected:
  InstallPanel* (*savedMaker)(InstallBatchProcessor&) = nullptr;

  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterInstallerCells();
    savedMaker = installer_test_seam::makeCompletePanel;
    installer_test_seam::makeCompletePanel = &MakeReportStandIn;
    ReportStandIn::made = 0;
  }
  void TearDown() override {
    installer_test_seam::makeCompletePanel = savedMaker;
    GCell::s_gcelltable.DestroyAll();
    GCell::s_gcelltable.ResizeAndRehash(64);
    GlTest::TearDown();
  }
};

// ---- action cells ----

TEST_F(InstallerTest, ActionCellsPayloads) {
  std::unique_ptr<Cell> fnc(Cell::CreateFromKey(Installer_Fnc::kShortKey));
  std::unique_ptr<Cell> param(Cell::CreateFromKey(Installer_Param_Fnc::kShortKey));
  ASSERT_TRUE(fnc && param);
  EXPECT_EQ(static_cast<Installer_Fnc&>(*fnc).value.value, -1);
  EXPECT_EQ(static_cast<Installer_Param_Fnc&>(*param).value.value, -1);
  EXPECT_EQ(static_cast<Installer_Param_Fnc&>(*param).parameter.value, -1);
  EXPECT_EQ(Installer_Fnc::BaseShortKeyStat(), IdxCell::kShortKey);
  EXPECT_EQ(Installer_Param_Fnc::BaseShortKeyStat(), IdxCell::kShortKey);

  MemBlock block;
  MemBlockWriter w(block);
  ASSERT_TRUE(Installer_Param_Fnc(7, 3).Export(w, false));
  ASSERT_EQ(block.Size(), 8u);
  s32 raw[2] = {};
  MemBlockReader r(block);
  ASSERT_TRUE(r.ReadNextRaw(raw, 8));
  EXPECT_EQ(raw[0], 7);
  EXPECT_EQ(raw[1], 3);

  // Whole, one value short, nothing: only a whole payload is taken.
  struct Case {
    s32 bytes;
    bool ok;
    s32 function, parameter;
  } cases[] = {{8, true, 7, 3}, {4, false, -1, -1}, {0, false, -1, -1}};
  for (const Case& c : cases) {
    MemBlock part;
    MemBlockWriter pw(part);
    pw.AddRaw(raw, static_cast<u64>(c.bytes));
    MemBlockReader pr(part);
    Installer_Param_Fnc read;
    EXPECT_EQ(read.Import(pr, 0.0, nullptr), c.ok) << c.bytes;
    EXPECT_EQ(read.value.value, c.function) << c.bytes;
    EXPECT_EQ(read.parameter.value, c.parameter) << c.bytes;
  }
  Installer_Param_Fnc copy;
  copy.Copy(Installer_Param_Fnc(8, 2));
  EXPECT_TRUE(copy == static_cast<const Cell&>(Installer_Param_Fnc(8, 2)));
  EXPECT_FALSE(copy == static_cast<const Cell&>(Installer_Param_Fnc(8, 1)));
}

// ---- the cell ----

TEST_F(InstallerTest, GatedCellAndRegistryFactory) {
  const s32 before = GCell::s_gcelltable.entries;
  std::unique_ptr<Cell> made(Cell::CreateFromKey(Installer::kShortKey));
  ASSERT_TRUE(made);
  EXPECT_EQ(GCell::s_gcelltable.entries, before);  // detached
  Installer* in = static_cast<Installer*>(made.get());
  EXPECT_STREQ(in->FullKey(), L"Installer");
  EXPECT_EQ(Installer::BaseShortKeyStat(), GCell::kShortKey);
  EXPECT_TRUE(in->dirty);
  EXPECT_EQ(in->GateKeyC()->ShortKey(), HddGateKey::kShortKey);
  EXPECT_FALSE(in->uiRoot.Get());  // no window

  Installer* registered = new Installer();  // the table owns it
  EXPECT_EQ(GCell::s_gcelltable.entries, before + 1);
  EXPECT_TRUE(GCell::s_gcelltable.Holds(registered));

  EXPECT_TRUE(in->IsProcess(UiBox_Process_TimeDelta_Act::kShortKey));
  EXPECT_FALSE(in->IsProcess(Installer_Fnc::kShortKey));
  struct Case {
    u64 key;
    bool connectable;
  } cases[] = {{InstallPanel::kShortKey, true},
               {InstallPanel0_Welcome::kShortKey, true},
               {InstallPanel3_Fix::kShortKey, true},
               {HCell::kShortKey, false},
               {UiBox::kShortKey, false},
               {CellClassKey("NoSuchPanel"), false}};
  for (const Case& c : cases) EXPECT_EQ(in->IsConnectable(c.key), c.connectable) << c.key;
}

TEST_F(InstallerTest, DispatchAndFirstFrame) {
  Installer in{GCell::Detached{}};
  // The first frame shows the welcome panel.
  in.Frame();
  EXPECT_EQ(ChildKey(in), InstallPanel0_Welcome::kShortKey);
  EXPECT_TRUE(in.dirty);
  HCell* welcome = in.children.items[0];
  in.Frame();
  EXPECT_EQ(in.children.items[0], welcome);  // refreshed, not replaced
  EXPECT_FALSE(in.dirty);

  // Numbers outside the table, and 7 and 8 without a parameter, do nothing; 7 and 8 only come
  // through the parameter cell; other cells go to the hierarchical processing.
  for (s32 f : {-1, 7, 8, 11, 1000}) {
    EXPECT_FALSE(in.Processing(Installer_Fnc(f)).Get());
    EXPECT_EQ(in.children.items[0], welcome) << f;
  }
  for (s32 f : {0, 1, 5, 11}) {
    in.Processing(Installer_Param_Fnc(f, 0));
    EXPECT_EQ(in.children.items[0], welcome) << f;
  }
  EXPECT_FALSE(in.Processing(IdxCell()).Get());
  EXPECT_EQ(in.children.count, 1);

  // Function 2 shows the quick settings, 0 the welcome panel again.
  in.Processing(Installer_Fnc(Installer::fnc_QuickSettings));
  EXPECT_NE(in.children.count == 1 ? in.children.items[0] : nullptr, welcome);
  in.Processing(Installer_Fnc(Installer::fnc_Welcome));
  EXPECT_EQ(ChildKey(in), InstallPanel0_Welcome::kShortKey);
  EXPECT_TRUE(in.dirty);
}

TEST_F(InstallerTest, SortKeepsTheKindOfEveryPosition) {
  Installer in{GCell::Detached{}};
  auto c4d = [](const wchar_t* name, float v) {
    C4dInstallBatch* b = new C4dInstallBatch(name);
    b->version = v;
    return b;
  };
  in.batches.Move(new LwInstallBatch(L"LW a"));
  in.batches.Move(c4d(L"C4D 19", 19));
  in.batches.Move(new LwInstallBatch(L"LW b"));
  in.batches.Move(c4d(L"C4D 18", 18));
  in.batches.Move(c4d(L"C4D 18 second", 18));
  in.batches.Move(new PresetsInstallBatch(L"Presets"));
  in.SortInstallBatches();
  std::vector<std::string> names;
  for (const InstallBatch* b : in.batches) names.push_back(U(b->name.data));
  EXPECT_EQ(names, (std::vector<std::string>{"LW a", "C4D 18", "LW b", "C4D 18 second", "C4D 19", "Presets"}));
}

TEST_F(InstallerTest, QuickChoices) {
  TempDir home;  // the lock of installation runs lives below it
  ScopedEnv homeEnv("HOME", home.path.c_str());
  // Rows: LightWave (files and menu present), Cinema 4D (files present), Cinema 4D (nothing
  // present), presets (present). Each operation then runs the check; nothing needs fixing, so
  // an installation of batches without transfers starts.
  struct Case {
    s32 function, row;
    // files/menu of row 0, files of rows 1, 2 and 3
    s32 lwFiles, lwMenu, c4dA, c4dB, presets;
  } cases[] = {
      {Installer::fnc_QuickInstallToAll, -1, choice_Install, choice_Install, choice_Install, choice_Install,
       choice_Install},
      {Installer::fnc_QuickRemoveFromAll, -1, choice_Keep, choice_Remove, choice_Remove, choice_Keep, choice_Remove},
      {Installer::fnc_QuickInstallTo, 1, choice_Keep, choice_Keep, choice_Install, choice_Keep, choice_Install},
      {Installer::fnc_QuickInstallTo, 0, choice_Install, choice_Install, choice_Keep, choice_Keep, choice_Install},
      {Installer::fnc_QuickRemoveFrom, 2, choice_Keep, choice_Keep, choice_Keep, choice_Remove, choice_Keep},
      {Installer::fnc_QuickRemoveFrom, 9, choice_Keep, choice_Keep, choice_Keep, choice_Keep, choice_Keep},
      {Installer::fnc_QuickInstallTo, -1, choice_Keep, choice_Keep, choice_Keep, choice_Keep, choice_Install},
  };
  for (const Case& c : cases) {
    Installer in{GCell::Detached{}};
    LwInstallBatch* lw = new LwInstallBatch(L"LW");
    lw->menuPresent = true;  // files not present
    C4dInstallBatch* a = new C4dInstallBatch(L"C4D A");
    a->filesPresent = true;
    C4dInstallBatch* b = new C4dInstallBatch(L"C4D B");
    PresetsInstallBatch* p = new PresetsInstallBatch(L"Presets");
    p->filesPresent = true;
    lw->filesInstall.value = lw->menuInstall.value = a->filesInstall.value = b->filesInstall.value = -7;
    for (InstallBatch* x : std::initializer_list<InstallBatch*>{lw, a, b, p}) in.batches.Move(x);
    if (c.row < 0 && c.function < Installer::fnc_QuickInstallTo)
      in.Processing(Installer_Fnc(c.function));
    else
      in.Processing(Installer_Param_Fnc(c.function, c.row));
    const std::string label = std::to_string(c.function) + "/" + std::to_string(c.row);
    EXPECT_EQ(lw->filesInstall.value, c.lwFiles) << label;
    EXPECT_EQ(lw->menuInstall.value, c.lwMenu) << label;
    EXPECT_EQ(a->filesInstall.value, c.c4dA) << label;
    EXPECT_EQ(b->filesInstall.value, c.c4dB) << label;
    EXPECT_EQ(p->filesInstall.value, c.presets) << label;
    ASSERT_TRUE(in.processor) << label;
    EXPECT_EQ(ChildKey(in), InstallPanel4_Installation::kShortKey) << label;
    in.processor->WaitForEnd();
  }
}

namespace {

s32 RowNamed(const Installer& in, const std::string& name) {
  for (s32 i = 0; i < in.batches.count; ++i)
    if (in.batches.items[i] && U(in.batches.items[i]->name.data) == name) return i;
  return -1;
}

// Sends the function, waits for the report, checks that the run succeeded and searches again.
void RunAndSearchAgain(Installer& in, const Cell& action) {
  const int made = ReportStandIn::made;
  in.processor.Reset();
  in.Processing(action);
  ASSERT_TRUE(in.processor);
  ASSERT_TRUE(FrameUntil(in, [&] { return ReportStandIn::made > made; }));
  EXPECT_EQ(Texts(in.processor->errors), std::vector<std::string>{});
  in.Processing(Installer_Fnc(Installer::fnc_SearchingPlatforms));
  ASSERT_TRUE(FrameUntil(in, [&] { return !in.discovery; }));
}

}  // namespace

// Through the wizard's functions on real hosts: a host whose plug-in files were deleted by hand
// and whose menu the user cleaned, so that only its extension file names the plug-in, still
// counts as holding it: its row offers "Remove", and "Remove from all" takes the entries out. A
// host with nothing of the plug-in keeps its files unwritten.
TEST_F(InstallerTest, AHostNamingThePluginOnlyInItsExtensionFileIsRemovedFrom) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  const std::string lw = run.home + "/Library/Application Support/NewTek/LightWave";
  const std::string menu = "MenuEntry 1 \"Main\"\r\nMenuEntry 65537\r\nMenuEntry 0 .\r\n";
  const std::string ext = "{ Entry\r\n  Module \"/other.plugin\"\r\n}\r\n";
  struct { const char *app, *version, *config, *number; } hosts[] = {
      {"LightWave 2018", "2018.0.7", "2018.0", "2018.0"}, {"LightWave 2019", "2019.1", "2019.1", "2019.1"},
      {"LightWave 11", "11.6.3", "11.6", "11"}};
  for (const auto& h : hosts) {
    MakeAppBundle(run.apps + "/" + h.app + "/Modeler.app", "com.newtek.LightWave.Modeler", h.version);
    MakeDirs(lw + "/" + h.config);
    WriteFile(lw + "/" + h.config + "/Extensions " + h.number, ext);
    WriteFile(lw + "/" + h.config + "/Modeler " + h.number, menu);
  }
  const std::string ext2019 = lw + "/2019.1/Extensions 2019.1", menu2019 = lw + "/2019.1/Modeler 2019.1";
  const std::vector<std::string> untouched = {lw + "/11.6/Extensions 11", lw + "/11.6/Modeler 11"};
  RegisterInstallerCells();
  Installer in{GCell::Detached{}};
  in.Processing(Installer_Fnc(Installer::fnc_SearchingPlatforms));
  ASSERT_TRUE(FrameUntil(in, [&] { return !in.discovery; }));
  RunAndSearchAgain(in, Installer_Param_Fnc(Installer::fnc_QuickInstallTo, RowNamed(in, "LightWave 2018.0")));
  RunAndSearchAgain(in, Installer_Param_Fnc(Installer::fnc_QuickInstallTo, RowNamed(in, "LightWave 2019.1")));
  ASSERT_NE(ReadFile(ext2019).find("vorna5.plugin"), std::string::npos);
  std::filesystem::remove_all(lw + "/2019.1/plugins/Korvimo/Vorna5");
  std::filesystem::remove(lw + "/2019.1/l10n/de/vorna5.txt");
  WriteFile(menu2019, menu);
  std::vector<struct stat> before;
  for (const std::string& f : untouched) {
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), old, 0), 0) << f;
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    before.push_back(st);
  }
  in.Processing(Installer_Fnc(Installer::fnc_SearchingPlatforms));
  ASSERT_TRUE(FrameUntil(in, [&] { return !in.discovery; }));

  const s32 row = RowNamed(in, "LightWave 2019.1");
  ASSERT_GE(row, 0);
  const InstallBatch& host = *in.batches.items[row];
  EXPECT_FALSE(host.filesPresent);
  EXPECT_TRUE(host.HoldsPlugin());
  EXPECT_TRUE(InstallPanel2_QuickSettings::IsInstalledHere(host));
  EXPECT_FALSE(InstallPanel2_QuickSettings::IsInstalledHere(*in.batches.items[RowNamed(in, "LightWave 11.6")]));
  EXPECT_EQ(InstallPanel2_QuickSettings::CountInstalled(in.batches), 2);  // "Remove from all" is offered

  RunAndSearchAgain(in, Installer_Fnc(Installer::fnc_QuickRemoveFromAll));
  EXPECT_EQ(ReadFile(ext2019), ext);
  EXPECT_EQ(ReadFile(lw + "/2018.0/Extensions 2018.0"), ext);
  EXPECT_EQ(ReadFile(menu2019), menu);
  EXPECT_FALSE(Exists(lw + "/2018.0/plugins/Korvimo/Vorna5"));
  for (size_t i = 0; i < untouched.size(); ++i) {
    struct stat st{};
    ASSERT_EQ(stat(untouched[i].c_str(), &st), 0);
    EXPECT_EQ(ReadFile(untouched[i]), i == 0 ? ext : menu);
    EXPECT_TRUE(st.st_mtim.tv_sec == before[i].st_mtim.tv_sec && st.st_mtim.tv_nsec == before[i].st_mtim.tv_nsec)
        << untouched[i] << " was rewritten";
  }
  for (const InstallBatch* b : in.batches) EXPECT_FALSE(b->HoldsPlugin()) << U(b->name.data);
}

TEST_F(InstallerTest, FixCodesShowTheFixPanel) {
  TempDir home;  // the lock of installation runs lives below it
  ScopedEnv homeEnv("HOME", home.path.c_str());
  // A LightWave menu file with two insertion marks cannot be fixed automatically.
  TempDir tmp;
  WriteFile(tmp.path + "/Modeler 2018", "MenuEntry 65537 \"A\"\r\nMenuEntry 65537 \"B\"\r\n");
  Installer in{GCell::Detached{}};
  LwInstallBatch* lw = new LwInstallBatch(L"LW");
  lw->configPath = Path<wchar_t>(W(tmp.path).c_str());
  lw->menuInstall.value = choice_Install;
  lw->transfers.Move(new FileTransfer(transfer_LwMenu, L"LightWave/Menu branches", L"%CONFIG_PATH%/Modeler 2018", false));
  in.batches.Move(lw);
  DynamicArray<e_InstallBatchFix> expected;
  lw->CheckAndFix(expected);
  ASSERT_GT(expected.count, 0);
  in.Processing(Installer_Fnc(Installer::fnc_QuickInstallToAll));
  ASSERT_EQ(ChildKey(in), InstallPanel3_Fix::kShortKey);
  const InstallPanel3_Fix* fix = static_cast<const InstallPanel3_Fix*>(in.children.items[0]);
  ASSERT_EQ(fix->fixes.count, expected.count);
  EXPECT_EQ(fix->fixes.data[0], expected.data[0]);
  EXPECT_FALSE(in.processor);
  // "Continue" checks again: the same problem, a new fix panel.
  in.Processing(Installer_Fnc(Installer::fnc_Fix));
  EXPECT_EQ(ChildKey(in), InstallPanel3_Fix::kShortKey);
  EXPECT_NE(in.children.items[0], fix);
  EXPECT_FALSE(in.processor);
}

// "Continue" as the user presses it: a Modeler that ended without preparing the menu is started
// again and the fix panel comes back; once one has written the menu, the run puts the branches
// in.
TEST_F(InstallerTest, ContinueStartsModelerAgainUntilTheMenuIsPrepared) {
  const MenuScene s;
  ModelerStandIns modeler(s.tmp / "Modeler.app", s.menu, s.prepared);
  modeler.Use(ModelerKind::Exits1);
  Installer in{GCell::Detached{}};
  AddMenuHost(in, s.tmp.path, modeler.bundle);
  const auto shown = [&] { return FixCodesShown(in); };

  in.Processing(Installer_Fnc(Installer::fnc_QuickInstallToAll));
  EXPECT_EQ(shown(), std::vector<int>{fix_MenuPrepared});
  ASSERT_TRUE(modeler.Started(1) && modeler.LastEnded());
  in.Processing(Installer_Fnc(Installer::fnc_Fix));
  EXPECT_EQ(shown(), std::vector<int>{fix_MenuPrepared});
  ASSERT_TRUE(modeler.Started(2) && modeler.LastEnded());
  EXPECT_EQ(ReadFile(s.menu), s.layout + "MenuEntry 1 \"a\"\nMenuEntry 0 .\n");

  modeler.Use(ModelerKind::WritesMenu);
  in.Processing(Installer_Fnc(Installer::fnc_Fix));
  EXPECT_EQ(shown(), std::vector<int>{fix_MenuPrepared});
  ASSERT_TRUE(modeler.Started(3) && modeler.LastEnded());
  EXPECT_EQ(modeler.Pids().size(), 3u);
  in.Processing(Installer_Fnc(Installer::fnc_Fix));
  ASSERT_TRUE(in.processor);
  ASSERT_TRUE(FrameUntil(in, [&] { return ReportStandIn::made > 0; }));
  EXPECT_EQ(Texts(in.processor->errors), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(s.menu), s.installed);
}

// "Continue" while the Modeler that the check started has written the whole menu at once and
// stays open, as one that saves its menu again when it quits: the fix panel comes back, also
// for a batch list found again, and no second Modeler starts; once it has quit, the run puts
// the branches in and they stay.
TEST_F(InstallerTest, ContinueWaitsForTheModelerItStartedUntilItHasQuit) {
  const MenuScene s;
  ModelerStandIns modeler(s.tmp / "Modeler.app", s.menu, s.prepared);
  modeler.Use(ModelerKind::WritesMenuAndStays);
  Installer in{GCell::Detached{}};
  // The host as a search finds it, in a batch list of its own.
  const auto find = [&] {
    in.batches.Reset();
    AddMenuHost(in, s.tmp.path, modeler.bundle);
  };
  const auto shown = [&] { return FixCodesShown(in); };

  find();
  in.Processing(Installer_Fnc(Installer::fnc_QuickInstallToAll));
  EXPECT_EQ(shown(), std::vector<int>{fix_MenuPrepared});
  ASSERT_TRUE(modeler.Started(1));
  EXPECT_EQ(ReadFile(s.menu), s.prepared);  // its one mark, and Modeler still open
  for (int round = 0; round < 2; ++round) {
    in.Processing(Installer_Fnc(Installer::fnc_Fix));
    EXPECT_EQ(shown(), std::vector<int>{fix_MenuPrepared});
  }
  find();
  in.Processing(Installer_Fnc(Installer::fnc_QuickInstallToAll));
  EXPECT_EQ(shown(), std::vector<int>{fix_MenuPrepared});
  EXPECT_FALSE(in.processor);
  EXPECT_EQ(modeler.Pids().size(), 1u);

  ASSERT_TRUE(modeler.Quit());  // it writes its menu once more
  in.Processing(Installer_Fnc(Installer::fnc_Fix));
  ASSERT_TRUE(in.processor);
  ASSERT_TRUE(FrameUntil(in, [&] { return ReportStandIn::made > 0; }));
  EXPECT_EQ(Texts(in.processor->errors), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(s.menu), s.installed);
  EXPECT_EQ(modeler.Pids().size(), 1u);
}

// ---- the worker threads ----

TEST_F(InstallerTest, DiscoveryAndInstallationHandOver) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  const std::string maxon = run.home + "/Library/Preferences/MAXON/";
  MakeDirs(maxon + "CINEMA 4D R19_8DE13DAD/plugins");
  MakeDirs(maxon + "CINEMA 4D R18_1234ABCD/plugins");
  MakeDirs(maxon + "CINEMA 4D R18_5678ABCD/plugins");
  RegisterInstallerCells();

  Installer in{GCell::Detached{}};
  EXPECT_TRUE(in.IsInstallSrcDir(L"Presets"));
  EXPECT_TRUE(in.IsInstallSrcDir(L"Cinema4D/Resources"));
  EXPECT_FALSE(in.IsInstallSrcDir(L"Nothing"));
  in.batches.Move(new PresetsInstallBatch(L"stale"));
  // While a search runs, functions that touch the batches are ignored. A worker that reads as
  // running stands in for one, so that a search which ends at once cannot let the call through.
  in.discovery.Reset(new InstallBatchGen(in.batches));
  in.discovery->running.store(true);
  in.Processing(Installer_Param_Fnc(Installer::fnc_QuickInstallTo, 0));
  EXPECT_FALSE(in.processor);
  in.discovery->running.store(false);
  in.discovery.Reset();
  in.Processing(Installer_Fnc(Installer::fnc_SearchingPlatforms));
  EXPECT_EQ(ChildKey(in), InstallPanel1_SearchingPlatforms::kShortKey);
  ASSERT_TRUE(in.discovery);

  ASSERT_TRUE(FrameUntil(in, [&] { return !in.discovery; }));
  std::vector<std::string> names;
  std::vector<float> versions;
  for (const InstallBatch* b : in.batches) {
    names.push_back(U(b->name.data));
    versions.push_back(b->version);
  }
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(versions, (std::vector<float>{18, 18, 19, 0}));
  EXPECT_EQ(names[2], "CINEMA 4D R19_8DE13DAD");
  EXPECT_EQ(names[3], "Presets");
  EXPECT_NE(ChildKey(in), InstallPanel1_SearchingPlatforms::kShortKey);

  // Install into the R19 row: the Cinema 4D plug-in goes there, the presets go along.
  in.Processing(Installer_Param_Fnc(Installer::fnc_QuickInstallTo, 2));
  ASSERT_TRUE(in.processor);
  EXPECT_EQ(ChildKey(in), InstallPanel4_Installation::kShortKey);
  InstallBatchProcessor* processor = in.processor.object;
  ASSERT_TRUE(FrameUntil(in, [&] { return ReportStandIn::made > 0; }));
  EXPECT_EQ(ChildKey(in), Installer::kPanelCompleteKey);
  EXPECT_EQ(static_cast<ReportStandIn*>(in.children.items[0])->processor, processor);
  EXPECT_EQ(in.processor.object, processor);  // kept for the report
  EXPECT_EQ(processor->errors.count, 0);
  EXPECT_GT(processor->report.count, 0);
  EXPECT_TRUE(Exists(maxon + "CINEMA 4D R19_8DE13DAD/plugins/Vorna5"));
  EXPECT_FALSE(Exists(maxon + "CINEMA 4D R18_1234ABCD/plugins/Vorna5"));
  EXPECT_TRUE(Exists(run.home + "/Library/Preferences/Korvimo/Presets/default.vorna"));
  for (int i = 0; i < 3; ++i) in.Frame();
  EXPECT_EQ(ReportStandIn::made, 1);  // shown once
}

TEST_F(InstallerTest, NoHostLeavesThePresets) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  RegisterInstallerCells();
  Installer in{GCell::Detached{}};
  in.Processing(Installer_Fnc(Installer::fnc_SearchingPlatforms));
  ASSERT_TRUE(FrameUntil(in, [&] { return !in.discovery; }));
  ASSERT_EQ(in.batches.count, 1);
  EXPECT_EQ(in.batches[0]->Type(), batch_Presets);
}

TEST_F(InstallerTest, DestructionStopsRunningWorkers) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path.c_str());
  for (int i = 0; i < 5; ++i) {
    Installer* in = new Installer(GCell::Detached{});
    in->Processing(Installer_Fnc(Installer::fnc_SearchingPlatforms));
    ASSERT_TRUE(in->discovery);
    delete in;  // the worker writes the batch list until it has been stopped and joined
  }
  // The same for an installation that is still copying.
  for (int i = 0; i < 20; ++i) MakeDirs(tmp.path + "/src/d" + std::to_string(i));
  for (int i = 0; i < 200; ++i) WriteFile(tmp.path + "/src/d" + std::to_string(i % 20) + "/f" + std::to_string(i), "x");
  for (int i = 0; i < 3; ++i) {
    Installer* in = new Installer(GCell::Detached{});
    PresetsInstallBatch* p = new PresetsInstallBatch(L"Presets");
    p->installPath = Path<wchar_t>(W(tmp.path + "/dst" + std::to_string(i)).c_str());
    FileTransfer* t = new FileTransfer(transfer_Files, L"src", L"%PATH%", false);
    t->source = Path<wchar_t>(W(tmp.path + "/src").c_str());
    p->transfers.Move(t);
    in->batches.Move(p);
    in->Processing(Installer_Fnc(Installer::fnc_QuickInstallToAll));
    ASSERT_TRUE(in->processor);
    delete in;
  }
  EXPECT_TRUE(Exists(tmp.path + "/dst0"));  // the installation ran
}

// ---- tutorial link and window ----

TEST_F(InstallerTest, TutorialLinkAndClose) {
  TempDir tmp;
  const std::string record = tmp.path + "/opened";
  WriteFile(tmp.path + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + record + "'\n");  // one line per launch
  chmod((tmp.path + "/xdg-open").c_str(), 0755);
  const std::string path = tmp.path + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  ScopedEnv env("PATH", path.c_str());
  Installer in{GCell::Detached{}};
  // The placeholder stays on the reserved documentation domain.
  EXPECT_EQ(std::wstring(Installer::TutorialVideoAddress()).rfind(L"https://www.example.com/", 0), 0u);
  // Only an https:// address is opened: the plain and the odd ones never reach the browser.
  const wchar_t* const setting = installer_test_seam::tutorialVideoAddress;
  for (const wchar_t* refused : {L"http://www.example.com/video", L"HTTPS://www.example.com/video", L"https:/x", L""}) {
    installer_test_seam::tutorialVideoAddress = refused;
    in.Processing(Installer_Fnc(Installer::fnc_TutorialVideo));
  }
  installer_test_seam::tutorialVideoAddress = setting;
  in.Processing(Installer_Fnc(Installer::fnc_TutorialVideo));
  const std::string opened = U(Installer::TutorialVideoAddress()) + "\n";
  test_support::PollUntil([&] { return Exists(record) && ReadFile(record).find(opened) != std::string::npos; },
                          std::chrono::milliseconds(5), std::chrono::seconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a refused launch, started earlier, has landed too
  EXPECT_EQ(ReadFile(record), opened);

  // Function 10 without a window does nothing; with the window it sets the close flag.
  in.Processing(Installer_Fnc(Installer::fnc_Exit));
  SSlave<GCell> made = WndGx::CreateEmptyWindow(L"VORNA test", Vec2<int>(0, 0), Vec2<int>(800, 600));
  ASSERT_TRUE(made.Get());
  WndGx* wnd = static_cast<WndGx*>(made.Get());
  EXPECT_FALSE(wnd->GetNeedClose());
  in.Processing(Installer_Fnc(Installer::fnc_Exit));
  EXPECT_TRUE(wnd->GetNeedClose());
  Installer withWindow{GCell::Detached{}};
  EXPECT_EQ(withWindow.uiRoot.Get(), static_cast<UiBox*>(wnd->UiRootM()));
}

}  // namespace

// ---- the configuration check and the lock of runs ----

TEST_F(InstallerTest, TheCheckWaitsForAnotherInstallersRunAndTellsALockItCannotTake) {
  TempDir home;
  ScopedEnv homeEnv("HOME", home.path.c_str());
  TempDir tmp;
  WriteFile(tmp.path + "/Modeler 2018", "MenuEntry 65537 \"A\"\r\nMenuEntry 65537 \"B\"\r\n");
  const auto batch = [&] {
    LwInstallBatch* lw = new LwInstallBatch(L"LW");
    lw->configPath = Path<wchar_t>(W(tmp.path).c_str());
    lw->transfers.Move(new FileTransfer(transfer_LwMenu, L"LightWave/Menu branches", L"%CONFIG_PATH%/Modeler 2018", false));
    return lw;
  };

  // Nothing to fix: a presets batch that copies one file.
  const std::string dst = tmp.path + "/presets";
  const auto presets = [&] {
    PresetsInstallBatch* p = new PresetsInstallBatch(L"Presets");
    p->installPath = Path<wchar_t>(W(dst).c_str());
    FileTransfer* t = new FileTransfer(transfer_Files, L"src", L"%PATH%", false);
    t->source = Path<wchar_t>(W(tmp.path + "/src").c_str());
    p->transfers.Move(t);
    return p;
  };
  MakeDirs(tmp.path + "/src");
  WriteFile(tmp.path + "/src/preset.txt", "p");

  // Another installer's run holds the lock: the check waits on the installing panel, checking
  // nothing and building nothing (the same panel, nothing dirty, frame after frame), and runs
  // in the first frame after the lock is free: the fix panel, or the run when nothing needs
  // fixing.
  struct Case {
    const char* name;
    std::function<InstallBatch*()> make;
    bool fixes;
  };
  for (const Case& c : {Case{"fix codes", batch, true}, Case{"nothing to fix", presets, false}}) {
    SCOPED_TRACE(c.name);
    auto other = std::make_unique<InstallRunLock>();
    ASSERT_EQ(other->TryTake(), runLock_Taken);
    Installer in{GCell::Detached{}};
    in.batches.Move(c.make());
    in.Processing(Installer_Fnc(Installer::fnc_QuickInstallToAll));
    EXPECT_EQ(ChildKey(in), InstallPanel4_Installation::kShortKey);
    in.Frame();  // lays the panel out once
    ASSERT_EQ(in.children.count, 1);
    const SSlave<HCell> waiting(in.children.items[0]);
    for (int i = 0; i < 20; ++i) {
      in.Frame();
      ASSERT_TRUE(waiting.Get()) << "frame " << i;
      ASSERT_EQ(in.children.count, 1);
      EXPECT_EQ(in.children.items[0], waiting.Get());
      EXPECT_FALSE(in.IsDirty()) << "frame " << i;
      EXPECT_FALSE(waiting->IsDirty()) << "frame " << i;
    }
    EXPECT_EQ(ChildKey(in), InstallPanel4_Installation::kShortKey);
    EXPECT_FALSE(in.processor);
    EXPECT_FALSE(Exists(dst));
    other.reset();
    in.Frame();
    if (c.fixes) {
      EXPECT_EQ(ChildKey(in), InstallPanel3_Fix::kShortKey);  // two marks: the check ran
      EXPECT_FALSE(in.processor);
    } else {
      ASSERT_TRUE(in.processor);  // the run started on a panel of its own
      EXPECT_FALSE(waiting.Get());
      ASSERT_TRUE(FrameUntil(in, [&] { return ReportStandIn::made > 0; }));
      EXPECT_EQ(ReadFile(dst + "/preset.txt"), "p");
      ReportStandIn::made = 0;  // the case below waits for a report of its own
    }
  }

  // A lock that cannot be had (a file where the Korvimo folder goes): nothing is checked and
  // the report tells why.
  TempDir noLock;
  MakeDirs(noLock.path + "/Library/Preferences");
  WriteFile(noLock.path + "/Library/Preferences/Korvimo", "not a folder");
  ScopedEnv noLockEnv("HOME", noLock.path.c_str());
  Installer in{GCell::Detached{}};
  in.batches.Move(batch());
  in.Processing(Installer_Fnc(Installer::fnc_QuickInstallToAll));
  ASSERT_TRUE(in.processor);
  EXPECT_FALSE(in.processor->running.load());
  EXPECT_EQ(Texts(in.processor->errors),
            std::vector<std::string>{"Cannot lock: " + noLock.path + "/Library/Preferences/Korvimo/vorna_install.lock"});
  ASSERT_TRUE(FrameUntil(in, [&] { return ReportStandIn::made > 0; }));
  EXPECT_EQ(static_cast<ReportStandIn*>(in.children.items[0])->processor, in.processor.object);
  EXPECT_EQ(ReadFile(tmp.path + "/Modeler 2018"), "MenuEntry 65537 \"A\"\r\nMenuEntry 65537 \"B\"\r\n");
}
