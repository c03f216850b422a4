// AsUnprivileged: runs checks without root's right to ignore permissions.
//
// The checks always run in a child process, so whatever they change in memory (a processor's
// lists, the environment) is gone when they end, for root and for an ordinary user alike. Only
// root can become another user: otherwise the checks run as the user who made the test's
// files, their owner. Expectations that hang on that ask MayWrite; a row that needs a second
// user asks SkipRowWithoutOtherUser. A GoogleTest assertion that fails in the child (a fixture
// helper's) shows in the result, since the child's test verdict never reaches this process.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>

#include "tests/support/table_rows.h"

namespace test_support {

// Whether AsUnprivileged's checks run as a user other than the one that made the test's files.
inline bool HasOtherUser() { return geteuid() == 0; }

// Whether AsUnprivileged's checks may write a file of the test's with permission bits `mode`:
// as "nobody" through the bits for others, else as the file's owner.
inline bool MayWrite(unsigned mode) { return (mode & (HasOtherUser() ? S_IWOTH : S_IWUSR)) != 0; }

// For a row of `rows` that needs a second user: true, with the reason told, when there is none,
// so that the caller skips the row.
inline bool SkipRowWithoutOtherUser(TableRows& rows, const char* row) {
  return !HasOtherUser() && rows.Skip(row, "needs root to act as another user");
}

// What AsUser adds to the mask when a GoogleTest assertion failed in the child (a fixture
// helper's, say), whose verdict would otherwise stay in the child: above the exit code's bits.
inline constexpr int kFailedInChild = 0x100;

// The failed parts of the current test's result so far.
inline int FailedTestParts() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return 0;
  int failed = 0;
  for (int i = 0; i < info->result()->total_part_count(); ++i) failed += info->result()->GetTestPartResult(i).failed();
  return failed;
}

// Runs `checks` in a child process, as the user `uid` (group `gid`) when this process is root,
// else as this process's user. The result is what `checks` returned (a mask of failed checks),
// with kFailedInChild added when an assertion failed in the child; 255 when the child could not
// become that user, or -1 when it did not end normally.
inline int AsUser(uid_t uid, gid_t gid, const std::function<int()>& checks) {
  void* shared = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return -1;
  volatile int& failedInChild = *static_cast<int*>(shared);
  failedInChild = 0;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) _exit(255);
    const int before = FailedTestParts();
    int mask = 0;
    try {
      mask = checks();
    } catch (const std::exception& e) {  // never back into the test runner's copy
      std::fprintf(stderr, "exception in the child: %s\n", e.what());
      failedInChild = 1;
    } catch (...) {
      std::fprintf(stderr, "exception in the child\n");
      failedInChild = 1;
    }
    if (FailedTestParts() > before) failedInChild = 1;
    std::fflush(nullptr);
    _exit(mask);
  }
  int status = 0;
  pid_t ended = -1;
  if (pid > 0) {
    do ended = waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
  }
  const bool failed = failedInChild != 0;
  munmap(shared, sizeof(int));
  if (pid < 0 || ended != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) | (failed ? kFailedInChild : 0);
}

// As "nobody".
inline int AsUnprivileged(const std::function<int()>& checks) { return AsUser(65534, 65534, checks); }

}  // namespace test_support
