// The system-services object: base behaviour, per-user folders, small services, BFile and the
// dialogs (through a recording zenity stub, and the console without one).
#include <gtest/gtest.h>
#include <pwd.h>

#include <cmath>
#include <ctime>
#include <regex>

#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/system/BFile.h"
#include "sysio_test_util.h"

using namespace sysio_test;

namespace {

class VersionedSysIO : public WSysIO {
public:
  double version;
  explicit VersionedSysIO(double v) : version(v) {}
  double SoftwareVersion() override { return version; }
};

std::string PasswordHome() {
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

TEST(SysIOBase, SoftwareVersionDirNameTable) {
  const struct {
    double version;
    const wchar_t* name;
  } cases[] = {
      {0.0, L"ver0.0"}, {5.5, L"ver5.5"}, {5.25, L"ver5.2"}, {5.3, L"ver5.3"}, {5.99, L"ver5.9"}, {12.0, L"ver12.0"},
  };
  for (const auto& c : cases) {
    VersionedSysIO io(c.version);
    EXPECT_EQ(std::wstring(io.SoftwareVersionDirName().data), c.name) << c.version;
  }
}

TEST(SysIOBase, FileFilterMasksTable) {
  WSysIO io;
  const struct {
    int filter;
    s32 count;  // 0 is the null text, 1 the empty one
    const wchar_t* mask;
  } cases[] = {
      {0, 0, nullptr}, {1, 4, L"txt"}, {2, 4, L"s1d"}, {3, 4, L"s2d"}, {4, 4, L"s3d"}, {5, 6, L"vorna"}, {6, 1, L""},
      {-1, 1, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const DynamicString<wchar_t> mask = io.FileFilterToMask(static_cast<e_FileFilter>(c.filter));
    EXPECT_EQ(mask.count, c.count);
    if (c.mask) {
      EXPECT_EQ(std::wstring(mask.data), c.mask);
    }
    EXPECT_TRUE(io.FileFilterToName(static_cast<e_FileFilter>(c.filter)).IsEmpty());
  }
}

TEST(SysIOBase, PlatformAnswers) {
  WSysIO io;
  EXPECT_EQ(std::wstring(io.PlatfFullName().data), L"VORNA");
  EXPECT_EQ(std::wstring(io.PlatfShortName().data), L"VORNA");
  EXPECT_EQ(io.SoftwareVersion(), 0.0);
  EXPECT_EQ(io.PlatfVersion(), 0.0);
  EXPECT_TRUE(io.GetStringDialog(L"prompt").IsEmpty());
  const ColorVec<float> c = io.ColorDialog(ColorVec<float>(1, 0.5f, 0.25f, 1), L"title");
  EXPECT_EQ(c, ColorVec<float>(0, 0, 0, 0));
  double d = 2.5;
  Vec3<double> v(1, 2, 3);
  io.PlatfToMeters(d);
  io.MetersToPlatf(d);
  io.PlatfToMeters(v);
  io.MetersToPlatf(v);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(v, Vec3<double>(1, 2, 3));
  Path<wchar_t> p(L"/keep");
  EXPECT_FALSE(io.PathToCurrentDLLDir(p));
  EXPECT_EQ(std::wstring(p.data), L"/keep");
  SysIO::PathToParamMapFile(p);
  EXPECT_EQ(std::wstring(p.data), L"/keep/param_map.vorna");
  EXPECT_EQ(SysIO::DetectExeBits(L"/bin/sh"), -1);
  EXPECT_FALSE(ExecutePythonScript(Path<wchar_t>(L"/x.py")));
}

TEST(SysIOBase, KeyStateComesFromTheWindowLayer) {
  EXPECT_FALSE(SysIO::IsKeyPressed(Key_Shift));
  SysIO::s_key_state = [](e_Key k) { return k == Key_Shift || k == Key_Option; };
  const struct {
    int key;
    bool down;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(SysIO::IsKeyPressed(static_cast<e_Key>(c.key)), c.down) << c.key;
  SysIO::s_key_state = nullptr;
}

// ---- folders ----

TEST(SysIOFolders, PerUserFoldersTable) {
  TempDir t;
  const std::string home = t / "home dir";
  t.Dir("home dir");
  ScopedEnv env("HOME", home.c_str());
  const std::string k = home + "/Library/Preferences/Korvimo";
  const struct {
    const char* name;
    std::function<bool(Path<wchar_t>&)> build;
    std::string path;
    std::string created;  // folder that exists afterwards, or empty
    std::string absent;   // folder that must not have been made
  } cases[] = {
      {"korvimo", [](Path<wchar_t>& p) { return SysIO::PathToUsersKorvimoDir(p, false); }, k, "", k},
      {"presets", [](Path<wchar_t>& p) { return SysIO::DefaultPathToUsersKorvimoPresetssDir(p); }, k + "/Presets", "",
       k},
      {"ver, not made", [](Path<wchar_t>& p) { return SysIO::PathToUsersKorvimoPlatfVerDir(p, false); },
       k + "/VORNA/ver0.0", "", k},
      {"programs", [](Path<wchar_t>& p) { return SysIO::PathToProgramsKorvimoPlatfDir(p, true); },
       home + "/Applications/Korvimo/VORNA", home + "/Applications/Korvimo/VORNA", ""},
      {"log", [](Path<wchar_t>& p) { return SysIO::PathToUsersKorvimoLogFile(p, false); }, k + "/vorna.log", k, ""},
      {"ver", [](Path<wchar_t>& p) { return SysIO::PathToUsersKorvimoPlatfVerDir(p, true); }, k + "/VORNA/ver0.0",
       k + "/VORNA/ver0.0", ""},
      {"options", [](Path<wchar_t>& p) { return WSysIO::PathToOptionsCfg(p, false); },
       k + "/VORNA/ver0.0/options.cfg", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Path<wchar_t> p;
    ASSERT_TRUE(c.build(p));
    EXPECT_EQ(U(p.data), c.path);
    if (!c.created.empty()) {
      EXPECT_TRUE(SysIO::IsDir(W(c.created).c_str()));
    }
    if (!c.absent.empty()) {
      EXPECT_FALSE(Exists(c.absent));
    }
  }
}

TEST(SysIOFolders, HomeFallsBackToThePasswordDatabase) {
  const std::string pw = PasswordHome();
  ASSERT_FALSE(pw.empty());
  const struct {
    const char* home;
    std::string expect;
  } cases[] = {
      {nullptr, pw},
      {"", pw},
      {"relative/home", pw},
      {"/abs/home", "/abs/home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home ? c.home : "unset");
    ScopedEnv env("HOME", c.home);
    Path<wchar_t> p;
    ASSERT_TRUE(SysIO::PathToUsersHomeDir(p));
    EXPECT_EQ(U(p.data), c.expect);
    ASSERT_TRUE(SysIO::PathToUsersKorvimoDir(p, false));
    EXPECT_EQ(U(p.data), c.expect + "/Library/Preferences/Korvimo");  // never from the root
  }
}

TEST(SysIOFolders, ApplicationsFolderIsASetting) {
  Path<wchar_t> p;
  {
    ScopedEnv env("VORNA_APPLICATIONS_DIR", nullptr);
    SysIO::PathToApplicationsDir(p);
    EXPECT_EQ(std::wstring(p.data), L"/Applications/");
  }
  ScopedEnv env("VORNA_APPLICATIONS_DIR", "/fixture/Apps/");
  SysIO::PathToApplicationsDir(p);
  EXPECT_EQ(std::wstring(p.data), L"/fixture/Apps/");
}

// ---- small services ----

TEST(SysIOServices, UserNameDateAndTicks) {
  const struct {
    const char* user;
    const wchar_t* name;
  } cases[] = {{"j\xC3\xBCrgen", L"j\u00FCrgen"}, {nullptr, L""}, {"bad\xFF", L"bad\xDCFF"}};
  for (const auto& c : cases) {
    ScopedEnv env("USER", c.user);
    DynamicString<wchar_t> name(L"x");
    SysIO::CurrentUserName(name);
    EXPECT_EQ(std::wstring(name.data), c.name);
  }

  DynamicString<wchar_t> date;
  SysIO::DateUTC(date);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  wchar_t expect[32];
  std::swprintf(expect, 32, L"%02d.%02d.%04d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900);
  EXPECT_EQ(std::wstring(date.data), expect);

  const double a = SysIO::Ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double b = SysIO::Ticks();
  EXPECT_GE(b - a, 0.015);
  EXPECT_DOUBLE_EQ(std::round(b * 1000.0), b * 1000.0);  // whole milliseconds
}

TEST(SysIOServices, BFileStoresMetres) {
  TempDir t;
  const std::string path = t / "values.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  BFile out(f);
  EXPECT_TRUE(out.WriteDBLuni(1.25));
  EXPECT_TRUE(out.WriteVEC3Duni(Vec3<double>(1.5, -2, 3.125)));
  std::fclose(f);
  EXPECT_EQ(ReadFile(path), "1.250000\n1.500000 -2.000000 3.125000\n");

  f = std::fopen(path.c_str(), "r");
  BFile in(f);
  double d = 0;
  Vec3<double> v;
  EXPECT_TRUE(in.ReadDBLuni(d));
  EXPECT_TRUE(in.ReadVEC3Duni(v));
  EXPECT_EQ(d, 1.25);
  EXPECT_EQ(v, Vec3<double>(1.5, -2, 3.125));
  EXPECT_FALSE(in.ReadDBLuni(d));  // at the end
  std::fclose(f);
  BFile none;
  EXPECT_FALSE(none.ReadDBLuni(d));
  EXPECT_FALSE(none.ReadVEC3Duni(v));
  EXPECT_FALSE(none.WriteDBLuni(1.0));
}

// ---- dialogs ----

const char* const kZenityStub =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"$ZENITY_RECORD\"\n"
    "printf '%s' \"$ZENITY_OUTPUT\"\n"
    "exit \"${ZENITY_STATUS:-0}\"\n";

// Standard input from /dev/null, as under CI, for the life of the object.
class NoTerminal {
public:
  NoTerminal() : saved_(dup(STDIN_FILENO)) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
  }
  ~NoTerminal() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  NoTerminal(const NoTerminal&) = delete;
  NoTerminal& operator=(const NoTerminal&) = delete;

private:
  int saved_;
};

class SysIODialogs : public ::testing::Test {
protected:
  TempDir t;
  std::string record, log;
  std::unique_ptr<ScopedEnv> path, display, rec;
  WSysIO io;

  void SetUp() override {
    t.Dir("bin");
    WriteFile(t / "bin/zenity", kZenityStub);
    chmod((t / "bin/zenity").c_str(), 0755);
    record = t / "record";
    log = t / "vorna.log";
    g_log_path = Path<wchar_t>(W(log).c_str());
    const std::string newPath = t / "bin" + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    path = std::make_unique<ScopedEnv>("PATH", newPath.c_str());
    display = std::make_unique<ScopedEnv>("DISPLAY", ":99");
    rec = std::make_unique<ScopedEnv>("ZENITY_RECORD", record.c_str());
  }
  void TearDown() override { g_log_path = Path<wchar_t>(); }

  // The arguments of every call, in order.
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    const std::string all = ReadFile(record);
    size_t at = 0;
    while (at < all.size()) {
      const size_t end = all.find('\0', at);
      out.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  void Reset() const { unlink(record.c_str()); }
};

TEST_F(SysIODialogs, MessageBoxesTable) {
  const struct {
    std::function<void(WSysIO&, const wchar_t*, const wchar_t*)> show;
    const char* style;
    const char* kind;
  } cases[] = {
      {[](WSysIO& s, const wchar_t* a, const wchar_t* b) { s.MessageInfo(a, b); }, "--info", "Info"},
      {[](WSysIO& s, const wchar_t* a, const wchar_t* b) { s.MessageWarning(a, b); }, "--warning", "Warning"},
      {[](WSysIO& s, const wchar_t* a, const wchar_t* b) { s.MessageError(a, b); }, "--error", "Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    Reset();
    c.show(io, L"-Title <b>", L"Text with \"quotes\" and $(rm -rf x)");
    EXPECT_EQ(Calls(), (std::vector<std::string>{c.style, "--no-markup", "--title=-Title <b>",
                                                 "--text=Text with \"quotes\" and $(rm -rf x)", "--ok-label=OK"}));
    EXPECT_NE(ReadFile(log).find(std::string(c.kind) + ": -Title <b>: Text with \"quotes\""), std::string::npos);
  }
}

TEST_F(SysIODialogs, OkCancelTable) {
  const struct {
    const char* status;
    bool ok;
    const char* answer;
  } cases[] = {{"0", true, "OK"}, {"1", false, "Cancel"}, {"5", false, "Cancel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Reset();
    ScopedEnv status("ZENITY_STATUS", c.status);
    EXPECT_EQ(io.MessageOkCancel(L"Close LightWave", L"Then press OK."), c.ok);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"--question", "--no-markup", "--title=VORNA",
                                                 "--text=Close LightWave\nThen press OK.", "--ok-label=OK",
                                                 "--cancel-label=Cancel"}));
    EXPECT_NE(ReadFile(log).find(std::string("Question: VORNA: Close LightWave\nThen press OK.: ") + c.answer),
              std::string::npos);
  }
}

TEST_F(SysIODialogs, FileDialogsTable) {
  enum Kind { Open, Save, Folder };
  const std::string longPath = "/" + std::string(1100, 'p');
  const struct {
    Kind kind;
    int filter;
    std::string output;
    const char* status;
    bool ok;
    std::string path;
    std::vector<std::string> args;
  } cases[] = {
      {Open, 5, "/x/p\xC3\xA4th.vorna\n", "0", true, "/x/p\xC3\xA4th.vorna", {"--file-selection", "--file-filter=*.vorna"}},
      {Save, 1, "/x/new name.txt\n", "0", true, "/x/new name.txt", {"--file-selection", "--save", "--file-filter=*.txt"}},
      {Folder, 0, "/x/folder\n", "0", true, "/x/folder", {"--file-selection", "--directory"}},
      {Open, 0, "/x/any\n", "0", true, "/x/any", {"--file-selection"}},
      {Open, 5, "", "1", false, "", {"--file-selection", "--file-filter=*.vorna"}},       // cancelled
      {Open, 5, longPath + "\n", "0", false, "", {"--file-selection", "--file-filter=*.vorna"}},  // over 1024 bytes
      {Open, 5, "/x/\xFF\n", "0", true, "/x/\xFF", {"--file-selection", "--file-filter=*.vorna"}},  // kept as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    Reset();
    ScopedEnv out("ZENITY_OUTPUT", c.output.c_str());
    ScopedEnv status("ZENITY_STATUS", c.status);
    Path<wchar_t> p(L"unchanged");
    bool ok = false;
    const e_FileFilter filter = static_cast<e_FileFilter>(c.filter);
    if (c.kind == Open) ok = io.OpenFileDialog(p, L"Open Vorna file", filter);
    if (c.kind == Save) ok = io.SaveFileDialog(p, L"Save Vorna file", filter);
    if (c.kind == Folder) ok = io.SelectFolderDialog(p, L"Folder");
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(U(p.data), c.ok ? c.path : "unchanged");
    EXPECT_EQ(Calls(), c.args);
  }
}

TEST_F(SysIODialogs, WithoutZenityOrDisplayTheConsoleAnswers) {
  NoTerminal noTerminal;
  const struct {
    const char* display;
    bool stubOnPath;
  } cases[] = {{nullptr, true}, {"", true}, {":99", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display ? c.display : "unset");
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv path("PATH", c.stubOnPath ? (t / "bin").c_str() : "/nonexistent");
    io.MessageError(L"Title", L"Cannot create window! OpenGL 3.2 is required!");
    EXPECT_FALSE(io.MessageOkCancel(L"Caption", L"Text"));  // no terminal: Cancel
    Path<wchar_t> p(L"unchanged");
    EXPECT_FALSE(io.OpenFileDialog(p, L"Open Vorna file", FileFilter_Vorna));
    EXPECT_FALSE(io.SelectFolderDialog(p, L"Folder"));
    EXPECT_EQ(std::wstring(p.data), L"unchanged");
    EXPECT_FALSE(Exists(record));
  }
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("Error: Title: Cannot create window! OpenGL 3.2 is required!"), std::string::npos);
  EXPECT_NE(text.find("Question: VORNA: Caption\nText: Cancel"), std::string::npos);
}

}  // namespace
