// The batch processor: its report lists, a run over a batch list on its own thread (order,
// first failure, warnings and flags), the configuration check of all batches, and the whole
// engine on fixture trees: discovery, install into all, install again, remove from all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/engine/engine_fixtures.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchGen.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"

using namespace engine_test;

namespace {

// Starts the worker and waits the way the owner does: until `running` drops.
void RunToEnd(BThread& worker) {
  ASSERT_TRUE(worker.Start());
  while (worker.running.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  worker.WaitForEnd();
}

C4dInstallBatch* FolderBatch(const TempDir& t, const std::string& name, s32 choice, const std::string& destination) {
  C4dInstallBatch* b = new C4dInstallBatch(W(name).c_str());
  b->filesInstall.value = choice;
  FileTransfer* transfer = new FileTransfer(transfer_Files, L"", W(destination).c_str(), true);
  transfer->source = t.Wide("src").c_str();
  b->transfers.Move(transfer);
  return b;
}

// A LightWave batch with only a menu transfer on `menu`, the branches in "branches".
LwInstallBatch* MenuBatch(const TempDir& t, const std::string& menu, s32 menuChoice) {
  LwInstallBatch* b = new LwInstallBatch(L"LightWave 11.6");
  b->menuInstall.value = menuChoice;
  FileTransfer* transfer = new FileTransfer(transfer_LwMenu, L"", W(menu).c_str(), false);
  transfer->source = t.Wide("branches").c_str();
  transfer->auxPath = t.Wide("no such Modeler.app").c_str();
  b->transfers.Move(transfer);
  return b;
}

}  // namespace

TEST(BatchProcessorLists, LinesAndMessagesTable) {
  Container<InstallBatch> none;
  InstallBatchProcessor p(none);
  EXPECT_FALSE(p.menuManual || p.closeHosts);
  p.AddReport(L"Creating:", L"/u/a b");
  p.AddReport(L"Modifying:", nullptr);
  p.AddReport(L"Deleting:", L"");
  p.AddErrorMessage(DynamicString<wchar_t>(L"Cannot read: /x"));
  p.AddError(L"Cannot write: ", L"/u/Extensions 11");
  p.AddWarning(L"Unknow LW menu format: ", L"/u/Modeler 11");
  DynamicString<wchar_t> text(L"LW menu branches are missing: /m");
  p.AddWarningMessage(text);
  text.SetString(L"changed");  // the list holds its own copy
  EXPECT_EQ(Texts(p.report), (std::vector<std::string>{"Creating: /u/a b", "Modifying:", "Deleting: "}));
  EXPECT_EQ(Texts(p.errors), (std::vector<std::string>{"Cannot read: /x", "Cannot write: /u/Extensions 11"}));
  EXPECT_EQ(Texts(p.warnings),
            (std::vector<std::string>{"Unknow LW menu format: /u/Modeler 11", "LW menu branches are missing: /m"}));
}

TEST(BatchProcessorRun, KeptChoicesAndAnEmptyListChangeNothing) {
  TempDir home;  // the lock of installation runs lives below it
  ScopedEnv homeEnv("HOME", home.path.c_str());
  TempDir t;
  t.Dir("src");
  t.File("src/a.txt", "a");
  t.Dir("dst");
  t.File("dst/a.txt", "installed");
  Container<InstallBatch> batches;
  InstallBatchProcessor empty(batches);
  EXPECT_EQ(empty.Main(), 0);
  batches.Move(FolderBatch(t, "one", choice_Keep, t / "dst"));
  batches.Move(new PresetsInstallBatch(L"Presets"));
  batches[1]->filesInstall.value = choice_Keep;
  InstallBatchProcessor p(batches);
  EXPECT_EQ(p.Main(), 0);
  RunToEnd(p);
  EXPECT_EQ(p.report.count + p.warnings.count + p.errors.count, 0);
  EXPECT_FALSE(p.menuManual || p.closeHosts);
  EXPECT_EQ(ReadFile(t / "dst/a.txt"), "installed");
}

TEST(BatchProcessorRun, TheFirstFailingBatchEndsTheRun) {
  TempDir home;  // the lock of installation runs lives below it
  ScopedEnv homeEnv("HOME", home.path.c_str());
  TempDir t;
  t.Dir("src");
  t.File("src/a.txt", "a");
  t.File("blocked", "a file where a folder goes");
  Container<InstallBatch> batches;
  batches.Move(FolderBatch(t, "first", choice_Install, t / "one"));
  batches.Move(FolderBatch(t, "second", choice_Install, t / "blocked/two"));
  batches.Move(FolderBatch(t, "third", choice_Install, t / "three"));
  InstallBatchProcessor direct(batches);
  EXPECT_EQ(direct.Main(), -1);

  std::filesystem::remove_all(t / "one");
  InstallBatchProcessor p(batches);
  RunToEnd(p);
  // No line for the folder that could not be made.
  EXPECT_EQ(Texts(p.report), (std::vector<std::string>{"Creating: " + t / "one", "Creating: " + t / "one/a.txt"}));
  EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot create directory: " + t / "blocked/two"});
  EXPECT_FALSE(Exists(t / "three"));
  EXPECT_FALSE(p.closeHosts);  // not a LightWave folder
}

TEST(BatchProcessorRun, AMenuWithoutItsMarkIsAWarningAndTheRunGoesOn) {
  TempDir home;  // the lock of installation runs lives below it
  ScopedEnv homeEnv("HOME", home.path.c_str());
  TempDir t;
  t.Dir("branches");
  t.File("branches/1_vorna.cfg", "BranchEntry 65536 \"Varo5 Modeling\"\r\n");
  t.File("Modeler 11", "MenuEntry 1 \"Main\"\r\nMenuEntry 0 .\r\n");
  t.Dir("src");
  t.File("src/a.txt", "a");
  Container<InstallBatch> batches;
  batches.Move(MenuBatch(t, t / "Modeler 11", choice_Install));
  batches.Move(FolderBatch(t, "after", choice_Install, t / "after"));
  InstallBatchProcessor p(batches);
  RunToEnd(p);
  EXPECT_EQ(Texts(p.warnings), std::vector<std::string>{"LW menu branches are missing: " + t / "Modeler 11"});
  EXPECT_TRUE(p.menuManual);
  EXPECT_EQ(p.errors.count, 0);
  EXPECT_EQ(ReadFile(t / "Modeler 11"), "MenuEntry 1 \"Main\"\r\nMenuEntry 0 .\r\n");
  EXPECT_EQ(ReadFile(t / "after/a.txt"), "a");
}

TEST(BatchProcessorCheck, CollectsTheFixesOfEveryBatchInOrder) {
  TempDir t;
  ScopedEnv home("HOME", t.path.c_str());  // the lock of runs lives below it
  t.Dir("branches");
  t.File("ok", "MenuEntry 65537\r\n");
  t.File("twice", "MenuEntry 65537\r\nMenuEntry 65537\r\n");
  Container<InstallBatch> batches;
  InstallBatchProcessor p(batches);
  DynamicArray<e_InstallBatchFix> fixes;
  p.CheckAndFix(fixes);
  EXPECT_EQ(fixes.count, 0);

  batches.Move(new PresetsInstallBatch(L"Presets"));
  batches.Move(MenuBatch(t, t / "ok", choice_Install));
  batches.Move(MenuBatch(t, t / "twice", choice_Keep));  // kept menus are not checked
  p.CheckAndFix(fixes);
  EXPECT_EQ(fixes.count, 0);

  batches.Move(MenuBatch(t, t / "twice", choice_Install));
  batches.Move(MenuBatch(t, t / "missing", choice_Install));  // Modeler cannot be launched
  p.CheckAndFix(fixes);
  ASSERT_EQ(fixes.count, 2);
  EXPECT_EQ(fixes[0], fix_Impossible);
  EXPECT_EQ(fixes[1], fix_Impossible);
  EXPECT_FALSE(p.running.load());
  EXPECT_EQ(p.report.count, 0);
}

// ---- the whole engine on fixture trees ----

namespace {

const std::string kMenu =
    "MenuEntry 1 \"Main\"\r\nMenuEntry 2 \"Create\" \r\nMenuEntry 65537\r\n\r\nMenuEntry 2 \"Modify\" \r\nMenuEntry 0 .\r\n";
const std::string kExtensions = "{ Entry\r\n  Class \"Global\"\r\n  Module \"/Applications/LW/other.plugin\"\r\n}\r\n";

struct Host {
  std::string config, number, plugin;
  bool languages;
};

// The fixture: sources in the data folder, two LightWave Modelers and a decoy, their
// configuration folders, a Cinema 4D preference folder and one that is too old.
struct Engine {
  std::string lwRoot, maxon, presets;
  std::vector<Host> hosts;
  std::string c4d;

  explicit Engine(const BundleRun& run) {
    MakeInstallSources(run.dist);
    lwRoot = run.home + "/Library/Application Support/NewTek/LightWave";
    MakeAppBundle(run.apps + "/LightWave 2018/Modeler.app", "com.newtek.LightWave.Modeler", "2018.0.7");
    MakeAppBundle(run.apps + "/LightWave 11/Modeler.app", "com.newtek.lightwave.MODELER", "11.6.3");
    MakeAppBundle(run.apps + "/LightWave 11/Layout.app", "com.newtek.LightWave.Layout", "11.6.3");
    hosts = {{lwRoot + "/2018.0", "2018.0", lwRoot + "/2018.0/plugins/Korvimo/Vorna5", true},
             {lwRoot + "/11.6", "11", lwRoot + "/11.6/plugins/Korvimo/Vorna5", false}};
    for (const Host& h : hosts) {
      MakeDirs(h.config);
      WriteFile(h.config + "/Extensions " + h.number, kExtensions);
      WriteFile(h.config + "/Modeler " + h.number, kMenu);
    }
    maxon = run.home + "/Library/Preferences/MAXON";
    c4d = maxon + "/CINEMA 4D R19_8DE13DAD";
    MakeDirs(c4d + "/plugins/Other");
    WriteFile(c4d + "/plugins/Other/other.xdl64", "someone else's");
    MakeDirs(maxon + "/CINEMA 4D R17_11111111/plugins");
    presets = run.home + "/Library/Preferences/Korvimo/Presets";
  }

  // Every line that installing into all adds.
  std::vector<std::string> InstallLines() const {
    std::vector<std::string> out;
    for (const Host& h : hosts) {
      const std::string& p = h.plugin;
      for (const std::string& f : {h.config + "/Extensions " + h.number, h.config + "/Modeler " + h.number})
        out.push_back("Modifying: " + f);
      for (const std::string& c : {p, p + "/vorna5.plugin", p + "/vorna5.plugin/Contents", p + "/vorna5.plugin/Contents/MacOS",
                                   p + "/vorna5.plugin/Contents/MacOS/vorna5", p + "/vorna5.plugin/Contents/Info.plist",
                                   p + "/VORNA4cur.plugin", p + "/1_vorna.cfg", p + "/2_vorna_tools.cfg"})
        out.push_back("Creating: " + c);
      if (h.languages)
        for (const std::string& c : {h.config + "/l10n", h.config + "/l10n/de", h.config + "/l10n/de/vorna5.txt"})
          out.push_back("Creating: " + c);
    }
    const std::string v = c4d + "/plugins/Vorna5";
    for (const std::string& c : {v, v + "/vorna5.xdl64", v + "/vorna5.xdl64/vorna5", v + "/res", v + "/res/strings.str"})
      out.push_back("Creating: " + c);
    for (const std::string& c : {presets, presets + "/Materials", presets + "/Materials/steel.vorna", presets + "/default.vorna"})
      out.push_back("Creating: " + c);
    return out;
  }
};

void SetAll(Container<InstallBatch>& batches, s32 choice) {
  for (InstallBatch* b : batches) {
    b->filesInstall.value = choice;
    if (b->Type() == batch_LightWave) static_cast<LwInstallBatch*>(b)->menuInstall.value = choice;
  }
}

// The choices of "Remove from all": remove what is present, keep the rest.
void SetRemoveFromAll(Container<InstallBatch>& batches) {
  for (InstallBatch* b : batches) {
    b->RefreshFileConflict();
    b->QuickChooseAll(false);
  }
}

std::map<std::string, std::string> ConfigFiles(const Engine& e) {
  std::map<std::string, std::string> out;
  for (const Host& h : e.hosts)
    for (const std::string& f : {h.config + "/Extensions " + h.number, h.config + "/Modeler " + h.number}) out[f] = ReadFile(f);
  return out;
}

}  // namespace

TEST(WholeEngine, InstallIntoAllTwiceThenRemoveFromAll) {
  BundleRun run;
  if (run.parent) return;
  Engine e(run);
  const std::map<std::string, std::string> original = ConfigFiles(e);

  Container<InstallBatch> batches;
  {
    InstallBatchGen discovery(batches);
    RunToEnd(discovery);
  }
  std::multiset<std::string> names;
  for (InstallBatch* b : batches) names.insert(U(b->name.data));
  ASSERT_EQ(names, (std::multiset<std::string>{"LightWave 2018.0", "LightWave 11.6", "CINEMA 4D R19_8DE13DAD", "Presets"}));
  for (InstallBatch* b : batches) {
    b->RefreshFileConflict();
    EXPECT_FALSE(b->filesPresent) << U(b->name.data);
  }

  // Install into all.
  SetAll(batches, choice_Install);
  DynamicArray<e_InstallBatchFix> fixes;
  InstallBatchProcessor(batches).CheckAndFix(fixes);
  EXPECT_EQ(fixes.count, 0);
  InstallBatchProcessor first(batches);
  RunToEnd(first);
  EXPECT_EQ(Texts(first.errors), std::vector<std::string>{});
  EXPECT_EQ(Texts(first.warnings), std::vector<std::string>{});
  EXPECT_FALSE(first.menuManual || first.closeHosts);
  EXPECT_EQ(GroupByFolder(Texts(first.report)), GroupByFolder(e.InstallLines()));
  const std::map<std::string, std::string> installed = ConfigFiles(e);
  for (const Host& h : e.hosts) {
    const std::string ext = installed.at(h.config + "/Extensions " + h.number);
    const std::string menu = installed.at(h.config + "/Modeler " + h.number);
    EXPECT_EQ(ext.rfind(kExtensions, 0), 0u);
    EXPECT_NE(ext.find("Module \"" + h.plugin + "/vorna5.plugin\""), std::string::npos) << ext;
    EXPECT_EQ(ext.find("%PATH%"), std::string::npos);
    EXPECT_NE(menu.find("MenuEntry 1 \"Varo5 Modeling\""), std::string::npos) << menu;
    EXPECT_LT(menu.find("Varo5 Modeling"), menu.find("Varo5 Tools"));
    EXPECT_EQ(ReadFile(h.plugin + "/vorna5.plugin/Contents/MacOS/vorna5"), "plug-in binary\n");
  }
  EXPECT_EQ(ReadFile(e.presets + "/Materials/steel.vorna"), "steel\n");
  for (InstallBatch* b : batches) {
    b->RefreshFileConflict();
    EXPECT_TRUE(b->filesPresent) << U(b->name.data);
    if (b->Type() == batch_LightWave) {
      EXPECT_TRUE(static_cast<LwInstallBatch*>(b)->menuPresent);
    }
  }

  // Install into all again: the same files, configuration byte for byte.
  SetAll(batches, choice_Install);
  InstallBatchProcessor second(batches);
  RunToEnd(second);
  EXPECT_EQ(second.errors.count + second.warnings.count, 0);
  EXPECT_EQ(ConfigFiles(e), installed);
  std::vector<std::string> created;
  for (const std::string& line : Texts(second.report))
    if (line.rfind("Deleting: ", 0) != 0) created.push_back(line);
  // Folders of transfers that keep their folder stay and are not made again.
  std::vector<std::string> again;
  for (const std::string& line : e.InstallLines())
    if (line != "Creating: " + e.hosts[0].config + "/l10n" && line != "Creating: " + e.hosts[0].config + "/l10n/de" &&
        line != "Creating: " + e.presets && line != "Creating: " + e.presets + "/Materials")
      again.push_back(line);
  EXPECT_EQ(GroupByFolder(created), GroupByFolder(again));

  // Remove from all: configuration back to its original bytes, every file of ours gone, each
  // reported once, nothing of others touched.
  SetRemoveFromAll(batches);
  InstallBatchProcessor removal(batches);
  RunToEnd(removal);
  EXPECT_EQ(removal.errors.count + removal.warnings.count, 0);
  EXPECT_EQ(ConfigFiles(e), original);
  const std::vector<std::string> lines = Texts(removal.report);
  const std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(unique.size(), lines.size());
  for (const Host& h : e.hosts) {
    EXPECT_FALSE(Exists(h.plugin));
    EXPECT_EQ(unique.count("Deleting: " + h.plugin), 1u);
    EXPECT_EQ(unique.count("Deleting: " + h.plugin + "/vorna5.plugin/Contents/MacOS/vorna5"), 1u);
    EXPECT_EQ(unique.count("Modifying: " + h.config + "/Modeler " + h.number), 1u);
  }
  EXPECT_FALSE(Exists(e.hosts[0].config + "/l10n/de/vorna5.txt"));
  EXPECT_FALSE(Exists(e.c4d + "/plugins/Vorna5"));
  EXPECT_EQ(ReadFile(e.c4d + "/plugins/Other/other.xdl64"), "someone else's");
  EXPECT_FALSE(Exists(e.presets + "/default.vorna"));
  EXPECT_FALSE(Exists(e.presets + "/Materials/steel.vorna"));
  for (InstallBatch* b : batches) {
    b->RefreshFileConflict();
    EXPECT_FALSE(b->filesPresent) << U(b->name.data);
  }
}

TEST(WholeEngine, AMissingSourceFailsBeforeTheOldPluginIsRemoved) {
  BundleRun run;
  if (run.parent) return;
  Engine e(run);
  Container<InstallBatch> batches;
  {
    InstallBatchGen discovery(batches);
    RunToEnd(discovery);
  }
  SetAll(batches, choice_Install);
  {
    InstallBatchProcessor p(batches);
    RunToEnd(p);
    ASSERT_EQ(p.errors.count, 0);
  }
  const std::map<std::string, std::string> installed = ConfigFiles(e);
  std::filesystem::remove_all(run.dist + "/LightWave/Languages");  // a damaged installer

  InstallBatchProcessor p(batches);
  RunToEnd(p);
  EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot read: " + run.dist + "/LightWave/Languages"});
  EXPECT_EQ(ConfigFiles(e), installed);
  EXPECT_EQ(ReadFile(e.hosts[0].plugin + "/vorna5.plugin/Contents/MacOS/vorna5"), "plug-in binary\n");
  for (const std::string& line : Texts(p.report)) EXPECT_EQ(line.find(e.hosts[0].config), std::string::npos) << line;
}

namespace {

// A folder batch that, once its installation has begun, waits until `release` is set before
// it copies anything: the test can act while the batch is under way.
class HeldBatch : public C4dInstallBatch {
public:
  std::atomic<bool> started{false}, release{false};
  explicit HeldBatch(const wchar_t* name) : C4dInstallBatch(name) {}
  bool Install(InstallReport& report) override {
    started.store(true);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return C4dInstallBatch::Install(report);
  }
};

}  // namespace

TEST(BatchProcessorRun, AStopEndsTheRunAfterTheBatchUnderWay) {
  TempDir home;  // the lock of installation runs lives below it
  ScopedEnv homeEnv("HOME", home.path.c_str());
  struct Case {
    const char* name;
    int held;  // the batch under way when the owner asks the worker to stop
  } cases[] = {{"first of three", 0}, {"second of three", 1}, {"last", 2}};
  for (const Case& c : cases) {
    TempDir t;
    t.Dir("src/sub");
    t.File("src/a.txt", "a");
    t.File("src/sub/b.txt", "b");
    Container<InstallBatch> batches;
    HeldBatch* held = nullptr;
    for (int i = 0; i < 3; ++i) {
      const std::string d = t / ("dst" + std::to_string(i));
      if (i != c.held) {
        batches.Move(FolderBatch(t, "b", choice_Install, d));
        continue;
      }
      held = new HeldBatch(L"held");
      held->filesInstall.value = choice_Install;
      for (const std::string& where : {d, d + "/more"}) {  // two transfers, both finished
        FileTransfer* transfer = new FileTransfer(transfer_Files, L"", W(where).c_str(), false);
        transfer->source = t.Wide("src").c_str();
        held->transfers.Move(transfer);
      }
      batches.Move(held);
    }
    InstallBatchProcessor p(batches);
    ASSERT_TRUE(p.Start());
    while (!held->started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    p.stop.store(true);  // what the owner does when the window closes
    held->release.store(true);
    p.WaitForEnd();
    for (int i = 0; i < 3; ++i) {
      const std::string d = t / ("dst" + std::to_string(i));
      EXPECT_EQ(Exists(d), i <= c.held) << c.name << ": batch " << i;
    }
    const std::string d = t / ("dst" + std::to_string(c.held));
    EXPECT_EQ(ReadFile(d + "/sub/b.txt"), "b") << c.name;
    EXPECT_EQ(ReadFile(d + "/more/sub/b.txt"), "b") << c.name;
    EXPECT_EQ(p.errors.count, 0) << c.name;
  }
}
