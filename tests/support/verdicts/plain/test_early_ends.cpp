// Tests that fail and then end their program before gtest does, with an exit code that would
// otherwise read as passed or skipped.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace {

TEST(EarlyEnds, FailsThenExits) {
  ADD_FAILURE() << "fails on purpose";
  std::exit(0);
}

TEST(EarlyEnds, FailsThenEndsAtOnce) {
  ADD_FAILURE() << "fails on purpose";
  _exit(0);
}

TEST(EarlyEnds, FailsThenExitsWithTheSkipCode) {
  ADD_FAILURE() << "fails on purpose";
  std::exit(77);
}

TEST(EarlyEnds, Passes) { EXPECT_EQ(std::string("a") + "b", "ab"); }

// Its own program run again first (as the bundle tests do), to the end of its one test.
TEST(EarlyEnds, RunsItsProgramAgainThenFailsAndExits) {
  char program[] = "/proc/self/exe", filter[] = "--gtest_filter=EarlyEnds.Passes";
  char* argv[] = {program, filter, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ADD_FAILURE() << "fails on purpose";
  std::exit(0);
}

}  // namespace
