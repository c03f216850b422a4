// Tree copy and removal over a generated tree of 5,000 files of 100 KB and 20,000 files of 4 KB,
// against `cp -r` (alone, or followed by `sync -f`) and `rm -r` of the same tree on the same
// file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/BatchCommit.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "tests/support/scratch.h"

// Goals: copying takes no more than 1.1 times `cp -r` (the flushed install copy no more than
// 1.1 times `cp -r` then `sync -f`), removal no more than 1.5 times `rm -r`.
// Every timed run starts with the written data on disk (sync() outside the timing), so that
// one run's write-back does not fall into the next one. The counter cpu_ms is the CPU time of
// a timed run, this process's and that of the `cp` or `rm` it waited for alike (Google
// Benchmark's own CPU column counts this process only). With VORNA_BENCH_COPY_TREE naming a
// folder, the tree is made there once and kept for later runs (bench/compare_copy.sh).
namespace {

class NoReport : public SysIOInfoCallback {
public:
  void SetInfo(bool, const wchar_t*, const wchar_t*) override {}
};

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The tree, made once below a temporary folder: src/big_NN (50 folders of 100 files of 100 KB)
// and src/small_NNN (200 folders of 100 files of 4 KB). Copies go to fresh folders beside it.
struct Tree {
  std::string root, src;
  unsigned next = 0;
  bool keep = false;

  Tree() {
    if (const char* kept = std::getenv("VORNA_BENCH_COPY_TREE"); kept && kept[0]) {
      root = kept;
      keep = true;
    } else {
      std::string tmpl = test_support::TempTemplate("vorna_bench_copy_");
      if (!mkdtemp(tmpl.data())) std::abort();
      root = tmpl;
    }
    src = root + "/src";
    if (keep && std::filesystem::exists(root + "/made")) return;
    std::filesystem::remove_all(src);
    std::vector<unsigned char> data(100 * 1024);
    unsigned x = 2463534242u;
    for (unsigned char& b : data) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<unsigned char>(x);
    }
    Fill("big", 50, 100, data, 100 * 1024);
    Fill("small", 200, 100, data, 4 * 1024);
    if (FILE* made = std::fopen((root + "/made").c_str(), "w")) std::fclose(made);
    sync();
  }
  ~Tree() {
    if (keep) return;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  void Fill(const char* kind, int folders, int files, std::vector<unsigned char>& data, size_t size) {
    char name[64];
    for (int i = 0; i < folders; ++i) {
      std::snprintf(name, sizeof name, "/%s_%03d", kind, i);
      const std::string dir = src + name;
      std::filesystem::create_directories(dir);
      for (int j = 0; j < files; ++j) {
        std::snprintf(name, sizeof name, "/file_%03d.dat", j);
        // Each file differs in its first bytes.
        data[0] = static_cast<unsigned char>(i);
        data[1] = static_cast<unsigned char>(j);
        FILE* f = std::fopen((dir + name).c_str(), "wb");
        if (!f || std::fwrite(data.data(), 1, size, f) != size || std::fclose(f) != 0) std::abort();
      }
    }
  }

  // A path for a new copy, not yet made.
  std::string NewTarget() { return root + "/copy_" + std::to_string(next++); }
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

// CPU milliseconds of the `cp` and `rm` runs waited for inside the timing.
double g_childCpuMs = 0;

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

bool Run(std::vector<std::string> words, bool timed = true) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  rusage usage{};
  const bool waited = wait4(pid, &status, 0, &usage) == pid;
  if (waited && timed) g_childCpuMs += Ms(usage.ru_utime) + Ms(usage.ru_stime);
  return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double SelfCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Adds up the CPU time of the timed parts of a run: this process's, and its waited children's.
class CpuClock {
public:
  explicit CpuClock(benchmark::State& state) : state(state) {}
  ~CpuClock() {
    state.counters["cpu_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  }
  void Start() {
    self = SelfCpuMs();
    children = g_childCpuMs;
  }
  void Stop() { total += SelfCpuMs() - self + g_childCpuMs - children; }

private:
  benchmark::State& state;
  double total = 0, self = 0, children = 0;
};

void Discard(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void BM_TreeCopy_CpyDirContent(benchmark::State& state) {
  Tree& tree = TheTree();
  NoReport none;
  CpuClock cpu(state);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = tree.NewTarget();
    sync();
    state.ResumeTiming();
    cpu.Start();
    if (mkdir(dst.c_str(), 0775) != 0 ||
        !SysIO::CpyDirContent(Wide(tree.src).c_str(), Wide(dst).c_str(), FileOvr_Overwrite, &none))
      state.SkipWithError("copy failed");
    cpu.Stop();
    state.PauseTiming();
    Discard(dst);
    state.ResumeTiming();
  }
}

// DoFileInstall's steps in its order, without the flush of the staged copy and that of the
// folders the steps changed.
class NoFlushBatch : public C4dInstallBatch {
public:
  using C4dInstallBatch::C4dInstallBatch;
  bool InstallNoFlush(InstallReport& report, const FileTransfer& transfer) {
    StagedFolders folders;
    if (!PrepareFolder(report, transfer, folders) || !CheckFolders(report, folders)) return false;
    BatchCommit commit;
    if (!PlaceFolders(report, folders, commit)) {
      folders.keep = !commit.Undo(report);
      return false;
    }
    folders.keep = true;
    return FinishFolders(report, folders);
  }
};

// The copy of a reinstall: a folder transfer of the tree into a folder that is not there (the
// old one removed), through its staging folder and with every report line; `flush` says
// whether the staged copy and the placed folders are written to disk.
void TreeInstall(benchmark::State& state, bool flush) {
  Tree& tree = TheTree();
  CpuClock cpu(state);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = tree.NewTarget();
    Container<InstallBatch> none;
    InstallBatchProcessor processor(none);
    NoFlushBatch batch(L"bench");
    batch.filesInstall.value = choice_Install;
    FileTransfer* transfer = new FileTransfer(transfer_Files, L"", Wide(dst).c_str(), true);
    transfer->source = Wide(tree.src).c_str();
    batch.transfers.Move(transfer);
    sync();
    state.ResumeTiming();
    cpu.Start();
    const bool done = flush ? batch.DoFileInstall(processor, *transfer) : batch.InstallNoFlush(processor, *transfer);
    if (!done) state.SkipWithError("install failed");
    cpu.Stop();
    state.PauseTiming();
    Discard(dst);
    state.ResumeTiming();
  }
}

void BM_TreeCopy_Install(benchmark::State& state) { TreeInstall(state, true); }

void BM_TreeCopy_InstallNoFlush(benchmark::State& state) { TreeInstall(state, false); }

// `cp -r`, then `sync -f` when `flush`: the copy and the write-back of its file system.
void TreeCp(benchmark::State& state, bool flush) {
  Tree& tree = TheTree();
  CpuClock cpu(state);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = tree.NewTarget();
    sync();
    state.ResumeTiming();
    cpu.Start();
    if (!Run({"cp", "-r", tree.src, dst})) state.SkipWithError("cp failed");
    if (flush && !Run({"sync", "-f", dst})) state.SkipWithError("sync failed");
    cpu.Stop();
    state.PauseTiming();
    Discard(dst);
    state.ResumeTiming();
  }
}

void BM_TreeCopy_CpR(benchmark::State& state) { TreeCp(state, false); }

void BM_TreeCopy_CpRSync(benchmark::State& state) { TreeCp(state, true); }

// A fresh copy to remove, made and written to disk outside the timing.
std::string PreparedCopy(benchmark::State& state, Tree& tree) {
  state.PauseTiming();
  const std::string dst = tree.NewTarget();
  if (!Run({"cp", "-r", tree.src, dst}, false)) state.SkipWithError("cp failed");
  sync();
  state.ResumeTiming();
  return dst;
}

void BM_TreeRemove_DelDirRecursive(benchmark::State& state) {
  Tree& tree = TheTree();
  NoReport none;
  CpuClock cpu(state);
  for (auto _ : state) {
    const std::string dst = PreparedCopy(state, tree);
    cpu.Start();
    if (!SysIO::DelDirRecursive(Wide(dst).c_str(), &none)) state.SkipWithError("removal failed");
    cpu.Stop();
  }
}

void BM_TreeRemove_DelDirContentBySrc(benchmark::State& state) {
  Tree& tree = TheTree();
  NoReport none;
  CpuClock cpu(state);
  for (auto _ : state) {
    const std::string dst = PreparedCopy(state, tree);
    cpu.Start();
    if (!SysIO::DelDirContentBySrc(Wide(tree.src).c_str(), Wide(dst).c_str(), true, &none))
      state.SkipWithError("removal failed");
    cpu.Stop();
    // Only the emptied top folder is left.
    state.PauseTiming();
    if (rmdir(dst.c_str()) != 0) state.SkipWithError("files left behind");
    state.ResumeTiming();
  }
}

void BM_TreeRemove_RmR(benchmark::State& state) {
  Tree& tree = TheTree();
  CpuClock cpu(state);
  for (auto _ : state) {
    const std::string dst = PreparedCopy(state, tree);
    cpu.Start();
    if (!Run({"rm", "-r", dst})) state.SkipWithError("rm failed");
    cpu.Stop();
  }
}

BENCHMARK(BM_TreeCopy_CpyDirContent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeCopy_Install)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeCopy_InstallNoFlush)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeCopy_CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeCopy_CpRSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeRemove_DelDirRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeRemove_DelDirContentBySrc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeRemove_RmR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
