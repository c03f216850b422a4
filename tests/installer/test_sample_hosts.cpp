// The run command's sandbox: scripts/make_sample_hosts.sh makes the sample hosts, the program
// is started on them as scripts/run.sh starts it (HOME and VORNA_APPLICATIONS_DIR pointing into
// the sandbox, the data folder beside the bundle filled from Utility/Installer/DistData), and
// after "I Agree" the quick settings offer a row for each sample host.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "k_Shared_Class/App/Derived/Installer/InstallerApp.h"
#include "k_Shared_Class/system/CmdLine/Arguments.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "Utility/Installer/Installer.h"
#include "tests/support/scratch.h"

extern char** environ;

namespace {

constexpr const char* kSandboxEnv = "VORNA_SAMPLE_SANDBOX";
const std::string kBundle = "/dist/VORNA Installer.app/Contents/MacOS";

std::string Str(const DynamicString<wchar_t>& s) {
  std::string out;
  for (s32 i = 0; i < s.count && s.data[i]; ++i) out += static_cast<char>(s.data[i]);
  return out;
}

UiButton* FindButton(HCell* cell, const std::string& title) {
  if (!cell) return nullptr;
  if (cell->ShortKey() == UiButton::kShortKey && Str(static_cast<UiButton*>(cell)->Title()) == title)
    return static_cast<UiButton*>(cell);
  for (HCell* child : cell->children)
    if (UiButton* b = FindButton(child, title)) return b;
  return nullptr;
}

Installer* FindInstaller() {
  for (s32 i = 0; i < GCell::s_gcelltable.table.count; ++i) {
    GCellTable::PairType* p = GCell::s_gcelltable.table.items[i];
    if (p && p->second.object && p->second.object->ShortKey() == Installer::kShortKey)
      return static_cast<Installer*>(p->second.object);
  }
  return nullptr;
}

// Frame passes until `title` is a button of the window (at most 30 s).
UiButton* FrameUntilButton(Installer& installer, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    App::FramePass();
    if (UiButton* b = FindButton(installer.uiRoot.Get(), title)) return b;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

// Inside the bundle: the program's start, "I Agree" and the quick settings. Exit status: the
// number of failed checks.
int RunOnSandbox() {
  int failed = 0;
  auto check = [&failed](bool ok, const std::string& what) {
    if (!ok) {
      std::fprintf(stderr, "FAILED: %s\n", what.c_str());
      ++failed;
    }
  };
  const char* argv[] = {"vorna_installer"};
  InstallerApp* app = new InstallerApp(new Arguments(1, argv, nullptr));
  SSlave<GCell> window = app->Ini();
  Installer* installer = FindInstaller();
  if (!window.Get() || !installer) _exit(100);
  UiButton* agree = FrameUntilButton(*installer, "I Agree");
  check(agree != nullptr, "the welcome panel shows");
  if (agree) agree->PressButton(false);
  for (const char* host : {"LightWave 2018.0", "CINEMA 4D R19_8DE13DAD", "Cinema 4D R20_4FA5020E"})
    check(FrameUntilButton(*installer, std::string("Install into ") + host) != nullptr,
          std::string("a quick-settings row for ") + host);
  if (WndGx* wnd = WndGx::WndM()) wnd->SetNeedClose(true);
  check(app->MainLoop(window) == 0, "exit code 0");
  std::fflush(stderr);
  _exit(failed);  // GLFW has ended: skip the leak check of the driver's lasting allocations
}

std::string MakeSandbox(const std::string& parent) {
  const std::string command = std::string(VORNA_SOURCE_DIR) + "/scripts/make_sample_hosts.sh '" + parent + "'";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return "";
  char line[4096] = {0};
  const bool read = std::fgets(line, sizeof line, out) != nullptr;
  if (pclose(out) != 0 || !read) return "";
  std::string path = line;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

TEST(SampleHostsTest, TheRunCommandsSandboxOffersEverySampleHost) {
  if (std::getenv(kSandboxEnv)) {
    RunOnSandbox();  // the spawned copy ends here; its exit status is the result
    return;
  }
  std::string tmpl = test_support::TempTemplate("vorna_sample_hosts_");
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
  const std::string parent = tmpl;
  const std::string sandbox = MakeSandbox(parent);
  ASSERT_FALSE(sandbox.empty());
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::is_regular_file(sandbox + "/Applications/LightWave 2018/Modeler.app/Contents/Info.plist"));
  EXPECT_TRUE(fs::is_regular_file(sandbox + "/home/Library/Application Support/NewTek/LightWave/2018.0/Modeler 2018.0"));

  // The program beside the installer's data, as the build lays it out.
  std::error_code ec;
  fs::create_directories(sandbox + kBundle, ec);
  fs::copy(std::string(VORNA_SOURCE_DIR) + "/Utility/Installer/DistData", sandbox + "/dist", fs::copy_options::recursive,
           ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string exe = sandbox + kBundle + "/vorna_installer";
  fs::copy_file("/proc/self/exe", exe, ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add, ec);
  ASSERT_FALSE(ec) << exe << ": " << ec.message();

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv(*e);
    if (kv.rfind("HOME=", 0) == 0 || kv.rfind("VORNA_APPLICATIONS_DIR=", 0) == 0 || kv.rfind("GTEST_OUTPUT=", 0) == 0)
      continue;
    env.push_back(kv);
  }
  env.push_back(std::string(kSandboxEnv) + "=1");
  env.push_back("HOME=" + sandbox + "/home");
  env.push_back("VORNA_APPLICATIONS_DIR=" + sandbox + "/Applications/");
  std::vector<char*> envp;
  for (std::string& kv : env) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::string arg0 = exe, arg1 = "--gtest_filter=SampleHostsTest.*";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run on the sandbox failed, status " << status;
  fs::remove_all(parent, ec);
}

}  // namespace
