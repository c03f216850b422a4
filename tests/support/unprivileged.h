// AsUnprivileged: runs checks without root's right to ignore permissions.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_support {

// Runs `checks` as the user `uid` (group `gid`) in a child process when this process is root,
// else right here. The result is what `checks` returned (a mask of failed checks), 255 when the
// child could not become that user, or -1 when it did not end normally.
inline int AsUser(uid_t uid, gid_t gid, const std::function<int()>& checks) {
  if (geteuid() != 0) return checks();
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(255);
    _exit(checks());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As "nobody".
inline int AsUnprivileged(const std::function<int()>& checks) { return AsUser(65534, 65534, checks); }

}  // namespace test_support
