// Tree copy and removal over a generated tree of 5,000 files of 100 KB and 20,000 files of 4 KB,
// against `cp -r` and `rm -r` of the same tree on the same file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "k_Shared_Class/system/SysIO.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"

// Goals: copying takes no more than 1.1 times `cp -r`, removal no more than 1.5 times `rm -r`.
// Every timed run starts with the written data on disk (sync() outside the timing), so that
// one run's write-back does not fall into the next one.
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

  Tree() {
    char tmpl[] = "/tmp/vorna_bench_copy_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    src = root + "/src";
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
    sync();
  }
  ~Tree() {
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

bool Run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Discard(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void BM_TreeCopy_CpyDirContent(benchmark::State& state) {
  Tree& tree = TheTree();
  NoReport none;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = tree.NewTarget();
    sync();
    state.ResumeTiming();
    if (mkdir(dst.c_str(), 0775) != 0 ||
        !SysIO::CpyDirContent(Wide(tree.src).c_str(), Wide(dst).c_str(), FileOvr_Overwrite, &none))
      state.SkipWithError("copy failed");
    state.PauseTiming();
    Discard(dst);
    state.ResumeTiming();
  }
}

// The copy of a reinstall: a folder transfer of the tree into a folder that is not there (the
// old one removed), through its staging folder and with every report line.
void BM_TreeCopy_Install(benchmark::State& state) {
  Tree& tree = TheTree();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = tree.NewTarget();
    Container<InstallBatch> none;
    InstallBatchProcessor processor(none);
    C4dInstallBatch batch(L"bench");
    batch.filesInstall.value = choice_Install;
    FileTransfer* transfer = new FileTransfer(transfer_Files, L"", Wide(dst).c_str(), true);
    transfer->source = Wide(tree.src).c_str();
    batch.transfers.Move(transfer);
    sync();
    state.ResumeTiming();
    if (!batch.DoFileInstall(processor, *transfer)) state.SkipWithError("install failed");
    state.PauseTiming();
    Discard(dst);
    state.ResumeTiming();
  }
}

void BM_TreeCopy_CpR(benchmark::State& state) {
  Tree& tree = TheTree();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = tree.NewTarget();
    sync();
    state.ResumeTiming();
    if (!Run({"cp", "-r", tree.src, dst})) state.SkipWithError("cp failed");
    state.PauseTiming();
    Discard(dst);
    state.ResumeTiming();
  }
}

// A fresh copy to remove, made and written to disk outside the timing.
std::string PreparedCopy(benchmark::State& state, Tree& tree) {
  state.PauseTiming();
  const std::string dst = tree.NewTarget();
  if (!Run({"cp", "-r", tree.src, dst})) state.SkipWithError("cp failed");
  sync();
  state.ResumeTiming();
  return dst;
}

void BM_TreeRemove_DelDirRecursive(benchmark::State& state) {
  Tree& tree = TheTree();
  NoReport none;
  for (auto _ : state) {
    const std::string dst = PreparedCopy(state, tree);
    if (!SysIO::DelDirRecursive(Wide(dst).c_str(), &none)) state.SkipWithError("removal failed");
  }
}

void BM_TreeRemove_DelDirContentBySrc(benchmark::State& state) {
  Tree& tree = TheTree();
  NoReport none;
  for (auto _ : state) {
    const std::string dst = PreparedCopy(state, tree);
    if (!SysIO::DelDirContentBySrc(Wide(tree.src).c_str(), Wide(dst).c_str(), true, &none))
      state.SkipWithError("removal failed");
    // Only the emptied top folder is left.
    state.PauseTiming();
    if (rmdir(dst.c_str()) != 0) state.SkipWithError("files left behind");
    state.ResumeTiming();
  }
}

void BM_TreeRemove_RmR(benchmark::State& state) {
  Tree& tree = TheTree();
  for (auto _ : state) {
    const std::string dst = PreparedCopy(state, tree);
    if (!Run({"rm", "-r", dst})) state.SkipWithError("rm failed");
  }
}

BENCHMARK(BM_TreeCopy_CpyDirContent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeCopy_Install)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeCopy_CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeRemove_DelDirRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeRemove_DelDirContentBySrc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TreeRemove_RmR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
