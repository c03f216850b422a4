// The installer's start-up beside a bare window, both started the same way in the same run:
// from the exec to the first frame whose pixels show the welcome panel, and the resident
// memory at that frame, against the bare window's first frame (bench/startup_bare_window.cpp)
// and its memory then. The two are started in turn, the order swapped every round, each with
// a HOME and an applications folder of its own in a scratch folder, and each ended once its
// frame is known. Prints every round and the ratios' minimum, median and maximum with their
// goals; the exit code is 1 when a median misses its goal.
//
//   vorna_bench_startup_compare <installer> <bare window> [rounds]
//
// Needs an X display (bench/startup_fonts.sh starts a private Xvfb). Frames are read from
// the programs' VORNA_FRAME_PROBE files (k_Shared_Class/system/WndGx/FrameProbe.h): the
// installer's welcome panel is the first frame that is not of one colour and is the same as
// the last frame drawn while it settles (kSettleNs after its first such frame).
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

extern char** environ;

namespace {

constexpr long long kSettleNs = 500'000'000;
constexpr long long kTimeoutNs = 30'000'000'000;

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
Start Run(const std::string& program, const std::string& scratch, const std::string& name, bool panel) {
  Start result;
  const std::string home = scratch + "/" + name + "_home";
  const std::string apps = home + "/Applications/";
  const std::string probe = scratch + "/" + name + ".frames";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(apps);
  std::filesystem::remove(probe);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "VORNA_", 6) != 0) env.emplace_back(*e);
  env.push_back("HOME=" + home);
  env.push_back("VORNA_APPLICATIONS_DIR=" + apps);
  env.push_back("VORNA_FRAME_PROBE=" + probe);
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
  result.ms = static_cast<double>(chosen->ns - begin) / 1e6;
  result.rssMiB = static_cast<double>(chosen->rssKiB) / 1024.0;
  for (const Frame& f : frames) {
    result.readMs += static_cast<double>(f.readUs) / 1e3;
    if (&f == chosen) break;
  }
  result.ok = true;
  return result;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <installer> <bare window> [rounds, at least 5]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1], bare = argv[2];
  const int rounds = std::max(5, argc > 3 ? std::atoi(argv[3]) : 8);
  char tmpl[] = "/tmp/vorna_startup_XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const std::string scratch = tmpl;

  std::vector<double> timeRatio, rssRatio, ours, theirs, oursRss, theirsRss;
  std::printf("round  installer: first panel frame, resident | bare window: first frame, resident | ratios\n");
  bool failed = false;
  for (int r = 0; r < rounds && !failed; ++r) {
    Start a, b;
    if (r % 2 == 0) {
      a = Run(program, scratch, "installer", true);
      b = Run(bare, scratch, "bare", false);
    } else {
      b = Run(bare, scratch, "bare", false);
      a = Run(program, scratch, "installer", true);
    }
    if (!a.ok || !b.ok) {
      failed = true;
      break;
    }
    ours.push_back(a.ms);
    theirs.push_back(b.ms);
    oursRss.push_back(a.rssMiB);
    theirsRss.push_back(b.rssMiB);
    timeRatio.push_back(a.ms / b.ms);
    rssRatio.push_back(a.rssMiB / b.rssMiB);
    std::printf("%5d  %7.1f ms %7.1f MiB (read-back %.1f ms) | %7.1f ms %7.1f MiB (read-back %.1f ms) | %.2f %.2f\n",
                r + 1, a.ms, a.rssMiB, a.readMs, b.ms, b.rssMiB, b.readMs, timeRatio.back(), rssRatio.back());
    std::fflush(stdout);
  }
  if (!std::getenv("VORNA_STARTUP_KEEP")) std::filesystem::remove_all(scratch);
  if (failed) return 2;

  const Spread t = Of(timeRatio), m = Of(rssRatio), to = Of(ours), tb = Of(theirs), mo = Of(oursRss),
               mb = Of(theirsRss);
  std::printf("installer first panel frame: %.1f / %.1f / %.1f ms (min / median / max)\n", to.min, to.median, to.max);
  std::printf("bare window first frame:     %.1f / %.1f / %.1f ms\n", tb.min, tb.median, tb.max);
  std::printf("installer resident memory:   %.1f / %.1f / %.1f MiB\n", mo.min, mo.median, mo.max);
  std::printf("bare window resident memory: %.1f / %.1f / %.1f MiB\n", mb.min, mb.median, mb.max);
  const bool timeMet = t.median <= 1.5, rssMet = m.median <= 1.6;
  std::printf("first frame ratio   %.2f / %.2f / %.2f (min / median / max)  goal <= 1.5  %s\n", t.min, t.median,
              t.max, timeMet ? "met" : "MISSED");
  std::printf("resident memory ratio %.2f / %.2f / %.2f (min / median / max)  goal <= 1.6  %s\n", m.min, m.median,
              m.max, rssMet ? "met" : "MISSED");
  return timeMet && rssMet ? 0 : 1;
}
