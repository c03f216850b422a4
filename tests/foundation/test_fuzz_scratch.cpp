// The fuzz harnesses' scratch folder: named after its process, and the folders that harnesses
// which are gone left behind are removed at the next start; nothing else is touched.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "tests/support/scratch.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// A pid that no process has: a child that has ended and been waited for.
pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// Puts back the environment variables that the scratch folder sets, so that a further round
// of the tests finds them as the first did.
class KeptEnvironment {
public:
  KeptEnvironment() {
    for (Kept& k : kept_) {
      const char* value = getenv(k.name);
      k.set = value != nullptr;
      if (value) k.value = value;
    }
  }
  ~KeptEnvironment() {
    for (const Kept& k : kept_)
      if (k.set)
        setenv(k.name, k.value.c_str(), 1);
      else
        unsetenv(k.name);
  }
  KeptEnvironment(const KeptEnvironment&) = delete;
  KeptEnvironment& operator=(const KeptEnvironment&) = delete;

private:
  struct Kept {
    const char* name;
    bool set = false;
    std::string value;
  };
  Kept kept_[4] = {{"TMPDIR", false, {}},
                   {"HOME", false, {}},
                   {"MESA_SHADER_CACHE_DISABLE", false, {}},
                   {"MESA_SHADER_CACHE_DIR", false, {}}};
};

TEST(FuzzScratch, RemovesOnlyTheFoldersOfHarnessesThatAreGone) {
  const KeptEnvironment environment;
  std::string tmpl = test_support::TempTemplate("vorna_fuzz_scratch_");
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
  const std::string parent = tmpl;
  const std::string gone = std::to_string(GonePid());
  const std::string alive = std::to_string(getppid());
  struct Case {
    std::string name;
    bool dir;
    bool kept;
  } cases[] = {
      {"vorna-fuzz-" + gone + "-a1B2c3", true, false},    // its process is gone
      {"vorna-fuzz-" + alive + "-a1B2c3", true, true},    // still running
      {"vorna-fuzz-" + gone + "-short", true, true},      // not the pattern
      {"vorna-fuzz-x" + gone + "-a1B2c3", true, true},
      {"other-" + gone + "-a1B2c3", true, true},
      {"vorna-fuzz-" + gone + "-f1le00", false, true},    // a file, not a folder
  };
  for (const Case& c : cases) {
    const fs::path p = fs::path(parent) / c.name;
    if (c.dir) fs::create_directories(p / "home");
    ASSERT_TRUE(test_support::WriteFile((c.dir ? p / "home" / "vorna.log" : p).string(), "x"));
  }
  // A link of the pattern to a folder elsewhere is neither followed nor removed.
  const fs::path target = fs::path(parent) / "elsewhere";
  fs::create_directories(target);
  fs::create_symlink(target, fs::path(parent) / ("vorna-fuzz-" + gone + "-l1nk00"));

  setenv("TMPDIR", parent.c_str(), 1);
  const std::string mine = FuzzScratch();
  EXPECT_EQ(fs::path(mine).parent_path(), fs::path(parent));
  EXPECT_EQ(fs::path(mine).filename().string().rfind("vorna-fuzz-" + std::to_string(getpid()) + "-", 0), 0u) << mine;
  EXPECT_EQ(fuzz_scratch::OwnerPid(fs::path(mine).filename().c_str()), getpid());
  for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::path(parent) / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::is_symlink(fs::path(parent) / ("vorna-fuzz-" + gone + "-l1nk00")));
  EXPECT_TRUE(fs::exists(target));
  // Mesa's cache is off and inside the scratch folder.
  EXPECT_STREQ(getenv("MESA_SHADER_CACHE_DISABLE"), "true");
  EXPECT_EQ(std::string(getenv("MESA_SHADER_CACHE_DIR")).rfind(mine + "/", 0), 0u);
  EXPECT_EQ(std::string(getenv("HOME")), mine + "/home");

  fuzz_scratch::Remove();
  EXPECT_FALSE(fs::exists(mine));
  fuzz_scratch::Folder().clear();  // a further round of the tests makes a folder of its own
  fs::remove_all(parent);
}

}  // namespace
