// Tests that fail and then leave an exit code of 0 behind from outside the test: an atexit
// handler, a static destructor, or a forked child that returns into the tests and runs them to
// the end. And a mask of checks of AsUnprivileged whose ninth check fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/unprivileged.h"

namespace {

// Ends the program with 0 as it is destroyed, once armed.
struct EndsAtOnceWhenDestroyed {
  bool armed = false;
  ~EndsAtOnceWhenDestroyed() {
    if (armed) _exit(0);
  }
} endsAtOnce;

TEST(AfterTheTests, FailsThenAnAtexitHandlerEndsAtOnce) {
  std::atexit([] { _exit(0); });
  ADD_FAILURE() << "fails on purpose";
}

TEST(AfterTheTests, FailsThenAStaticDestructorEndsAtOnce) {
  endsAtOnce.armed = true;
  ADD_FAILURE() << "fails on purpose";
}

TEST(AfterTheTests, FailsWhileAForkedChildRunsToTheEnd) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) return;  // into the tests again, to the end of the program
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ADD_FAILURE() << "fails on purpose";
  std::exit(0);
}

TEST(AfterTheTests, ANinthFailingCheckFails) {
  EXPECT_EQ(test_support::AsUnprivileged([] { return 1 << 8; }), 0) << "fails on purpose";
}

}  // namespace
