// Host discovery over a Cinema 4D preference tree of 10,000 folders, against `find` listing
// the folders of the same tree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"
#include "tests/support/scratch.h"

// Goal: the Cinema 4D search takes no more than twice as long as `find <tree> -type d`. Both
// wait on the file system, so they are timed in real time; BM_C4dDiscoveryOverFind runs them
// in pairs (the order swapped every iteration) and prints the ratio with its goal.
namespace {

// The tree, made once: HOME/Library/Preferences/MAXON/ with 100 folders, each holding
// "plugins", "prefs" and 97 folders below "prefs" (10,000 folders in all); a fifth of the 100
// are named like Cinema 4D releases, 12 of them 18 or later. The program lies in no
// application bundle, so the plug-in source that the search needs is found relative to the
// working folder, which is moved into the tree.
struct Tree {
  std::string root, maxon;

  Tree() {
    std::string tmpl = test_support::TempTemplate("vorna_bench_");
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    maxon = root + "/home/Library/Preferences/MAXON/";
    char name[64];
    for (int i = 0; i < 100; ++i) {
      if (i % 5 == 0)
        std::snprintf(name, sizeof(name), "CINEMA 4D R%02d_%08X", 10 + i / 5, 0x8DE13DAu * (i + 1));
      else
        std::snprintf(name, sizeof(name), "Maxon Cinema 4D Library %03d", i);
      const std::string top = maxon + name;
      std::filesystem::create_directories(top + "/plugins");
      for (int j = 1; j <= 97; ++j) {
        std::snprintf(name, sizeof(name), "/prefs/cache_%02d_r%02d", j, j % 40);
        std::filesystem::create_directories(top + name);
      }
    }
    std::filesystem::create_directories(root + "/data/Cinema4D/Plugin/macUB");
    setenv("HOME", (root + "/home").c_str(), 1);
    if (chdir((root + "/data").c_str()) != 0) std::abort();
  }
  ~Tree() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

constexpr double kGoal = 2.0;

// One search over the tree; false when it did not find the 12 batches.
bool Discover() {
  Container<InstallBatch> batches;
  std::atomic<bool> stop{false};
  MakeC4dInstallBatch(batches, stop);
  benchmark::DoNotOptimize(batches.count);
  return batches.count == 12;
}

// `find <maxon> -type d`, its output discarded; false when it could not run.
bool FindFolders(const std::string& maxon) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string find = "find", type = "-type", d = "d", path = maxon;
  char* argv[] = {find.data(), path.data(), type.data(), d.data(), nullptr};
  pid_t pid;
  const bool started = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_C4dDiscovery(benchmark::State& state) {
  TheTree();
  for (auto _ : state)
    if (!Discover()) state.SkipWithError("unexpected batches");
}
BENCHMARK(BM_C4dDiscovery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindOverTree(benchmark::State& state) {
  const std::string maxon = TheTree().maxon;
  for (auto _ : state)
    if (!FindFolders(maxon)) state.SkipWithError("no find");
}
BENCHMARK(BM_FindOverTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search and `find` in pairs: discovery_ms and find_ms per pair, and their ratio.
void BM_C4dDiscoveryOverFind(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string maxon = TheTree().maxon;
  double ours = 0, find = 0;
  bool first = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const auto t0 = Clock::now();
      const bool ok = (k == 0) == first ? Discover() : FindFolders(maxon);
      const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      if (!ok) state.SkipWithError("a run failed");
      ((k == 0) == first ? ours : find) += seconds;
    }
    first = !first;
  }
  if (find <= 0) return;
  const double ratio = ours / find;
  state.counters["discovery_ms"] = benchmark::Counter(ours * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["find_ms"] = benchmark::Counter(find * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ratio;
  state.counters["goal"] = kGoal;
  state.SetLabel(ratio <= kGoal ? "met" : "MISSED");
}
BENCHMARK(BM_C4dDiscoveryOverFind)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
