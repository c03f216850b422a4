// The built-in fonts' share of the installer's start-up, on a real window (run by
// bench/startup_fonts.sh under a private Xvfb, with HOME in a scratch folder). The start-up
// itself, to the first frame that shows the welcome panel, is measured from outside by
// bench/startup_compare.cpp.
//
//   BM_StartUp        once per process: the application and its window, built in-process
//                     (InstallerApp construction, Ini, one frame pass), to give the fonts'
//                     share a base; resident memory afterwards (rss_MiB)
//   BM_FontsInitFirst both built-in fonts read and their atlases uploaded in the window's
//                     context, once, on memory not used before (as at start-up): read_ms,
//                     upload_ms, and fonts_share, its time over BM_StartUp's
//   BM_FontsInitAgain the same repeated, on memory used before
//   BM_FontsRead      both built-in fonts read, no upload
#include <benchmark/benchmark.h>
#include <GL/glew.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "k_Shared_Class/App/Derived/Installer/InstallerApp.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Draw/Fonts/BuiltinFonts.h"
#include "k_Shared_Class/system/WndGx/FrameProbe.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

namespace {

double g_startUpSeconds = 0;
bool g_started = false;

// The resident memory, in MiB.
double ResidentMiB() { return static_cast<double>(frame_record::ResidentKiB()) / 1024.0; }

void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {
    if (g_started) {
      state.SkipWithError("the start-up runs once per process");
      break;
    }
    const auto begin = std::chrono::steady_clock::now();
    const char* argv[] = {"vorna_installer"};
    InstallerApp* app = new InstallerApp(new Arguments(1, argv, nullptr));
    SSlave<GCell> window = app->Ini();
    if (!window.Get()) {
      state.SkipWithError("no window");
      break;
    }
    App::FramePass();
    g_startUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(g_startUpSeconds);
    g_started = true;
    // The application stays up for the font benchmarks; the process ends without tearing it down.
    (void)app;
  }
  state.counters["rss_MiB"] = ResidentMiB();
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both fonts read and uploaded in the window's context, as the window's root does at
// start-up; adds the seconds of the reading and of the upload.
double InitBothFonts(benchmark::State& state, double& read, double& upload) {
  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  std::unique_ptr<FontGx> text(FontGx::MakeNew()), title(FontGx::MakeNew());
  bool ok = text->ReadFromMemory(FontGxArial10Data, FontGxArial10Size) &&
            title->ReadFromMemory(FontGxArial12bData, FontGxArial12bSize);
  const auto readDone = Clock::now();
  ok = ok && text->CreateTexture() && title->CreateTexture();
  glFinish();
  const auto end = Clock::now();
  if (!ok) state.SkipWithError("a built-in font does not load");
  read += std::chrono::duration<double>(readDone - begin).count();
  upload += std::chrono::duration<double>(end - readDone).count();
  return std::chrono::duration<double>(end - begin).count();
}

// The first load after the start-up finds neither the atlases' memory nor the driver's
// texture memory in use yet, as the start-up does; later loads reuse both.
void BM_FontsInit(benchmark::State& state) {
  if (!g_started) {
    state.SkipWithError("needs BM_StartUp's window");
    return;
  }
  double total = 0, read = 0, upload = 0;
  for (auto _ : state) {
    const double seconds = InitBothFonts(state, read, upload);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["read_ms"] = read / n * 1e3;
    state.counters["upload_ms"] = upload / n * 1e3;
    if (g_startUpSeconds > 0) state.counters["fonts_share"] = total / n / g_startUpSeconds;
  }
}
BENCHMARK(BM_FontsInit)->Name("BM_FontsInitFirst")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontsInit)->Name("BM_FontsInitAgain")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FontsRead(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<FontGx> text(FontGx::MakeNew()), title(FontGx::MakeNew());
    const bool ok = text->ReadFromMemory(FontGxArial10Data, FontGxArial10Size) &&
                    title->ReadFromMemory(FontGxArial12bData, FontGxArial12bSize);
    if (!ok) state.SkipWithError("a built-in font does not read");
    benchmark::DoNotOptimize(text->coverage);
  }
}
BENCHMARK(BM_FontsRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(nullptr);
  _exit(0);  // the window and the installer's threads end with the process
}
