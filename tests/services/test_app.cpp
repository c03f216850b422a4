// The application base: start-up, the frame loop with its sleep arithmetic, MainLoop and the
// tear-down of the gated cells. The window is a stand-in that only answers GetNeedClose().
#include "k_Shared_Class/App/App.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/system/ServicesClasses.h"
#include "sysio_test_util.h"

using namespace sysio_test;

namespace {

constexpr s32 kSlots = 64;

// A gate key that puts its cell into the slot of its number (the table has 64 slots).
class SlotKey : public GateKey {
  CELL_CLASS_KEYS(SlotKey, GateKey)

public:
  s32 slot = 0;

  SlotKey() = default;
  explicit SlotKey(s32 s) : slot(s) {}
  u64 KeyShort() const override { return static_cast<u64>(slot); }
  void Copy(const Cell& other) override {
    if (other.ShortKey() == kShortKey) slot = static_cast<const SlotKey&>(other).slot;
  }
  bool operator==(const Cell& other) const override {
    return other.ShortKey() == kShortKey && static_cast<const SlotKey&>(other).slot == slot;
  }
};
Cell* SlotKey::Create() { return new SlotKey(); }

// What the cells of a test did: the slot of every Frame call, in order, and every destruction.
struct Record {
  std::vector<s32> frames;
  struct Destroyed {
    s32 slot;
    bool logPathSet;
    bool servicesAlive;
  };
  std::vector<Destroyed> destroyed;
};
Record g_record;

// A gated cell that records its Frame calls and runs `onFrame` with the number of the pass.
class Probe : public GCell {
public:
  s32 slot;
  s32 passes = 0;
  std::function<void(s32 pass)> onFrame;

  explicit Probe(s32 s, std::function<void(s32)> action = nullptr) : GCell(SlotKey(s)), slot(s), onFrame(std::move(action)) {}
  ~Probe() override { g_record.destroyed.push_back({slot, LogPath() != nullptr, sys.object != nullptr}); }
  void Frame() override {
    g_record.frames.push_back(slot);
    ++passes;
    if (onFrame) onFrame(passes);
  }
};

// The main window as the frame loop sees it: a gated cell that answers GetNeedClose() and
// asks to close after `closeAfter` of its own frames (never for 0).
class StandInWindow : public Probe {
public:
  bool needClose = false;
  s32 closeAfter;

  StandInWindow(s32 s, s32 after) : Probe(s), closeAfter(after) {
    onFrame = [this](s32 pass) {
      if (pass == closeAfter) needClose = true;
    };
  }
  bool GetNeedClose() const { return needClose; }
};

// A window that is no cell at all.
struct CloseFlag {
  bool needClose = false;
  bool GetNeedClose() const { return needClose; }
};

// An application whose Ini makes a stand-in window in slot `windowSlot` (none for -1) and a
// probe in slot `probeSlot` (none for -1), as the installer makes its cell.
// The classes of the libraries below the application base.
bool RegisterServiceCells() { return RegisterCellClasses({&AddCellsClasses, &AddServicesClasses}); }

class TestApp : public App {
public:
  s32 windowSlot;
  s32 windowCloseAfter;
  s32 probeSlot;
  s32 destroyCalls = 0;
  GCell* destroyedWindow = nullptr;

  TestApp(Arguments* args, s32 window, s32 closeAfter, s32 probe)
      : App(args, &RegisterServiceCells), windowSlot(window), windowCloseAfter(closeAfter), probeSlot(probe) {
    Cell::RegisterClass<SlotKey>();
  }
  SSlave<GCell> Ini() override {
    SSlave<GCell> window;
    if (windowSlot >= 0) window = new StandInWindow(windowSlot, windowCloseAfter);
    if (probeSlot >= 0) new Probe(probeSlot);
    return window;
  }
  void Destroy(SSlave<GCell> window) override {
    ++destroyCalls;
    destroyedWindow = window.Get();
  }
  DynamicString<wchar_t> AppTitle() const override { return DynamicString<wchar_t>(L"Test"); }
};

class AppTest : public ::testing::Test {
protected:
  TempDir home;
  ScopedEnv homeEnv{"HOME", home.path.c_str()};

  void SetUp() override {
    ASSERT_FALSE(home.path.empty());
    g_record = Record();
  }
  void TearDown() override {
    GCell::s_gcelltable.DestroyAll();
    g_log_path = Path<wchar_t>();
  }
  std::string KorvimoDir() const { return home.path + "/Library/Preferences/Korvimo"; }
  std::string LogFile() const { return KorvimoDir() + "/vorna.log"; }
};

const std::regex kVersionLine(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] VORNA version: 5\.5 \(VORNA\)\n)");

// ---- sleep arithmetic ----

TEST(FrameSleep, RemainderOfThePeriodTruncatedAndCapped) {
  const double sixty = 1000.0 / 60.0;
  const struct {
    double periodMs;
    double elapsedMs;
    unsigned sleepMs;
  } cases[] = {
      {sixty, 2.0, 14},     // 14.67 truncated
      {sixty, 20.0, 0},     // an overlong pass does not sleep
      {sixty, 0.0, 16},
      {sixty, 15.5, 1},
      {sixty, 16.5, 0},     // 0.17 ms left truncates to nothing
      {sixty, sixty, 0},
      {2000.0, 0.0, 1000},  // never more than a second
      {2000.0, 999.5, 1000},
      {1500.0, 600.25, 899},
      {1000.0 / 0.0, 3.0, 1000},
      {-5.0, 0.0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(App::FrameSleepMs(c.periodMs, c.elapsedMs), c.sleepMs) << c.periodMs << " " << c.elapsedMs;
}

// ---- start-up ----

TEST_F(AppTest, StartUpPreparesServicesRegistryTablesAndLog) {
  const struct {
    const char* name;
    bool folderExists;
    bool servicesExist;
  } cases[] = {
      {"fresh user", false, false},
      {"stale log, services made earlier", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home.path + "/Library");
    if (c.folderExists) {
      std::filesystem::create_directories(KorvimoDir());
      WriteFile(LogFile(), "line of an earlier run\n");
    }
    WSysIO* earlier = nullptr;
    if (c.servicesExist) {
      sys.Reset(new WSysIO());
      earlier = sys.object;
    } else {
      sys.Reset();
    }

    TestApp app(nullptr, -1, 0, -1);

    ASSERT_NE(sys.object, nullptr);
    if (earlier) {
      EXPECT_EQ(sys.object, earlier);
    }
    ASSERT_NE(LogPath(), nullptr);
    EXPECT_EQ(U(LogPath()), LogFile());
    EXPECT_TRUE(std::regex_match(ReadFile(LogFile()), kVersionLine)) << ReadFile(LogFile());
    EXPECT_EQ(GCell::s_gcelltable.table.count, kSlots);
    EXPECT_EQ(GCell::s_gcelltable.entries, 0);
    EXPECT_GE(Cell::s_cell_table.table.count, kSlots);
    const auto* floatCell = Cell::s_cell_table.FindP(HashKeySimple(0xE9C1212AD4C12E46ull));
    ASSERT_NE(floatCell, nullptr);
    EXPECT_EQ(floatCell->second.BaseShortKeyStat(), 0x002531B29CE02FC7ull);
    EXPECT_NE(Cell::s_cell_table.FindP(HashKeySimple(GCell::kShortKey)), nullptr);
  }
}

TEST_F(AppTest, StartUpGoesOnWhenTheLogCannotBeEmptied) {
  std::filesystem::create_directories(LogFile());  // a folder where the log file belongs
  TestApp app(nullptr, -1, 0, -1);
  EXPECT_TRUE(std::filesystem::is_directory(LogFile()));
  EXPECT_EQ(GCell::s_gcelltable.table.count, kSlots);
  EXPECT_NE(Cell::s_cell_table.FindP(HashKeySimple(GCell::kShortKey)), nullptr);
  // The gated cells still enter the prepared table.
  Probe* probe = new Probe(7);
  EXPECT_EQ(GCell::s_gcelltable.table.items[7]->second.object, probe);
}

// ---- the frame loop ----

TEST_F(AppTest, WindowAskedToCloseBeforehandGetsNoPass) {
  TestApp app(nullptr, -1, 0, -1);
  new Probe(3);
  CloseFlag window{true};
  app.AppLoop(window, 1000.0);
  EXPECT_TRUE(g_record.frames.empty());
}

TEST_F(AppTest, PassesVisitCellsInSlotOrderNotCreationOrder) {
  TestApp app(nullptr, -1, 0, -1);
  CloseFlag window;
  new Probe(9);
  new Probe(2);
  new Probe(30, [&window](s32 pass) { window.needClose = pass == 3; });
  new Probe(5);
  app.AppLoop(window, 1000.0);
  const std::vector<s32> pass = {2, 5, 9, 30};
  std::vector<s32> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(g_record.frames, expected);
}

TEST_F(AppTest, OnlyPassesAfterTheFirstSleepAwayTheirPeriod) {
  TestApp app(nullptr, -1, 0, -1);
  CloseFlag window;
  std::vector<double> starts;
  new Probe(1, [&](s32 pass) {
    starts.push_back(App::MonotonicMs());
    window.needClose = pass == 3;
  });
  app.AppLoop(window, 4.0);  // a period of 250 ms
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_LT(starts[1] - starts[0], 200.0);
  EXPECT_GE(starts[2] - starts[1], 249.0);
}

TEST_F(AppTest, CloseDuringAPassLetsTheRestOfThePassRun) {
  TestApp app(nullptr, -1, 0, -1);
  CloseFlag window;
  new Probe(1);
  new Probe(3, [&window](s32) { window.needClose = true; });
  new Probe(7);
  new Probe(12);
  app.AppLoop(window, 1000.0);
  EXPECT_EQ(g_record.frames, (std::vector<s32>{1, 3, 7, 12}));
}

TEST_F(AppTest, CellAddedDuringAPassRunsByItsSlot) {
  TestApp app(nullptr, -1, 0, -1);
  CloseFlag window;
  new Probe(10, [](s32 pass) {
    if (pass != 1) return;
    new Probe(20);  // behind the current slot: this pass
    new Probe(4);   // before it: from the next pass on
  });
  new Probe(40, [&window](s32 pass) { window.needClose = pass == 2; });
  app.AppLoop(window, 1000.0);
  EXPECT_EQ(g_record.frames, (std::vector<s32>{10, 20, 40, 4, 10, 20, 40}));
}

TEST_F(AppTest, TableThatGrowsDuringAPassIsWalkedToItsNewEnd) {
  TestApp app(nullptr, -1, 0, -1);
  CloseFlag window;
  new Probe(1, [](s32) {
    for (s32 key = 70; key < 120; ++key) new Probe(key);  // past the load limit: 128 slots
  });
  new Probe(2, [&window](s32) { window.needClose = true; });
  app.AppLoop(window, 1000.0);
  ASSERT_EQ(GCell::s_gcelltable.table.count, 2 * kSlots);
  std::vector<s32> expected = {1, 2};
  for (s32 key = 70; key < 120; ++key) expected.push_back(key);
  EXPECT_EQ(g_record.frames, expected);
}

// ---- MainLoop ----

TEST_F(AppTest, MainLoopWithoutAUsableWindowReturnsAtOnce) {
  enum Kind { Empty, Gone, NotAWindow };
  for (Kind kind : {Empty, Gone, NotAWindow}) {
    SCOPED_TRACE(kind);
    g_record = Record();
    TestApp app(nullptr, -1, 0, 6);
    SSlave<GCell> window = app.Ini();
    if (kind == Gone) {
      window = new StandInWindow(2, 1);
      new Probe(2);  // replaces the window, which is destroyed
      ASSERT_EQ(g_record.destroyed.size(), 1u);
    }
    if (kind == NotAWindow) window = GCell::s_gcelltable.table.items[6]->second.object;
    EXPECT_EQ(app.MainLoop<StandInWindow>(window), 0);
    EXPECT_EQ(app.destroyCalls, 0);
    EXPECT_TRUE(g_record.frames.empty());
  }
}

TEST_F(AppTest, WindowDestroyedDuringTheLoopEndsItAfterThatPass) {
  TestApp app(nullptr, 5, 0, -1);
  SSlave<GCell> window = app.Ini();
  new Probe(8, [](s32 pass) {
    if (pass == 2) new Probe(5);  // takes the window's key: the window is destroyed
  });
  EXPECT_EQ(app.MainLoop<StandInWindow>(window), 0);
  EXPECT_EQ(g_record.frames, (std::vector<s32>{5, 8, 5, 8}));
  EXPECT_EQ(app.destroyCalls, 1);
  EXPECT_EQ(app.destroyedWindow, nullptr);
}

// The whole run of a program without a real window: start-up, Ini, the frame loop at 60
// passes a second until the window asks to close, Destroy, and the tear-down.
TEST_F(AppTest, ApplicationRunsItsFrameLoopAndStops) {
  sys.Reset();
  TestApp* app = new TestApp(new Arguments(0, L"vorna_installer -debug", nullptr), 0, 3, 9);
  ASSERT_NE(app->arguments.object, nullptr);
  SSlave<GCell> window = app->Ini();
  GCell* windowCell = window.Get();
  ASSERT_NE(windowCell, nullptr);

  EXPECT_EQ(app->MainLoop<StandInWindow>(window), 0);
  EXPECT_EQ(g_record.frames, (std::vector<s32>{0, 9, 0, 9, 0, 9}));
  EXPECT_EQ(app->destroyCalls, 1);
  EXPECT_EQ(app->destroyedWindow, windowCell);
  EXPECT_TRUE(g_record.destroyed.empty());

  window.Release();
  delete app;
  // Every gated cell went with the application, while the log path and the services lived.
  ASSERT_EQ(g_record.destroyed.size(), 2u);
  for (const auto& d : g_record.destroyed) {
    EXPECT_TRUE(d.logPathSet) << d.slot;
    EXPECT_TRUE(d.servicesAlive) << d.slot;
  }
  EXPECT_EQ(GCell::s_gcelltable.entries, 0);
  EXPECT_EQ(GCell::s_gcelltable.table.count, 0);
  EXPECT_TRUE(std::regex_match(ReadFile(LogFile()), kVersionLine)) << ReadFile(LogFile());
}

}  // namespace
