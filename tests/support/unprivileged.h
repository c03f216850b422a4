// AsUnprivileged: runs checks without root's right to ignore permissions.
//
// The checks always run in a child process, so whatever they change in memory (a processor's
// lists, the environment) is gone when they end, for root and for an ordinary user alike. Only
// root can become another user: otherwise the checks run as the user who made the test's
// files, their owner. Expectations that hang on that ask MayWrite; a row that needs a second
// user asks SkipRowWithoutOtherUser.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace test_support {

// Whether AsUnprivileged's checks run as a user other than the one that made the test's files.
inline bool HasOtherUser() { return geteuid() == 0; }

// Whether AsUnprivileged's checks may write a file of the test's with permission bits `mode`:
// as "nobody" through the bits for others, else as the file's owner.
inline bool MayWrite(unsigned mode) { return (mode & (HasOtherUser() ? S_IWOTH : S_IWUSR)) != 0; }

// For a row of a table that needs a second user: true, with the reason printed, when there is
// none, so that the caller skips the row.
inline bool SkipRowWithoutOtherUser(const char* row) {
  if (HasOtherUser()) return false;
  std::printf("[  SKIPPED ] row \"%s\": needs root to act as another user\n", row);
  std::fflush(stdout);
  return true;
}

// Runs `checks` in a child process, as the user `uid` (group `gid`) when this process is root,
// else as this process's user. The result is what `checks` returned (a mask of failed checks),
// 255 when the child could not become that user, or -1 when it did not end normally.
inline int AsUser(uid_t uid, gid_t gid, const std::function<int()>& checks) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) _exit(255);
    const int mask = checks();
    std::fflush(nullptr);
    _exit(mask);
  }
  int status = 0;
  pid_t ended;
  do ended = waitpid(pid, &status, 0);
  while (ended < 0 && errno == EINTR);
  if (ended != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As "nobody".
inline int AsUnprivileged(const std::function<int()>& checks) { return AsUser(65534, 65534, checks); }

}  // namespace test_support
