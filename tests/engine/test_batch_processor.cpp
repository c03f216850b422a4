// The batch processor: its report lists, a run over a batch list on its own thread (order,
// first failure, warnings and flags), the configuration check of all batches, and the whole
// engine on fixture trees: discovery, install into all, install again, remove from all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "tests/engine/engine_fixtures.h"
#include "tests/engine/kill_steps.h"
#include "tests/support/table_rows.h"
#include "Utility/Installer/Batches/HostSharing.h"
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

// ---- a removal that finds the plug-in's files already gone ----

namespace {

// Three LightWave hosts: 2018.0 and 2019.1 get the plug-in, 11.6 never does. 2019.1's
// configuration folder is a folder of its own, or the relative link "2019.1 -> 2018.0" (its
// files "Modeler 2019.1" and "Extensions 2019.1" beside 2018.0's, the plug-in folder shared).
struct ThreeHosts {
  std::string lw;
  Host h2018, h2019, h116;

  ThreeHosts(const BundleRun& run, bool linked) {
    std::filesystem::remove_all(run.home);
    std::filesystem::remove_all(run.apps);
    MakeDirs(run.home);
    MakeDirs(run.apps);
    lw = run.home + "/Library/Application Support/NewTek/LightWave";
    MakeAppBundle(run.apps + "/LightWave 2018/Modeler.app", "com.newtek.LightWave.Modeler", "2018.0.7");
    MakeAppBundle(run.apps + "/LightWave 2019/Modeler.app", "com.newtek.LightWave.Modeler", "2019.1");
    MakeAppBundle(run.apps + "/LightWave 11/Modeler.app", "com.newtek.LightWave.Modeler", "11.6.3");
    h2018 = {lw + "/2018.0", "2018.0", lw + "/2018.0/plugins/Korvimo/Vorna5", true};
    h2019 = {lw + "/2019.1", "2019.1", lw + "/2019.1/plugins/Korvimo/Vorna5", true};
    h116 = {lw + "/11.6", "11", lw + "/11.6/plugins/Korvimo/Vorna5", false};
    MakeDirs(h2018.config);
    MakeDirs(h116.config);
    if (linked)
      std::filesystem::create_directory_symlink("2018.0", h2019.config);
    else
      MakeDirs(h2019.config);
    for (const Host* h : {&h2018, &h2019, &h116}) {
      WriteFile(Ext(*h), kExtensions);
      WriteFile(Menu(*h), kMenu);
    }
  }
  static std::string Ext(const Host& h) { return h.config + "/Extensions " + h.number; }
  static std::string Menu(const Host& h) { return h.config + "/Modeler " + h.number; }
};

Container<InstallBatch>* Discover() {
  Container<InstallBatch>* batches = new Container<InstallBatch>();
  {
    InstallBatchGen discovery(*batches);
    RunToEnd(discovery);
  }
  for (InstallBatch* b : *batches) b->RefreshFileConflict();
  return batches;
}

s32 Row(const Container<InstallBatch>& batches, const std::string& name) {
  for (s32 i = 0; i < batches.count; ++i)
    if (batches.items[i] && U(batches.items[i]->name.data) == name) return i;
  ADD_FAILURE() << "no batch " << name;
  return -1;
}

// The Installer's quick choices, for all rows or for `row`, then the hosts sharing what they take.
void QuickChoose(Container<InstallBatch>& batches, bool all, bool install, s32 row) {
  for (s32 i = 0; i < batches.count; ++i)
    if (all)
      batches.items[i]->QuickChooseAll(install);
    else
      batches.items[i]->QuickChooseRow(install, i == row);
  HostSharing::ShareChoices(batches.items, batches.count);
}

// A run with the choices of one row's button (install or remove), as the Installer makes them
// (`shared`), or as an earlier installer ran it: on that host alone, blind to the others.
void RunRow(const std::string& name, bool install, bool shared = true) {
  std::unique_ptr<Container<InstallBatch>> batches(Discover());
  const s32 row = Row(*batches, name);
  for (s32 i = 0; i < batches->count; ++i) batches->items[i]->QuickChooseRow(install, i == row);
  if (shared) HostSharing::ShareChoices(batches->items, batches->count);
  Container<InstallBatch> alone;
  if (!shared && row >= 0) alone.Move(batches->Take(row));
  InstallBatchProcessor p(shared ? *batches : alone);
  RunToEnd(p);
  EXPECT_EQ(Texts(p.errors), std::vector<std::string>{}) << name;
}

// Stands between two hosts of a run and kills the process there, as the user's kill would.
class KillBatch : public C4dInstallBatch {
public:
  KillBatch() : C4dInstallBatch(L"kill") {}
  bool Install(InstallReport&) override {
    raise(SIGKILL);
    return false;
  }
};

// A "Remove from all" of an earlier installer, which committed one host after the other,
// killed once 2018.0 was done, before 2019.1, in a process of its own.
void KilledRemoveFromAll() {
  std::unique_ptr<Container<InstallBatch>> batches(Discover());
  for (InstallBatch* b : *batches) b->QuickChooseAll(false);
  HostSharing::ShareChoices(batches->items, batches->count);
  const s32 first = Row(*batches, "LightWave 2018.0");
  ASSERT_GE(first, 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // 2018.0 on its own, as that installer ran it, then the kill; the process never returns
    // from the run.
    Container<InstallBatch> order;
    order.Move(batches->items[first]);
    order.Move(new KillBatch());
    InstallBatchProcessor p(order);
    p.Main();
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

struct Stamp {
  std::string bytes;
  struct timespec mtime;
};

Stamp StampOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {ReadFile(path), st.st_mtim};
}

void ExpectSame(const Stamp& a, const Stamp& b, const std::string& path) {
  EXPECT_EQ(a.bytes, b.bytes) << path;
  EXPECT_TRUE(a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec) << path << " was rewritten";
}

}  // namespace

// However the plug-in's files went (by hand, with the folder a linked host shares, by a killed
// run), a host whose menu or extension file still names the plug-in has it: "Remove from all"
// and its own row's "Remove" take the entries out, and the run that says it succeeded leaves no
// entry naming a module that is not there. A host with nothing of the plug-in is not rewritten.
TEST(WholeEngine, ARemovalTakesTheEntriesOfAHostWhosePluginFilesAreGone) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  struct Case {
    const char* way;
    bool linked;
    std::function<void(const ThreeHosts&)> lose;
  } ways[] = {
      {"deleted by hand", false,
       [](const ThreeHosts& t) {
         std::filesystem::remove_all(t.h2019.plugin);
         std::filesystem::remove(t.h2019.config + "/l10n/de/vorna5.txt");
       }},
      {"a linked host's row removal (an earlier installer's) took the shared folder", true,
       [](const ThreeHosts&) { RunRow("LightWave 2018.0", false, false); }},
      {"an earlier installer's Remove from all, killed between the hosts", true,
       [](const ThreeHosts&) { KilledRemoveFromAll(); }},
  };
  for (const Case& c : ways)
    for (const bool all : {true, false}) {
      SCOPED_TRACE(std::string(c.way) + (all ? ", then Remove from all" : ", then 2019.1's row Remove"));
      ThreeHosts t(run, c.linked);
      RunRow("LightWave 2018.0", true);
      RunRow("LightWave 2019.1", true);
      ASSERT_TRUE(Exists(t.h2019.plugin + "/vorna5.plugin/Contents/MacOS/vorna5"));
      ASSERT_NE(ReadFile(ThreeHosts::Ext(t.h2019)).find("vorna5.plugin"), std::string::npos);
      // The host without the plug-in, its files dated in the past so that a rewrite shows.
      std::vector<std::string> untouched = {ThreeHosts::Ext(t.h116), ThreeHosts::Menu(t.h116)};
      std::map<std::string, Stamp> before;
      for (const std::string& f : untouched) {
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), old, 0), 0) << f;
        before[f] = StampOf(f);
      }
      c.lose(t);
      if (HasFatalFailure()) return;
      ASSERT_FALSE(Exists(t.h2019.plugin + "/vorna5.plugin"));
      ASSERT_NE(ReadFile(ThreeHosts::Ext(t.h2019)).find("vorna5.plugin"), std::string::npos);

      std::unique_ptr<Container<InstallBatch>> batches(Discover());
      const s32 row = Row(*batches, "LightWave 2019.1");
      ASSERT_GE(row, 0);
      LwInstallBatch* h2019 = static_cast<LwInstallBatch*>(batches->items[row]);
      EXPECT_TRUE(h2019->HoldsPlugin());
      EXPECT_FALSE(batches->items[Row(*batches, "LightWave 11.6")]->HoldsPlugin());
      QuickChoose(*batches, all, false, row);
      EXPECT_EQ(h2019->filesInstall.value, choice_Remove);
      EXPECT_EQ(h2019->menuInstall.value, choice_Remove);
      InstallBatchProcessor p(*batches);
      RunToEnd(p);
      EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
      EXPECT_EQ(Texts(p.warnings), std::vector<std::string>{});
      const std::set<std::string> lines = [&] {
        const std::vector<std::string> v = Texts(p.report);
        return std::set<std::string>(v.begin(), v.end());
      }();
      EXPECT_EQ(lines.count("Modifying: " + ThreeHosts::Ext(t.h2019)), 1u);
      EXPECT_EQ(lines.count("Modifying: " + ThreeHosts::Menu(t.h2019)), 1u);

      // No host names the plug-in any more (but 2018.0 with its own files when only 2019.1's
      // row was removed); the configuration files are as they were before the plug-in.
      const bool keeps2018 = !all && !c.linked;
      if (keeps2018) {
        EXPECT_EQ(ReadFile(t.h2018.plugin + "/vorna5.plugin/Contents/MacOS/vorna5"), "plug-in binary\n");
        EXPECT_NE(ReadFile(ThreeHosts::Ext(t.h2018)).find(t.h2018.plugin + "/vorna5.plugin"), std::string::npos);
      }
      for (const Host* h : {&t.h2018, &t.h2019, &t.h116}) {
        if (keeps2018 && h == &t.h2018) continue;
        EXPECT_FALSE(Exists(h->plugin)) << h->number;
        EXPECT_EQ(ReadFile(ThreeHosts::Ext(*h)), kExtensions) << h->number;
        EXPECT_EQ(ReadFile(ThreeHosts::Menu(*h)), kMenu) << h->number;
      }
      EXPECT_FALSE(Exists(t.h2019.config + "/l10n/de/vorna5.txt"));
      for (const std::string& f : untouched) ExpectSame(before[f], StampOf(f), f);
      for (const std::string& line : Texts(p.report)) EXPECT_EQ(line.find(t.h116.config), std::string::npos) << line;
      std::unique_ptr<Container<InstallBatch>> after(Discover());
      for (const InstallBatch* b : *after) {
        if (b->Type() != batch_LightWave) continue;
        EXPECT_EQ(b->HoldsPlugin(), keeps2018 && U(b->name.data) == "LightWave 2018.0") << U(b->name.data);
      }
    }
}

// A row's "Remove" that takes a plug-in folder which a linked host shares takes that host's
// entries too: the run that succeeds leaves no entry naming the modules it removed. The host
// without the plug-in stays as it was.
TEST(WholeEngine, ARowRemovalOfASharedPluginFolderTakesTheEntriesOfEveryHostSharingIt) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "2019.1 -> 2018.0" : "folders of their own");
    ThreeHosts t(run, linked);
    RunRow("LightWave 2018.0", true);
    RunRow("LightWave 2019.1", true);
    const std::string ext116 = ThreeHosts::Ext(t.h116);
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, ext116.c_str(), old, 0), 0);
    const Stamp before = StampOf(ext116);

    std::unique_ptr<Container<InstallBatch>> batches(Discover());
    const s32 row = Row(*batches, "LightWave 2018.0"), other = Row(*batches, "LightWave 2019.1");
    ASSERT_GE(row, 0);
    ASSERT_GE(other, 0);
    for (s32 i = 0; i < batches->count; ++i) batches->items[i]->QuickChooseRow(false, i == row);
    HostSharing::ShareChoices(batches->items, batches->count);
    const LwInstallBatch* sharer = static_cast<const LwInstallBatch*>(batches->items[other]);
    EXPECT_EQ(sharer->filesInstall.value, linked ? choice_Remove : choice_Keep);
    EXPECT_EQ(sharer->menuInstall.value, linked ? choice_Remove : choice_Keep);
    EXPECT_EQ(batches->items[Row(*batches, "LightWave 11.6")]->filesInstall.value, choice_Keep);
    InstallBatchProcessor p(*batches);
    RunToEnd(p);
    EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
    EXPECT_FALSE(Exists(t.h2018.plugin));
    EXPECT_EQ(ReadFile(ThreeHosts::Ext(t.h2018)), kExtensions);
    EXPECT_EQ(ReadFile(ThreeHosts::Menu(t.h2018)), kMenu);
    if (linked) {
      EXPECT_EQ(ReadFile(ThreeHosts::Ext(t.h2019)), kExtensions);
      EXPECT_EQ(ReadFile(ThreeHosts::Menu(t.h2019)), kMenu);
    } else {
      EXPECT_TRUE(Exists(t.h2019.plugin + "/vorna5.plugin/Contents/MacOS/vorna5"));
      EXPECT_NE(ReadFile(ThreeHosts::Ext(t.h2019)).find(t.h2019.plugin + "/vorna5.plugin"), std::string::npos);
    }
    ExpectSame(before, StampOf(ext116), ext116);
  }
}

// ---- hosts that share a module in ways a folder comparison misses ----

namespace {

// What stands below `root` (itself followed when a link): each file's bytes and time, each
// link's text; folders by the entries in them.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root + "/", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode))
      out[path] = "-> " + std::filesystem::read_symlink(path, ec).string();
    else if (S_ISREG(st.st_mode))
      out[path] = ReadFile(path) + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    else
      out[path] = "folder";
  }
  return out;
}

// Every "Module" string of an extension file.
std::vector<std::string> ModulesIn(const std::string& file) {
  std::vector<std::string> out;
  const std::string text = ReadFile(file);
  for (size_t at = text.find("Module \""); at != std::string::npos; at = text.find("Module \"", at + 1)) {
    const size_t start = at + 8, end = text.find('"', start);
    if (end != std::string::npos) out.push_back(text.substr(start, end - start));
  }
  return out;
}

// A bind mount made by a test, taken down (lazily) when it goes.
struct Bound {
  std::string at;
  bool ok = false;
  Bound(const std::string& from, const std::string& to) : at(to) {
    ok = mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!ok) ADD_FAILURE() << "bind " << from << " on " << to << ": " << std::strerror(errno);
  }
  ~Bound() {
    if (ok) umount2(at.c_str(), MNT_DETACH);
  }
};

// Appends to the host's extension file a block of the plug-in that names `module`.
void AppendEntry(const Host& h, const std::string& module) {
  const std::string file = ThreeHosts::Ext(h);
  WriteFile(file, ReadFile(file) + "{ Entry\r\n  Class \"Global\"\r\n  Name \"VORNA5 Tool\"\r\n  Module \"" + module +
                      "\"\r\n  Tag \"vorna5.plugin\"\r\n}\r\n");
}

// Moves both hosts' plug-in folders to folders of their own outside every configuration
// folder, their extension files naming them there; plugins/Korvimo stays, empty.
void StoreElsewhere(const ThreeHosts& t) {
  for (const Host* h : {&t.h2018, &t.h2019}) {
    const std::string store = (std::filesystem::path(t.lw).parent_path() / "store" / h->number / "Vorna5").string();
    MakeDirs(std::filesystem::path(store).parent_path().string());
    std::filesystem::rename(h->plugin, store);
    std::string text = ReadFile(ThreeHosts::Ext(*h));
    for (size_t at = text.find(h->plugin); at != std::string::npos; at = text.find(h->plugin, at + store.size()))
      text.replace(at, h->plugin.size(), store);
    WriteFile(ThreeHosts::Ext(*h), text);
  }
}

}  // namespace

// 2018.0 and 2019.1 both hold the plug-in; 2019.1 shares 2018.0's modules in one of many ways,
// or shares nothing. "Remove from LightWave 2018.0" and "Reinstall in LightWave 2018.0" either
// succeed, leaving no host naming a module that stood before the run and is gone after it (a
// sharer removed goes with the removal), or are refused before anything changes. A host that
// shares nothing, and 11.6 which never had the plug-in, stay byte- and time-identical.
TEST(WholeEngine, NoHostIsLeftNamingAModuleThatARunTookAway) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  // Refused: nothing changes. Stops: the run stops at a host, those before it done.
  enum Outcome { Ok, Refused, Stops };
  const char* const actions[] = {"Remove from LightWave 2018.0", "Reinstall in LightWave 2018.0", "Remove from all",
                                 "Install into all"};
  // Whether the row's Remove, its Reinstall, or both take 2019.1 in.
  enum Shares { None = 0, OnRemove = 1, OnReinstall = 2, Both = 3 };
  struct Case {
    const char* name;
    bool linkedConfig, root;
    int takenIn;  // Shares
    Outcome outcome[4];  // of each action
    std::function<void(const ThreeHosts&, std::unique_ptr<Bound>&)> shape;
  } cases[] = {
      {"2019.1's extension file is a hard link to 2018.0's", false, false, Both, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         std::filesystem::remove(ThreeHosts::Ext(t.h2019));
         std::filesystem::create_hard_link(ThreeHosts::Ext(t.h2018), ThreeHosts::Ext(t.h2019));
       }},
      {"2019.1 holds entries copied from 2018.0's and no plug-in files", false, false, Both, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         std::filesystem::remove_all(t.h2019.plugin);
         std::filesystem::remove(t.h2019.config + "/l10n/de/vorna5.txt");
         WriteFile(ThreeHosts::Ext(t.h2019), ReadFile(ThreeHosts::Ext(t.h2018)));
       }},
      {"2018.0's plug-in folder is bound on 2019.1's", false, true, Both, {Refused, Refused, Refused, Refused},
       [](const ThreeHosts& t, std::unique_ptr<Bound>& bound) { bound.reset(new Bound(t.h2018.plugin, t.h2019.plugin)); }},
      {"2019.1's plug-in folder is a link into a folder of 2018.0's", false, false, Both, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         std::filesystem::rename(t.h2019.plugin, t.h2018.plugin + "/sub");
         std::filesystem::create_directory_symlink(t.h2018.plugin + "/sub", t.h2019.plugin);
       }},
      {"2019.1's configuration folder is a link to 2018.0's", true, false, Both, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts&, std::unique_ptr<Bound>&) {}},
      {"2019.1's plug-in folder is a link to 2018.0's", false, false, Both, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         std::filesystem::remove_all(t.h2019.plugin);
         std::filesystem::create_directory_symlink(t.h2018.plugin, t.h2019.plugin);
       }},
      {"2018.0's plugins/Korvimo is bound on 2019.1's", false, true, Both, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>& bound) {
         bound.reset(new Bound(t.h2018.config + "/plugins/Korvimo", t.h2019.config + "/plugins/Korvimo"));
       }},
      {"folders of their own", false, false, None, {Ok, Ok, Ok, Ok}, [](const ThreeHosts&, std::unique_ptr<Bound>&) {}},
      {"2019.1's plug-in folder is a link to a folder of the same name elsewhere", false, false, None, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         const std::string elsewhere = t.lw + "/../elsewhere/2018.0/plugins/Korvimo/Vorna5";
         MakeDirs(std::filesystem::path(elsewhere).parent_path().string());
         std::filesystem::rename(t.h2019.plugin, elsewhere);
         std::filesystem::create_directory_symlink(elsewhere, t.h2019.plugin);
       }},
      {"both plug-in folders are the same link text, each to a folder of its own", false, false, None, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         for (const Host* h : {&t.h2018, &t.h2019}) {
           MakeDirs(h->config + "/store");
           std::filesystem::rename(h->plugin, h->config + "/store/Vorna5");
           std::filesystem::create_directory_symlink("../../store/Vorna5", h->plugin);
         }
       }},
      // A reinstall would replace the languages that 2019.1 keeps there: refused as before
      // (installing into all, once 11.6 is done).
      {"2019.1's language folder is a link into 2018.0's plug-in folder", false, false, None, {Ok, Refused, Ok, Stops},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         std::filesystem::rename(t.h2019.config + "/l10n", t.h2018.plugin + "/lang");
         std::filesystem::create_directory_symlink(t.h2018.plugin + "/lang", t.h2019.config + "/l10n");
       }},
      // 2019.1 names a tool beside 2018.0's plug-in folder by a way through it: a removal
      // breaks that way, a reinstall leaves it.
      {"2019.1 names a tool by a way that steps back out of 2018.0's plug-in folder", false, false, OnRemove,
       {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         MakeDirs(t.h2018.config + "/plugins/Korvimo/OtherTool");
         WriteFile(t.h2018.config + "/plugins/Korvimo/OtherTool/tool.bin", "tool\n");
         AppendEntry(t.h2019, t.h2018.plugin + "/../OtherTool/tool.bin");
       }},
      // The menu branch that the reinstall's second copy puts back into the same folder.
      {"2019.1 names a menu branch in 2018.0's plug-in folder", false, false, OnRemove, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) { AppendEntry(t.h2019, t.h2018.plugin + "/1_vorna.cfg"); }},
      // Both hosts' modules stand elsewhere; their plug-in folders are one place where nothing
      // stands.
      {"2019.1's plugins/Korvimo is a link to 2018.0's, which holds no Vorna5", false, false, None, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>&) {
         StoreElsewhere(t);
         std::filesystem::remove(t.h2019.config + "/plugins/Korvimo");
         std::filesystem::create_directory_symlink(t.h2018.config + "/plugins/Korvimo", t.h2019.config + "/plugins/Korvimo");
       }},
      {"2018.0's plugins/Korvimo, which holds no Vorna5, is bound on 2019.1's", false, true, None, {Ok, Ok, Ok, Ok},
       [](const ThreeHosts& t, std::unique_ptr<Bound>& bound) {
         StoreElsewhere(t);
         bound.reset(new Bound(t.h2018.config + "/plugins/Korvimo", t.h2019.config + "/plugins/Korvimo"));
       }},
  };
  test_support::TableRows rows(std::size(cases) * std::size(actions));
  for (const Case& c : cases)
    for (int a = 0; a < 4; ++a) {
      const bool install = a % 2 == 1, all = a >= 2;
      const bool shares = (c.takenIn & (install ? OnReinstall : OnRemove)) != 0;
      const std::string row = std::string(c.name) + ", " + actions[a];
      if (c.root && geteuid() != 0 && rows.Skip(row.c_str(), "bind mounts need root")) continue;
      SCOPED_TRACE(row);
      ThreeHosts t(run, c.linkedConfig);
      RunRow("LightWave 2018.0", true);
      RunRow("LightWave 2019.1", true);
      std::unique_ptr<Bound> bound;
      c.shape(t, bound);
      if (bound && !bound->ok) continue;
      // Dated in the past, so that a rewrite shows.
      for (const std::string& f : {ThreeHosts::Ext(t.h116), ThreeHosts::Menu(t.h116), ThreeHosts::Ext(t.h2019),
                                   ThreeHosts::Menu(t.h2019)}) {
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), old, 0), 0) << f;
      }
      const std::map<std::string, std::string> everything = Snapshot(t.lw);
      // The folder of 2019.1's own modules.
      const std::vector<std::string> named2019 = ModulesIn(ThreeHosts::Ext(t.h2019));
      const std::string own2019 =
          named2019.empty() ? t.h2019.plugin : std::filesystem::path(named2019.front()).parent_path().string();
      const std::map<std::string, std::string> of2019 = Snapshot(own2019);
      const Stamp ext116 = StampOf(ThreeHosts::Ext(t.h116)), menu116 = StampOf(ThreeHosts::Menu(t.h116));
      const Stamp ext2019 = StampOf(ThreeHosts::Ext(t.h2019)), menu2019 = StampOf(ThreeHosts::Menu(t.h2019));
      std::set<std::string> stood;  // the modules named before the run that stood
      for (const Host* h : {&t.h2018, &t.h2019, &t.h116})
        for (const std::string& m : ModulesIn(ThreeHosts::Ext(*h)))
          if (Exists(m)) stood.insert(m);
      ASSERT_FALSE(stood.empty());

      std::unique_ptr<Container<InstallBatch>> batches(Discover());
      const s32 chosen = Row(*batches, "LightWave 2018.0");
      ASSERT_GE(chosen, 0);
      QuickChoose(*batches, all, install, chosen);
      InstallBatchProcessor p(*batches);
      RunToEnd(p);
      const std::vector<std::string> errors = Texts(p.errors);

      if (c.outcome[a] != Ok) {
        EXPECT_FALSE(errors.empty());
        if (c.outcome[a] == Stops) continue;
        if (shares) {
          EXPECT_EQ(errors, std::vector<std::string>{std::string(install ? "Cannot replace" : "Cannot remove") +
                                                     " a module that LightWave 2019.1 names: " + t.h2019.plugin +
                                                     "/vorna5.plugin"});
        }
        EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
        continue;
      }
      EXPECT_EQ(errors, std::vector<std::string>{});
      EXPECT_EQ(Texts(p.warnings), std::vector<std::string>{});
      for (const Host* h : {&t.h2018, &t.h2019, &t.h116})
        for (const std::string& m : ModulesIn(ThreeHosts::Ext(*h)))
          EXPECT_TRUE(!stood.count(m) || Exists(m)) << h->number << " names " << m << ", taken away by the run";
      if (!install && (shares || all))
        for (const Host* h : {&t.h2018, &t.h2019, &t.h116}) {
          if (!all && h != &t.h2019) continue;
          EXPECT_EQ(ReadFile(ThreeHosts::Ext(*h)), kExtensions) << h->number << " still names the plug-in";
          EXPECT_EQ(ReadFile(ThreeHosts::Menu(*h)), kMenu) << h->number;
        }
      if (all) continue;
      if (!shares) {
        ExpectSame(ext2019, StampOf(ThreeHosts::Ext(t.h2019)), "2019.1's extension file");
        ExpectSame(menu2019, StampOf(ThreeHosts::Menu(t.h2019)), "2019.1's menu file");
        EXPECT_EQ(Snapshot(own2019), of2019);
      }
      ExpectSame(ext116, StampOf(ThreeHosts::Ext(t.h116)), "11.6's extension file");
      ExpectSame(menu116, StampOf(ThreeHosts::Menu(t.h116)), "11.6's menu file");
    }
}

namespace {

// The "Module" strings of the plug-in's blocks (those holding "vorna5.plugin") of an extension
// file.
std::vector<std::string> PluginModulesIn(const std::string& file) {
  std::vector<std::string> out;
  const std::string text = ReadFile(file);
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    const size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    const std::string block = text.substr(open, close - open);
    if (block.find("vorna5.plugin") == std::string::npos) continue;
    for (size_t at = block.find("Module \""); at != std::string::npos; at = block.find("Module \"", at + 1)) {
      const size_t start = at + 8, end = block.find('"', start);
      if (end != std::string::npos) out.push_back(block.substr(start, end - start));
    }
  }
  return out;
}

// How much of the plug-in a host holds: its files, its extension entries (naming a plug-in
// module that stands) and its menu entries, all or none; anything else is a part, and wrong.
std::string Holding(const Host& h) {
  const bool files = Exists(h.plugin + "/vorna5.plugin");
  const std::vector<std::string> modules = PluginModulesIn(ThreeHosts::Ext(h));
  bool named = false;
  for (const std::string& m : modules)
    named = named || (m.size() > 14 && m.compare(m.size() - 14, 14, "/vorna5.plugin") == 0 && Exists(m));
  const bool menu = ReadFile(ThreeHosts::Menu(h)).find("MENU_VORNA5_") != std::string::npos;
  if (files && named && menu) return "all";
  if (!files && modules.empty() && !menu) return "none";
  return std::string("files ") + (files ? "yes" : "no") + ", entries " +
         (modules.empty() ? "none" : named ? "yes" : "dangling") + ", menu " + (menu ? "yes" : "no");
}

// Snapshot(root) with `file` read whatever its mode, which it keeps; `there` tells whether the
// file stands.
std::map<std::string, std::string> SnapshotReadingAnyway(const std::string& root, const std::string& file, bool& there) {
  struct stat st{};
  there = stat(file.c_str(), &st) == 0;
  if (there) chmod(file.c_str(), 0644);
  std::map<std::string, std::string> out = Snapshot(root);
  if (there) chmod(file.c_str(), st.st_mode & 07777);
  return out;
}

}  // namespace

// 2019.1's extension or menu file is a link to 2018.0's, made once both hold the plug-in (so
// the one file names 2018.0's modules). A removal or a reinstall on 2019.1's row rewrites the
// file both read: 2018.0 is taken in when the rewrite changes it, and no host is left holding
// part of the plug-in.
// Choices made without the sharing step: one host removes the plug-in folder that the other
// installs into, as the system resolves both. Whichever host comes first, the run would leave
// one naming what is gone, at the turn between the two or once both are done: it is refused
// and changes nothing. A removal of a link that leads to the other's folder takes only the
// link, and folders of their own run as asked.
TEST(WholeEngine, ARemovalOfTheFolderAnotherHostInstallsIntoIsRefused) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  struct Case {
    const char* name;
    bool refused[2];  // when 2018.0 removes, when 2019.1 removes
    std::function<void(const ThreeHosts&)> shape;
  } cases[] = {
      {"2019.1's plug-in folder is a link to 2018.0's", {true, false},
       [](const ThreeHosts& t) {
         std::filesystem::remove_all(t.h2019.plugin);
         std::filesystem::create_directory_symlink(t.h2018.plugin, t.h2019.plugin);
       }},
      {"2019.1's plugins/Korvimo is a link to 2018.0's", {true, true},
       [](const ThreeHosts& t) {
         std::filesystem::remove_all(t.h2019.config + "/plugins/Korvimo");
         std::filesystem::create_directory_symlink(t.h2018.config + "/plugins/Korvimo", t.h2019.config + "/plugins/Korvimo");
       }},
      {"folders of their own", {false, false}, [](const ThreeHosts&) {}},
  };
  const char* const removers[] = {"LightWave 2018.0", "LightWave 2019.1"};
  for (const Case& c : cases)
    for (int k = 0; k < 2; ++k) {
      const char* const remover = removers[k];
      const std::string installer = removers[1 - k];
      SCOPED_TRACE(std::string(c.name) + ", " + remover + " removes");
      ThreeHosts t(run, false);
      RunRow("LightWave 2018.0", true);
      RunRow("LightWave 2019.1", true);
      c.shape(t);
      const std::map<std::string, std::string> everything = Snapshot(t.lw);
      std::set<std::string> stood;
      for (const Host* h : {&t.h2018, &t.h2019})
        for (const std::string& m : ModulesIn(ThreeHosts::Ext(*h)))
          if (Exists(m)) stood.insert(m);
      ASSERT_FALSE(stood.empty());

      std::unique_ptr<Container<InstallBatch>> batches(Discover());
      for (InstallBatch* b : *batches) {
        const bool removes = U(b->name.data) == remover, installs = U(b->name.data) == installer;
        b->QuickChooseRow(installs, removes || installs);
      }
      InstallBatchProcessor p(*batches);
      RunToEnd(p);
      const std::vector<std::string> errors = Texts(p.errors);
      if (c.refused[k]) {
        const Host& into = installer == removers[0] ? t.h2018 : t.h2019;
        EXPECT_EQ(errors, std::vector<std::string>{"Cannot remove the plug-in folder that " + installer +
                                                   " installs into: " + into.plugin});
        EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
        continue;
      }
      EXPECT_EQ(errors, std::vector<std::string>{});
      for (const Host* h : {&t.h2018, &t.h2019})
        for (const std::string& m : ModulesIn(ThreeHosts::Ext(*h)))
          EXPECT_TRUE(!stood.count(m) || Exists(m)) << h->number << " names " << m << ", taken away by the run";
    }
}

TEST(WholeEngine, AHostWhoseConfigurationFileTheRunRewritesIsTakenIn) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  for (const bool menu : {false, true})
    for (const bool install : {false, true}) {
      SCOPED_TRACE(std::string(menu ? "menu" : "extension") + " file linked, " + (install ? "Reinstall" : "Remove") +
                   " on 2019.1's row");
      ThreeHosts t(run, false);
      RunRow("LightWave 2019.1", true);
      RunRow("LightWave 2018.0", true);
      const std::string linked = menu ? ThreeHosts::Menu(t.h2019) : ThreeHosts::Ext(t.h2019);
      const std::string target = menu ? ThreeHosts::Menu(t.h2018) : ThreeHosts::Ext(t.h2018);
      std::filesystem::remove(linked);
      std::filesystem::create_symlink(target, linked);
      ASSERT_EQ(Holding(t.h2018), "all");
      ASSERT_EQ(Holding(t.h2019), "all");
      const Stamp ext116 = StampOf(ThreeHosts::Ext(t.h116));

      std::unique_ptr<Container<InstallBatch>> batches(Discover());
      const s32 chosen = Row(*batches, "LightWave 2019.1"), other = Row(*batches, "LightWave 2018.0");
      ASSERT_GE(chosen, 0);
      ASSERT_GE(other, 0);
      QuickChoose(*batches, false, install, chosen);
      // A reinstall writes the menu it finds again; the extension file then names 2019.1's
      // folder instead of 2018.0's.
      const bool takenIn = !install || !menu;
      EXPECT_EQ(batches->items[other]->filesInstall.value, takenIn ? (install ? choice_Install : choice_Remove) : choice_Keep);
      InstallBatchProcessor p(*batches);
      RunToEnd(p);
      EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
      for (const Host* h : {&t.h2018, &t.h2019})
        EXPECT_EQ(Holding(*h), install ? "all" : "none") << h->number;
      EXPECT_TRUE(std::filesystem::is_symlink(linked));
      ExpectSame(ext116, StampOf(ThreeHosts::Ext(t.h116)), "11.6's extension file");
    }
}

// The run's check takes no guess at what a file it cannot read names: another host's extension
// file that stands and cannot be read refuses the run before anything changes, naming the file;
// one that is not there names nothing.
TEST(WholeEngine, AnotherHostsExtensionFileThatCannotBeReadRefusesTheRun) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  struct Case {
    const char* name;
    bool refused, user;  // user: needs a user whom file modes bind
    std::function<void(const std::string&)> spoil;
  } cases[] = {
      {"holds a zero byte", true, false,
       [](const std::string& f) { WriteFile(f, ReadFile(f) + std::string(1, '\0')); }},
      {"may not be read", true, true, [](const std::string& f) { chmod(f.c_str(), 0); }},
      {"is not there", false, false, [](const std::string& f) { std::filesystem::remove(f); }},
  };
  test_support::TableRows rows(std::size(cases) * 2);
  for (const Case& c : cases)
    for (const bool install : {false, true}) {
      const std::string row = std::string(c.name) + (install ? ", Reinstall" : ", Remove");
      if (c.user && geteuid() == 0 && rows.Skip(row.c_str(), "root reads a file of any mode")) continue;
      SCOPED_TRACE(row);
      ThreeHosts t(run, false);
      RunRow("LightWave 2018.0", true);
      RunRow("LightWave 2019.1", true);
      const std::string ext2019 = ThreeHosts::Ext(t.h2019);
      c.spoil(ext2019);
      bool there = false;
      const std::map<std::string, std::string> everything = SnapshotReadingAnyway(t.lw, ext2019, there);

      std::unique_ptr<Container<InstallBatch>> batches(Discover());
      QuickChoose(*batches, false, install, Row(*batches, "LightWave 2018.0"));
      InstallBatchProcessor p(*batches);
      RunToEnd(p);
      chmod(ext2019.c_str(), 0644);
      if (c.refused) {
        EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot read: " + ext2019});
        EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
        continue;
      }
      EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
      EXPECT_EQ(Holding(t.h2018), install ? "all" : "none");
    }
}

// A run on several hosts, one of which cannot read its extension file: that host's batch would
// stop the run after the hosts before it were done. The run does nothing.
TEST(WholeEngine, ARunOnSeveralHostsOneOfWhichCannotReadItsExtensionFileDoesNothing) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  for (const bool install : {false, true}) {
    SCOPED_TRACE(install ? "Install into all" : "Remove from all");
    ThreeHosts t(run, false);
    RunRow("LightWave 2018.0", true);
    RunRow("LightWave 2019.1", true);
    const std::string gone = ThreeHosts::Ext(t.h2019);
    std::filesystem::remove(gone);
    const std::map<std::string, std::string> everything = Snapshot(t.lw);

    std::unique_ptr<Container<InstallBatch>> batches(Discover());
    QuickChoose(*batches, true, install, -1);
    InstallBatchProcessor p(*batches);
    RunToEnd(p);
    EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot read: " + gone});
    EXPECT_TRUE(p.closeHosts);
    EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
  }
}

// 2018.0's removal was killed once its plug-in folder went to its staging name, before its
// configuration files were rewritten: they still name the plug-in, which the leftover is. A run
// on another row that leaves 2018.0 as it is would delete the leftover under those entries: it
// is refused with nothing changed. 2018.0's own removal ends what the killed one began.
TEST(WholeEngine, ARunOnAnotherRowKeepsWhatAKilledRemovalOfAHostLeftUnderItsEntries) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  struct Case {
    const char* row;
    bool install, refused;
  } cases[] = {
      {"LightWave 2019.1", false, true},
      {"LightWave 2019.1", true, true},
      {"LightWave 2018.0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.install ? "Reinstall in " : "Remove from ") + c.row);
    ThreeHosts t(run, false);
    RunRow("LightWave 2018.0", true);
    RunRow("LightWave 2019.1", true);
    const std::string aside = t.h2018.config + "/plugins/Korvimo/.Vorna5.vorna-staging";
    std::filesystem::rename(t.h2018.plugin, aside);
    const std::map<std::string, std::string> everything = Snapshot(t.lw);

    std::unique_ptr<Container<InstallBatch>> batches(Discover());
    QuickChoose(*batches, false, c.install, Row(*batches, c.row));
    InstallBatchProcessor p(*batches);
    RunToEnd(p);
    if (c.refused) {
      EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot remove a module that LightWave 2018.0 names: " +
                                                          t.h2018.plugin + "/vorna5.plugin"});
      EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
      continue;
    }
    EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
    EXPECT_FALSE(Exists(aside));
    EXPECT_EQ(ModulesIn(ThreeHosts::Ext(t.h2018)), std::vector<std::string>{"/Applications/LW/other.plugin"});
    EXPECT_EQ(Holding(t.h2019), "all");
  }
}

// A removal of 2018.0 that took 2019.1 in (2019.1 names 2018.0's module by a hard-linked
// extension file or copied entries) is killed once 2018.0's files name nothing and its plug-in
// folder went to its staging name, before 2019.1's turn. Whatever the next run does, what the
// killed run left counts as the folder it was: that run takes 2019.1 in, or keeps the module,
// or is refused with nothing changed; no host is left naming a module that stood before.
TEST(WholeEngine, ARunAfterAKilledRemovalLeavesNoHostNamingWhatTheKilledRunMovedAside) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  const char* const shapes[] = {"hard-linked extension file", "copied entries",
                                "copied entries, the modules already deleted from what was moved aside"};
  struct Action {
    const char* name;
    const char* row;
    bool all, install, refused;
  } actions[] = {
      {"Remove from LightWave 2018.0", "LightWave 2018.0", false, false, false},
      {"Reinstall in LightWave 2018.0", "LightWave 2018.0", false, true, false},
      {"Remove from all", "", true, false, false},
      {"Install into all", "", true, true, false},
      {"Install into LightWave 11.6", "LightWave 11.6", false, true, true},
  };
  for (int shape = 0; shape < 3; ++shape)
    for (const Action& a : actions) {
      SCOPED_TRACE(std::string(shapes[shape]) + ", then " + a.name);
      ThreeHosts t(run, false);
      RunRow("LightWave 2018.0", true);
      RunRow("LightWave 2019.1", true);
      if (shape == 0) {
        std::filesystem::remove(ThreeHosts::Ext(t.h2019));
        std::filesystem::create_hard_link(ThreeHosts::Ext(t.h2018), ThreeHosts::Ext(t.h2019));
      } else {
        std::filesystem::remove_all(t.h2019.plugin);
        WriteFile(ThreeHosts::Ext(t.h2019), ReadFile(ThreeHosts::Ext(t.h2018)));
      }
      std::set<std::string> stood;
      for (const std::string& m : ModulesIn(ThreeHosts::Ext(t.h2019)))
        if (Exists(m)) stood.insert(m);
      ASSERT_FALSE(stood.empty());
      // Where the kill left the run: 2018.0's files rewritten (the hard link broken by the new
      // file), its plug-in folder at its staging name.
      std::filesystem::remove(ThreeHosts::Ext(t.h2018));
      WriteFile(ThreeHosts::Ext(t.h2018), kExtensions);
      WriteFile(ThreeHosts::Menu(t.h2018), kMenu);
      const std::string aside = t.h2018.config + "/plugins/Korvimo/.Vorna5.vorna-staging";
      std::filesystem::rename(t.h2018.plugin, aside);
      if (shape == 2)  // the deletion of the folder moved aside was under way
        for (const char* module : {"vorna5.plugin", "VORNA4cur.plugin"}) std::filesystem::remove_all(aside + "/" + module);
      const std::map<std::string, std::string> everything = Snapshot(t.lw);

      std::unique_ptr<Container<InstallBatch>> batches(Discover());
      QuickChoose(*batches, a.all, a.install, a.all ? -1 : Row(*batches, a.row));
      InstallBatchProcessor p(*batches);
      RunToEnd(p);
      if (a.refused) {
        EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot remove a module that LightWave 2019.1 names: " +
                                                            t.h2018.plugin + "/vorna5.plugin"});
        EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
        continue;
      }
      EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
      EXPECT_FALSE(Exists(aside));
      for (const Host* h : {&t.h2018, &t.h2019, &t.h116})
        for (const std::string& m : ModulesIn(ThreeHosts::Ext(*h)))
          EXPECT_TRUE(!stood.count(m) || Exists(m)) << h->number << " names " << m << ", which the runs took away";
    }
}

// ---- the sharing step ends on every input ----

namespace {

// The hosts' choices once the sharing step is done, made in a child process and copied back:
// false, the choices as they were, when the step has not ended within `seconds`.
bool ShareWithin(Container<InstallBatch>& batches, int seconds) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    HostSharing::ShareChoices(batches.items, batches.count);
    for (const InstallBatch* b : batches) {
      const s32 choices[2] = {b->filesInstall.value, b->Type() == batch_LightWave
                                                         ? static_cast<const LwInstallBatch*>(b)->menuInstall.value
                                                         : -1};
      if (write(fds[1], choices, sizeof choices) != static_cast<ssize_t>(sizeof choices)) _exit(2);
    }
    _exit(0);
  }
  close(fds[1]);
  int status = 0;
  const bool ended = test_support::PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                             std::chrono::milliseconds(5), std::chrono::seconds(seconds));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  bool copied = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  for (InstallBatch* b : batches) {
    s32 choices[2];
    if (!copied || read(fds[0], choices, sizeof choices) != static_cast<ssize_t>(sizeof choices)) {
      copied = false;
      break;
    }
    b->filesInstall.value = choices[0];
    if (b->Type() == batch_LightWave) static_cast<LwInstallBatch*>(b)->menuInstall.value = choices[1];
  }
  close(fds[0]);
  return copied;
}

}  // namespace

// 2019.1 and 2018.0 hold the plug-in and read one menu file, which the removal on 2019.1's row
// rewrites while the hosts' discovery found no plug-in entries in it: the file holds only a
// user's own "Varo5" lines (which the removal's rule takes out), or it became the link after the
// hosts were found. The sharing step ends at once and takes 2018.0 in, its menu with it; the
// run leaves neither host holding a part of the plug-in. With the one file unreadable the step
// ends too, and the run is refused naming the file, nothing changed.
TEST(WholeEngine, TheSharingStepEndsWhateverTheMenuFileBothHostsReadHolds) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  const std::string userSubMenu = "MenuEntry 1 \"Varo5\"\r\nMenuEntry 0 .\r\n";
  enum When { BeforeDiscovery, AfterDiscovery };
  struct Case {
    const char* name;
    bool linkBeforeInstall, unreadable;
    std::string text;  // of the file both read once linked, written before the hosts are found
    When link;         // when 2018.0's menu becomes a link to 2019.1's
  } cases[] = {
      {"a user's own \"Varo5\" sub-menu", false, false, kMenu + userSubMenu, BeforeDiscovery},
      {"a user's own \"Varo5-notes\" line", false, false, kMenu + "Varo5-notes\r\n", BeforeDiscovery},
      {"the link made after the hosts were found", false, false, kMenu, AfterDiscovery},
      {"a link made before the install, every read failing", true, true, "", BeforeDiscovery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeHosts t(run, false);
    const std::string menu2018 = ThreeHosts::Menu(t.h2018), menu2019 = ThreeHosts::Menu(t.h2019);
    const auto linkMenu = [&] {
      std::filesystem::remove(menu2018);
      std::filesystem::create_symlink(menu2019, menu2018);
    };
    if (c.linkBeforeInstall) linkMenu();
    RunRow("LightWave 2018.0", true);
    RunRow("LightWave 2019.1", true);
    if (c.unreadable) WriteFile(menu2019, ReadFile(menu2019) + std::string(1, '\0'));
    if (!c.linkBeforeInstall) {
      if (c.link == BeforeDiscovery) {
        WriteFile(menu2019, c.text);
        linkMenu();
      } else {
        WriteFile(menu2018, c.text);
      }
    }
    std::unique_ptr<Container<InstallBatch>> batches(Discover());
    if (!c.linkBeforeInstall && c.link == AfterDiscovery) linkMenu();
    const std::map<std::string, std::string> everything = Snapshot(t.lw);
    const s32 chosen = Row(*batches, "LightWave 2019.1"), other = Row(*batches, "LightWave 2018.0");
    ASSERT_GE(chosen, 0);
    ASSERT_GE(other, 0);
    for (s32 i = 0; i < batches->count; ++i) batches->items[i]->QuickChooseRow(false, i == chosen);
    EXPECT_TRUE(ShareWithin(*batches, 10)) << "the sharing step did not end";
    const LwInstallBatch* h2018 = static_cast<const LwInstallBatch*>(batches->items[other]);
    InstallBatchProcessor p(*batches);
    RunToEnd(p);
    if (c.unreadable) {
      EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot read: " + menu2019});
      EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
      continue;
    }
    EXPECT_EQ(h2018->filesInstall.value, choice_Remove);
    EXPECT_EQ(h2018->menuInstall.value, choice_Remove);
    EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
    for (const Host* h : {&t.h2018, &t.h2019}) EXPECT_EQ(Holding(*h), "none") << h->number;
    EXPECT_EQ(ReadFile(menu2019), kMenu);
    EXPECT_TRUE(std::filesystem::is_symlink(menu2018));
  }
}

// 2018.0's menu file stands and cannot be read: the discovery finds no entries in it, yet it
// may show the plug-in's branches. "Remove from all" takes 2018.0's plug-in away and leaves its
// menu as it is: refused before anything changes, naming the file; the row's own "Remove" reads
// the file itself and ends with the error of its read (as it does for a missing file). A run
// that leaves 2018.0 alone goes on, and for the others a menu file that is not there holds
// nothing.
TEST(WholeEngine, AHostsMenuFileThatCannotBeReadKeepsARunFromTakingItsPluginAway) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  struct Case {
    const char* name;
    bool user;           // needs a user whom file modes bind
    const char* read;    // the error of a read of the file, before its path
    std::function<void(const std::string&)> spoil;
  } cases[] = {
      {"holds a zero byte", false, "Cannot read: ",
       [](const std::string& f) { WriteFile(f, ReadFile(f) + std::string(1, '\0')); }},
      {"may not be read", true, "Cannot open: ", [](const std::string& f) { chmod(f.c_str(), 0); }},
      {"is not there", false, "File not found: ", [](const std::string& f) { std::filesystem::remove(f); }},
  };
  const char* const actions[] = {"Remove from all", "LightWave 2018.0", "LightWave 2019.1"};
  test_support::TableRows rows(std::size(cases) * std::size(actions));
  for (const Case& c : cases)
    for (const char* a : actions) {
      const bool all = a == actions[0], own = a == actions[1];
      const std::string row = std::string(c.name) + (all ? ", " : ", Remove from ") + a;
      if (c.user && geteuid() == 0 && rows.Skip(row.c_str(), "root reads a file of any mode")) continue;
      SCOPED_TRACE(row);
      ThreeHosts t(run, false);
      RunRow("LightWave 2018.0", true);
      RunRow("LightWave 2019.1", true);
      const std::string menu = ThreeHosts::Menu(t.h2018);
      ASSERT_NE(ReadFile(menu).find("MENU_VORNA5_"), std::string::npos);
      c.spoil(menu);
      bool there = false;
      const std::map<std::string, std::string> everything = SnapshotReadingAnyway(t.lw, menu, there);

      std::unique_ptr<Container<InstallBatch>> batches(Discover());
      QuickChoose(*batches, all, false, all ? -1 : Row(*batches, a));
      InstallBatchProcessor p(*batches);
      RunToEnd(p);
      if (there) chmod(menu.c_str(), 0644);
      if (own || (all && there)) {
        EXPECT_EQ(Texts(p.errors), std::vector<std::string>{c.read + menu});
        EXPECT_TRUE(p.closeHosts);
        EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
        continue;
      }
      EXPECT_EQ(Texts(p.errors), std::vector<std::string>{});
      if (all) {
        EXPECT_FALSE(Exists(t.h2018.plugin));
        EXPECT_EQ(ReadFile(ThreeHosts::Ext(t.h2018)), kExtensions);
      } else {
        EXPECT_EQ(Holding(t.h2018), there ? "all" : "files yes, entries yes, menu no");
      }
      EXPECT_EQ(Holding(t.h2019), "none");
    }
}

// 2018.0's plug-in folder is bound on 2019.1's, and 2019.1's extension file is gone: 2019.1
// names no module, yet its plug-in folder is, as the system resolves it, the folder that a
// removal or a reinstall of 2018.0 takes away (a path comparison finds two folders), and its
// menu shows the plug-in. A removal takes 2019.1 in, but no step can take a mount point away:
// the run is refused naming 2019.1, before anything changes.
TEST(WholeEngine, AHostWhosePluginFolderIsAMountOfTheFolderARunTakesAwayRefusesTheRun) {
  BundleRun run;
  if (run.parent) return;
  const char* const actions[] = {"Remove from LightWave 2018.0", "Reinstall in LightWave 2018.0", "Remove from all"};
  test_support::TableRows rows(std::size(actions));
  MakeInstallSources(run.dist);
  for (int a = 0; a < 3; ++a) {
    if (geteuid() != 0 && rows.Skip(actions[a], "bind mounts need root")) continue;
    SCOPED_TRACE(actions[a]);
    const bool install = a == 1, all = a == 2;
    ThreeHosts t(run, false);
    RunRow("LightWave 2018.0", true);
    RunRow("LightWave 2019.1", true);
    std::filesystem::remove(ThreeHosts::Ext(t.h2019));
    Bound bound(t.h2018.plugin, t.h2019.plugin);
    if (!bound.ok) continue;
    const std::map<std::string, std::string> everything = Snapshot(t.lw);

    std::unique_ptr<Container<InstallBatch>> batches(Discover());
    QuickChoose(*batches, all, install, Row(*batches, "LightWave 2018.0"));
    EXPECT_EQ(batches->items[Row(*batches, "LightWave 2019.1")]->filesInstall.value,
              install ? choice_Keep : choice_Remove);
    InstallBatchProcessor p(*batches);
    RunToEnd(p);
    // A removal takes 2019.1 in, whose own step then reads its extension file.
    std::vector<std::string> errors;
    if (!install) errors.push_back("Cannot read: " + ThreeHosts::Ext(t.h2019));
    errors.push_back(std::string(install ? "Cannot replace" : "Cannot remove") +
                     " a folder mounted as the plug-in folder of LightWave 2019.1: " + t.h2018.plugin);
    EXPECT_EQ(Texts(p.errors), errors);
    EXPECT_EQ(Snapshot(t.lw), everything) << "a refused run changed something";
    EXPECT_TRUE(Exists(t.h2019.plugin + "/vorna5.plugin/Contents/MacOS/vorna5"));
  }
}

namespace {

// A copy of the tree at `from` at `to`, links as links (hard links become files of their own).
void CopyTree(const std::string& from, const std::string& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

// What a host shows of the plug-in that is gone: each module of `stood` (those that stood before
// the run) that its extension file names and that is not there; with the plug-in in its menu,
// each one it named before the run (`named`) that is not there. Empty when it shows nothing gone.
std::vector<std::string> ShowsWhatIsGone(const Host& h, const std::vector<std::string>& named,
                                         const std::set<std::string>& stood) {
  std::vector<std::string> out;
  for (const std::string& m : PluginModulesIn(ThreeHosts::Ext(h)))
    if (stood.count(m) && !Exists(m)) out.push_back("its extension file names " + m);
  if (ReadFile(ThreeHosts::Menu(h)).find("MENU_VORNA5_") != std::string::npos)
    for (const std::string& m : named)
      if (stood.count(m) && !Exists(m)) out.push_back("its menu shows the plug-in without " + m);
  return out;
}

}  // namespace

// A row's "Remove" that takes the other host in (the two share the extension file, an entry or
// the plug-in folder), killed at each of its steps in turn: whatever step the kill meets, no host
// is left naming a module of the plug-in that is gone, nor showing the plug-in in its menu while
// a module it named is gone. A removal from one host alone holds the same way. The run that is
// not killed removes the plug-in from every host it took.
TEST(WholeEngine, ARemovalThatTakesASecondHostInLeavesNoHostNamingWhatIsGoneWhereverItIsKilled) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  const auto hardLinked = [](const ThreeHosts& t) {
    std::filesystem::remove(ThreeHosts::Ext(t.h2019));
    std::filesystem::create_hard_link(ThreeHosts::Ext(t.h2018), ThreeHosts::Ext(t.h2019));
  };
  const auto copiedEntry = [](const ThreeHosts& t) { AppendEntry(t.h2019, t.h2018.plugin + "/vorna5.plugin"); };
  const auto linkedKorvimo = [](const ThreeHosts& t) {
    const std::string korvimo = t.h2019.config + "/plugins/Korvimo";
    std::filesystem::remove_all(korvimo);
    std::filesystem::create_directory_symlink(t.h2018.config + "/plugins/Korvimo", korvimo);
  };
  struct Case {
    const char* shape;
    const char* row;
    bool takenIn;  // the other host of the two is removed with the row's
    std::function<void(const ThreeHosts&)> make;
  } cases[] = {
      {"2019.1's extension file is a hard link to 2018.0's", "LightWave 2018.0", true, hardLinked},
      {"2019.1's extension file is a hard link to 2018.0's", "LightWave 2019.1", false, hardLinked},
      {"2019.1's extension file holds an entry of 2018.0's", "LightWave 2018.0", true, copiedEntry},
      {"2019.1's plugins/Korvimo is a link to 2018.0's", "LightWave 2018.0", true, linkedKorvimo},
      {"2019.1's plugins/Korvimo is a link to 2018.0's", "LightWave 2019.1", true, linkedKorvimo},
      {"folders of their own", "LightWave 2018.0", false, [](const ThreeHosts&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + ", Remove from " + c.row);
    ThreeHosts t(run, false);
    RunRow("LightWave 2018.0", true);
    RunRow("LightWave 2019.1", true);
    const std::string base = run.root + "/installed";
    CopyTree(t.lw, base);
    c.make(t);
    std::map<const Host*, std::vector<std::string>> named;
    std::set<std::string> stood;
    for (const Host* h : {&t.h2018, &t.h2019, &t.h116}) {
      named[h] = PluginModulesIn(ThreeHosts::Ext(*h));
      for (const std::string& m : named[h])
        if (Exists(m)) stood.insert(m);
    }
    ASSERT_FALSE(named[&t.h2019].empty());
    ASSERT_FALSE(stood.empty());

    std::unique_ptr<Container<InstallBatch>> batches(Discover());
    const s32 chosen = Row(*batches, c.row);
    const s32 other = Row(*batches, c.row == std::string("LightWave 2018.0") ? "LightWave 2019.1" : "LightWave 2018.0");
    ASSERT_GE(chosen, 0);
    ASSERT_GE(other, 0);
    QuickChoose(*batches, false, false, chosen);
    ASSERT_EQ(batches->items[other]->filesInstall.value, c.takenIn ? choice_Remove : choice_Keep);

    long n = 1;
    bool ended = false;
    for (;; ++n) {
      CopyTree(base, t.lw);
      c.make(t);
      const StepKill k = KillAtStep(n, [&] {
        InstallBatchProcessor p(*batches);
        p.Main();
      });
      if (!k.traced) GTEST_SKIP() << "this process may not trace a child of its own";
      if (!k.killed) {
        EXPECT_TRUE(WIFEXITED(k.status) && WEXITSTATUS(k.status) == 0) << k.status;
        ended = true;
        break;
      }
      std::vector<std::string> gone;
      for (const Host* h : {&t.h2018, &t.h2019, &t.h116})
        for (const std::string& what : ShowsWhatIsGone(*h, named[h], stood)) gone.push_back(h->number + ": " + what);
      if (gone.empty()) continue;
      ADD_FAILURE() << "killed at step " << n << ": " << testing::PrintToString(gone);
      break;
    }
    if (!ended) continue;
    EXPECT_GT(n, 20) << "fewer steps than a removal takes";
    // The run that ended: the hosts it took hold nothing of the plug-in.
    EXPECT_EQ(Holding(t.h2018), c.takenIn || c.row == std::string("LightWave 2018.0") ? "none" : "all");
    EXPECT_EQ(Holding(t.h2019), c.takenIn || c.row == std::string("LightWave 2019.1") ? "none" : "all");
    std::filesystem::remove_all(base);
  }
}

// "Remove from all" over two hosts, the second of which cannot lose its plug-in folder. Found
// while the run makes ready (a mount point), it changes no host. Found once the entries are out
// (the folder on an overlay's lower layer, which cannot be renamed), the run fails saying so, and
// that host keeps its files without entries: none names a module that is gone.
TEST(WholeEngine, ARemovalFromTwoHostsWhoseSecondFolderCannotGoFailsWithNoHostNamingWhatIsGone) {
  BundleRun run;
  if (run.parent) return;
  MakeInstallSources(run.dist);
  struct Case {
    const char* name;
    bool readying;  // found before anything changes
  } cases[] = {{"a mount point", true}, {"on an overlay's lower layer", false}};
  test_support::TableRows rows(std::size(cases));
  for (const Case& c : cases) {
    if (geteuid() != 0 && rows.Skip(c.name, "mounting needs root")) continue;
    SCOPED_TRACE(c.name);
    ThreeHosts t(run, false);
    RunRow("LightWave 2018.0", true);
    RunRow("LightWave 2019.1", true);
    // What stands where the folder goes, and the mount that holds it.
    std::string at, type, options;
    if (c.readying) {
      const std::string held = run.root + "/held";
      CopyTree(t.h2019.plugin, held);
      std::filesystem::remove_all(t.h2019.plugin);
      MakeDirs(t.h2019.plugin);
      at = t.h2019.plugin, type = "tmpfs", options = "size=4m";
      ASSERT_EQ(mount(type.c_str(), at.c_str(), type.c_str(), 0, options.c_str()), 0) << std::strerror(errno);
      std::filesystem::copy(held, at, std::filesystem::copy_options::recursive);
    } else {
      const std::string lower = run.root + "/lower", upper = run.root + "/upper", work = run.root + "/work";
      std::filesystem::remove_all(lower);
      std::filesystem::rename(t.h2019.config, lower);
      for (const std::string& f : {t.h2019.config, upper, work}) MakeDirs(f);
      at = t.h2019.config, type = "overlay", options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
      if (mount(type.c_str(), at.c_str(), type.c_str(), 0, options.c_str()) != 0) {
        rows.Skip(c.name, "no overlay file system here");
        continue;
      }
    }
    struct Unmount {  // taken down however the row ends
      std::string at;
      ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } down{at};
    std::set<std::string> stood;
    for (const Host* h : {&t.h2018, &t.h2019})
      for (const std::string& m : PluginModulesIn(ThreeHosts::Ext(*h)))
        if (Exists(m)) stood.insert(m);
    const std::map<Host const*, std::vector<std::string>> named = {
        {&t.h2018, PluginModulesIn(ThreeHosts::Ext(t.h2018))}, {&t.h2019, PluginModulesIn(ThreeHosts::Ext(t.h2019))}};
    const std::map<std::string, std::string> everything = Snapshot(t.lw);

    std::unique_ptr<Container<InstallBatch>> batches(Discover());
    QuickChoose(*batches, true, false, -1);
    InstallBatchProcessor p(*batches);
    EXPECT_EQ(p.Main(), -1);
    EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot delete: " + t.h2019.plugin});
    if (c.readying) {
      EXPECT_EQ(Snapshot(t.lw), everything) << "a run that could not be made ready changed something";
      EXPECT_EQ(Texts(p.report), std::vector<std::string>{});
      continue;
    }
    for (const Host* h : {&t.h2018, &t.h2019})
      EXPECT_EQ(ShowsWhatIsGone(*h, named.at(h), stood), std::vector<std::string>{}) << h->number;
    EXPECT_EQ(Holding(t.h2019), "files yes, entries none, menu no");
    const std::string h2018 = Holding(t.h2018);
    EXPECT_TRUE(h2018 == "none" || h2018 == "files yes, entries none, menu no") << h2018;
  }
}
