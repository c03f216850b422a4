// File and folder operations of SysIO: whole-file codes, atomic writes, single entries, scans,
// tree copy and delete with their callback lines, launching and the program's bundle.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "k_Shared_Class/PlatfLinux/BundlePlist.h"
#include "k_Shared_Class/system/Spawn.h"
#include "k_Shared_Class/system/SysIO.h"
#include "sysio_test_util.h"
#include "tests/support/table_rows.h"
#include "tests/support/unprivileged.h"

using namespace sysio_test;

namespace {

// Run as a copy inside a bundle (see CurrentExeIsTheEnclosingBundle): print the answer, leave.
[[maybe_unused]] const bool kExeProbe = [] {
  // This runs while static objects are set up, before main, so the copy started inside a bundle
  // answers without running a single test. In an ordinary run the variable is not set and nothing
  // happens.
  const char* out = std::getenv("VORNA_TEST_EXE_PROBE");
  if (!out) return false;
  Path<wchar_t> p;
  const bool ok = SysIO::PathToCurrentExe(p);
  WriteFile(out, ok ? U(p.data) : "<false>");
  // Leaves at once, without destructors or exit handlers, so the test framework in the copy gets
  // no chance to start. Status 0 tells the parent that the probe was reached and has written its
  // answer.
  _exit(0);
}();

// Every callback as one line, paths relative to the test folder.
class Recorder : public SysIOInfoCallback {
public:
  std::string root;
  std::vector<std::string> lines;
  // The slash at the end makes Rel cut whole leading folders only; a sibling folder whose name
  // merely begins with the same letters keeps its full path.
  explicit Recorder(const TempDir& t) : root(t.path + "/") {}
  // The two flags of a callback become four kinds of line. A copy without a source is a new
  // folder. A deletion is expected to bring no source, so one that does gets wording that no
  // expected list contains and fails the comparison.
  void SetInfo(bool copy, const wchar_t* source, const wchar_t* destination) override {
    const std::string d = Rel(destination);
    if (copy)
      lines.push_back(source ? "copy " + Rel(source) + " > " + d : "mkdir " + d);
    else
      lines.push_back(source ? "del-with-source " + d : "del " + d);
  }
  std::string Rel(const wchar_t* p) const {
    const std::string s = U(p);
    return s.compare(0, root.size(), root) == 0 ? s.substr(root.size()) : s;
  }
  // The order in which a folder lists its entries depends on the file system, so whole reports are
  // compared sorted. Where order matters, the tests ask IndexOf.
  std::vector<std::string> Sorted() const {
    std::vector<std::string> s = lines;
    std::sort(s.begin(), s.end());
    return s;
  }
  long IndexOf(const std::string& line) const {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
  }
};

std::set<std::string> Paths(const Container<WFILE>& c, const TempDir& t) {
  std::set<std::string> out;
  for (WFILE* f : c) {
    const std::string p = U(f->path);
    // Besides collecting the paths this checks that each path ends in the entry's own name, so the
    // two fields cannot drift apart.
    EXPECT_EQ(p.substr(p.size() - U(f->name).size()), U(f->name));
    out.insert(p.substr(t.path.size() + 1));
  }
  return out;
}
std::set<std::string> Paths(const Container<WDIR>& c, const TempDir& t) {
  std::set<std::string> out;
  // The extra 1 drops the slash after the test folder, so the results read like the relative names
  // in the tables.
  for (WDIR* d : c) out.insert(U(d->path).substr(t.path.size() + 1));
  return out;
}

using test_support::AsUnprivileged;

// ---- whole text files ----

TEST(FileOpsText, ReadCodesTable) {
  TempDir t;
  t.Dir("folder");
  t.File("plain.txt", "line\r\nsecond");
  t.File("empty.txt", "");
  // The length is given because the literal holds a zero: 6 bytes, the zero and 5 bytes make 12.
  // Without it the string would end at "before" and the case would test nothing.
  t.File("zero.txt", std::string("before\0after", 12));
  t.File("latin1.txt", "caf\xE9");
  t.File("utf8.txt", "caf\xC3\xA9");
  // A link to itself cannot be resolved, so it fails in another way than a missing file and gets
  // code 2, not 1. The name of 300 characters, above the usual limit of 255 for one name, gives
  // the same code.
  t.Link("loop", "loop");
  const std::string tooLong = t.path + "/" + std::string(300, 'n');
  struct Case {
    std::string path;
    // The expected codes of the two readers, which differ for one row: 0xE9 alone is acceptable to
    // the byte reader but cannot be converted to wide text, so the wide reader answers 5.
    int narrow;
    int wide;
    std::string text;
  } cases[] = {
      {t / "plain.txt", 0, 0, "line\r\nsecond"},
      {t / "empty.txt", 0, 0, ""},
      {t / "missing.txt", 1, 1, ""},
      {t / "folder", 1, 1, ""},
      {t / "loop", 2, 2, ""},
      {tooLong, 2, 2, ""},
      {t / "zero.txt", 5, 5, ""},       // a zero byte would cut the text
      {t / "latin1.txt", 0, 5, "caf\xE9"},  // bytes are fine, but it is no UTF-8
      {t / "utf8.txt", 0, 0, "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DynamicString<char> narrow("untouched");
    EXPECT_EQ(SysIO::ReadTextUTF8FileToDACSTR(W(c.path).c_str(), narrow), c.narrow);
    EXPECT_STREQ(narrow.data, c.narrow == 0 ? c.text.c_str() : "untouched");
    DynamicString<wchar_t> wide(L"untouched");
    EXPECT_EQ(SysIO::ReadTextUTF8FileToDASTR(W(c.path).c_str(), wide), c.wide);
    EXPECT_EQ(std::wstring(wide.data), c.wide == 0 ? W(c.text) : L"untouched");
    u64 size = 0;
    long when = 0;
    // Size and time do not depend on the content, so the files refused with code 5 still answer 0
    // here. The codes 1 and 2, where the entry itself cannot be used, are the same for all four
    // calls.
    const int statCode = c.narrow == 5 || c.narrow == 0 ? 0 : c.narrow;
    EXPECT_EQ(SysIO::FileSize(W(c.path).c_str(), size), statCode);
    EXPECT_EQ(SysIO::LastModifTime(W(c.path).c_str(), when), statCode);
    if (statCode == 0) {
      EXPECT_EQ(size, static_cast<u64>(ReadFile(c.path).size()));
      // A plain lower bound in seconds since 1970. It catches a time left at zero or taken from
      // the wrong field without depending on the clock's exact value.
      EXPECT_GT(when, 1600000000L);
    }
  }
  EXPECT_TRUE(SysIO::IsDir(t.Wide("folder").c_str()));
  EXPECT_FALSE(SysIO::IsFile(t.Wide("folder").c_str()));
  EXPECT_TRUE(SysIO::IsFile(t.Wide("plain.txt").c_str()));
  EXPECT_FALSE(SysIO::IsDir(t.Wide("plain.txt").c_str()));
  EXPECT_FALSE(SysIO::IsFile(t.Wide("missing.txt").c_str()));
  EXPECT_FALSE(SysIO::IsDir(nullptr));
}

TEST(FileOpsText, WriteReplacesTheFileKeepingItsMode) {
  TempDir t;
  t.File("menu.cfg", "old content that is longer");
  // A mode that a newly made file would hardly get by itself, so a replacement that forgot to
  // carry it over would show.
  chmod((t / "menu.cfg").c_str(), 0640);
  EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("menu.cfg").c_str(), DynamicString<char>("new")), 0);
  EXPECT_EQ(ReadFile(t / "menu.cfg"), "new");
  EXPECT_EQ(ModeOf(t / "menu.cfg"), 0640u);
  EXPECT_EQ(List(t.path), std::vector<std::string>{"menu.cfg"});  // no temporary left behind
  if (geteuid() == 0) {  // a privileged writer also keeps the owner
    // The file is given to another user first. A writer that replaces it by a new file would make
    // it root's own unless it hands the owner over as well.
    ASSERT_EQ(chown((t / "menu.cfg").c_str(), 65534, 65534), 0);
    EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("menu.cfg").c_str(), DynamicString<char>("again")), 0);
    struct stat st;
    ASSERT_EQ(stat((t / "menu.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(ReadFile(t / "menu.cfg"), "again");
  }

  // Empty texts (count 0 and count 1) create empty files.
  EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("a.txt").c_str(), DynamicString<char>()), 0);
  // An empty DynamicString may have no buffer at all (count 0) or just the closing zero (count 1).
  // A writer that takes count minus one as the length must treat the first apart.
  EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("b.txt").c_str(), DynamicString<char>("")), 0);
  EXPECT_TRUE(Exists(t / "a.txt"));
  EXPECT_EQ(ReadFile(t / "b.txt"), "");

  // Through a link the file it names is rewritten; the link stays.
  t.Dir("real");
  t.File("real/target.cfg", "x");
  // A rename onto the link's name would replace the link and leave the real file as it was. The
  // checks below tell the two apart, and also that the temporary did not stay in the folder of the
  // real file.
  t.Link("alias.cfg", t / "real/target.cfg");
  EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("alias.cfg").c_str(), DynamicString<char>("via link")), 0);
  EXPECT_TRUE(IsLink(t / "alias.cfg"));
  EXPECT_EQ(ReadFile(t / "real/target.cfg"), "via link");
  EXPECT_EQ(List(t / "real"), std::vector<std::string>{"target.cfg"});
}

TEST(FileOpsText, WriteRefusalsTable) {
  TempDir t;
  t.Dir("folder");
  // Opening a fifo for writing normally waits for a reader, so a writer that did not look at the
  // kind of entry first could hang here instead of returning code 4.
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0644), 0);
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {t / "folder", 4},
      {t / "fifo", 4},
      {t / "missing/x.txt", 4},
      {t / "folder/", 4},
      {"", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(W(c.path).c_str(), DynamicString<char>("data")), c.code);
  }
  EXPECT_TRUE(SysIO::IsDir(t.Wide("folder").c_str()));
  EXPECT_EQ(List(t / "folder").size(), 0u);
  // No refused write may leave a temporary behind or create the missing folder on its way.
  EXPECT_EQ(List(t.path), (std::vector<std::string>{"fifo", "folder"}));
}

TEST(FileOpsText, WriteNeverReplacesAFileTheUserMayNotWrite) {
  TempDir t;
  // The other user must be able to pass through the test folder; otherwise each write would fail
  // for that reason and the modes below would not matter.
  chmod(t.path.c_str(), 0755);
  t.Dir("cfg");
  chmod((t / "cfg").c_str(), 0777);  // the folder would allow a rename over the file
  struct Case {
    const char* name;
    unsigned mode;
  } cases[] = {
      {"read-only for everyone", 0444},
      {"writable by its owner only", 0644},
      {"no rights at all", 0},
      {"writable by everyone", 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t / "cfg/Modeler 2020";
    WriteFile(file, "old menu\r\n");
    chmod(file.c_str(), c.mode);
    // The expected result depends on the mode and on who runs the tests, so the helper decides it.
    // The folder's mode would allow the replacement in each row, and the file's own mode has to be
    // what refuses it.
    const int code = test_support::MayWrite(c.mode) ? 0 : 4;
    // The lambda reports by its return value and the expectation stands outside it, so the outcome
    // is judged with the test's usual rights.
    const int failed = AsUnprivileged([&] {
      return SysIO::WriteTextUTF8FileFromDACSTR(W(file).c_str(), DynamicString<char>("new menu")) == code ? 0 : 1;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ModeOf(file), c.mode);
    chmod(file.c_str(), 0644);  // readable again, also by an owner who is not root
    EXPECT_EQ(ReadFile(file), code == 0 ? "new menu" : "old menu\r\n");
    EXPECT_EQ(List(t / "cfg"), std::vector<std::string>{"Modeler 2020"});
  }
}

TEST(FileOpsText, WriteRemovesStaleTemporariesOfItsFolder) {
  TempDir t;
  t.Dir("cfg");
  t.Dir("other");
  // The id of a process that has ended.
  const pid_t dead = fork();
  // The child ends at once and waitpid collects it, so its number belongs to no process any more.
  // Without the wait it would remain as a zombie and still count as existing.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string gone = std::to_string(dead), live = std::to_string(getpid());
  // A name counts as stale when it is ".vorna-", the number of an ended process, "-", a counter
  // and ".tmp", and nothing else. Numbers with a leading zero, an empty part or extra text do not
  // fit the pattern and must stay, since the writer would not have produced them.
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".vorna-" + gone + "-0.tmp", true},
      {".vorna-" + gone + "-17.tmp", true},
      {".vorna-" + live + "-3.tmp", false},  // this process may be writing it
      {".vorna-1-3.tmp", false},             // a process that is alive
      {".vorna-" + gone + "-1.tmp.bak", false},
      {".vorna-" + gone + "-.tmp", false},
      {".vorna--1.tmp", false},
      {".vorna-0" + gone + "-1.tmp", false},
      {".vorna-" + gone + "-01.tmp", false},
      {".vorna-x" + gone + "-1.tmp", false},
      {"vorna-" + gone + "-1.tmp", false},
      {"Modeler 2019", false},
  };
  for (const Case& c : cases) t.File("cfg/" + c.name, "half written");
  // A folder and a link with fitting names show that the sweep removes ordinary files only.
  // Following the link would endanger the target outside the folder.
  t.Dir("cfg/.vorna-" + gone + "-5.tmp");                              // a folder
  t.Link("cfg/.vorna-" + gone + "-6.tmp", t / "other/target");          // a link
  t.File("other/.vorna-" + gone + "-0.tmp", "another folder");
  t.File("other/target", "target");
  // A single write into "cfg" sets off the sweep. It covers the folder of the written file, so the
  // fitting name in "other" stays.
  EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("cfg/Modeler 2020").c_str(), DynamicString<char>("menu")), 0);
  for (const Case& c : cases) EXPECT_EQ(Exists(t / ("cfg/" + c.name)), !c.removed) << c.name;
  EXPECT_TRUE(SysIO::IsDir(t.Wide("cfg/.vorna-" + gone + "-5.tmp").c_str()));
  EXPECT_TRUE(IsLink(t / ("cfg/.vorna-" + gone + "-6.tmp")));
  EXPECT_EQ(ReadFile(t / "other/target"), "target");
  EXPECT_TRUE(Exists(t / ("other/.vorna-" + gone + "-0.tmp")));
  EXPECT_EQ(ReadFile(t / "cfg/Modeler 2020"), "menu");
}

TEST(FileOpsText, StaleTemporariesOfAnotherUserStay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  TempDir t;
  t.Dir("cfg");
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string mine = t / ("cfg/.vorna-" + std::to_string(dead) + "-0.tmp");
  const std::string theirs = t / ("cfg/.vorna-" + std::to_string(dead) + "-1.tmp");
  WriteFile(mine, "half written");
  WriteFile(theirs, "another user's");
  // Root could delete both files, so the one that stays does so because its owner was compared and
  // not because the deletion failed.
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("cfg/Modeler 2020").c_str(), DynamicString<char>("menu")), 0);
  EXPECT_FALSE(Exists(mine));
  EXPECT_EQ(ReadFile(theirs), "another user's");
}

// A small file system that fills up: the failed write keeps the old file and leaves nothing.
class FileOpsFullDisk : public ::testing::Test {
protected:
  TempDir t;
  std::string mnt;
  bool mounted = false;
  void SetUp() override {
    mnt = t / "small";
    t.Dir("small");
    // The limit of 64 KiB makes "disk full" easy to reach without touching a real disk. Mounting
    // needs rights that many runs do not have, and the flag remembers whether there is something
    // to undo.
    mounted = mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted) GTEST_SKIP() << "cannot mount a small file system here";
  }
  void TearDown() override {
    // Runs also after a skipped setup, hence the test of the flag. It comes before the member t is
    // destroyed, so the mount is gone when the folder below it is removed.
    if (mounted) umount2(mnt.c_str(), MNT_DETACH);
  }
};

TEST_F(FileOpsFullDisk, WriteAndCopyFailCleanly) {
  WriteFile(mnt + "/Modeler 2020", "old menu");
  const std::string big(300 * 1024, 'x');
  // 300 KiB cannot fit into 64, so the write fails after it has begun and gives 6, not the 4 of a
  // file that could not be opened. The old menu survives because the new text has not taken its
  // place yet.
  EXPECT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(W(mnt + "/Modeler 2020").c_str(), DynamicString<char>(big.c_str())), 6);
  EXPECT_EQ(ReadFile(mnt + "/Modeler 2020"), "old menu");
  EXPECT_EQ(List(mnt), std::vector<std::string>{"Modeler 2020"});

  t.Dir("src");
  t.File("src/a.txt", "small");
  t.File("src/big.bin", big);
  EXPECT_FALSE(SysIO::CpyFile(t.Wide("src/big.bin").c_str(), W(mnt + "/big.bin").c_str(), FileOvr_Overwrite));
  EXPECT_EQ(List(mnt), std::vector<std::string>{"Modeler 2020"});

  Recorder rec(t);
  EXPECT_FALSE(SysIO::CpyDirContent(t.Wide("src").c_str(), W(mnt).c_str(), FileOvr_Overwrite, &rec));
  // A callback means that an entry is finished. Whether "a.txt" was copied depends on the order of
  // the listing, so the test says nothing about it and only checks that the large file and
  // temporaries are absent.
  EXPECT_EQ(rec.IndexOf("copy src/big.bin > small/big.bin"), -1);  // never reported as done
  EXPECT_FALSE(Exists(mnt + "/big.bin"));
  for (const std::string& name : List(mnt)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(FileOpsText, ReadOnlyFoldersGiveCleanFailures) {
  TempDir t;
  chmod(t.path.c_str(), 0755);
  t.Dir("ro/sub");
  t.File("ro/keep.txt", "keep");
  t.File("ro/sub/x.txt", "x");
  t.File("secret.txt", "secret");
  chmod((t / "secret.txt").c_str(), 0600);
  t.Dir("tree/locked");
  t.File("tree/a.txt", "a");
  t.File("tree/locked/b.txt", "b");
  chmod((t / "tree").c_str(), 0777);
  t.Dir("src");
  t.File("src/new.txt", "new");
  // Root's own files are closed to the other user by their normal modes. Without root the same
  // user runs the steps as the owner, so the rights have to be taken away explicitly.
  const bool root = geteuid() == 0;
  if (!root) {
    chmod((t / "secret.txt").c_str(), 0);
    chmod((t / "ro").c_str(), 0555);
    chmod((t / "tree/locked").c_str(), 0555);
  }
  const int failed = AsUnprivileged([&] {
    // Each step that goes wrong sets its own bit, so one number names them all: 12 would mean that
    // the steps with 4 and 8 failed. Zero means that all behaved as expected.
    int mask = 0;
    DynamicString<char> text;
    if (SysIO::ReadTextUTF8FileToDACSTR(t.Wide("secret.txt").c_str(), text) != 3) mask |= 1;
    if (SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("ro/keep.txt").c_str(), DynamicString<char>("changed")) != 4)
      mask |= 2;
    Recorder rec(t);
    if (SysIO::DelDirRecursive(t.Wide("ro").c_str(), &rec) || !rec.lines.empty()) mask |= 4;
    Recorder rec2(t);
    // "tree" may be changed but "locked" may not. "a.txt" goes, "b.txt" stays, and therefore
    // neither "locked" nor "tree" can be removed. The report must hold exactly the one deletion
    // that took place.
    if (SysIO::DelDirRecursive(t.Wide("tree").c_str(), &rec2) ||
        rec2.lines != std::vector<std::string>{"del tree/a.txt"})
      mask |= 8;
    Recorder rec3(t);
    if (SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("ro").c_str(), FileOvr_Overwrite, &rec3) ||
        !rec3.lines.empty())
      mask |= 16;
    if (SysIO::MakeDir(t.Wide("ro/new").c_str())) mask |= 32;
    return mask;
  });
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(t / "ro/keep.txt"), "keep");
  EXPECT_EQ(List(t / "ro"), (std::vector<std::string>{"keep.txt", "sub"}));
  EXPECT_EQ(ReadFile(t / "tree/locked/b.txt"), "b");
  EXPECT_FALSE(Exists(t / "tree/a.txt"));
  // Gives the rights back, so that the test folder's own cleanup can remove what is inside.
  chmod((t / "ro").c_str(), 0755);
  chmod((t / "tree/locked").c_str(), 0755);
}

// ---- single entries ----

TEST(FileOpsEntries, MakeDirTable) {
  TempDir t;
  t.Dir("exists");
  t.File("file", "f");
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {t / "a/b/c", true},
      {t / "exists", true},
      {t / "exists/", true},
      {t / "x//y", true},
      {"/", true},
      {t / "file", false},        // an existing file is no folder
      {t / "file/below", false},  // nor can it hold one
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Missing parents are made on the way, and a folder that already stands counts as success, "/"
    // included. What matters is that a folder is there afterwards, not that this call made it.
    EXPECT_EQ(SysIO::MakeDir(W(c.path).c_str()), c.ok);
    if (c.ok) {
      EXPECT_TRUE(SysIO::IsDir(W(c.path).c_str()));
    }
  }
  EXPECT_EQ(ReadFile(t / "file"), "f");
  // Removes just the innermost folder, which is empty. "a" still holds "b", so the next call must
  // refuse instead of deleting below it.
  EXPECT_TRUE(SysIO::DelDir(t.Wide("a/b/c").c_str()));
  EXPECT_FALSE(SysIO::DelDir(t.Wide("a").c_str()));  // not empty
  EXPECT_TRUE(SysIO::DelFile(t.Wide("file").c_str()));
  // The second deletion finds nothing and says so: unlike MakeDir, this call does not treat
  // "already done" as success.
  EXPECT_FALSE(SysIO::DelFile(t.Wide("file").c_str()));
}

TEST(FileOpsEntries, CpyFileTable) {
  TempDir t;
  t.Dir("outside");
  t.File("outside/victim", "victim");
  t.File("src.txt", "source");
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0644), 0);
  t.Dir("folder");
  struct Case {
    const char* name;
    // Runs right before the copy of its own row and sets up what that row needs. It captures the
    // test folder by reference, so the table must not outlive it.
    std::function<void()> prepare;
    std::string from, to;
    e_FileOvrMode mode;
    bool ok;
    std::string expect;  // content of `to` afterwards
  } cases[] = {
      {"new file", [] {}, t / "src.txt", t / "new.txt", FileOvr_Overwrite, true, "source"},
      {"overwrite", [&] { t.File("old.txt", "old"); }, t / "src.txt", t / "old.txt", FileOvr_Overwrite, true, "source"},
      {"keep existing", [&] { t.File("kept.txt", "kept"); }, t / "src.txt", t / "kept.txt", FileOvr_Keep, true, "kept"},
      {"keep missing", [] {}, t / "src.txt", t / "made.txt", FileOvr_Keep, true, "source"},
      {"onto itself", [] {}, t / "src.txt", t / "src.txt", FileOvr_Overwrite, true, "source"},
      {"onto a link to itself", [&] { t.Link("self", t / "src.txt"); }, t / "src.txt", t / "self", FileOvr_Overwrite,
       true, "source"},
      {"onto a link out of the tree", [&] { t.Link("out", t / "outside/victim"); }, t / "src.txt", t / "out",
       FileOvr_Overwrite, true, "source"},
      {"from a fifo", [] {}, t / "fifo", t / "f.txt", FileOvr_Overwrite, false, ""},
      {"from nothing", [] {}, t / "none", t / "n.txt", FileOvr_Overwrite, false, ""},
      {"onto a folder", [] {}, t / "src.txt", t / "folder", FileOvr_Overwrite, false, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    EXPECT_EQ(SysIO::CpyFile(W(c.from).c_str(), W(c.to).c_str(), c.mode), c.ok);
    // A failed row has no content to compare. Its effects are checked after the loop, where the
    // folder that was named as a target must still be empty.
    if (c.ok) {
      EXPECT_EQ(ReadFile(c.to), c.expect);
    }
  }
  // Copying a file onto itself, directly or through a link, must not empty it by opening the
  // target for writing first.
  EXPECT_EQ(ReadFile(t / "src.txt"), "source");
  EXPECT_EQ(ReadFile(t / "outside/victim"), "victim");
  EXPECT_FALSE(IsLink(t / "out"));  // replaced by the copy, not written through
  EXPECT_EQ(List(t / "folder").size(), 0u);
}

// ---- scans ----

class FileOpsScanTree : public ::testing::Test {
protected:
  TempDir t;
  void SetUp() override {
    // Folders ending in ".app" are listed but closed to a scan, so the tree holds one at the top
    // and one further down, each with a text file that must not turn up. The two links cover a
    // folder reached twice and a link that leads nowhere.
    t.Dir("root/sub/Y.app/inside");
    t.Dir("root/X.app/Contents");
    t.File("root/a.txt", "");
    t.File("root/b.cfg", "");
    t.File("root/sub/c.txt", "");
    t.File("root/X.app/inner.txt", "");
    t.File("root/sub/Y.app/y.txt", "");
    t.Link("root/to_sub", "sub");
    t.Link("root/loop", "loop");
  }
};

TEST_F(FileOpsScanTree, FilesTable) {
  struct Case {
    const wchar_t* mask;
    bool recursive;
    std::set<std::string> expect;
  } cases[] = {
      {L"*.txt", false, {"root/a.txt"}},
      {L"*.txt", true, {"root/a.txt", "root/sub/c.txt"}},  // never inside ".app", never through a link
      {L"?.cfg", true, {"root/b.cfg"}},
      {L"*", false, {"root/a.txt", "root/b.cfg", "root/to_sub", "root/loop"}},  // links count as files
      {nullptr, false, {"root/a.txt", "root/b.cfg", "root/to_sub", "root/loop"}},
      {L"*.none", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask ? U(c.mask) : "null");
    Container<WFILE> files;
    // A scan that finds nothing still succeeds; the result tells whether the listing was complete,
    // not whether something matched. A null mask behaves like "*".
    EXPECT_TRUE(SysIO::ScanFiles(files, t.Wide("root").c_str(), c.mask, c.recursive));
    EXPECT_EQ(Paths(files, t), c.expect);
  }
  Container<WFILE> files;
  // A missing folder counts as an empty one, so callers need no test of their own before they
  // scan.
  EXPECT_TRUE(SysIO::ScanFiles(files, t.Wide("missing").c_str(), L"*", true));
  EXPECT_EQ(files.count, 0);
}

TEST_F(FileOpsScanTree, DirectoriesTable) {
  struct Case {
    std::string folder;
    const wchar_t* mask;
    bool recursive;
    std::set<std::string> expect;
  } cases[] = {
      {"root", L"*", false, {"root/sub", "root/X.app"}},
      {"root", L"*", true, {"root/sub", "root/X.app", "root/sub/Y.app"}},  // ".app" listed, not entered
      {"root", L"*.app", true, {"root/X.app", "root/sub/Y.app"}},
      {"root/", L"s*", true, {"root/sub"}},  // no doubled "/"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + U(c.mask));
    Container<WDIR> dirs;
    // With the mask "s*" the scan still has to go through folders that do not match, since the
    // mask chooses what is listed. The row "root/" shows that a slash at the end is not doubled in
    // the paths.
    EXPECT_TRUE(SysIO::ScanDirectories(dirs, t.Wide(c.folder).c_str(), c.mask, c.recursive));
    EXPECT_EQ(Paths(dirs, t), c.expect);
    for (WDIR* d : dirs) EXPECT_EQ(U(d->path).substr(U(d->path).rfind('/') + 1), U(d->name));
  }
}

TEST(FileOpsScan, EntriesThatDoNotFitAreReportedNotSkipped) {
  TempDir t;
  // A chain of folders whose path comes close to the platform's limit.
  int fd = open(t.path.c_str(), O_RDONLY | O_DIRECTORY);
  std::string deep = t.path;
  const std::string part(200, 'd');
  // Each round adds a slash and 200 letters, 201 characters in all, and the loop stops before the
  // path would reach 3900. Folders are made relative to an open handle, so no call here needs the
  // long path.
  while (deep.size() + 201 < 3900) {
    ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    deep += "/" + part;
  }
  // 254 characters are allowed for a single name, but together with the deep folder the full path
  // no longer fits. The short names beside it do fit, so the scan meets both kinds in one folder.
  const std::string longName = std::string(250, 'f') + ".txt";
  close(openat(fd, longName.c_str(), O_CREAT | O_WRONLY, 0644));
  close(openat(fd, "short.txt", O_CREAT | O_WRONLY, 0644));
  close(openat(fd, "bad\xFF.txt", O_CREAT | O_WRONLY, 0644));  // no UTF-8 name, listed as it is

  Container<WFILE> files;
  // The result is false because one entry could not be represented, yet the other two are still
  // delivered. A caller must therefore not take the list as complete without looking at the return
  // value.
  EXPECT_FALSE(SysIO::ScanFiles(files, W(deep).c_str(), L"*", false));
  ASSERT_EQ(files.count, 2);
  std::set<std::string> listed{U(files[0]->path), U(files[1]->path)};
  EXPECT_EQ(listed, (std::set<std::string>{deep + "/short.txt", deep + "/bad\xFF.txt"}));

  Container<WFILE> all;
  EXPECT_FALSE(SysIO::ScanFiles(all, t.Wide().c_str(), L"*.txt", true));
  EXPECT_EQ(all.count, 2);

  TempDir dst;
  // A tree copy relies on such a listing, so it has to fail as well instead of reporting a copy
  // that lacks a file.
  EXPECT_FALSE(SysIO::CpyDirContent(W(deep).c_str(), dst.Wide().c_str(), FileOvr_Overwrite, nullptr));
  // Removes the entry through the folder's handle, where the short relative name is enough.
  unlinkat(fd, longName.c_str(), 0);
  close(fd);
}

// ---- trees ----

class FileOpsTrees : public ::testing::Test {
protected:
  TempDir t;
  void SetUp() override {
    // The tree has six files, one link and three folders; the counts in the tests below rest on
    // these numbers. The names hold a blank, quotes, a leading dash and characters outside ASCII,
    // which would break a copy that goes through a shell command.
    t.Dir("src/sub/deeper");
    t.Dir("src/empty");
    t.File("src/a b.txt", "blank");
    t.File("src/q\"uote's.txt", "quotes");
    t.File("src/-dash.txt", "dash");
    t.File("src/\xC3\xBCn\xC3\xAF \xF0\x9F\x98\x80.txt", "unicode");
    t.File("src/sub/s.txt", "s");
    t.File("src/sub/deeper/d.txt", "d");
    t.Link("src/link", "sub/s.txt");
    t.Dir("dst");
  }
};

TEST_F(FileOpsTrees, CpyDirContentCopiesEverythingAndReportsEachEntry) {
  Recorder rec(t);
  ASSERT_TRUE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("dst").c_str(), FileOvr_Overwrite, &rec));
  // Written in byte order to match Sorted: "-" comes before letters, and the UTF-8 name comes
  // after the ASCII ones.
  const std::vector<std::string> expect = {
      "copy src/-dash.txt > dst/-dash.txt",
      "copy src/a b.txt > dst/a b.txt",
      "copy src/link > dst/link",
      "copy src/q\"uote's.txt > dst/q\"uote's.txt",
      "copy src/sub/deeper/d.txt > dst/sub/deeper/d.txt",
      "copy src/sub/s.txt > dst/sub/s.txt",
      "copy src/\xC3\xBCn\xC3\xAF \xF0\x9F\x98\x80.txt > dst/\xC3\xBCn\xC3\xAF \xF0\x9F\x98\x80.txt",
      "mkdir dst/empty",
      "mkdir dst/sub",
      "mkdir dst/sub/deeper",
  };
  EXPECT_EQ(rec.Sorted(), expect);
  // A folder has to be made and reported before anything is copied into it, which the sorted
  // comparison above cannot show.
  EXPECT_LT(rec.IndexOf("mkdir dst/sub"), rec.IndexOf("copy src/sub/s.txt > dst/sub/s.txt"));
  EXPECT_EQ(ReadFile(t / "dst/a b.txt"), "blank");
  EXPECT_EQ(ReadFile(t / "dst/\xC3\xBCn\xC3\xAF \xF0\x9F\x98\x80.txt"), "unicode");
  EXPECT_EQ(ReadFile(t / "dst/sub/deeper/d.txt"), "d");
  ASSERT_TRUE(IsLink(t / "dst/link"));  // copied as what it is
  // The link keeps its relative text. Inside the copy it therefore leads to the copied "sub/s.txt"
  // and not back into the source.
  EXPECT_EQ(std::filesystem::read_symlink(t / "dst/link").string(), "sub/s.txt");

  // Again, keeping existing files: nothing is created, so nothing is reported.
  t.File("dst/a b.txt", "user edit");
  Recorder keep(t);
  ASSERT_TRUE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("dst").c_str(), FileOvr_Keep, &keep));
  EXPECT_TRUE(keep.lines.empty());
  EXPECT_EQ(ReadFile(t / "dst/a b.txt"), "user edit");

  // Overwriting: every file again, no folder.
  Recorder over(t);
  ASSERT_TRUE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("dst").c_str(), FileOvr_Overwrite, &over));
  // Seven lines are the six files and the link. The folders already stand, so they are not made
  // again and bring no callback.
  EXPECT_EQ(over.lines.size(), 7u);
  EXPECT_EQ(ReadFile(t / "dst/a b.txt"), "blank");

  // Onto itself: nothing changes and nothing is reported.
  Recorder self(t);
  EXPECT_TRUE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("src").c_str(), FileOvr_Overwrite, &self));
  EXPECT_TRUE(self.lines.empty());
  EXPECT_EQ(ReadFile(t / "src/sub/s.txt"), "s");
}

TEST_F(FileOpsTrees, CpyDirContentStaysInsideItsTrees) {
  t.Dir("outside");
  t.Link("dst/sub", t / "outside");  // a link where the copy needs a folder
  Recorder rec(t);
  // The copy must not follow the link and write "s.txt" outside the destination. It fails as a
  // whole and does not report a folder it did not make.
  EXPECT_FALSE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("dst").c_str(), FileOvr_Overwrite, &rec));
  EXPECT_EQ(List(t / "outside").size(), 0u);
  EXPECT_EQ(rec.IndexOf("mkdir dst/sub"), -1);

  // A destination inside the source would copy into itself without end.
  Recorder inner(t);
  // The refusal must come before the first change: the report stays empty and "sub" holds just
  // what it held before.
  EXPECT_FALSE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("src/sub").c_str(), FileOvr_Overwrite, &inner));
  EXPECT_TRUE(inner.lines.empty());
  EXPECT_EQ(List(t / "src/sub"), (std::vector<std::string>{"deeper", "s.txt"}));

  // A source that does not exist copies nothing.
  EXPECT_TRUE(SysIO::CpyDirContent(t.Wide("none").c_str(), t.Wide("dst").c_str(), FileOvr_Overwrite, nullptr));
}

TEST_F(FileOpsTrees, DelDirContentBySrcRemovesOnlyTheSourcesFiles) {
  ASSERT_TRUE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("dst").c_str(), FileOvr_Overwrite, nullptr));
  // The user's files, one at the top and one deep inside a copied folder. The deep one also keeps
  // "sub" and "deeper" from becoming empty.
  t.File("dst/user.txt", "mine");
  t.File("dst/sub/deeper/user.txt", "mine too");
  struct Case {
    bool removeFolders;
    std::vector<std::string> left;
  } cases[] = {
      {false, {"empty", "sub", "user.txt"}},
      {true, {"sub", "user.txt"}},  // "sub" still holds a user's file below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removeFolders);
    // Fills the destination again, because the row before has deleted the copied files. The user's
    // files are not in the source and are left alone by the copy.
    ASSERT_TRUE(SysIO::CpyDirContent(t.Wide("src").c_str(), t.Wide("dst").c_str(), FileOvr_Overwrite, nullptr));
    Recorder rec(t);
    // The source serves as a list of names: whatever has a counterpart there is deleted. With
    // folders included, "empty" goes, while "sub" stays because a folder is removed only when
    // nothing is left in it.
    EXPECT_TRUE(SysIO::DelDirContentBySrc(t.Wide("src").c_str(), t.Wide("dst").c_str(), c.removeFolders, &rec));
    EXPECT_EQ(List(t / "dst"), c.left);
    EXPECT_EQ(List(t / "dst/sub/deeper"), std::vector<std::string>{"user.txt"});
    EXPECT_FALSE(Exists(t / "dst/sub/s.txt"));
    EXPECT_NE(rec.IndexOf("del dst/sub/deeper/d.txt"), -1);
    EXPECT_NE(rec.IndexOf("del dst/link"), -1);
    EXPECT_EQ(rec.IndexOf("del dst/sub"), -1);  // it could not be removed
    // The two sides agree for both rows: the folder is reported exactly when folders were to be
    // removed.
    EXPECT_EQ(rec.IndexOf("del dst/empty") != -1, c.removeFolders);
  }
  EXPECT_EQ(ReadFile(t / "src/sub/s.txt"), "s");
}

TEST_F(FileOpsTrees, DelDirContentBySrcNeverEntersALink) {
  t.Dir("outside/deeper");
  // The names below the link equal those in the source's "sub". A deletion that went through the
  // link would find them and remove files outside the destination.
  t.File("outside/s.txt", "not yours");
  t.File("outside/deeper/d.txt", "not yours");
  t.Link("dst/sub", t / "outside");
  Recorder keep(t);
  EXPECT_TRUE(SysIO::DelDirContentBySrc(t.Wide("src").c_str(), t.Wide("dst").c_str(), false, &keep));
  EXPECT_TRUE(IsLink(t / "dst/sub"));
  Recorder remove(t);
  EXPECT_TRUE(SysIO::DelDirContentBySrc(t.Wide("src").c_str(), t.Wide("dst").c_str(), true, &remove));
  // The link stands where the source has a folder, so it is treated like a folder: kept in the
  // first call, removed itself in the second. Nothing else of the source exists in the
  // destination, so this is the whole report.
  EXPECT_EQ(remove.lines, std::vector<std::string>{"del dst/sub"});
  EXPECT_FALSE(Exists(t / "dst/sub"));
  EXPECT_EQ(ReadFile(t / "outside/s.txt"), "not yours");
  EXPECT_EQ(ReadFile(t / "outside/deeper/d.txt"), "not yours");
}

TEST_F(FileOpsTrees, DelDirRecursiveReportsEachEntryAfterRemovingIt) {
  t.Dir("outside");
  t.File("outside/keep.txt", "keep");
  t.Link("src/sub/out", t / "outside");
  t.Link("src/loop", "loop");
  Recorder rec(t);
  ASSERT_TRUE(SysIO::DelDirRecursive(t.Wide("src").c_str(), &rec));
  EXPECT_FALSE(Exists(t / "src"));
  EXPECT_EQ(ReadFile(t / "outside/keep.txt"), "keep");
  // The ten entries of the fixture, the two links added here and the folder itself make 13.
  EXPECT_EQ(rec.lines.size(), 13u);
  EXPECT_EQ(rec.lines.back(), "del src");
  // Contents go before the folder that holds them, since a folder can only be removed when empty.
  // The report follows that order and ends with the top folder.
  EXPECT_LT(rec.IndexOf("del src/sub/deeper/d.txt"), rec.IndexOf("del src/sub/deeper"));
  EXPECT_LT(rec.IndexOf("del src/sub/deeper"), rec.IndexOf("del src/sub"));
  EXPECT_NE(rec.IndexOf("del src/sub/out"), -1);

  // A link given as the folder is removed itself; what it names stays.
  t.Link("alias", t / "outside");
  Recorder alias(t);
  EXPECT_TRUE(SysIO::DelDirRecursive(t.Wide("alias").c_str(), &alias));
  EXPECT_EQ(alias.lines, std::vector<std::string>{"del alias"});
  EXPECT_EQ(ReadFile(t / "outside/keep.txt"), "keep");
}

TEST(FileOpsRefusals, DelDirRecursiveRefusesDangerousFolders) {
  TempDir t;
  t.Dir("home/user/Library");
  t.File("home/user/Library/prefs", "p");
  // Puts the home folder inside the test folder, so the refusals can be tried without any danger
  // to the real one. The deletion asks the environment, so the variable has to be set before the
  // calls.
  ScopedEnv home("HOME", (t / "home/user").c_str());
  t.Link("home_alias", t / "home/user");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string parentOfTmp = t.path.substr(0, t.path.rfind('/'));
  // Besides an empty and a relative name the rows spell the root and the home folder in several
  // ways: with doubled or closing slashes, with "." and "..", from above and through a link. A
  // comparison of the plain texts would miss most of these.
  const std::string cases[] = {
      "",
      "relative/folder",
      "/",
      "//",
      "/tmp/..",
      t / "home/user",
      t / "home/user/",
      t / "home/user/.",
      t / "home",       // above the home folder
      t.path,           // further above
      t / "home_alias",  // the home folder through a link
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    Recorder rec(t);
    EXPECT_FALSE(SysIO::DelDirRecursive(W(c).c_str(), &rec));
    // An empty report matters as much as the refusal: the check comes first and not after some
    // entries have already gone.
    EXPECT_TRUE(rec.lines.empty());
  }
  EXPECT_FALSE(SysIO::DelDirRecursive(nullptr, nullptr));
  EXPECT_EQ(ReadFile(t / "home/user/Library/prefs"), "p");
  EXPECT_TRUE(IsLink(t / "home_alias"));
  // A folder inside the home folder may be deleted, which shows that the refusal covers the home
  // folder and what lies above it but not all that it holds.
  EXPECT_TRUE(SysIO::DelDirRecursive(t.Wide("home/user/Library").c_str(), nullptr));
}

// ---- programs ----

const char* const kRecorder =
    "#!/bin/sh\n"
    "out=\"$VORNA_TEST_RECORD\"\n"
    "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

std::string Plist(const std::string& executable) {
  // The wanted key comes second, after another key with a string of its own, so a reader that
  // takes the first string it sees would start the wrong program.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleIdentifier</key>\n\t<string>com.newtek.LightWave.Modeler</string>\n"
         "\t<key>CFBundleExecutable</key>\n\t<string>" +
         executable + "</string>\n</dict>\n</plist>\n";
}

void MakeProgram(const std::string& path) {
  // The script writes its record under a ".part" name and then renames it. A waiting test
  // therefore sees either no record or a complete one.
  WriteFile(path, kRecorder);
  EXPECT_EQ(chmod(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
}

void MakeBundle(const TempDir& t, const std::string& bundle, const std::string& plist) {
  t.Dir(bundle + "/Contents/MacOS");
  // An empty text leaves the property list out altogether. The program is put in place in any
  // case, so a bundle is refused because of its list and not for want of a program.
  if (!plist.empty()) t.File(bundle + "/Contents/Info.plist", plist);
  MakeProgram(t / (bundle + "/Contents/MacOS/Modeler"));
}

TEST(FileOpsPrograms, ExecuteTable) {
  TempDir t;
  const std::string quoted = "My \"Light\" 'Wave' -x.app";
  MakeBundle(t, quoted, Plist("Modeler"));
  // The executable's name climbs out of the bundle with "..". It must be refused, since a bundle
  // may only name a program of its own.
  MakeBundle(t, "Escape.app", Plist("../../../../bin/sh"));
  MakeBundle(t, "NoPlist.app", "");
  MakeBundle(t, "Binary.app", std::string("bplist00\xD1\x01\x02", 11));
  MakeProgram(t / "-tool");
  t.Dir("bin");
  MakeProgram(t / "bin/xdg-open");  // documents go to the default program
  t.File("notes.txt", "a document");
  t.File("-doc.txt", "a document");
  // The test's "bin" comes first, so the recording script stands in for the system's document
  // opener. The rest of the search path stays, because the scripts need their usual tools.
  const std::string pathVar = t / "bin" + ":" + std::getenv("PATH");
  ScopedEnv path("PATH", pathVar.c_str());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Needed for the row that names "-doc.txt" without a folder. Such a name has to reach the opener
  // as "./-doc.txt".
  ASSERT_EQ(chdir(t.path.c_str()), 0);
  struct Case {
    std::string target;
    const wchar_t* args;
    bool ok;
    std::string record;
  } cases[] = {
      {t / quoted, L"-drop -window_pos 10 20", true,
       t / (quoted + "/Contents/MacOS/Modeler") + "\n[-drop]\n[-window_pos]\n[10]\n[20]\n"},
      {t / quoted, L"", true, t / (quoted + "/Contents/MacOS/Modeler") + "\n"},
      {t / "-tool", L"  two   words ", true, t / "-tool" + "\n[two]\n[words]\n"},
      {t / "-tool", L"$(touch pwned) ;rm", true, t / "-tool" + "\n[$(touch]\n[pwned)]\n[;rm]\n"},
      {t / "notes.txt", L"not passed", true, t / "bin/xdg-open" + "\n[" + t / "notes.txt" + "]\n"},
      {"-doc.txt", L"", true, t / "bin/xdg-open" + "\n[./-doc.txt]\n"},  // never read as an option
      {t / "Escape.app", L"", false, ""},
      {t / "NoPlist.app", L"", false, ""},
      {t / "Binary.app", L"", false, ""},
      {t / "missing.app", L"", false, ""},
      {"", L"", false, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // A separate record for each row, so a record from an earlier start cannot satisfy the wait of
    // a later one.
    const std::string record = t / ("record" + std::to_string(n++));
    ScopedEnv env("VORNA_TEST_RECORD", record.c_str());
    // Arguments are split at blanks and passed as they are, without a shell: "$(touch pwned) ;rm"
    // arrives as three plain words. A document gets none of them; the opener receives just its
    // path.
    EXPECT_EQ(SysIO::Execute(Path<wchar_t>(W(c.target).c_str()), DynamicString<wchar_t>(c.args), true), c.ok);
    if (!c.ok) continue;
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadFile(record), c.record);
  }
  // This file would exist if one of the arguments had been run as a shell command.
  EXPECT_FALSE(Exists(t / "pwned"));
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(FileOpsPrograms, ExecuteWatchesTheProgramItStarted) {
  TempDir t;
  // Notes its pid, then runs until the file "go" exists.
  const std::string program = t / "waits", pidFile = t / "pid", go = t / "go";
  // The script writes its process number under a temporary name and renames it, so the test does
  // not read half a number. It then waits for the file "go", which lets the test decide when it
  // ends.
  WriteFile(program, "#!/bin/sh\necho $$ > '" + pidFile + ".part' && mv '" + pidFile + ".part' '" + pidFile +
                         "'\nwhile [ ! -e '" + go + "' ]; do sleep 0.05; done\nexit 3\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  struct Go {  // however the test ends, no program is left running
    std::string path;
    // The guard is declared after the test folder and is therefore destroyed before it, while the
    // file can still be written. It also works when an assertion leaves the test early.
    ~Go() { WriteFile(path, ""); }
  } release{go};
  const auto start = [&](LaunchedProgram& watch) {
    // Takes away the number of the previous start; otherwise the wait would end at once and return
    // the old process.
    std::filesystem::remove(pidFile);
    const bool ok = SysIO::Execute(Path<wchar_t>(W(program).c_str()), DynamicString<wchar_t>(L""), false, &watch);
    return ok && WaitForFile(pidFile) ? static_cast<pid_t>(std::stol(ReadFile(pidFile))) : 0;
  };
  const auto gone = [](pid_t pid) {
    // Signal 0 only asks whether the process exists. A zombie still exists, so the error ESRCH
    // proves that the ended program has also been collected.
    return test_support::PollUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; });
  };

  LaunchedProgram watch;
  EXPECT_FALSE(watch.Running());  // nothing started
  const pid_t first = start(watch);
  ASSERT_GT(first, 0);
  EXPECT_TRUE(watch.Running());
  WriteFile(go, "");
  EXPECT_TRUE(test_support::PollUntil([&] { return !watch.Running(); }));
  EXPECT_TRUE(gone(first));  // reaped, no zombie left
  // Asking again after the program has been collected must still answer no, without waiting for a
  // process that is no longer there.
  EXPECT_FALSE(watch.Running());

  // A start that fails empties the watch, while the program it watched runs on.
  std::filesystem::remove(go);
  const pid_t second = start(watch);
  ASSERT_GT(second, 0);
  EXPECT_TRUE(watch.Running());
  // The watch is emptied even though the start failed, so it does not go on answering for the
  // earlier program. That program is not stopped by this, as the next checks show.
  EXPECT_FALSE(SysIO::Execute(Path<wchar_t>(W(t / "missing").c_str()), DynamicString<wchar_t>(L""), false, &watch));
  EXPECT_FALSE(watch.Running());
  EXPECT_EQ(kill(second, 0), 0);
  WriteFile(go, "");
  // Nobody watches the second program any more, yet it must be collected after its end and not
  // stay as a zombie.
  EXPECT_TRUE(gone(second));
}

TEST(FileOpsPrograms, PlistStringTable) {
  const std::string head = "<?xml version=\"1.0\"?><plist><dict>";
  struct Case {
    std::string text;
    bool ok;
    std::string value;
  } cases[] = {
      {head + "<key>K</key><string>v</string></dict></plist>", true, "v"},
      {head + "<key>Other</key><string>x</string><key>K</key>\n <string>a&amp;b&#x41;&#66;&lt;</string></dict></plist>", true,
       "a&bAB<"},
      {head + "<key>K</key><string>caf&#xE9;</string></dict></plist>", true, "caf\xC3\xA9"},
      {head + "<key>K</key><string></string>", false, ""},
      {head + "<key>K</key><integer>1</integer>", false, ""},
      {head + "<key>K</key><string>a&#0;b</string>", false, ""},
      {head + "<key>K</key><string>a&bogus;</string>", false, ""},
      {head + "<key>K</key><string>open", false, ""},
      {head + "<key>Missing</key><string>x</string>", false, ""},
      {"bplist00<key>K</key><string>v</string>", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DynamicString<char> value("before");
    // In the second row "&#x41;" is A by its hexadecimal code and "&#66;" is B by its decimal one,
    // so the value reads "a&bAB<". A character zero, an unknown entity, an unclosed or empty
    // string and a value of another type are refused.
    EXPECT_EQ(PlistXmlString(c.text.data(), c.text.size(), "K", value), c.ok);
    // A refusal leaves the old value standing, so a caller that ignores the result does not get a
    // half-read name.
    EXPECT_STREQ(value.data, c.ok ? c.value.c_str() : "before");
  }
}

TEST(FileOpsPrograms, CurrentExeIsTheEnclosingBundle) {
  Path<wchar_t> p(L"unchanged");
  EXPECT_FALSE(SysIO::PathToCurrentExe(p));  // the test program lies in no ".app" folder
  EXPECT_EQ(std::wstring(p.data), L"unchanged");

  // The bundle's folder keeps every character and byte of its name.
  for (const char* folder : {"Install Dir", "Install \xF0\x9F\x8E\xA8 \xF0\xA0\x80\x8B Fran\xE7" "ais"}) {
    SCOPED_TRACE(folder);
    TempDir t;
    const std::string bundle = t / folder + "/VORNA Installer.app";
    t.Dir(std::string(folder) + "/VORNA Installer.app/Contents/MacOS");
    const std::string exe = bundle + "/Contents/MacOS/vorna";
    // Copies the running test program itself into the bundle, since the answer depends on where
    // the asking program lies.
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), exe);
    chmod(exe.c_str(), 0755);
    const std::string out = t / "answer";
    // The started copy inherits this variable, and kExeProbe then writes the answer to the named
    // file and leaves before any test begins.
    ScopedEnv probe("VORNA_TEST_EXE_PROBE", out.c_str());
    Spawn run;
    run.Add(exe.c_str());
    ASSERT_EQ(run.Run(exe.c_str(), nullptr), 0);
    // The answer is the ".app" folder and not the program inside it. The comparison is made on
    // bytes, so the lone 0xE7 in the second folder's name must survive the way to wide text and
    // back.
    EXPECT_EQ(ReadFile(out), bundle);
  }
}

}  // namespace

// ---- the steps of a commit ----

TEST(FileOpsCommit, MovingStepsTellTheirOutcome) {
  TempDir t;
  t.Dir("a");
  t.File("a/old", "old");
  t.Dir("b");
  t.File("b/new", "new");
  t.File("file", "f");
  const std::wstring a = t.Wide("a"), b = t.Wide("b"), none = t.Wide("none"), file = t.Wide("file");
  struct Case {
    const char* what;
    // Both steps have the same form, so one table can drive them and compare their outcomes.
    int (*step)(const wchar_t*, const wchar_t*);
    std::wstring from, to;
    int result;
  } cases[] = {
      {"exchange of two folders", &SysIO::ExchangeEntries, a, b, StepResult_Ok},
      {"exchange with nothing", &SysIO::ExchangeEntries, a, none, StepResult_Missing},
      {"rename onto a folder", &SysIO::RenameNoReplace, a, b, StepResult_Exists},
      {"rename onto a file", &SysIO::RenameNoReplace, file, a, StepResult_Exists},
      {"rename of nothing", &SysIO::RenameNoReplace, none, t.Wide("other"), StepResult_Missing},
      {"rename where nothing stands", &SysIO::RenameNoReplace, file, none, StepResult_Ok},
  };
  // The rows share their folders and must run in this order. "none" has to be missing for the
  // second row and is filled only by the last, which moves "file" there. The checks after the loop
  // read the state that all rows together have left.
  for (const Case& c : cases) EXPECT_EQ(c.step(c.from.c_str(), c.to.c_str()), c.result) << c.what;
  // "new" was made in "b" and is now found in "a". The refused renames in between changed nothing,
  // or these files would be gone.
  EXPECT_EQ(ReadFile(t / "a/new"), "new");  // the exchange swapped the two
  EXPECT_EQ(ReadFile(t / "b/old"), "old");
  EXPECT_EQ(ReadFile(t / "none"), "f");
  EXPECT_EQ(SysIO::EntryKind(a.c_str()), Entry_Folder);
  EXPECT_EQ(SysIO::EntryKind(none.c_str()), Entry_File);
  EXPECT_EQ(SysIO::EntryKind(file.c_str()), Entry_None);
  EXPECT_TRUE(SysIO::FlushFileSystem(a.c_str()));
  EXPECT_TRUE(SysIO::FlushFolder(a.c_str()));
  // A file is not a folder, so the call refuses it; success for anything that can be opened would
  // hide a wrong path.
  EXPECT_FALSE(SysIO::FlushFolder(file.c_str()));

  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  t.Dir("mnt");
  ASSERT_EQ(mount("tmpfs", (t / "mnt").c_str(), "tmpfs", 0, "size=1m"), 0);
  t.Dir("mnt/inside");
  EXPECT_FALSE(SysIO::SameMount(t.Wide("mnt").c_str(), a.c_str()));
  EXPECT_TRUE(SysIO::SameMount(t.Wide("mnt/inside").c_str(), t.Wide("mnt").c_str()));
  // An exchange or a rename works within one mounted file system. Across the border it must answer
  // Unsupported, so that a caller can tell this from a missing or an occupied place and choose
  // another way.
  EXPECT_EQ(SysIO::ExchangeEntries(t.Wide("mnt/inside").c_str(), a.c_str()), StepResult_Unsupported);
  EXPECT_EQ(SysIO::RenameNoReplace(t.Wide("mnt/inside").c_str(), t.Wide("across").c_str()), StepResult_Unsupported);
  EXPECT_EQ(SysIO::ExchangeEntries(t.Wide("mnt").c_str(), b.c_str()), StepResult_Unsupported);  // a mount point
  umount2((t / "mnt").c_str(), MNT_DETACH);
}

TEST(FileOpsCommit, AStagedTextReplacesNothingUntilItIsPutInPlace) {
  TempDir t;
  t.File("config", "old text");
  chmod((t / "config").c_str(), 0640);
  t.Link("link", t / "config");
  Path<wchar_t> target, staged;
  // Staging follows the link and gives back two places: the real file that is to change and the
  // finished new text beside it. Nothing visible has happened yet, so a caller can still stop
  // here.
  ASSERT_EQ(SysIO::StageTextUTF8File(t.Wide("link").c_str(), DynamicString<char>("new text"), target, staged), 0);
  EXPECT_EQ(U(target.data), t / "config");  // the link's file
  EXPECT_EQ(ReadFile(t / "config"), "old text");
  EXPECT_EQ(ReadFile(U(staged.data)), "new text");
  struct stat st;
  ASSERT_EQ(stat(U(staged.data).c_str(), &st), 0);
  // The staged file already has the mode of the file it will replace, since the exchange swaps
  // whole entries and changes no rights.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(SysIO::ExchangeEntries(staged.data, target.data), StepResult_Ok);
  EXPECT_EQ(ReadFile(t / "config"), "new text");
  // After the exchange the staged name holds the old text. A caller can undo the step by
  // exchanging once more, or has to delete that file itself.
  EXPECT_EQ(ReadFile(U(staged.data)), "old text");
  EXPECT_EQ(SysIO::StageTextUTF8File(t.Wide("missing/config").c_str(), DynamicString<char>("x"), target, staged),
            FileResult_NoOpenWrite);
}

// Places the system hands back (a link's resolved path, a written file's real path, a
// folder's entries) keep every character of their names and every byte that is not UTF-8.
TEST(FileOpsCommit, PlacesReadBackFromTheSystemKeepTheirWholeNames) {
  // Characters beyond the first 65536, which take four bytes in UTF-8, at the start, at the end
  // and alone, and two names whose bytes are not UTF-8 at all. A conversion that cut or replaced
  // them would name another place.
  const char* const folders[] = {
      "plain", "\xF0\x9F\x93\xA6 plug-ins", "lang \xF0\x9F\x8E\xA8", "\xF0\xA0\x80\x8B", "Fran\xE7" "ais", "\xFF\xFE",
  };
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    TempDir t;
    ASSERT_TRUE(t.Dir(std::string(folder) + "/RealV"));
    ASSERT_TRUE(t.File(std::string(folder) + "/config", "old"));
    ASSERT_TRUE(t.Link("to_real", std::string(folder) + "/RealV"));
    ASSERT_TRUE(t.Link("config", std::string(folder) + "/config"));
    // The temporary folder may itself be reached through a link, so the expected path is resolved
    // by the system too. realpath allocates the text, and it is freed once it has been copied.
    char* real = realpath((t / folder).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string inside = real;
    free(real);

    Path<wchar_t> resolved;
    ASSERT_TRUE(SysIO::ResolvedPath(Path<wchar_t>(t.Wide("to_real").c_str()), resolved));
    EXPECT_EQ(U(resolved.data), inside + "/RealV");

    Path<wchar_t> target, staged;
    ASSERT_EQ(SysIO::StageTextUTF8File(t.Wide("config").c_str(), DynamicString<char>("new"), target, staged), 0);
    EXPECT_EQ(U(target.data), inside + "/config");
    EXPECT_EQ(ReadFile(U(staged.data)), "new");
    ASSERT_EQ(SysIO::ExchangeEntries(staged.data, target.data), StepResult_Ok);
    const std::string config = t / folder + "/config";
    EXPECT_EQ(ReadFile(config), "new");
    // After the exchange this name holds the old text. It is deleted here, or the listing below
    // would find a third entry.
    EXPECT_TRUE(SysIO::DelFile(staged.data));
    ASSERT_EQ(SysIO::WriteTextUTF8FileFromDACSTR(t.Wide("config").c_str(), DynamicString<char>("newer")), 0);
    EXPECT_EQ(ReadFile(config), "newer");
    EXPECT_TRUE(IsLink(t / "config"));
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(t / folder)) left.insert(e.path().filename().string());
    // The listing reads the raw bytes from the system, without the conversions under test.
    EXPECT_EQ(left, (std::set<std::string>{"RealV", "config"}));  // no temporary stays

    ASSERT_TRUE(t.File(std::string(folder) + "/RealV/" + folder + ".txt", "x"));
    Container<WFILE> files;
    EXPECT_TRUE(SysIO::ScanFiles(files, t.Wide(folder).c_str(), L"*.txt", true));
    ASSERT_EQ(files.count, 1);
    // The folder's name occurs twice in this path, as a folder and as part of the file's name, so
    // both the path and the separate name field are tested with the same difficult bytes.
    EXPECT_EQ(U(files[0]->path), t / folder + "/RealV/" + folder + ".txt");
    EXPECT_EQ(U(files[0]->name), std::string(folder) + ".txt");
  }
}

TEST(FileOpsCommit, ALockFileIsHeldByOneHandleAtATime) {
  TempDir t;
  const std::wstring path = t.Wide("run.lock");
  // Two handles on one file within the same process. Opening takes no lock, so both succeed, and
  // the lock belongs to a handle and not to the process.
  const int first = SysIO::OpenLockFile(path.c_str()), second = SysIO::OpenLockFile(path.c_str());
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ(SysIO::TryLockFile(first), 0);
  // The answers are 0 for a lock obtained, 1 for one held by another handle and 2 for a handle
  // that cannot be used. A caller can thus tell "busy" from "broken".
  EXPECT_EQ(SysIO::TryLockFile(second), 1);
  SysIO::CloseLockFile(first);
  // Closing the first handle has released its lock, with no separate call to unlock.
  EXPECT_EQ(SysIO::TryLockFile(second), 0);
  SysIO::CloseLockFile(second);
  t.File("plain", "");
  EXPECT_EQ(SysIO::OpenLockFile(t.Wide("plain/run.lock").c_str()), -1);
  EXPECT_EQ(SysIO::TryLockFile(-1), 2);
}

TEST(FileOpsCommit, LeadsThroughFollowsEveryLinkOnTheWay) {
  TempDir t;
  t.Dir("plugins/Vorna5/sub");
  t.Dir("other");
  t.Dir("elsewhere/Vorna5");
  t.Link("to_plugin", t / "plugins/Vorna5");
  t.Link("to_sub", "plugins/../plugins/./Vorna5/sub");  // relative, with "." and ".."
  t.Link("to_link", "to_plugin");                        // a link to a link
  t.Link("plugins/linked", t / "elsewhere/Vorna5");     // an entry that is itself a link
  t.Link("through_linked", "plugins/linked");
  t.Link("beside", "plugins");
  t.Link("loop_a", "loop_b");
  t.Link("loop_b", "loop_a");
  t.Link("nowhere", t / "gone");
  t.File("plugins/file", "");
  t.Link("up_from_file", "plugins/file/..");
  t.Link("to_staging", "plugins/.Vorna5.vorna-staging");  // not made yet
  // The question is whether the way to `path` passes through `entry`, not where it ends. For
  // "to_link/sub" the way goes to "to_plugin", on to "plugins/Vorna5" and then into "sub", so it
  // passes the entry. A way that loops or cannot be walked answers no.
  struct Case {
    const char* path;
    const char* entry;
    bool leads;
  } cases[] = {
      {"plugins/Vorna5", "plugins/Vorna5", true},
      {"plugins/Vorna5/sub", "plugins/Vorna5", true},
      {"to_plugin", "plugins/Vorna5", true},
      {"to_sub", "plugins/Vorna5", true},
      {"to_link", "plugins/Vorna5", true},
      {"to_link/sub", "plugins/Vorna5", true},
      {"beside/Vorna5", "plugins/Vorna5", true},
      {"through_linked", "plugins/linked", true},     // goes through the link itself
      {"through_linked", "elsewhere/Vorna5", true},   // and ends where it leads
      {"elsewhere/Vorna5", "plugins/linked", false},  // the link is not on this way
      {"plugins", "plugins/Vorna5", false},           // a folder above it
      {"other", "plugins/Vorna5", false},
      {"loop_a", "plugins/Vorna5", false},
      {"nowhere", "plugins/Vorna5", false},
      {"plugins/Vorna5", "gone", false},
      // ".." after a file: the system refuses the path
      {"plugins/file/../Vorna5", "plugins/Vorna5", false},
      {"up_from_file/Vorna5", "plugins/Vorna5", false},
      {"plugins/file/..", "plugins", false},
      // an entry not made yet: the way reaches its place
      {"to_staging", "plugins/.Vorna5.vorna-staging", true},
      {"to_staging/sub", "plugins/.Vorna5.vorna-staging", true},
      {"beside/.Vorna5.vorna-staging", "plugins/.Vorna5.vorna-staging", true},
      {"nowhere", "gone", true},
      {"nowhere/deeper", "gone", true},
      {"to_staging", "other/.Vorna5.vorna-staging", false},
      {"other/gone", "gone", false},
      {"to_plugin", "plugins/.Vorna5.vorna-staging", false},
  };
  // Both names are made absolute below the test folder. The link texts stay as they were written,
  // so relative links are resolved from the folder that holds them.
  for (const Case& c : cases)
    EXPECT_EQ(SysIO::LeadsThrough(t.Wide(c.path).c_str(), t.Wide(c.entry).c_str()), c.leads)
        << c.path << " through " << c.entry;
  EXPECT_FALSE(SysIO::LeadsThrough(nullptr, t.Wide("plugins").c_str()));
  EXPECT_FALSE(SysIO::LeadsThrough(t.Wide("plugins").c_str(), L""));
}

// Where a path lies as the system resolves it: in a folder as it stands, or in a new folder
// made at an entry's place.
TEST(FileOpsCommit, LiesInComparesPlacesAsTheSystemResolvesThem) {
  TempDir t;
  t.Dir("plugins/Vorna5/sub");
  t.Dir("other");
  t.Dir("elsewhere/Vorna5");
  t.Link("to_plugin", t / "plugins/Vorna5");
  t.Link("plugins/linked", t / "elsewhere/Vorna5");
  t.Link("through_linked", "plugins/linked/l10n");
  // The way enters "Vorna5" and leaves it again by "..", to end at "other/lang". LiesIn judges by
  // the final place, so this path is in "other" and not in "Vorna5", although its way leads
  // through it.
  t.Link("in_and_out", "plugins/Vorna5/../../other/lang");
  t.Link("to_future", "missing/Korvimo/Vorna5/l10n");  // nothing of it stands yet
  t.Link("into_staging", "other/.vorna-staging");
  t.Link("loop_a", "loop_b");
  t.Link("loop_b", "loop_a");
  t.File("plugins/file", "");
  struct Case {
    const char* path;
    const char* entry;
    // The two answers differ where a link stands at the entry's place or where nothing stands yet.
    // A path below "missing/Korvimo/Vorna5" cannot be in a folder that does not exist, but it
    // would be in one made there.
    bool now;       // in the entry as it stands
    bool inNew;     // in a new folder at the entry's place
  } cases[] = {
      {"plugins/Vorna5", "plugins/Vorna5", true, true},
      {"plugins/Vorna5/sub", "plugins/Vorna5", true, true},
      {"plugins/Vorna5/not_yet/deeper", "plugins/Vorna5", true, true},
      {"to_plugin/sub", "plugins/Vorna5", true, true},
      {"in_and_out", "plugins/Vorna5", false, false},  // through the folder and out again
      {"in_and_out", "other", true, true},
      {"through_linked", "plugins/linked", false, true},  // a link holds nothing; a new folder would
      {"through_linked", "elsewhere/Vorna5", true, true},
      {"plugins/linked/..", "elsewhere", true, true},     // ".." leaves the folder reached
      {"plugins/linked/..", "plugins", false, true},  // a new folder holds no link
      {"to_future", "missing/Korvimo/Vorna5", false, true},  // by its names below the last folder
      {"to_future", "missing/Korvimo/Other", false, false},
      {"missing/Korvimo/../Vorna5", "missing/Korvimo", false, false},
      {"into_staging", "other/.vorna-staging", false, true},
      {"plugins", "plugins/Vorna5", false, false},  // a folder above it
      {"other", "plugins/Vorna5", false, false},
      {"plugins/file", "plugins/file", true, true},
      {"plugins/file/../Vorna5", "plugins", false, true},  // refused now: a name after a file
      {"loop_a", "plugins", false, false},
      {"plugins/Vorna5", "plugins/file/x", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.entry);
    // One row, two questions: false asks about the entry as it is, true about a folder newly made
    // in its place.
    EXPECT_EQ(SysIO::LiesIn(t.Wide(c.path).c_str(), t.Wide(c.entry).c_str(), false), c.now);
    EXPECT_EQ(SysIO::LiesIn(t.Wide(c.path).c_str(), t.Wide(c.entry).c_str(), true), c.inNew);
  }
  EXPECT_FALSE(SysIO::LiesIn(nullptr, t.Wide("plugins").c_str(), true));
  EXPECT_FALSE(SysIO::LiesIn(t.Wide("plugins").c_str(), L"", true));

  Path<wchar_t> resolved;
  ASSERT_TRUE(SysIO::ResolvedPath(Path<wchar_t>(t.Wide("to_plugin/sub").c_str()), resolved));
  Path<wchar_t> real;
  ASSERT_TRUE(SysIO::ResolvedPath(Path<wchar_t>(t.Wide("plugins/Vorna5/sub").c_str()), real));
  // The way through the link and the direct one must give the same text, so resolved paths can be
  // compared as strings.
  EXPECT_STREQ(resolved.data, real.data);
  // Resolving needs the whole path to exist. LiesIn does not, which is why it can still judge
  // "to_future".
  EXPECT_FALSE(SysIO::ResolvedPath(Path<wchar_t>(t.Wide("to_future").c_str()), resolved));
}

// What a run takes away, by place and by identity: every way into a folder that goes (a link, a
// link into a folder of it, a bind mount of it), not a copy, a hard link of its file or what a
// removed link leads to; a replaced folder keeps what its replacement holds.
TEST(FileOpsCommit, TakenEntriesBreakEveryWayIntoWhatGoes) {
  TempDir t;
  t.Dir("gone/sub");
  t.File("gone/m", "m");
  t.File("gone/sub/m2", "m2");
  t.Dir("copy");
  t.File("copy/m", "m");
  t.Dir("keep");
  // A second name for the same file. Deleting "gone" removes one name and the content stays
  // reachable by the other, so a comparison of file identities alone would wrongly count it as
  // taken.
  ASSERT_EQ(link((t / "gone/m").c_str(), (t / "keep/m_hard").c_str()), 0);
  t.Link("to_gone", t / "gone");
  t.Link("to_sub", "gone/sub");
  t.Dir("replaced/old");
  t.File("replaced/m", "old m");
  t.File("replaced/old/m", "old");
  t.Dir("src");
  t.File("src/m", "new m");
  t.Link("to_old", "replaced/old");
  t.Dir("kept");
  t.File("kept/m", "m");
  t.Link("link_gone", "kept");
  t.Dir("bound");
  TakenEntries taken;
  // The second argument names what comes in place of the entry, and null means that it just goes.
  // A name that does not exist is accepted and takes nothing.
  EXPECT_TRUE(taken.Add(t.Wide("gone").c_str(), nullptr));
  // "m" also exists in "src", so it will stand there again after the replacement and is not taken
  // away. "old" has no counterpart, so it goes, by its own path and through the link "to_old". The
  // closing slash must make no difference.
  EXPECT_TRUE(taken.Add(t.Wide("replaced/").c_str(), t.Wide("src").c_str()));
  // The entry is a link, so only the way through it is lost. "kept/m" itself stays reachable by
  // its own name.
  EXPECT_TRUE(taken.Add(t.Wide("link_gone").c_str(), nullptr));
  EXPECT_TRUE(taken.Add(t.Wide("never was").c_str(), nullptr));
  struct Case {
    const char* path;
    bool away;
    bool bind = false;  // through `bound`, which gone is bound on
  } cases[] = {
      {"gone/m", true},          {"gone/sub/m2", true},   {"gone", true},          {"to_gone/m", true},
      {"to_sub/m2", true},       {"gone/../copy/m", true},  // no way through a folder that is gone
      {"copy/m", false},         {"keep/m_hard", false},  {"gone/missing", false},  // only what stands
      {"replaced/m", false},     {"replaced", false},     {"replaced/old/m", true}, {"to_old/m", true},
      {"link_gone/m", true},     {"kept/m", false},       {"src/m", false},        {"never was", false},
      {"bound/m", true, true},   {"bound/sub/m2", true, true},
  };
  test_support::TableRows rows(std::size(cases));
  struct Unmount {
    std::string at;  // a bind mount made here
    // Being declared after the test folder, this is undone first. If the mount still stood during
    // the cleanup, deleting below "bound" would reach into "gone".
    ~Unmount() {
      if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
    }
  } bind;
  for (const Case& c : cases) {
    if (c.bind && geteuid() != 0 && rows.Skip(c.path, "bind mounts need root")) continue;
    // Mounted once, at the first row that needs it. In this table those rows come last, so the
    // others are judged without the mount.
    if (c.bind && bind.at.empty()) {
      ASSERT_EQ(mount((t / "gone").c_str(), (t / "bound").c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
      bind.at = t / "bound";
    }
    EXPECT_EQ(taken.TakesAway(t.Wide(c.path).c_str()), c.away) << c.path;
  }
  // With nothing added nothing goes, even for a path that the filled object counts as taken.
  EXPECT_FALSE(TakenEntries().TakesAway(t.Wide("gone/m").c_str()));
  EXPECT_FALSE(taken.TakesAway(nullptr));
}

// A replaced folder holds, once the run is done, every copy the run writes there, and a way
// that steps out of it again with ".." goes on from the folder that holds it. What a killed run
// left beside a place counts as what stood there, and goes; a kept place keeps what stands.
TEST(FileOpsCommit, TakenEntriesFollowWhatTheRunWritesAndWhatAKilledRunLeft) {
  TempDir t;
  // Each folder group is one situation: "repl" is replaced, "gone2" goes, and the names with
  // ".vorna-staging" are what a killed run left beside the places "rm", "re", "kp" and "kp2".
  // "kp3" has no such remainder.
  for (const char* d :
       {"repl/deep/er", "repl/sub", "dist/src", "dist/more", "dist/deep_src", "tool", "gone2", ".rm.vorna-staging",
        ".re.vorna-staging", ".kp.vorna-staging", "kp2", ".kp2.vorna-staging", "kp3"})
    t.Dir(d);
  for (const char* f :
       {"repl/m", "repl/b.cfg", "repl/old_only", "repl/deep/er/x", "repl/deep/er/y", "dist/src/m", "dist/more/b.cfg",
        "dist/deep_src/x", "tool/t", "gone2/m", ".rm.vorna-staging/m", ".re.vorna-staging/m", ".re.vorna-staging/old",
        "dist/src/old_new", ".kp.vorna-staging/m", "kp2/m", ".kp2.vorna-staging/m", "kp3/m"})
    t.File(f, "x");
  TakenEntries none;
  EXPECT_TRUE(none.Add(t.Wide("nothing here").c_str(), nullptr));
  EXPECT_TRUE(none.AddLeftover(t.Wide("kp3").c_str()));  // kept, and nothing left beside it
  // Adding names that take nothing must leave the object empty, so a caller can skip all further
  // questions.
  EXPECT_TRUE(none.Empty());

  TakenEntries taken;
  EXPECT_TRUE(taken.Add(t.Wide("repl").c_str(), t.Wide("dist/src").c_str()));
  // Another copy that the run writes to the same place. It saves "b.cfg", which the replacement in
  // "dist/src" does not hold. The middle argument is the path below the place, empty for the place
  // itself.
  taken.AddWritten(t.Wide("repl").c_str(), L"", t.Wide("dist/more").c_str());
  // This copy goes to a folder two levels down. It saves "x" but not "y", which "dist/deep_src"
  // lacks, and it makes "deep" itself a folder that stands afterwards, so a way through it and
  // back by ".." still works.
  taken.AddWritten(t.Wide("repl").c_str(), L"/deep/er", t.Wide("dist/deep_src").c_str());
  EXPECT_TRUE(taken.Add(t.Wide("gone2").c_str(), nullptr));
  // "rm" itself does not stand, only the remainder beside it. Adding the place covers that
  // remainder too, so its "m" counts as taken by both names.
  EXPECT_TRUE(taken.Add(t.Wide("rm").c_str(), nullptr));
  EXPECT_TRUE(taken.Add(t.Wide("re").c_str(), t.Wide("dist/src").c_str()));
  // A kept place is not touched, but what was left beside it is cleared. "kp" does not stand, so
  // what was known of it goes with the remainder. "kp2" stands and keeps its own "m", and just the
  // remainder's copy goes.
  EXPECT_TRUE(taken.AddLeftover(t.Wide("kp").c_str()));
  EXPECT_TRUE(taken.AddLeftover(t.Wide("kp2").c_str()));
  EXPECT_FALSE(taken.Empty());
  const struct {
    const char* path;
    bool away;
  } cases[] = {
      {"repl/m", false},  // in the replacement
      {"repl/old_only", true},
      {"repl/b.cfg", false},      // another copy into the same folder
      {"repl/deep/er/x", false},  // a copy into a folder below it
      {"repl/deep", false},       // a folder on the way to one
      {"repl/deep/er/y", true},
      {"repl/../tool/t", false},  // out again: the tool beside it stays
      {"repl/sub/../../tool/t", true},  // "sub" is not in the new copy: no way back through it
      {"repl/sub/../m", true},
      {"repl/deep/../../tool/t", false},  // "deep" is written there
      {"repl/sub/../old_only", true},
      {"repl/../gone2/m", true},  // out again, into what goes
      {"repl/../missing", false},
      {"rm/m", true},  // stood beside its place, and goes
      {"rm/none", true},  // what it held may have gone in the killed run's deletion
      {".rm.vorna-staging/m", true},
      {"re/m", false},  // back in the new copy
      {"re/old", true},
      {"kp/m", true},  // the place is kept, what was left beside it goes
      {"kp2/m", false},
      {".kp2.vorna-staging/m", true},
      {"kp3/m", false},
  };
  // The answers describe the state after the run, although nothing is changed on disk here: the
  // object reads the present folders and works out what will remain.
  for (const auto& c : cases) EXPECT_EQ(taken.TakesAway(t.Wide(c.path).c_str()), c.away) << c.path;
}

// A write through a link of either name replaces what the other reads; a hard link is a name of
// its own, and what does not stand shares nothing.
TEST(FileOpsCommit, SameWrittenFileFollowsLinksNotHardLinks) {
  TempDir t;
  t.Dir("cfg");
  t.File("cfg/Extensions", "x");
  t.Link("cfg/linked", "Extensions");
  t.Link("cfglink", "cfg");
  // The link and the name it leads to are compared in one row. Both come to the same place, but no
  // file stands there, so there is nothing they could share.
  t.Link("dangling", "cfg/missing");
  // Both names have the same content now. A writer that puts a new file in place of one name
  // leaves the other with the old content, so they do not count as the same written file.
  ASSERT_EQ(link((t / "cfg/Extensions").c_str(), (t / "hard").c_str()), 0);
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"cfg/Extensions", "cfg/Extensions", true}, {"cfg/Extensions", "cfg/linked", true},
      {"cfglink/linked", "cfg/Extensions", true}, {"cfg/Extensions", "hard", false},
      {"dangling", "cfg/missing", false},         {"cfg/Extensions", "cfg", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SysIO::SameWrittenFile(t.Wide(c.a).c_str(), t.Wide(c.b).c_str()), c.same) << c.a << " ~ " << c.b;
    // Asked in both directions, because the answer must not depend on which of the two names is
    // the link.
    EXPECT_EQ(SysIO::SameWrittenFile(t.Wide(c.b).c_str(), t.Wide(c.a).c_str()), c.same) << c.b << " ~ " << c.a;
  }
  EXPECT_FALSE(SysIO::SameWrittenFile(nullptr, t.Wide("cfg/Extensions").c_str()));
}
