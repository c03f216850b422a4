// An installation never leaves a host half changed: the menu and extension rewrites as text
// functions, a LightWave batch that prepares everything before it writes, the installer's own
// staging names, a destination that cannot be exchanged, and real runs of the batch processor
// (engine_run_batch) racing on one host or killed at random moments.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/engine_fixtures.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/LWExtConfig.h"
#include "Utility/Installer/Batches/LWMenuConfig.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"

using namespace engine_test;

namespace {

std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string Text(const DynamicString<char>& s) { return s.count > 1 ? std::string(s.data) : std::string(); }

const std::string kBranchA = "BranchEntry 65536 \"Varo5 Modeling\"\r\nBranchEntry 2 \"MENU_VORNA5_Start\" \"Start\" \r\n";
const std::string kBranchB = "BranchEntry 65536 \"Varo5 Tools\"\r\nBranchEntry 2 \"MENU_VORNA5_Tools\" \"Tools\" \r\n";
const std::string kInsertedA = "MenuEntry 1 \"Varo5 Modeling\"\r\nMenuEntry 2 \"MENU_VORNA5_Start\" \"Start\" \r\nMenuEntry 0 . \r\n";
const std::string kInsertedB = "MenuEntry 1 \"Varo5 Tools\"\r\nMenuEntry 2 \"MENU_VORNA5_Tools\" \"Tools\" \r\nMenuEntry 0 . \r\n";
const std::string kUserMenu = Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 0 .", "MenuEntry 65537"});
const std::string kUserExt = "{ Entry\r\n  Class \"CommandSequence\"\r\n  Module \"/knife.plugin\"\r\n}\r\n";
const std::string kUnknown = "Unknow LW menu format: ";

}  // namespace

// ---- the rewrites as text functions ----

TEST(LwMenuRewrite, TextTable) {
  // The user's own command line at the very start of the file: the removal cannot take it (no
  // line break before it), nor anything after it.
  const std::string stuck = Crlf({"MenuEntry 2 \"MENU_VORNA5_Mine\"", "MenuSet 1", "MenuEntry 65537"});
  const std::string lone = "MenuSet 1\r\nMenuEntry 65537\rMenuEntry 1 \"a\"\r\nMenuEntry 0 .\r\n";
  const std::string bad = "BranchEntry 65536 \"Extras\"\r\nBranchEntry 2 \"Extra\" \r\n";  // nothing of ours
  struct Case {
    const char* name;
    std::string menu;
    s32 choice;
    std::vector<std::string> branches;
    std::string text;
    bool write;
    std::vector<std::string> warnings;
    s32 invalid;
  } cases[] = {
      {"install at the mark, in file order", kUserMenu, choice_Install, {kBranchA, kBranchB},
       kUserMenu + kInsertedA + kInsertedB, true, {}, -1},
      {"remove what was installed", kUserMenu + kInsertedA + kInsertedB, choice_Remove, {}, kUserMenu, true, {}, -1},
      {"keep", kUserMenu + kInsertedA, choice_Keep, {kBranchA}, kUserMenu + kInsertedA, false, {}, -1},
      {"no mark", Crlf({"MenuSet 1"}), choice_Install, {kBranchA}, Crlf({"MenuSet 1"}), false,
       {"LW menu branches are missing: "}, -1},
      {"the user's own entry keeps the branches from coming out again: left to the user", stuck, choice_Install,
       {kBranchA, kBranchB}, stuck, false, {kUnknown}, -1},
      {"the same menu, removing", stuck, choice_Remove, {}, stuck, true, {kUnknown}, -1},
      {"a mark line ended by a lone CR puts the branches into the user's empty sub-menu, which the removal "
       "would take with them: left to the user",
       lone, choice_Install, {kBranchA, kBranchB}, lone, false, {kUnknown}, -1},
      {"a branch that no removal takes out is refused", kUserMenu, choice_Install, {kBranchA, bad}, kUserMenu, false,
       {}, 1},
      {"a refused branch is refused in any menu", stuck, choice_Install, {bad}, stuck, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Container<DynamicString<char>> branches;
    for (const std::string& b : c.branches) branches.Move(new DynamicString<char>(b.c_str()));
    LwMenuRewrite out;
    LwMenuRewriteText(DynamicString<char>(c.menu.c_str()), c.choice, branches, out);
    EXPECT_EQ(out.invalidBranch, c.invalid);
    if (c.invalid >= 0) continue;
    EXPECT_EQ(Text(out.text), c.text);
    EXPECT_EQ(out.write, c.write);
    std::vector<std::string> warnings;
    for (s32 i = 0; i < out.warnings.count; ++i) warnings.push_back(U(out.warnings.data[i]));
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST(LwExtRewrite, TextTable) {
  const std::string ours = "{ Entry\r\n  Module \"/old/vorna5.plugin\"\r\n}\r\n";
  const std::string templ = "{ Entry\r\n  Module \"%PATH%%VORNA%\" %VORNA_VERSION%\r\n}\r\n";
  const std::string filled = "{ Entry\r\n  Module \"/p/Vorna5/vorna5.plugin\" 5.5\r\n}\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool install;
    std::string after;
  } cases[] = {
      {"install appends the filled template", kUserExt, true, kUserExt + filled},
      {"install replaces the old blocks", ours + kUserExt, true, kUserExt + filled},
      {"remove takes them out", kUserExt + ours, false, kUserExt},
      {"remove without blocks gives the text back", kUserExt, false, kUserExt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DynamicString<char> entries(templ.c_str());
    DynamicString<char> out;
    LwExtRewriteText(DynamicString<char>(c.text.c_str()), c.install ? &entries : nullptr, Path<wchar_t>(L"/p/Vorna5"),
                     out);
    EXPECT_EQ(Text(out), c.after);
  }
}

// The plug-in folder goes into the extension file as the file system names it: characters
// above U+FFFF whole, a byte that was not UTF-8 as that byte. A folder that has no such name
// is refused and the text stays.
TEST(LwExtRewrite, TheFolderIsWrittenAsTheFileSystemNamesIt) {
  const std::string templ = "Module \"%PATH%%VORNA%\"\r\n";
  struct Case {
    std::vector<int> folder;
    bool ok;
    std::string module;
  } cases[] = {
      {{'/', 0x1F4E6, '/', 0x2000B}, true, "Module \"/\xF0\x9F\x93\xA6/\xF0\xA0\x80\x8B/vorna5.plugin\"\r\n"},
      {{'/', 'F', 'r', 'a', 'n', 0xDCE7, 'a', 'i', 's'}, true, "Module \"/Fran\xE7" "ais/vorna5.plugin\"\r\n"},
      {{'/', 0xD83D, 'x'}, false, ""},
  };
  for (const Case& c : cases) {
    std::wstring folder;
    for (int u : c.folder) folder.push_back(static_cast<wchar_t>(u));
    SCOPED_TRACE(c.module);
    const DynamicString<char> entries(templ.c_str());
    DynamicString<char> out("unchanged");
    EXPECT_EQ(LwExtRewriteText(DynamicString<char>(kUserExt.c_str()), &entries, Path<wchar_t>(folder.c_str()), out),
              c.ok);
    if (c.ok) {
      EXPECT_EQ(Text(out), kUserExt + c.module);
    }
  }
}

// ---- one LightWave host on a temporary tree ----

namespace {

using Snapshot = std::map<std::string, std::string>;

// A snapshot of every entry below `root` (links not followed), relative path to bytes,
// "<dir>" or "-> target"; empty when `root` does not exist.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    const std::string path = it->path().string();
    const std::string rel = path.substr(root.size());
    if (it->is_symlink())
      out[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "<dir>";
    else
      out[rel] = ReadFile(path);
  }
  return out;
}

// Names beginning with "." anywhere below `root`, the root itself included.
std::vector<std::string> Hidden(const std::string& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec))
    if (it->path().filename().string()[0] == '.') out.push_back(it->path().string());
  return out;
}

bool Lexists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The sources of two versions ("old", "new") of a plug-in of `files` files, and a host whose
// configuration folder is `config` (below the temporary folder) with the user's own menu and
// extension files.
struct Host {
  TempDir t;
  std::string home, cfg, korvimo, plugin, ext, menu;

  explicit Host(int files = 12, size_t size = 64, const std::string& config = "cfg") {
    home = t / "home";
    cfg = t / config;
    korvimo = cfg + "/plugins/Korvimo";
    plugin = korvimo + "/Vorna5";
    ext = cfg + "/Extensions 2018.0";
    menu = cfg + "/Modeler 2018.0";
    MakeDirs(home);
    MakeDirs(cfg);
    for (const char* v : {"old", "new"}) {
      const std::string src = t / v;
      for (int i = 0; i < files; ++i) {
        const std::string dir = src + "/plugin/vorna5.plugin/Contents/d" + std::to_string(i % 7);
        MakeDirs(dir);
        WriteFile(dir + "/f" + std::to_string(i), std::string(v) + std::to_string(i) + std::string(size, 'x'));
      }
      WriteFile(src + "/plugin/vorna5.bin", std::string(v) + " binary");
      MakeDirs(src + "/branches");
      WriteFile(src + "/branches/1_vorna.cfg", kBranchA);
      WriteFile(src + "/branches/2_vorna_tools.cfg", kBranchB);
      WriteFile(src + "/LWEXT.CFG", "{ Entry\r\n  Module \"%PATH%%VORNA%\"\r\n}\r\n");
    }
    WriteFile(ext, kUserExt);
    WriteFile(menu, kUserMenu);
  }

  // The plug-in folder as a complete installation of `version` leaves it.
  std::map<std::string, std::string> Installed(const std::string& version) const {
    std::map<std::string, std::string> out = Tree(t / (version + "/plugin"));
    for (const auto& [rel, bytes] : Tree(t / (version + "/branches"))) out[rel] = bytes;
    return out;
  }

  // The batch that engine_run_batch runs, with `choice` for files and menu.
  LwInstallBatch* Batch(s32 choice, const std::string& version = "new") const {
    const std::string src = t / version;
    LwInstallBatch* b = new LwInstallBatch(L"LightWave 2018.0");
    b->configPath = W(cfg).c_str();
    b->filesInstall.value = b->menuInstall.value = choice;
    auto add = [&](e_FileTransferType type, const std::string& source, const std::string& destination, bool remove) {
      FileTransfer* f = new FileTransfer(type, L"", W(destination).c_str(), remove);
      f->source = W(source).c_str();
      b->transfers.Move(f);
      return f;
    };
    add(transfer_HostFiles, src + "/plugin", plugin, true);
    add(transfer_HostFiles, src + "/branches", plugin, false);
    add(transfer_LwExtensions, src + "/LWEXT.CFG", "%CONFIG_PATH%/Extensions 2018.0", false)->auxPath = W(plugin).c_str();
    add(transfer_LwMenu, src + "/branches", "%CONFIG_PATH%/Modeler 2018.0", false);
    return b;
  }
};

// What one run in this process told: its errors, warnings and report.
struct RunResult {
  bool ok = false;
  std::vector<std::string> errors, warnings, report;
};

// One run of `batches`, in order, through a processor in this process.
RunResult RunAll(Container<InstallBatch>& batches) {
  InstallBatchProcessor p(batches);
  RunResult r;
  r.ok = p.Main() == 0;
  r.errors = Texts(p.errors);
  r.warnings = Texts(p.warnings);
  r.report = Texts(p.report);
  return r;
}

// One run of a host's batch. With `languages`, the batch also copies <version>/languages into
// that folder.
RunResult RunBatch(const Host& h, s32 choice, const std::string& version = "new", const std::string& languages = "") {
  ScopedEnv home("HOME", h.home.c_str());
  Container<InstallBatch> batches;
  LwInstallBatch* b = h.Batch(choice, version);
  if (!languages.empty()) {
    FileTransfer* t = new FileTransfer(transfer_HostFiles, L"", W(languages).c_str(), false);
    t->source = W(h.t / (version + "/languages")).c_str();
    b->transfers.Move(t);
  }
  batches.Move(b);
  return RunAll(batches);
}

// ---- engine_run_batch processes ----

struct Process {
  pid_t pid = -1;
  std::string out;
};

Process Start(const Host& h, const std::string& choice, const std::string& version = "new",
              const std::string& extra = "") {
  Process p;
  p.out = h.t / ("out" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("HOME=", 0) != 0) env.push_back(*e);
  env.push_back("HOME=" + h.home);
  std::vector<char*> envp;
  for (std::string& kv : env) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::string exe = VORNA_RUN_BATCH, c = choice, src = h.t / version, cfg = h.cfg;
  std::string more = extra;
  char* argv[] = {exe.data(), c.data(), src.data(), cfg.data(), extra.empty() ? nullptr : more.data(), nullptr};
  if (posix_spawn(&p.pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return p;
}

// Waits for the process: its exit status (-1 when killed) and its output lines.
int Finish(const Process& p, std::vector<std::string>* lines = nullptr) {
  int status = 0;
  if (p.pid <= 0 || waitpid(p.pid, &status, 0) != p.pid) return -2;
  if (lines) {
    std::string text = ReadFile(p.out), line;
    for (char ch : text) {
      if (ch != '\n') {
        line += ch;
        continue;
      }
      lines->push_back(line);
      line.clear();
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProcess(const Host& h, const std::string& choice, std::vector<std::string>* lines = nullptr,
               const std::string& version = "new") {
  return Finish(Start(h, choice, version), lines);
}

// How long an uninterrupted run of `choice` over an installed 300-file plug-in takes here, in
// microseconds (at least 1).
long UninterruptedMicroseconds(const std::string& choice) {
  Host h(300, 32 * 1024);
  EXPECT_EQ(RunProcess(h, "install", nullptr, "old"), 0);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProcess(h, choice), 0);
  const auto took = std::chrono::steady_clock::now() - begin;
  return std::max<long>(1, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// ---- prepare, then commit ----

TEST(LwBatchPrepare, AFailureWhilePreparingChangesNothing) {
  enum Fault { FullDisk, UnreadableMenu, UnreadableBranch, MenuLeftToTheUser };
  struct Case {
    const char* name;
    Fault fault;
    bool installed;  // the old version is there before
    std::string error;  // after the text, the path below the temporary folder
  } cases[] = {
      {"first installation on a full file system", FullDisk, false, "Cannot copy files into: cfg/plugins/Korvimo/Vorna5"},
      {"reinstall on a full file system", FullDisk, true, "Cannot copy files into: cfg/plugins/Korvimo/Vorna5"},
      {"a menu file that cannot be read", UnreadableMenu, true, "Cannot read: cfg/Modeler 2018.0"},
      {"a branch file that cannot be read", UnreadableBranch, true, "Cannot read file: new/branches/2_vorna_tools.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h(4, 200 * 1024);
    if (c.installed) {
      ASSERT_TRUE(RunBatch(h, choice_Install, "old").ok);
    }
    if (c.fault == UnreadableMenu) WriteFile(h.menu, kUserMenu + std::string("\0tail", 5));
    if (c.fault == UnreadableBranch) WriteFile(h.t / "new/branches/2_vorna_tools.cfg", std::string("x\0y", 3));
    const std::string ext = ReadFile(h.ext), menu = ReadFile(h.menu);
    const std::map<std::string, std::string> before = Tree(h.plugin);
    RunResult r;
    {
      FileSizeLimit limit(c.fault == FullDisk ? 64 * 1024 : RLIM_INFINITY);
      r = RunBatch(h, choice_Install);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors, std::vector<std::string>{c.error.substr(0, c.error.find(": ") + 2) +
                                                 (h.t / c.error.substr(c.error.find(": ") + 2))});
    EXPECT_EQ(ReadFile(h.ext), ext);
    EXPECT_EQ(ReadFile(h.menu), menu);
    EXPECT_EQ(Tree(h.plugin), before);
    EXPECT_EQ(Hidden(h.korvimo), std::vector<std::string>{});
    EXPECT_EQ(r.report, std::vector<std::string>{});
  }
}

TEST(LwBatchPrepare, AMenuTheRemovalCannotCleanIsAWarningNotARefusal) {
  Host h;
  const std::string stuck = Crlf({"MenuEntry 2 \"MENU_VORNA5_Mine\"", "MenuSet 1", "MenuEntry 65537"});
  WriteFile(h.menu, stuck);
  const RunResult r = RunBatch(h, choice_Install);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.errors, std::vector<std::string>{});
  EXPECT_EQ(r.warnings, std::vector<std::string>{kUnknown + h.menu});
  EXPECT_EQ(ReadFile(h.menu), stuck);
  EXPECT_EQ(Tree(h.plugin), h.Installed("new"));
}

// ---- the installer's own names ----

namespace {

// The value of the last "Module" string of an extension file, its escapes read; "" without one.
std::string LastModule(const std::string& text) {
  const size_t at = text.rfind("Module \"");
  if (at == std::string::npos) return "";
  std::string value;
  for (size_t i = at + 8; i < text.size() && text[i] != '"' && text[i] != '\r' && text[i] != '\n'; ++i)
    value += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
  return value;
}

}  // namespace

TEST(PluginFolderNames, EveryFolderReadsBackWholeOrTheHostIsRefused) {
  struct Case {
    const char* name;
    std::string folder;  // the folder holding the configuration folder
    bool refused;
  } cases[] = {
      {"quotation marks", "my \"work\" account", false},
      {"a quotation mark and braces", "a\"{b}", false},
      {"a backslash", "back\\slash", false},
      {"a backslash before a quotation mark, one at the end", "odd\\\"name\\", false},
      {"a line feed", "line\nbreak", true},
      {"a carriage return", "line\rbreak", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h(12, 64, c.folder + "/cfg");
    if (c.refused) {
      // The folder cannot stand in the file's strings: nothing of the host changes.
      const Snapshot before = Tree(h.cfg);
      const RunResult r = RunBatch(h, choice_Install);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.errors, std::vector<std::string>{"Cannot name in the extension file: " + h.plugin});
      EXPECT_EQ(r.report, std::vector<std::string>{});
      EXPECT_EQ(Tree(h.cfg), before);
      continue;
    }
    RunResult r = RunBatch(h, choice_Install);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    const std::string installed = ReadFile(h.ext);
    EXPECT_EQ(LastModule(installed), h.plugin + "/vorna5.plugin") << installed;
    EXPECT_EQ(installed.rfind(kUserExt, 0), 0u);
    // Reinstalling finds the one block and replaces it; removing gives the file its bytes back.
    r = RunBatch(h, choice_Install);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ReadFile(h.ext), installed);
    r = RunBatch(h, choice_Remove);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ReadFile(h.ext), kUserExt);
    EXPECT_EQ(ReadFile(h.menu), kUserMenu);
    EXPECT_FALSE(Lexists(h.plugin));
  }
}

TEST(LinkedFolders, KeptFoldersStayLinksAndAPluginFolderThatIsALinkIsReplaced) {
  Host h;
  MakeDirs(h.t / "new/languages/de");
  WriteFile(h.t / "new/languages/de/vorna5.txt", "Hallo\n");
  // The user's languages folder and plug-in folder are links to folders elsewhere, each holding
  // files of the user's, one of them named as a file of the plug-in.
  MakeDirs(h.t / "shared/l10n/de");
  WriteFile(h.t / "shared/l10n/de/mine.txt", "the user's");
  h.t.Link("cfg/l10n", h.t / "shared/l10n");
  MakeDirs(h.t / "elsewhere/Vorna5");
  WriteFile(h.t / "elsewhere/Vorna5/1_vorna.cfg", "the user's own branch");
  MakeDirs(h.korvimo);
  h.t.Link("cfg/plugins/Korvimo/Vorna5", h.t / "elsewhere/Vorna5");
  const Snapshot elsewhere = Tree(h.t / "elsewhere"), shared = Tree(h.t / "shared");
  const std::string l10n = h.cfg + "/l10n";

  const auto run = [&](s32 choice) { return RunBatch(h, choice, "new", l10n); };
  const auto check = [&](const RunResult& r) {
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.errors, std::vector<std::string>{});
    EXPECT_EQ(std::filesystem::read_symlink(l10n).string(), h.t / "shared/l10n");
    EXPECT_EQ(Tree(h.t / "elsewhere"), elsewhere);  // a whole folder's link is replaced, never entered
    EXPECT_EQ(ReadFile(h.t / "shared/l10n/de/mine.txt"), "the user's");
    EXPECT_EQ(Hidden(h.cfg), std::vector<std::string>{});
    EXPECT_EQ(Hidden(h.t / "shared"), std::vector<std::string>{});
    for (const std::string& line : r.report) {
      EXPECT_EQ(line.find(h.t / "shared"), std::string::npos) << line;  // told below the link
      EXPECT_NE(line, "Deleting: " + l10n);
    }
  };

  for (const char* pass : {"install", "reinstall"}) {
    SCOPED_TRACE(pass);
    const RunResult r = run(choice_Install);
    check(r);
    EXPECT_FALSE(sysio_test::IsLink(h.plugin));
    EXPECT_EQ(Tree(h.plugin), h.Installed("new"));
    EXPECT_EQ(ReadFile(h.t / "shared/l10n/de/vorna5.txt"), "Hallo\n");
    EXPECT_EQ(std::count(r.report.begin(), r.report.end(), "Creating: " + l10n + "/de/vorna5.txt"), 1);
  }
  const RunResult r = run(choice_Remove);
  check(r);
  EXPECT_FALSE(Lexists(h.plugin));
  EXPECT_EQ(Tree(h.t / "shared"), shared);
  EXPECT_EQ(std::count(r.report.begin(), r.report.end(), "Deleting: " + l10n + "/de/vorna5.txt"), 1);
  EXPECT_EQ(ReadFile(h.ext), kUserExt);
}

// A kept folder whose link leads into the plug-in folder, which a reinstall replaces whole:
// its new files would be staged in the old copy and go with it. The host is refused before
// anything changes; a removal takes the plug-in folder and tells only what it did.
TEST(LinkedFolders, AKeptFolderLeadingIntoThePluginFolderIsRefused) {
  struct Case {
    const char* name;
    std::string target;  // where cfg/l10n leads
    bool pluginIsLink;   // the plug-in folder is itself a link to elsewhere/Vorna5
  } cases[] = {
      {"the plug-in folder", "plugins/Korvimo/Vorna5", false},
      {"a folder inside it that both copies hold", "./plugins/Korvimo/../Korvimo/Vorna5/vorna5.plugin/Contents",
       false},
      {"the plug-in folder, itself a link", "plugins/Korvimo/Vorna5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h;
    MakeDirs(h.t / "new/languages/de");
    WriteFile(h.t / "new/languages/de/vorna5.txt", "Hallo\n");
    ASSERT_TRUE(RunBatch(h, choice_Install, "old").ok);
    if (c.pluginIsLink) {
      MakeDirs(h.t / "elsewhere");
      std::filesystem::rename(h.plugin, h.t / "elsewhere/Vorna5");
      h.t.Link("cfg/plugins/Korvimo/Vorna5", h.t / "elsewhere/Vorna5");
    }
    const std::string l10n = h.cfg + "/l10n";
    h.t.Link("cfg/l10n", c.target);
    const Snapshot cfg = Tree(h.cfg), elsewhere = Tree(h.t / "elsewhere");

    const RunResult reinstall = RunBatch(h, choice_Install, "new", l10n);
    EXPECT_FALSE(reinstall.ok);
    EXPECT_EQ(reinstall.errors, std::vector<std::string>{"Cannot copy files into: " + l10n});
    EXPECT_EQ(reinstall.report, std::vector<std::string>{});
    EXPECT_EQ(Tree(h.cfg), cfg);
    EXPECT_EQ(Tree(h.t / "elsewhere"), elsewhere);

    const RunResult removal = RunBatch(h, choice_Remove, "new", l10n);
    EXPECT_TRUE(removal.ok);
    EXPECT_EQ(removal.errors, std::vector<std::string>{});
    std::string wrong;
    EXPECT_TRUE(ReportTellsTheTruth(removal.report, wrong)) << wrong;
    EXPECT_FALSE(Lexists(h.plugin));
    EXPECT_EQ(std::filesystem::read_symlink(l10n).string(), c.target);
    EXPECT_EQ(Tree(h.t / "elsewhere"), elsewhere);  // a link is removed, never entered
    EXPECT_EQ(ReadFile(h.ext), kUserExt);
    EXPECT_EQ(Hidden(h.cfg), std::vector<std::string>{});
  }
}

namespace {

// The hosts of FourHosts, in the order of the run.
enum { Lw18, Lw19, C4d, Presets };

// A run over two LightWave hosts (each with its languages folder), a Cinema 4D host and the
// presets, in that order, each in real folders.
struct FourHosts {
  Host lw18{12, 64, "2018.0"}, lw19{12, 64, "2019.1"};
  TempDir t;  // the Cinema 4D host, the presets and their sources
  std::string c4d, presets;

  FourHosts() {
    for (const Host* h : {&lw18, &lw19})
      for (const char* v : {"old", "new"}) {
        MakeDirs(h->t / (std::string(v) + "/languages/de"));
        WriteFile(h->t / (std::string(v) + "/languages/de/vorna5.txt"), std::string(v) + " Hallo\n");
        WriteFile(h->t / (std::string(v) + "/languages/vorna5_en.txt"), std::string(v) + " Hello\n");
      }
    for (const char* v : {"old", "new"}) {
      const std::string src = t / v;
      MakeDirs(src + "/c4d/plugin/vorna5.xdl64");
      WriteFile(src + "/c4d/plugin/vorna5.xdl64/vorna5", std::string(v) + " c4d plug-in\n");
      MakeDirs(src + "/c4d/res/res");
      WriteFile(src + "/c4d/res/res/strings.str", std::string(v) + " strings\n");
      MakeDirs(src + "/presets/Materials");
      WriteFile(src + "/presets/Materials/steel.vorna", std::string(v) + " steel\n");
    }
    c4d = t / "MAXON/Cinema 4D R20/plugins/Vorna5";
    MakeDirs(t / "MAXON/Cinema 4D R20/plugins");
    presets = t / "Korvimo/Presets";
    MakeDirs(t / "Korvimo");
  }

  static std::string L10n(const Host& h) { return h.cfg + "/l10n"; }
  // The kept folder of a LightWave host (its l10n) or the presets.
  std::string KeptFolder(int host) const { return host == Presets ? presets : L10n(host == Lw18 ? lw18 : lw19); }
  // The folders of each host, in the order of the run.
  std::vector<std::string> Roots() const { return {lw18.cfg, lw19.cfg, t / "MAXON", t / "Korvimo"}; }

  // With `row`, the choice of that row of the batch list (0 to 3) instead of the one for all.
  RunResult Run(s32 choice, const std::string& version, int row = -1) const {
    ScopedEnv home("HOME", lw18.home.c_str());
    Container<InstallBatch> batches;
    const auto add = [&](InstallBatch& b, const std::string& source, const std::string& destination, bool remove) {
      FileTransfer* f = new FileTransfer(b.Type() == batch_LightWave ? transfer_HostFiles : transfer_Files, L"",
                                         W(destination).c_str(), remove);
      f->source = W(source).c_str();
      b.transfers.Move(f);
    };
    for (const Host* h : {&lw18, &lw19}) {
      LwInstallBatch* b = h->Batch(choice, version);
      add(*b, h->t / (version + "/languages"), L10n(*h), false);
      batches.Move(b);
    }
    const std::string src = t / version;
    C4dInstallBatch* c = new C4dInstallBatch(L"Cinema 4D R20");
    c->installPath = W(c4d).c_str();
    c->filesInstall.value = choice;
    add(*c, src + "/c4d/plugin", "%PATH%", true);
    add(*c, src + "/c4d/res", "%PATH%", false);
    batches.Move(c);
    PresetsInstallBatch* p = new PresetsInstallBatch(L"Presets");
    p->installPath = W(presets).c_str();
    p->filesInstall.value = choice;
    add(*p, src + "/presets", "%PATH%", false);
    batches.Move(p);
    if (row >= 0)
      for (s32 i = 0; i < batches.count; ++i) batches[i]->QuickChooseRow(choice == choice_Install, i == row);
    return RunAll(batches);
  }
};

// Makes the kept folder `kept` (installed, a real folder) a link to `target`: its files move
// there, beside one of the user's own when the target lies in a folder that stands.
void MoveBehindLink(const std::string& kept, const std::string& target, bool userFile) {
  if (userFile) {
    MakeDirs(std::filesystem::path(target).parent_path().string());
    std::filesystem::rename(kept, target);
    WriteFile(target + "/mine.txt", "the user's");
  } else {
    std::filesystem::remove_all(kept);
  }
  ASSERT_EQ(symlink(target.c_str(), kept.c_str()), 0) << kept;
}

// Moves the host's plug-in folder to `place` and leaves a link to it where it was.
void MovePluginFolderBehindLink(const Host& h, const std::string& place) {
  MakeDirs(std::filesystem::path(place).parent_path().string());
  std::filesystem::rename(h.plugin, place);
  ASSERT_EQ(symlink(place.c_str(), h.plugin.c_str()), 0);
}

}  // namespace

// A kept folder of one host whose link leads into a folder that another host of the same run
// replaces or removes whole (or into the staging place beside one). A reinstall refuses both
// hosts before either changes, with the kept folder named; the hosts before them go on, those
// after them are not touched. A removal of everything tells only what it did.
TEST(LinkedFolders, AKeptFolderLeadingIntoAnotherHostsWholeFolderRefusesBoth) {
  struct Case {
    const char* name;
    int keeper;  // whose kept folder is the link
    std::function<std::string(const FourHosts&)> target;
    bool userFile;             // the target stands, holding a file of the user's
    std::vector<int> goOn;     // the hosts installed before the refusal
  } cases[] = {
      {"2018.0's l10n into 2019.1's plug-in folder", Lw18,
       [](const FourHosts& f) { return f.lw19.plugin + "/l10n"; }, true, {}},
      {"2019.1's l10n into 2018.0's plug-in folder", Lw19,
       [](const FourHosts& f) { return f.lw18.plugin + "/l10n"; }, true, {}},
      {"the presets into a LightWave plug-in folder", Presets,
       [](const FourHosts& f) { return f.lw19.plugin + "/Presets"; }, true, {Lw18}},
      {"the presets into the Cinema 4D plug-in folder", Presets,
       [](const FourHosts& f) { return f.c4d + "/Presets"; }, true, {Lw18, Lw19}},
      {"2018.0's l10n into the Cinema 4D plug-in folder", Lw18,
       [](const FourHosts& f) { return f.c4d + "/l10n"; }, true, {}},
      {"2018.0's l10n to its plug-in folder's staging place", Lw18,
       [](const FourHosts& f) { return f.lw18.korvimo + "/.Vorna5.vorna-staging"; }, false, {}},
      {"2019.1's l10n to 2018.0's staging place", Lw19,
       [](const FourHosts& f) { return f.lw18.korvimo + "/.Vorna5.vorna-staging"; }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourHosts f;
    ASSERT_TRUE(f.Run(choice_Install, "old").ok);
    const std::string kept = f.KeptFolder(c.keeper);
    const std::string target = c.target(f);
    MoveBehindLink(kept, target, c.userFile);
    const std::vector<std::string> roots = f.Roots();
    std::vector<Snapshot> before;
    for (const std::string& root : roots) before.push_back(Tree(root));

    const RunResult reinstall = f.Run(choice_Install, "new");
    EXPECT_FALSE(reinstall.ok);
    EXPECT_EQ(reinstall.errors, std::vector<std::string>{"Cannot copy files into: " + kept});
    std::string wrong;
    EXPECT_TRUE(ReportTellsTheTruth(reinstall.report, wrong)) << wrong;
    for (int host = 0; host < static_cast<int>(roots.size()); ++host) {
      const bool wentOn = std::count(c.goOn.begin(), c.goOn.end(), host) > 0;
      if (!wentOn) {
        EXPECT_EQ(Tree(roots[host]), before[host]) << roots[host];
      }
      for (const std::string& line : reinstall.report) {
        if (line.find(roots[host]) != std::string::npos) {
          EXPECT_TRUE(wentOn) << line;
        }
      }
      EXPECT_EQ(Hidden(roots[host]), std::vector<std::string>{});
    }
    if (std::count(c.goOn.begin(), c.goOn.end(), Lw18)) {
      EXPECT_EQ(Tree(f.lw18.plugin), f.lw18.Installed("new"));
    }
    if (c.userFile) {
      EXPECT_EQ(ReadFile(kept + "/mine.txt"), "the user's");
    }
    EXPECT_EQ(std::filesystem::read_symlink(kept).string(), target);

    const RunResult removal = f.Run(choice_Remove, "new");
    EXPECT_TRUE(removal.ok);
    EXPECT_EQ(removal.errors, std::vector<std::string>{});
    EXPECT_TRUE(ReportTellsTheTruth(removal.report, wrong)) << wrong;
    for (const std::string& plugin : {f.lw18.plugin, f.lw19.plugin, f.c4d}) EXPECT_FALSE(Lexists(plugin)) << plugin;
    EXPECT_EQ(std::filesystem::read_symlink(kept).string(), target);
    for (const std::string& root : roots) EXPECT_EQ(Hidden(root), std::vector<std::string>{});
  }
}

// The kept folders of every host found, compared where the system resolves them, against the
// places a run replaces, removes or stages in, whichever rows are chosen. An install never
// touches a kept folder's files: it is refused with the kept folder named. A removal cleans a
// kept folder that lies outside the folders it removes, and leaves the user's files.
TEST(LinkedFolders, EveryFoundHostsKeptFolderIsSafeWhicheverRowsRun) {
  constexpr int All = -1;
  struct Run {
    s32 choice;
    int row;
    const char* error;  // "" for none; else the message before the kept folder
    int refused;        // the host refused, untouched (-1: none)
  };
  struct Case {
    const char* name;
    bool installed;  // an old copy of every host is in place first
    int keeper;
    std::function<void(const FourHosts&)> prepare;
    std::function<std::string(const FourHosts&)> target;
    bool userFile;
    std::vector<Run> runs;
    bool cleaned;  // the last run leaves none of the plug-in's files at the target
  } cases[] = {
      {"2018.0's l10n into 2019.1's plug-in folder, its row", true, Lw18, nullptr,
       [](const FourHosts& f) { return f.lw19.plugin + "/l10n"; }, true,
       {{choice_Install, Lw19, "Cannot copy files into: ", Lw19}, {choice_Install, All, "Cannot copy files into: ", Lw18}},
       false},
      {"2018.0's l10n into the Cinema 4D plug-in folder, its row", true, Lw18, nullptr,
       [](const FourHosts& f) { return f.c4d + "/l10n"; }, true,
       {{choice_Install, C4d, "Cannot copy files into: ", C4d}, {choice_Install, Lw19, "", -1}}, false},
      {"2018.0's l10n through 2019.1's plug-in folder and out again", true, Lw18, nullptr,
       [](const FourHosts& f) { return f.lw19.plugin + "/../OtherTool/lang2018"; }, true,
       {{choice_Install, All, "", -1}, {choice_Install, Lw19, "", -1}, {choice_Remove, All, "", -1}}, true},
      {"2018.0's l10n through 2019.1's plug-in folder, itself a link", true, Lw18,
       [](const FourHosts& f) { MovePluginFolderBehindLink(f.lw19, f.t / "elsewhere/Vorna5"); },
       [](const FourHosts& f) { return f.lw19.plugin + "/l10n"; }, true,
       {{choice_Install, All, "Cannot copy files into: ", Lw18},
        {choice_Install, Lw19, "Cannot copy files into: ", Lw19},
        {choice_Remove, All, "", -1}},
       true},
      // The same ways through folders whose names hold an emoji or a byte that is not UTF-8.
      {"2018.0's l10n through 2019.1's plug-in folder, a link below an emoji", true, Lw18,
       [](const FourHosts& f) { MovePluginFolderBehindLink(f.lw19, f.t / "elsewhere/\xF0\x9F\x93\xA6 plug-ins/RealV"); },
       [](const FourHosts& f) { return f.lw19.plugin + "/l10n"; }, true, {{choice_Remove, All, "", -1}}, true},
      {"2018.0's l10n through 2019.1's plug-in folder, a link below ISO 8859-1", true, Lw18,
       [](const FourHosts& f) { MovePluginFolderBehindLink(f.lw19, f.t / "elsewhere/Fran\xE7" "ais/RealV"); },
       [](const FourHosts& f) { return f.lw19.plugin + "/l10n"; }, true, {{choice_Remove, All, "", -1}}, true},
      {"2018.0's l10n through 2019.1's plug-in folder and out again into an emoji", true, Lw18, nullptr,
       [](const FourHosts& f) { return f.lw19.plugin + "/../OtherTool/lang \xF0\x9F\x8E\xA8"; }, true,
       {{choice_Install, All, "", -1}, {choice_Install, Lw19, "", -1}, {choice_Remove, All, "", -1}}, true},
      {"2018.0's l10n through 2019.1's plug-in folder and out again into ISO 8859-1", true, Lw18, nullptr,
       [](const FourHosts& f) { return f.lw19.plugin + "/../OtherTool/Fran\xE7" "ais"; }, true,
       {{choice_Install, All, "", -1}, {choice_Install, Lw19, "", -1}, {choice_Remove, All, "", -1}}, true},
      {"2019.1's l10n to where 2018.0's plug-in folder will be", false, Lw19, nullptr,
       [](const FourHosts& f) { return f.lw18.plugin + "/l10n"; }, false,
       {{choice_Install, All, "Cannot copy files into: ", Lw18}, {choice_Install, Lw18, "Cannot copy files into: ", Lw18}},
       false},
      {"the presets into the staging place inside 2019.1's l10n", true, Presets, nullptr,
       [](const FourHosts& f) { return FourHosts::L10n(f.lw19) + "/.vorna-staging"; }, true,
       {{choice_Remove, Lw18, "", -1}, {choice_Install, Lw19, "Cannot copy files into: ", Lw19},
        {choice_Remove, All, "Cannot delete: ", Lw19}},
       false},
      {"2018.0's l10n into the staging place inside the presets", true, Lw18, nullptr,
       [](const FourHosts& f) { return f.presets + "/.vorna-staging"; }, true,
       {{choice_Install, Lw19, "Cannot copy files into: ", Presets}, {choice_Remove, C4d, "", -1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourHosts f;
    if (c.installed) {
      ASSERT_TRUE(f.Run(choice_Install, "old").ok);
    }
    if (c.prepare) c.prepare(f);
    const std::string kept = f.KeptFolder(c.keeper);
    const std::string target = c.target(f);
    if (c.installed) {
      MoveBehindLink(kept, target, c.userFile);
    } else {
      ASSERT_EQ(symlink(target.c_str(), kept.c_str()), 0);
    }
    // Where the user's files are, whatever the run does with the ways to them.
    const std::string real = std::filesystem::weakly_canonical(target).string();
    for (const Run& run : c.runs) {
      SCOPED_TRACE(std::string(run.choice == choice_Install ? "install" : "remove") + " row " + std::to_string(run.row));
      const std::vector<std::string> roots = f.Roots();
      std::vector<Snapshot> before;
      for (const std::string& root : roots) before.push_back(Tree(root));
      const RunResult r = f.Run(run.choice, "new", run.row);
      const std::string error = run.error;
      EXPECT_EQ(r.ok, error.empty());
      EXPECT_EQ(r.errors, error.empty() ? std::vector<std::string>{} : std::vector<std::string>{error + kept});
      std::string wrong;
      EXPECT_TRUE(ReportTellsTheTruth(r.report, wrong)) << wrong;
      if (c.userFile) {
        EXPECT_EQ(ReadFile(real + "/mine.txt"), "the user's");
      }
      EXPECT_EQ(std::filesystem::read_symlink(kept).string(), target);
      for (size_t host = 0; host < roots.size(); ++host) {
        std::vector<std::string> hidden = Hidden(roots[host]);
        std::erase(hidden, target);  // the user's folder of a staging name
        EXPECT_EQ(hidden, std::vector<std::string>{});
        if (static_cast<int>(host) == run.refused) {
          EXPECT_EQ(Tree(roots[host]), before[host]) << roots[host];
        }
      }
    }
    if (c.cleaned) {
      Snapshot only;  // the plug-in's files gone, the folders kept
      only["/de"] = "<dir>";
      only["/mine.txt"] = "the user's";
      EXPECT_EQ(Tree(real), only);
    }
  }
}

// ---- names of any characters ----

// The four hosts below a folder whose name holds characters above U+FFFF (or bytes that are not
// UTF-8), 2018.0's menu and extension files links into a folder of such a name, as a dotfile
// manager makes them: installing, reinstalling and removing everything act as under plain
// names, every file named where it is, and leave nothing of their own behind.
TEST(WholeNames, HostsBelowFoldersOfAnyNameInstallReinstallAndRemove) {
  const char* const names[] = {
      "everywhere_\xF0\x9F\x8E\xA8", "\xF0\xA0\x80\x8B home", "Fran\xE7" "ais",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempDir outer;
    MakeDirs(outer / name);
    ScopedEnv tmp("TMPDIR", (outer / name).c_str());
    FourHosts f;
    const std::string dotfiles = f.t / (std::string("\xF0\x9F\x8E\xA8 dotfiles ") + name);
    MakeDirs(dotfiles);
    for (const std::string* file : {&f.lw18.ext, &f.lw18.menu}) {
      const std::string real = dotfiles + "/" + std::filesystem::path(*file).filename().string();
      std::filesystem::rename(*file, real);
      ASSERT_EQ(symlink(real.c_str(), file->c_str()), 0);
    }
    const std::string ext = dotfiles + "/Extensions 2018.0", menu = dotfiles + "/Modeler 2018.0";
    std::vector<std::string> places = f.Roots();
    places.push_back(dotfiles);
    const auto check = [&](const RunResult& r, const char* version) {
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.errors, std::vector<std::string>{});
      std::string wrong;
      EXPECT_TRUE(ReportTellsTheTruth(r.report, wrong)) << wrong;
      for (const std::string& place : places) EXPECT_EQ(Hidden(place), std::vector<std::string>{}) << place;
      EXPECT_TRUE(std::filesystem::is_symlink(f.lw18.ext));
      EXPECT_TRUE(std::filesystem::is_symlink(f.lw18.menu));
      if (!version) return;
      for (const Host* h : {&f.lw18, &f.lw19}) EXPECT_EQ(Tree(h->plugin), h->Installed(version)) << h->plugin;
      EXPECT_EQ(ReadFile(FourHosts::L10n(f.lw18) + "/vorna5_en.txt"), std::string(version) + " Hello\n");
      EXPECT_EQ(ReadFile(f.c4d + "/vorna5.xdl64/vorna5"), std::string(version) + " c4d plug-in\n");
      EXPECT_EQ(ReadFile(f.presets + "/Materials/steel.vorna"), std::string(version) + " steel\n");
      // The extension file names the plug-in folder as the file system holds it, once.
      EXPECT_EQ(Count(ReadFile(ext), "Module \"" + f.lw18.plugin + "/"), 1u);
      EXPECT_NE(ReadFile(menu).find("MENU_VORNA5_Start"), std::string::npos);
      bool named = false;
      for (const std::string& line : r.report) named = named || line.find(f.lw18.plugin + "/") != std::string::npos;
      EXPECT_TRUE(named) << "no report line names " << f.lw18.plugin;
    };
    check(f.Run(choice_Install, "old"), "old");
    check(f.Run(choice_Install, "new"), "new");
    check(f.Run(choice_Remove, "new"), nullptr);
    for (const std::string& plugin : {f.lw18.plugin, f.lw19.plugin, f.c4d}) EXPECT_FALSE(Lexists(plugin)) << plugin;
    EXPECT_EQ(ReadFile(ext), kUserExt);
    EXPECT_EQ(ReadFile(menu), kUserMenu);
    EXPECT_EQ(Tree(FourHosts::L10n(f.lw18)), (Snapshot{{"/de", "<dir>"}}));
  }
}

TEST(StagingNames, WhatAKilledRunLeftGoesBeforeAnyChoiceStages) {
  enum Kind { Folder, File, Link };
  struct Case {
    const char* name;
    Kind kind;
    bool installed;
    s32 choice;
  } cases[] = {
      {"a folder, first installation", Folder, false, choice_Install},
      {"a file, first installation", File, false, choice_Install},
      {"a link, first installation", Link, false, choice_Install},
      {"a folder, reinstall", Folder, true, choice_Install},
      {"a file, reinstall", File, true, choice_Install},
      {"a link, reinstall", Link, true, choice_Install},
      {"a folder, removal", Folder, true, choice_Remove},
      {"a file, removal", File, true, choice_Remove},
      {"a link, removal", Link, true, choice_Remove},
      // A host that the run leaves as it is still loses what a killed run left beside it.
      {"a folder, nothing installed, kept", Folder, false, choice_Keep},
      {"a folder, kept", Folder, true, choice_Keep},
      {"a link, kept", Link, true, choice_Keep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h;
    if (c.installed) {
      ASSERT_TRUE(RunBatch(h, choice_Install, "old").ok);
    }
    MakeDirs(h.korvimo);
    const std::string staging = h.korvimo + "/.Vorna5.vorna-staging";
    MakeDirs(h.t / "outside/sub");
    WriteFile(h.t / "outside/sub/keep.txt", "the user's");
    if (c.kind == Folder) {
      MakeDirs(staging + "/vorna5.plugin/Contents");
      WriteFile(staging + "/vorna5.plugin/Contents/half", "half a copy");
    }
    if (c.kind == File) WriteFile(staging, "a stray file");
    if (c.kind == Link) h.t.Link("cfg/plugins/Korvimo/.Vorna5.vorna-staging", h.t / "outside");
    const RunResult r = RunBatch(h, c.choice);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.errors, std::vector<std::string>{});
    EXPECT_FALSE(Lexists(staging));
    EXPECT_EQ(ReadFile(h.t / "outside/sub/keep.txt"), "the user's");  // a link is never followed
    const Snapshot expected = c.choice == choice_Install ? h.Installed("new")
                              : c.choice == choice_Keep && c.installed ? h.Installed("old")
                                                                       : Snapshot{};
    EXPECT_EQ(Tree(h.plugin), expected);
    for (const std::string& line : r.report) EXPECT_EQ(line.find(".vorna-staging"), std::string::npos) << line;
  }
}

TEST(StagingNames, AStagingEntryThatCannotGoIsAnErrorNamingIt) {
  if (!test_support::HasOtherUser()) GTEST_SKIP() << "a folder its owner cannot write needs another user here";
  Host h;
  ASSERT_TRUE(RunBatch(h, choice_Install, "old").ok);
  const std::string staging = h.korvimo + "/.Vorna5.vorna-staging";
  MakeDirs(staging + "/locked");
  WriteFile(staging + "/locked/file", "root's");
  chmod((staging + "/locked").c_str(), 0555);
  std::filesystem::remove_all(h.home + "/Library");  // the lock file of the run above was root's
  for (const std::string& f : {h.t.path, h.cfg, h.cfg + "/plugins", h.korvimo, h.home})
    chmod(f.c_str(), 0777);
  chmod(h.ext.c_str(), 0666);
  chmod(h.menu.c_str(), 0666);
  const std::string ext = ReadFile(h.ext), menu = ReadFile(h.menu);
  const std::map<std::string, std::string> before = Tree(h.plugin);
  const int failed = AsUnprivileged([&] {
    const RunResult r = RunBatch(h, choice_Install);
    int mask = r.ok ? 1 : 0;
    if (r.errors != std::vector<std::string>{"Cannot delete: " + staging + "/locked/file"}) mask |= 2;
    if (mask != 0)
      for (const std::string& e : r.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
    return mask;
  });
  chmod((staging + "/locked").c_str(), 0755);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(h.ext), ext);
  EXPECT_EQ(ReadFile(h.menu), menu);
  EXPECT_EQ(Tree(h.plugin), before);
}

// ---- a destination that cannot be exchanged ----

TEST(AtomicSwap, AMountPointIsAnErrorAndTheOldPluginStays) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  for (const s32 choice : {choice_Install, choice_Remove}) {
    SCOPED_TRACE(choice);
    Host h;
    MakeDirs(h.plugin);
    ASSERT_EQ(mount("tmpfs", h.plugin.c_str(), "tmpfs", 0, "size=4m"), 0);
    ASSERT_TRUE(RunBatch(h, choice_Install, "old").ok == false);  // the first installation cannot replace it either
    WriteFile(h.plugin + "/vorna5.bin", "old binary");
    const std::map<std::string, std::string> before = Tree(h.plugin);
    const std::string ext = ReadFile(h.ext), menu = ReadFile(h.menu);
    const RunResult r = RunBatch(h, choice);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors, std::vector<std::string>{(choice == choice_Install ? "Cannot replace: " : "Cannot delete: ") +
                                                 h.plugin});
    EXPECT_EQ(Tree(h.plugin), before);
    EXPECT_EQ(ReadFile(h.ext), ext);
    EXPECT_EQ(ReadFile(h.menu), menu);
    EXPECT_EQ(r.report, std::vector<std::string>{});
    umount2(h.plugin.c_str(), MNT_DETACH);
  }
}

// ---- real runs ----

TEST(RealRuns, TwoRunsAtOnceLeaveACompletePlugin) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("second run after " + std::to_string(i * 18) + " ms");
    Host h(300, 32 * 1024);
    ASSERT_EQ(RunProcess(h, "install", nullptr, "old"), 0);
    const Process a = Start(h, "install");
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 18));
    const Process b = Start(h, "install");
    std::vector<std::string> la, lb;
    EXPECT_EQ(Finish(a, &la), 0);
    EXPECT_EQ(Finish(b, &lb), 0);
    EXPECT_EQ(Tree(h.plugin), h.Installed("new"));
    EXPECT_EQ(Hidden(h.korvimo), std::vector<std::string>{});
    EXPECT_EQ(sysio_test::List(h.cfg), (std::vector<std::string>{"Extensions 2018.0", "Modeler 2018.0", "plugins"}));
    for (const std::vector<std::string>* lines : {&la, &lb})
      for (const std::string& line : *lines) {
        EXPECT_TRUE(line.rfind("error ", 0) != 0 && line.rfind("warning ", 0) != 0) << line;
        if (line.rfind("report Creating: ", 0) == 0) {
          EXPECT_TRUE(Lexists(line.substr(17))) << line;
        }
      }
    EXPECT_EQ(Count(ReadFile(h.ext), "vorna5.plugin"), 1u);
    EXPECT_EQ(Count(ReadFile(h.menu), "Varo5 Modeling"), 1u);
  }
}

TEST(RealRuns, AKilledRunLeavesAWholeCopyAndTheNextRunFinishes) {
  const long span = UninterruptedMicroseconds("install") * 13 / 10;
  std::mt19937 random(20);
  for (int i = 0; i < 24; ++i) {
    const bool install = i % 2 == 0;
    const std::string next = i % 3 == 2 ? "remove" : install ? "install" : "remove";
    const long delay = std::uniform_int_distribution<long>(0, span)(random);
    SCOPED_TRACE(std::string(install ? "install" : "remove") + " killed after " + std::to_string(delay) + " us, then " +
                 next);
    Host h(300, 32 * 1024);
    ASSERT_EQ(RunProcess(h, "install", nullptr, "old"), 0);
    const std::map<std::string, std::string> old = h.Installed("old"), fresh = h.Installed("new");
    const Process p = Start(h, install ? "install" : "remove");
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(p.pid, SIGKILL);
    Finish(p);
    const std::map<std::string, std::string> after = Tree(h.plugin);
    EXPECT_TRUE(after == old || (install ? after == fresh : after.empty() && !Lexists(h.plugin)))
        << after.size() << " entries";
    std::vector<std::string> lines;
    EXPECT_EQ(RunProcess(h, next, &lines), 0);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("error ", 0), std::string::npos) << line;
    EXPECT_EQ(Tree(h.plugin), next == "install" ? fresh : Snapshot{});
    EXPECT_EQ(Hidden(h.cfg), std::vector<std::string>{});
    EXPECT_EQ(Count(ReadFile(h.ext), "vorna5.plugin"), next == "install" ? 1u : 0u);
  }
}

TEST(RealRuns, ARemovalKilledWhileItDeletesIsCleanedUpByTheNextRunWhateverItDoes) {
  const long span = UninterruptedMicroseconds("remove");
  std::mt19937 random(26);
  for (int i = 0; i < 8; ++i) {
    // Mostly in the second half of the removal, while the old copy is deleted.
    const long delay = std::uniform_int_distribution<long>(span / 3, span * 11 / 10)(random);
    SCOPED_TRACE("removal killed after " + std::to_string(delay) + " us");
    Host h(300, 32 * 1024);
    ASSERT_EQ(RunProcess(h, "install", nullptr, "old"), 0);
    const Process p = Start(h, "remove");
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(p.pid, SIGKILL);
    Finish(p);
    const Snapshot after = Tree(h.plugin);
    // The next "remove from all" finds no plug-in and keeps the host as it is.
    std::vector<std::string> lines;
    EXPECT_EQ(RunProcess(h, "keep", &lines), 0);
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("error ", 0), std::string::npos) << line;
    EXPECT_EQ(Hidden(h.cfg), std::vector<std::string>{});
    EXPECT_EQ(Tree(h.plugin), after);
  }
}

// ---- all or nothing per host ----

namespace {

// A mount made by a test, taken down (lazily) when it goes.
struct Mounted {
  std::string at;
  bool ok = false;
  Mounted(const std::string& at, const char* type, const std::string& options) : at(at) {
    ok = mount(type, at.c_str(), type, 0, options.c_str()) == 0;
  }
  ~Mounted() {
    if (ok) umount2(at.c_str(), MNT_DETACH);
  }
};

// A host whose plug-in and configuration files all lie in an overlay's lower layer, where the
// plug-in folder cannot be renamed or exchanged (EXDEV) and the files can.
struct OverlayHost {
  Host h;
  std::unique_ptr<Mounted> overlay;

  OverlayHost() {
    EXPECT_TRUE(RunBatch(h, choice_Install, "old").ok);
    const std::string lower = h.t / "lower", upper = h.t / "upper", work = h.t / "work";
    std::filesystem::rename(h.cfg, lower);
    MakeDirs(h.cfg);
    MakeDirs(upper);
    MakeDirs(work);
    overlay = std::make_unique<Mounted>(h.cfg, "overlay", "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work);
  }
};

}  // namespace

TEST(AllOrNothing, AnExchangeTheFileSystemRefusesPutsTheHostBack) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  for (const s32 choice : {choice_Install, choice_Remove}) {
    SCOPED_TRACE(choice == choice_Install ? "reinstall" : "removal");
    OverlayHost o;
    if (!o.overlay->ok) GTEST_SKIP() << "no overlay file system here";
    const Host& h = o.h;
    const Snapshot before = Tree(h.plugin);
    const std::string ext = ReadFile(h.ext), menu = ReadFile(h.menu);
    ASSERT_FALSE(before.empty());
    const RunResult r = RunBatch(h, choice);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors, std::vector<std::string>{(choice == choice_Install ? "Cannot replace: " : "Cannot delete: ") +
                                                 h.plugin});
    EXPECT_EQ(r.report, std::vector<std::string>{});  // nothing stayed changed
    EXPECT_EQ(Tree(h.plugin), before);
    EXPECT_EQ(ReadFile(h.ext), ext);
    EXPECT_EQ(ReadFile(h.menu), menu);
    EXPECT_EQ(Hidden(h.cfg), std::vector<std::string>{});
  }
}

TEST(AllOrNothing, AStepRefusedAfterAnotherWasExchangedTakesTheFirstBack) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  // Two plug-in folders of one batch: the first can be exchanged, the second lies in the
  // overlay's lower layer.
  TempDir t;
  ScopedEnv home("HOME", t.path.c_str());
  for (const char* v : {"old", "new"})
    for (const char* part : {"a", "b"}) {
      MakeDirs(t / (std::string(v) + "/" + part));
      WriteFile(t / (std::string(v) + "/" + part + "/file"), std::string(v) + part);
    }
  const std::string lower = t / "lower", merged = t / "merged";
  MakeDirs(lower + "/b");
  WriteFile(lower + "/b/file", "oldb");
  for (const char* f : {"upper", "work", "merged", "cfg/a"}) MakeDirs(t / f);
  WriteFile(t / "cfg/a/file", "olda");
  Mounted overlay(merged, "overlay", "lowerdir=" + lower + ",upperdir=" + (t / "upper") + ",workdir=" + (t / "work"));
  if (!overlay.ok) GTEST_SKIP() << "no overlay file system here";
  Container<InstallBatch> batches;
  C4dInstallBatch* b = new C4dInstallBatch(L"two folders");
  b->filesInstall.value = choice_Install;
  for (const auto& [src, dst] : {std::pair{t / "new/a", t / "cfg/a"}, std::pair{t / "new/b", merged + "/b"}}) {
    FileTransfer* f = new FileTransfer(transfer_Files, L"", W(dst).c_str(), true);
    f->source = W(src).c_str();
    b->transfers.Move(f);
  }
  batches.Move(b);
  InstallBatchProcessor p(batches);
  EXPECT_EQ(p.Main(), -1);
  EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot replace: " + merged + "/b"});
  EXPECT_EQ(Texts(p.report), std::vector<std::string>{});
  EXPECT_EQ(Tree(t / "cfg/a"), (Snapshot{{"/file", "olda"}}));
  EXPECT_EQ(Tree(merged + "/b"), (Snapshot{{"/file", "oldb"}}));
  EXPECT_EQ(Hidden(t / "cfg"), std::vector<std::string>{});
  EXPECT_EQ(Hidden(merged), std::vector<std::string>{});
}

TEST(AllOrNothing, AFullDiskAtAnyPointLeavesTheWholeOldOrTheWholeNewHost) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  // The host's folder on a small file system, given a little more room each time.
  for (const bool reinstall : {false, true}) {
    for (int room = 0; room <= 40; room += 2) {
      SCOPED_TRACE(std::string(reinstall ? "reinstall" : "first installation") + " with " + std::to_string(room) +
                   " pages free");
      Host h(12, 5000);
      const std::string ext = ReadFile(h.ext), menu = ReadFile(h.menu);
      Mounted disk(h.cfg, "tmpfs", "size=8m");
      ASSERT_TRUE(disk.ok);
      WriteFile(h.ext, ext);
      WriteFile(h.menu, menu);
      if (reinstall) {
        ASSERT_TRUE(RunBatch(h, choice_Install, "old").ok);
      }
      const Snapshot before = Tree(h.cfg);
      struct statvfs fs;
      ASSERT_EQ(statvfs(h.cfg.c_str(), &fs), 0);
      const unsigned long used = fs.f_blocks - fs.f_bfree;
      ASSERT_EQ(mount("tmpfs", h.cfg.c_str(), "tmpfs", MS_REMOUNT, ("size=" + std::to_string((used + room) * 4096)).c_str()), 0);
      const RunResult r = RunBatch(h, choice_Install);
      if (!r.ok) {
        EXPECT_EQ(Tree(h.cfg), before);  // the old host, nothing more: no folder made, no staging
        EXPECT_EQ(r.report, std::vector<std::string>{});
        EXPECT_EQ(r.errors.size(), 1u);
        continue;
      }
      EXPECT_EQ(r.errors, std::vector<std::string>{});
      EXPECT_EQ(Tree(h.plugin), h.Installed("new"));
      EXPECT_EQ(Hidden(h.cfg), std::vector<std::string>{});
      EXPECT_EQ(Count(ReadFile(h.ext), "vorna5.plugin"), 1u);
      // A menu that cannot be written is left to the user, as it stands.
      if (r.warnings.empty())
        EXPECT_EQ(Count(ReadFile(h.menu), "Varo5 Modeling"), 1u);
      else
        EXPECT_EQ(r.warnings, std::vector<std::string>{"Cannot write: " + h.menu});
    }
  }
}

// ---- the configuration check is a writer too ----

namespace {

const std::string kDefaultWithEntries =
    Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 2 \"Box\" ", "MenuEntry 1 \"Varo5 Modeling\"",
          "MenuEntry 2 \"MENU_VORNA5_Start\" \"Start\" ", "MenuEntry 0 . ", "MenuEntry 0 .",
          "MenuEntry 131072 1 GraphEditor", "MenuEntry 2 \"Graph\" ", "MenuEntry 131072 1 _"});
// Both orders of a removal and a check end with this menu: the entries out, the placeholder in.
const std::string kRemovedAndPrepared =
    Crlf({"MenuSet 1", "MenuEntry 1 \"Create\"", "MenuEntry 2 \"Box\" ", "MenuEntry 0 .",
          "MenuEntry 131072 1 GraphEditor", "MenuEntry 2 \"Graph\" ", "MenuEntry 131072 1 _"}) +
    "MenuEntry 1 \"a\"\nMenuEntry 0 .\n";

}  // namespace

TEST(CheckLock, ACheckRacingARemovalEndsAsOneOrTheOther) {
  std::mt19937 random(3);
  for (int i = 0; i < 40; ++i) {
    const long delay = std::uniform_int_distribution<long>(0, 8000)(random);
    SCOPED_TRACE("check started " + std::to_string(delay) + " us after the removal");
    Host h(60);
    ASSERT_TRUE(RunBatch(h, choice_Install, "old").ok);
    WriteFile(h.menu, kDefaultWithEntries);
    const std::string modeler = h.t / "modeler.sh";
    WriteFile(modeler, "#!/bin/sh\nexit 0\n");
    chmod(modeler.c_str(), 0755);
    const Process removal = Start(h, "remove");
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    const Process check = Start(h, "check", "new", modeler);
    std::vector<std::string> lines;
    EXPECT_EQ(Finish(removal), 0);
    EXPECT_EQ(Finish(check, &lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"fix 2"});
    EXPECT_EQ(ReadFile(h.menu), kRemovedAndPrepared);
  }
}

TEST(CheckLock, WithoutTheLockTheCheckWritesAndLaunchesNothing) {
  Host h;
  WriteFile(h.menu, kDefaultWithEntries);
  MakeDirs(h.home + "/Library/Preferences");
  WriteFile(h.home + "/Library/Preferences/Korvimo", "a file where the folder goes");
  const std::string record = h.t / "launched", modeler = h.t / "modeler.sh";
  WriteFile(modeler, "#!/bin/sh\necho launched > '" + record + "'\n");
  chmod(modeler.c_str(), 0755);
  std::vector<std::string> lines;
  EXPECT_EQ(Finish(Start(h, "check", "new", modeler), &lines), 1);
  EXPECT_EQ(lines,
            std::vector<std::string>{"error Cannot lock: " + h.home + "/Library/Preferences/Korvimo/vorna_install.lock"});
  EXPECT_EQ(ReadFile(h.menu), kDefaultWithEntries);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Lexists(record));
}
