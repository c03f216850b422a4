// The installer's start-up beside a bare window, both started the same way in the same run:
// from the exec to the first frame whose pixels show the welcome panel, and the resident
// memory at that frame, against the bare window's first frame (bench/startup_bare_window.cpp)
// and its memory then. The two are started in turn, the order swapped every round, each with
// a HOME and an applications folder of its own in a scratch folder, and each ended once its
// frame is known. Prints every round and the ratios' minimum, median and maximum with their
// goals; the exit code is 1 when a median misses its goal.
//
// Two passes: warm, the start of a user's ordinary session, with Mesa's shader cache on in a
// folder of the scratch folder, warmed by unmeasured starts of each program until a start of
// each adds nothing to it, which the goals apply to; then cold, with the shader cache off,
// for information.
//
//   vorna_bench_startup_compare <installer> <bare window> [rounds]
//
// Needs an X display (bench/startup_fonts.sh starts a private Xvfb). Frames are read from
// the programs' VORNA_FRAME_PROBE files (k_Shared_Class/system/WndGx/FrameProbe.h): the
// installer's welcome panel is the first frame that is not of one colour and is the same as
// the last frame drawn while it settles (kSettleNs after its first such frame). The probe's
// read-backs of the frames up to the chosen one are taken out of its time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

extern char** environ;

namespace {

constexpr long long kSettleNs = 500'000'000;
constexpr long long kTimeoutNs = 30'000'000'000;
constexpr int kMaxWarmStarts = 6;

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

struct Frame {
  long long ns = 0;
  long rssKiB = 0;
  std::string crc;
  unsigned long long unlike = 0;
  long long readUs = 0;
};

std::vector<Frame> ReadFrames(const std::string& path) {
  std::vector<Frame> frames;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    Frame f;
    if (words >> tag >> f.ns >> f.rssKiB >> f.crc >> f.unlike >> f.readUs && tag == "frame") frames.push_back(f);
  }
  return frames;
}

struct Start {
  double ms = 0;
  double rssMiB = 0;
  double readMs = 0;  // the probe's read-backs up to that frame
  bool ok = false;
};

// Starts `program` and waits for its frame: the first one (bare window) or the settled welcome
// panel (installer).
// `cache` names Mesa's shader cache folder, or is empty for none.
Start Run(const std::string& program, const std::string& scratch, const std::string& name, bool panel,
          const std::string& cache) {
  Start result;
  const std::string home = scratch + "/" + name + "_home";
  const std::string apps = home + "/Applications/";
  const std::string probe = scratch + "/" + name + ".frames";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(apps);
  std::filesystem::remove(probe);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "VORNA_", 6) != 0 && std::strncmp(*e, "MESA_", 5) != 0)
      env.emplace_back(*e);
  env.push_back("HOME=" + home);
  env.push_back("VORNA_APPLICATIONS_DIR=" + apps);
  env.push_back("VORNA_FRAME_PROBE=" + probe);
  env.push_back("MESA_SHADER_CACHE_DISABLE=" + std::string(cache.empty() ? "true" : "false"));
  env.push_back("MESA_GLSL_CACHE_DISABLE=" + std::string(cache.empty() ? "true" : "false"));
  env.push_back("MESA_SHADER_CACHE_DIR=" + (cache.empty() ? scratch + "/mesa-off" : cache));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const long long begin = MonotonicNs();
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return result;
  }

  const Frame* chosen = nullptr;
  std::vector<Frame> frames;
  long long firstDrawn = 0;
  bool exited = false;
  while (MonotonicNs() - begin < kTimeoutNs) {
    SleepMs(2);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
    frames = ReadFrames(probe);
    if (!panel && !frames.empty()) {
      chosen = &frames.front();
      break;
    }
    if (panel && !firstDrawn)
      for (const Frame& f : frames)
        if (f.unlike > 0) {
          firstDrawn = f.ns;
          break;
        }
    if (panel && firstDrawn && (MonotonicNs() - firstDrawn > kSettleNs || exited)) {
      const std::string& settled = frames.back().crc;
      for (const Frame& f : frames)
        if (f.unlike > 0 && f.crc == settled) {
          chosen = &f;
          break;
        }
      break;
    }
    if (exited) break;
  }
  if (!exited) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) != pid; ++i) SleepMs(10);
    if (kill(pid, 0) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  if (!chosen) {
    std::fprintf(stderr, "%s: no %s frame (%zu frames, exited %d, first drawn %lld)\n", name.c_str(), panel ? "welcome panel" : "", frames.size(), exited, firstDrawn);
    return result;
  }
  for (const Frame& f : frames) {
    result.readMs += static_cast<double>(f.readUs) / 1e3;
    if (&f == chosen) break;
  }
  // Without the probe the frame would have come that much earlier.
  result.ms = static_cast<double>(chosen->ns - begin) / 1e6 - result.readMs;
  result.rssMiB = static_cast<double>(chosen->rssKiB) / 1024.0;
  result.ok = true;
  return result;
}

// Regular files below `folder`.
size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    n += it->is_regular_file(error);
  return n;
}

struct Spread {
  double min, median, max;
};

Spread Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {v.front(), median, v.back()};
}

struct Pass {
  Spread time, rss, ours, theirs, oursRss, theirsRss;
  bool ok = false;
};

// `rounds` interleaved rounds; with a shader cache folder, the unmeasured warming starts first.
Pass Rounds(const std::string& program, const std::string& bare, const std::string& scratch, int rounds,
            const std::string& cache) {
  Pass pass;
  if (!cache.empty()) {
    std::filesystem::create_directories(cache);
    // A start may still add shaders that an earlier one did not reach: warm until a start of
    // each adds nothing.
    size_t held = 0;
    for (int warming = 0; warming < kMaxWarmStarts; ++warming) {
      if (!Run(program, scratch, "installer", true, cache).ok || !Run(bare, scratch, "bare", false, cache).ok)
        return pass;
      const size_t now = FilesIn(cache);
      std::printf("warming start %d of each: %zu files in the shader cache\n", warming + 1, now);
      if (warming > 0 && now == held) break;
      held = now;
    }
  }
  std::vector<double> timeRatio, rssRatio, ours, theirs, oursRss, theirsRss;
  std::printf("round  installer: first panel frame, resident | bare window: first frame, resident | ratios\n");
  for (int r = 0; r < rounds; ++r) {
    Start a, b;
    if (r % 2 == 0) {
      a = Run(program, scratch, "installer", true, cache);
      b = Run(bare, scratch, "bare", false, cache);
    } else {
      b = Run(bare, scratch, "bare", false, cache);
      a = Run(program, scratch, "installer", true, cache);
    }
    if (!a.ok || !b.ok) return pass;
    ours.push_back(a.ms);
    theirs.push_back(b.ms);
    oursRss.push_back(a.rssMiB);
    theirsRss.push_back(b.rssMiB);
    timeRatio.push_back(a.ms / b.ms);
    rssRatio.push_back(a.rssMiB / b.rssMiB);
    std::printf("%5d  %7.1f ms %7.1f MiB (read-back %.1f ms out) | %7.1f ms %7.1f MiB (read-back %.1f ms out) | %.2f %.2f\n",
                r + 1, a.ms, a.rssMiB, a.readMs, b.ms, b.rssMiB, b.readMs, timeRatio.back(), rssRatio.back());
    std::fflush(stdout);
  }
  pass.time = Of(timeRatio);
  pass.rss = Of(rssRatio);
  pass.ours = Of(ours);
  pass.theirs = Of(theirs);
  pass.oursRss = Of(oursRss);
  pass.theirsRss = Of(theirsRss);
  pass.ok = true;
  return pass;
}

void Summary(const char* what, const Pass& p) {
  std::printf("%s: installer first panel frame %.1f / %.1f / %.1f ms, bare window first frame %.1f / %.1f / %.1f ms "
              "(min / median / max)\n",
              what, p.ours.min, p.ours.median, p.ours.max, p.theirs.min, p.theirs.median, p.theirs.max);
  std::printf("%s: installer resident memory %.1f / %.1f / %.1f MiB, bare window %.1f / %.1f / %.1f MiB\n", what,
              p.oursRss.min, p.oursRss.median, p.oursRss.max, p.theirsRss.min, p.theirsRss.median, p.theirsRss.max);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <installer> <bare window> [rounds, at least 5]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1], bare = argv[2];
  const int rounds = std::max(5, argc > 3 ? std::atoi(argv[3]) : 8);
  std::string tmpl = test_support::TempTemplate("vorna_startup_");
  if (!mkdtemp(tmpl.data())) return 2;
  const std::string scratch = tmpl;

  std::printf("warm: Mesa's shader cache on, warmed by starts of each until one adds nothing to it\n");
  const Pass warm = Rounds(program, bare, scratch, rounds, scratch + "/mesa");
  Pass cold;
  if (warm.ok) {
    std::printf("cold: Mesa's shader cache off\n");
    cold = Rounds(program, bare, scratch, rounds, "");
  }
  if (!std::getenv("VORNA_STARTUP_KEEP")) std::filesystem::remove_all(scratch);
  if (!warm.ok || !cold.ok) return 2;

  Summary("warm", warm);
  Summary("cold", cold);
  const bool timeMet = warm.time.median <= 1.5, rssMet = warm.rss.median <= 1.6;
  std::printf("first frame ratio     %.2f / %.2f / %.2f (min / median / max)  goal <= 1.5  %s\n", warm.time.min,
              warm.time.median, warm.time.max, timeMet ? "met" : "MISSED");
  std::printf("resident memory ratio %.2f / %.2f / %.2f (min / median / max)  goal <= 1.6  %s\n", warm.rss.min,
              warm.rss.median, warm.rss.max, rssMet ? "met" : "MISSED");
  std::printf("cold, for information: first frame ratio %.2f / %.2f / %.2f, resident memory ratio %.2f / %.2f / %.2f\n",
              cold.time.min, cold.time.median, cold.time.max, cold.rss.min, cold.rss.median, cold.rss.max);
  return timeMet && rssMet ? 0 : 1;
}
