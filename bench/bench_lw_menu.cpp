// Removing the plug-in's old entries from a large Modeler menu file: the two removal steps on
// the text, and the whole rewrite of a file with the remove choice.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "Utility/Installer/Batches/FileTransfer.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"
#include "tests/support/scratch.h"

// Goal: the time grows linearly with the file's size and with the number of old entries
// (compare the bytes per second of the rows).
namespace {

// A menu of about `mb` MB in CR LF lines with `entries` old entries of the plug-in spread
// evenly through it: every other one a command alone in a sub-menu (which goes with it),
// every other one a sub-menu of the plug-in.
std::string Menu(long mb, long entries) {
  const size_t size = static_cast<size_t>(mb) << 20;
  std::string text = "MenuSet 1\r\nMenuEntry 1 \"Modeler\"\r\nMenuEntry 65537 \r\n";
  text.reserve(size + 4096);
  const std::string filler = "MenuEntry 131072 1 LW_Some_Command_Of_The_Host\r\n";
  const size_t gap = entries > 0 ? size / static_cast<size_t>(entries) : size;
  for (long k = 0; text.size() < size; ++k) {
    const size_t until = text.size() + gap;
    while (text.size() < until && text.size() < size) text += filler;
    if (k >= entries) continue;
    if (k % 2 == 0)
      text += "MenuEntry 1 \"VORNA\"\r\nMenuEntry 2 \"MENU_VORNA5_Start\" \r\nMenuEntry 0 . \r\n";
    else
      text += "MenuEntry 1 \"Varo5 Tools\" \r\nMenuEntry 1 \"Inner\"\r\nMenuEntry 0 .\r\nMenuEntry 0 . \r\n";
  }
  return text + "MenuEntry 0 .\r\n";
}

void BM_LwMenuRemoveEntries(benchmark::State& state) {
  const std::string menu = Menu(state.range(0), state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    DynamicString<char> text(menu.c_str());
    state.ResumeTiming();
    LwMenuRemoveCommandLines(text);
    LwMenuRemoveBranches(text);
    benchmark::DoNotOptimize(text.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(menu.size()));
  state.counters["entries"] = static_cast<double>(state.range(1));
}
// Size in MB and old entries: first growing together (45 entries per MB), then more entries
// in the same size.
BENCHMARK(BM_LwMenuRemoveEntries)
    ->Args({25, 1125})
    ->Args({50, 2250})
    ->Args({100, 4500})
    ->Args({100, 0})
    ->Args({100, 18000})
    ->Args({100, 72000})
    ->Unit(benchmark::kMillisecond);

// The whole rewrite of a 100 MB file with about 4,500 old entries and the remove choice:
// read, both removals, write through a temporary file.
void BM_LwMenuInstallRemove(benchmark::State& state) {
  std::string tmpl = test_support::TempTemplate("vorna_bench_menu_");
  if (!mkdtemp(tmpl.data())) std::abort();
  const std::string root = tmpl, file = root + "/Modeler 2018.0";
  const std::string menu = Menu(state.range(0), state.range(1));
  Container<InstallBatch> batches;
  LwInstallBatch* batch = new LwInstallBatch(L"LightWave 2018.0");
  batches.Move(batch);
  batch->configPath = std::wstring(root.begin(), root.end()).c_str();
  batch->menuInstall.value = choice_Remove;
  FileTransfer* transfer = new FileTransfer(transfer_LwMenu, L"", L"%CONFIG_PATH%/Modeler 2018.0", false);
  batch->transfers.Move(transfer);
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << menu;
    InstallBatchProcessor processor(batches);
    state.ResumeTiming();
    if (!batch->DoMenuInstall(processor, *transfer)) state.SkipWithError("the rewrite failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(menu.size()));
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_LwMenuInstallRemove)->Args({25, 1125})->Args({100, 4500})->Unit(benchmark::kMillisecond);

}  // namespace
