// AsUnprivileged: runs checks without root's right to ignore permissions.
//
// The checks always run in a child process, so whatever they change in memory (a processor's
// lists, the environment) is gone when they end, for root and for an ordinary user alike. Only
// root can become another user: otherwise the checks run as the user who made the test's
// files, their owner. Expectations that hang on that ask MayWrite; a row that needs a second
// user asks SkipRowWithoutOtherUser. A GoogleTest assertion that fails in the child (a fixture
// helper's) fails the test in this process, since the child's test verdict never reaches it.
#pragma once

#include <gtest/gtest-spi.h>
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

// The failed parts of the current test's result so far.
inline int FailedTestParts() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return 0;
  int failed = 0;
  for (int i = 0; i < info->result()->total_part_count(); ++i) failed += info->result()->GetTestPartResult(i).failed();
  return failed;
}

// Runs `checks` in a child process, as the user `uid` (group `gid`) when this process is root,
// else as this process's user, and returns what `checks` returned (a mask of failed checks,
// every bit of it: it comes back through shared memory, not the exit code). A GoogleTest
// assertion that failed in the child (a fixture helper's) or an exception fails the current
// test here, whose verdict it would otherwise never reach, as does a child that could not
// become that user or ended before its checks did; the result is then ~0 unless the checks
// returned.
inline int AsUser(uid_t uid, gid_t gid, const std::function<int()>& checks) {
  struct Shared {
    int mask;
    int returned;       // the checks returned their mask
    int failedInChild;  // an assertion failed, or an exception was thrown
  };
  void* mapped = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    ADD_FAILURE() << "AsUser: mmap failed";
    return ~0;
  }
  volatile Shared& shared = *static_cast<Shared*>(mapped);
  shared.mask = ~0;
  shared.returned = 0;
  shared.failedInChild = 0;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) {
      std::perror("AsUser: cannot become the user");
      _exit(1);
    }
    // The child's failures are caught here, whatever reporter the test has put in place, then
    // told as gtest would.
    ::testing::TestPartResultArray failures;
    const int before = FailedTestParts();
    try {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      shared.mask = checks();
      shared.returned = 1;
    } catch (const std::exception& e) {  // never back into the test runner's copy
      std::fprintf(stderr, "exception in the child: %s\n", e.what());
      shared.failedInChild = 1;
    } catch (...) {
      std::fprintf(stderr, "exception in the child\n");
      shared.failedInChild = 1;
    }
    for (int i = 0; i < failures.size(); ++i) {
      const ::testing::TestPartResult& part = failures.GetTestPartResult(i);
      if (!part.failed()) continue;
      std::fprintf(stderr, "%s:%d: Failure in the child\n%s\n", part.file_name() ? part.file_name() : "?",
                   part.line_number(), part.message());
      shared.failedInChild = 1;
    }
    if (FailedTestParts() > before) shared.failedInChild = 1;
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  pid_t ended = -1;
  if (pid > 0) {
    do ended = waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
  }
  const int mask = shared.mask;
  const bool returned = shared.returned != 0, failedInChild = shared.failedInChild != 0;
  munmap(mapped, sizeof(Shared));
  if (pid < 0 || ended != pid) {
    ADD_FAILURE() << "AsUser: the child could not be started or waited for";
    return ~0;
  }
  if (failedInChild) ADD_FAILURE() << "AsUser: a check failed in the child (see its output above)";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || (!returned && !failedInChild))
    ADD_FAILURE() << "AsUser: the child ended before its checks did, status " << status;
  return mask;
}

// As "nobody".
inline int AsUnprivileged(const std::function<int()>& checks) { return AsUser(65534, 65534, checks); }

}  // namespace test_support
