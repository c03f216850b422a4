// UserHomeFolder: HOME when absolute, else the password database's home unless that is "/".
#include "k_Shared_Class/_KTL_/Data_Structures/UserHome.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <cstdlib>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"
#include "tests/support/unprivileged.h"

namespace {

// `count` includes the terminating zero, so a count of 0 or 1 means an empty path and `data` is
// not read.
std::string Text(const Path<wchar_t>& p) { return p.count > 1 ? std::string(Utf8(p.data).text) : std::string(); }

// Sets or unsets HOME for one scope and puts the earlier state back, keeping "was unset" apart
// from "was empty".
class ScopedHome {
public:
  explicit ScopedHome(const char* value) {
    const char* old = std::getenv("HOME");
    had = old != nullptr;
    // Copied because the setenv or unsetenv below may invalidate the pointer getenv returned.
    if (had) saved = old;
    if (value)
      setenv("HOME", value, 1);
    else
      unsetenv("HOME");
  }
  ~ScopedHome() {
    if (had)
      setenv("HOME", saved.c_str(), 1);
    else
      unsetenv("HOME");
  }

private:
  bool had = false;
  std::string saved;
};

TEST(UserHome, AbsoluteHomeIsTakenAsItStands) {
  ScopedHome home("/srv/someone");
  Path<wchar_t> p;
  ASSERT_TRUE(UserHomeFolder(p));
  EXPECT_EQ(Text(p), "/srv/someone");
}

TEST(UserHome, MissingOrRelativeHomeFallsBackToThePasswordDatabase) {
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  // An entry of "/" or a relative one gives "", which below means the call must return false and
  // leave the path empty.
  const std::string expected = me->pw_dir && me->pw_dir[0] == '/' && me->pw_dir[1] != 0 ? me->pw_dir : "";
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // deduce.
  for (const char* value : {static_cast<const char*>(nullptr), "relative/home", ""}) {
    ScopedHome home(value);
    Path<wchar_t> p;
    EXPECT_EQ(UserHomeFolder(p), !expected.empty()) << (value ? value : "(unset)");
    EXPECT_EQ(Text(p), expected) << (value ? value : "(unset)");
  }
}

// A user whose password entry names "/" has no home folder: the root folder never stands in.
TEST(UserHome, RootFolderFromThePasswordDatabaseIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user whose home is /";
  const passwd* rooted = nullptr;
  setpwent();
  while (const passwd* e = getpwent())
    if (e->pw_dir && std::string(e->pw_dir) == "/" && e->pw_uid != 0) {
      rooted = e;
      break;
    }
  // Copied before endpwent, since `rooted` points into storage the password functions own.
  const uid_t uid = rooted ? rooted->pw_uid : 0;
  const gid_t gid = rooted ? rooted->pw_gid : 0;
  endpwent();
  if (!rooted) GTEST_SKIP() << "no user whose home is / on this machine";
  const int failed = test_support::AsUser(uid, gid, [] {
    unsetenv("HOME");
    Path<wchar_t> p;
    // Old content shows whether a refusal also empties the path.
    p.SetString(L"left over");
    const bool found = UserHomeFolder(p);
    // Bit 1 means a folder was reported, bit 2 that text remained; 3 means both.
    return (found ? 1 : 0) | (p.count > 1 ? 2 : 0);
  });
  EXPECT_EQ(failed, 0);
}

}  // namespace
