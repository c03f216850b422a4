// Fixtures of the installation-engine tests: temporary trees, installation sources beside a
// fake installer bundle, and the reports compared folder by folder.
//
//   BundleRun            runs the current test again inside <root>/dist/VORNA Installer.app
//   MakeInstallSources   the installation sources of every host in a data folder
//   ReportSet            report lines grouped by the folder of their path
//
// Shared by the engine tests: append new helpers, keep the existing ones as they are.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/_KTL_/Data_Structures/DynamicString.h"
#include "tests/services/sysio_test_util.h"
#include "tests/support/poll.h"
#include "tests/support/unprivileged.h"

extern char** environ;

namespace engine_test {

using sysio_test::Exists;
using sysio_test::ReadFile;
using sysio_test::ScopedEnv;
using sysio_test::TempDir;
using sysio_test::U;
using sysio_test::W;
using sysio_test::WriteFile;

inline constexpr const char* kBundleRootEnv = "VORNA_ENGINE_BUNDLE_ROOT";
inline constexpr const char* kBundleName = "VORNA Installer.app";
inline constexpr int kSkippedExit = 77;  // a test program whose tests were all skipped

inline void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

// A test that needs the installer's data folder runs twice. In the test program started by
// the test runner, BundleRun makes a fresh root, copies the program to
// <root>/dist/VORNA Installer.app/Contents/MacOS/ and runs the same test there with HOME set
// to <root>/home and VORNA_APPLICATIONS_DIR to <root>/Applications/; `parent` is true and the
// test returns, failed when the copy failed, skipped when it skipped. In that copy `parent` is
// false, `root` names the root, `dist` the data folder (empty but for the bundle) and `home`
// the fake home folder (created), and the test runs.
//
//   TEST(Suite, Name) {
//     engine_test::BundleRun run;
//     if (run.parent) return;
//     ... build sources below run.dist, then test
//   }
class BundleRun {
public:
  bool parent = true;
  std::string root, dist, home, apps;

  BundleRun() {
    if (const char* r = std::getenv(kBundleRootEnv)) {
      parent = false;
      SetPaths(r);
      return;
    }
    temp_ = new TempDir();
    SetPaths(temp_->path);
    Launch();
  }
  ~BundleRun() { delete temp_; }
  BundleRun(const BundleRun&) = delete;
  BundleRun& operator=(const BundleRun&) = delete;

private:
  TempDir* temp_ = nullptr;

  void Launch() {
    MakeDirs(home);
    MakeDirs(apps);
    const std::string macos = dist + "/" + kBundleName + "/Contents/MacOS";
    MakeDirs(macos);
    const std::string exe = macos + "/engine_test";
    std::error_code ec;
    std::filesystem::copy_file("/proc/self/exe", exe, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    ASSERT_FALSE(ec) << exe << ": " << ec.message();

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string kv(*e);
      if (kv.rfind("HOME=", 0) == 0 || kv.rfind("VORNA_APPLICATIONS_DIR=", 0) == 0 || kv.rfind("GTEST_OUTPUT=", 0) == 0 ||
          kv.rfind(std::string(kBundleRootEnv) + "=", 0) == 0)
        continue;
      env.push_back(kv);
    }
    env.push_back(std::string(kBundleRootEnv) + "=" + root);
    env.push_back("HOME=" + home);
    env.push_back("VORNA_APPLICATIONS_DIR=" + apps + "/");
    std::vector<char*> envp, argv;
    for (std::string& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::string arg0 = exe, arg1 = filter;
    argv = {arg0.data(), arg1.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(0, posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkippedExit) GTEST_SKIP() << "skipped inside the bundle";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test failed inside the bundle, status " << status;
  }

  void SetPaths(const std::string& r) {
    root = r;
    dist = r + "/dist";
    home = r + "/home";
    apps = r + "/Applications";
  }
};

// Template of LightWave's extension configuration as shipped: one block per module, each
// naming "vorna5.plugin" so that a later run finds it again.
inline const char* kExtTemplateNew =
    "{ Entry\r\n  Class \"MeshDataEdit\"\r\n  Name \"VORNA5\"\r\n  Module \"%PATH%%VORNA%\"\r\n}\r\n"
    "{ Entry\r\n  Class \"Global\"\r\n  Name \"VORNA5 Cursor\"\r\n  Module \"%PATH%%VORNA_CUR%\"\r\n  Owner \"%VORNA%\"\r\n"
    "  Version \"%VORNA_VERSION%\"\r\n}\r\n"
    "{ Entry\r\n  Class \"Global\"\r\n  Name \"VORNA5 Dim\"\r\n  Module \"%PATH%%VORNA_DIM%\"\r\n  Tag \"vorna5.plugin\"\r\n}\r\n";
inline const char* kExtTemplateOld = "{ Entry\r\n  Class \"MeshDataEdit\"\r\n  Module \"%PATH%%VORNA%\"\r\n}\r\n";

// The installation sources of every host below the data folder `dist`: plug-in files in
// nested folders, two menu branches, languages, both extension templates, the Cinema 4D
// plug-in and resources, presets and the 3ds Max folder.
inline void MakeInstallSources(const std::string& dist) {
  const std::string lw = dist + "/LightWave";
  MakeDirs(lw + "/Plugin/macUB/vorna5.plugin/Contents/MacOS");
  WriteFile(lw + "/Plugin/macUB/vorna5.plugin/Contents/MacOS/vorna5", "plug-in binary\n");
  WriteFile(lw + "/Plugin/macUB/vorna5.plugin/Contents/Info.plist", "<plist/>\n");
  WriteFile(lw + "/Plugin/macUB/VORNA4cur.plugin", "cursor module\n");
  MakeDirs(lw + "/Menu branches");
  WriteFile(lw + "/Menu branches/1_vorna.cfg",
            "BranchEntry 65536 \"Varo5 Modeling\"\r\nBranchEntry 2 \"MENU_VORNA5_Start\" \"VORNA5 Start\" \r\n");
  WriteFile(lw + "/Menu branches/2_vorna_tools.cfg",
            "BranchEntry 65536 \"Varo5 Tools\"\r\nBranchEntry 2 \"MENU_VORNA5_Tools\" \"VORNA5 Tools\" \r\n");
  MakeDirs(lw + "/Languages/de");
  WriteFile(lw + "/Languages/de/vorna5.txt", "Hallo\n");
  MakeDirs(lw + "/Extensions");
  WriteFile(lw + "/Extensions/LWEXT_new.CFG", kExtTemplateNew);
  WriteFile(lw + "/Extensions/LWEXT_old.CFG", kExtTemplateOld);
  MakeDirs(dist + "/Cinema4D/Plugin/macUB/R18/vorna5.xdl64");
  WriteFile(dist + "/Cinema4D/Plugin/macUB/R18/vorna5.xdl64/vorna5", "c4d plug-in\n");
  MakeDirs(dist + "/Cinema4D/Resources/res");
  WriteFile(dist + "/Cinema4D/Resources/res/strings.str", "STRINGS\n");
  MakeDirs(dist + "/Presets/Materials");
  WriteFile(dist + "/Presets/Materials/steel.vorna", "steel\n");
  WriteFile(dist + "/Presets/default.vorna", "default\n");
  MakeDirs(dist + "/3DSMax/Plugin");
}

inline std::vector<std::string> Texts(const Container<DynamicString<wchar_t>>& list) {
  std::vector<std::string> out;
  for (const DynamicString<wchar_t>* s : list) out.push_back(s && s->count > 0 ? U(s->data) : std::string());
  return out;
}

// Report lines grouped by the folder of their path: the lines of one folder as a set, since
// the listing order of a folder is not fixed. A line is "<prefix> <path>".
using ReportSet = std::map<std::string, std::multiset<std::string>>;

inline ReportSet GroupByFolder(const std::vector<std::string>& lines) {
  ReportSet out;
  for (const std::string& line : lines) {
    const size_t blank = line.find(' ');
    const std::string path = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    const size_t slash = path.rfind('/');
    out[slash == std::string::npos ? std::string() : path.substr(0, slash)].insert(line);
  }
  return out;
}

// While alive, files of this process can grow to at most `bytes` bytes: a longer write fails
// as on a full disk (the signal of the limit is ignored meanwhile).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

using test_support::AsUnprivileged;

// Whether every report line tells the truth about the end state: the last line about a path
// says "Creating:" for what exists and "Deleting:" for what is gone.
inline bool ReportTellsTheTruth(const std::vector<std::string>& lines, std::string& wrong) {
  std::map<std::string, bool> last;
  for (const std::string& line : lines) {
    if (line.rfind("Creating: ", 0) == 0) last[line.substr(10)] = true;
    if (line.rfind("Deleting: ", 0) == 0) last[line.substr(10)] = false;
  }
  for (const auto& [path, created] : last)
    if (Exists(path) != created) {
      wrong = (created ? "Creating: " : "Deleting: ") + path;
      return false;
    }
  return true;
}

}  // namespace engine_test

// ---- application bundles ----
namespace engine_test {

// The XML property list of a dictionary of string entries, in the given order.
inline std::string PlistXml(const std::vector<std::pair<std::string, std::string>>& strings) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : strings) out += "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
  return out + "</dict>\n</plist>\n";
}

// An application bundle folder at `path` whose Contents/Info.plist names `identifier`,
// `version` and the program "Modeler". With a `record` path, the program is a script that
// writes its argument count and then each argument on a line of its own to `record`
// (renamed into place when complete), so that a launch can be awaited with WaitForFile.
inline void MakeAppBundle(const std::string& path, const std::string& identifier, const std::string& version,
                          const std::string& record = "") {
  MakeDirs(path + "/Contents/MacOS");
  WriteFile(path + "/Contents/Info.plist", PlistXml({{"CFBundleExecutable", "Modeler"},
                                                     {"CFBundleIdentifier", identifier},
                                                     {"CFBundleVersion", version}}));
  if (record.empty()) return;
  const std::string program = path + "/Contents/MacOS/Modeler";
  WriteFile(program, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + record +
                         ".part' && mv '" + record + ".part' '" + record + "'\n");
  EXPECT_EQ(chmod(program.c_str(), 0755), 0) << program << ": " << std::strerror(errno);
}

// ---- Modeler stand-ins that run on ----

// What a stand-in Modeler does once it has noted its pid: ends with code 1 (as one that
// crashes or is closed before it saved), runs until killed, or writes the menu file and ends.
// WritesMenuAndStays writes the menu file at once, then notes its pid (so that a noted start
// has written), stays open until told to quit (Quit) and writes the menu file once more as it
// quits, as a Modeler that saves its menu again when it is closed.
enum class ModelerKind { Exits1, Hangs, WritesMenu, WritesMenuAndStays };

// The stand-ins of one bundle folder: each start appends its pid as a line to `launches`; the
// one that writes the menu copies the file `written` over `menu` (renamed into place). The
// program can be replaced between starts (Use). Every stand-in still running is killed at the
// end, with its process group, and waited for.
class ModelerStandIns {
public:
  std::string bundle, launches, menu, written, quit;

  ModelerStandIns(const std::string& bundlePath, const std::string& menuFile, const std::string& writtenText)
      : bundle(bundlePath), launches(bundlePath + ".launches"), menu(menuFile), written(bundlePath + ".menu"),
        quit(bundlePath + ".quit") {
    MakeAppBundle(bundle, "com.newtek.LightWave.Modeler", "2018.0.7");
    WriteFile(written, writtenText);
  }
  ~ModelerStandIns() {
    for (pid_t pid : Pids())
      if (IsOurs(pid)) {
        kill(-pid, SIGKILL);
        Ended(pid);
      }
  }
  ModelerStandIns(const ModelerStandIns&) = delete;
  ModelerStandIns& operator=(const ModelerStandIns&) = delete;

  std::string Program() const { return bundle + "/Contents/MacOS/Modeler"; }
  void Use(ModelerKind kind) const {
    const std::string note = "echo $$ >> '" + launches + "'\n";
    const std::string write = "cp '" + written + "' '" + menu + ".part' && mv '" + menu + ".part' '" + menu + "'\n";
    std::string body = "#!/bin/sh\n";
    if (kind != ModelerKind::WritesMenuAndStays) body += note;
    if (kind == ModelerKind::Exits1) body += "exit 1\n";
    // Until killed; one that a failing test left ends once its scratch folder is gone.
    if (kind == ModelerKind::Hangs) body += "while [ -e \"$0\" ]; do sleep 1; done\n";
    if (kind == ModelerKind::WritesMenu) body += write;
    if (kind == ModelerKind::WritesMenuAndStays)
      body += write + note + "while [ ! -e '" + quit + "' ] && [ -e \"$0\" ]; do sleep 0.05; done\n" + write;
    const std::string tmp = Program() + ".new";
    WriteFile(tmp, body);
    EXPECT_EQ(chmod(tmp.c_str(), 0755), 0) << tmp;
    EXPECT_EQ(rename(tmp.c_str(), Program().c_str()), 0) << Program();
  }
  // The pids noted so far, in the order of the starts.
  std::vector<pid_t> Pids() const {
    std::vector<pid_t> out;
    const std::string text = Exists(launches) ? ReadFile(launches) : std::string();
    size_t from = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; from = end + 1, end = text.find('\n', from))
      out.push_back(static_cast<pid_t>(std::stol(text.substr(from, end - from))));
    return out;
  }
  // Waits until `n` starts are noted; false when they are not within the poll's time.
  bool Started(size_t n) const {
    return test_support::PollUntil([&] { return Pids().size() >= n; }, std::chrono::milliseconds(5));
  }
  // Waits until the last stand-in started has ended and been reaped.
  bool LastEnded() const {
    const std::vector<pid_t> pids = Pids();
    return pids.empty() || Ended(pids.back());
  }
  // Tells a stand-in that stays open to quit and waits until the last one started is gone.
  bool Quit() const {
    WriteFile(quit, "");
    const bool ended = LastEnded();
    std::remove(quit.c_str());
    return ended;
  }
  // Kills the last stand-in started (a hanging one) and waits until it is gone.
  bool KillLast() const {
    const std::vector<pid_t> pids = Pids();
    if (pids.empty() || !IsOurs(pids.back())) return false;
    kill(-pids.back(), SIGKILL);
    return Ended(pids.back());
  }

private:
  // A live process running this bundle's program (a pid is never taken for another's).
  bool IsOurs(pid_t pid) const {
    const std::string cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    return cmdline.find(Program()) != std::string::npos;
  }
  static bool Ended(pid_t pid) {
    return test_support::PollUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, std::chrono::milliseconds(5));
  }
};

}  // namespace engine_test
