// Kill points of a real process: a body run in a child process that this process traces, killed
// with SIGKILL as it enters its n-th step, a system call that may change a file or a folder
// (creating, writing, flushing, renaming, linking, deleting), before that call takes effect.
// Running it for n = 1, 2, ... until the body ends first kills it at every step it takes.
//
//   for (long n = 1;; ++n) {
//     ... set the trees up
//     const engine_test::StepKill k = engine_test::KillAtStep(n, [&] { ... the run ... });
//     if (!k.killed) break;  // the body ended before its n-th step
//     ... look at what the kill left
//   }
//
// A seccomp filter stops the child at those calls only. The body runs in the child's only thread
// and must not start others (their steps would not be counted). The child is killed with this
// process, too.
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace engine_test {

struct StepKill {
  bool killed = false;  // killed at its n-th step; else it ended before it
  int status = 0;       // as waitpid gave it
  bool traced = true;   // false when the child could not be traced (nothing ran)
};

namespace kill_steps_detail {

// The calls that may change a file or a folder; an open counts when it creates or truncates.
inline const std::vector<long>& Calls() {
  static const std::vector<long> calls = {
#ifdef SYS_open
      SYS_open,
#endif
#ifdef SYS_creat
      SYS_creat,
#endif
#ifdef SYS_rename
      SYS_rename,
#endif
#ifdef SYS_renameat
      SYS_renameat,
#endif
#ifdef SYS_unlink
      SYS_unlink,
#endif
#ifdef SYS_rmdir
      SYS_rmdir,
#endif
#ifdef SYS_mkdir
      SYS_mkdir,
#endif
#ifdef SYS_link
      SYS_link,
#endif
#ifdef SYS_symlink
      SYS_symlink,
#endif
      SYS_openat, SYS_renameat2, SYS_unlinkat, SYS_mkdirat, SYS_linkat, SYS_symlinkat, SYS_write, SYS_writev,
      SYS_pwrite64, SYS_pwritev, SYS_ftruncate, SYS_fallocate, SYS_copy_file_range, SYS_sendfile, SYS_fsync,
      SYS_fdatasync, SYS_syncfs, SYS_sync_file_range, SYS_fchmod, SYS_fchmodat,
  };
  return calls;
}

inline bool Counts(__uint64_t nr, const __uint64_t* args) {
#ifdef SYS_open
  if (nr == SYS_open) return (args[1] & (O_CREAT | O_TRUNC)) != 0;
#endif
  if (nr == SYS_openat) return (args[2] & (O_CREAT | O_TRUNC)) != 0;
  return true;
}

// In the child: every call of Calls() stops it for the tracer (and only those, so that the
// many calls that only look cost nothing); false when the filter cannot be set.
inline bool StopAtCalls() {
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  const std::vector<long>& calls = Calls();
  for (size_t i = 0; i < calls.size(); ++i)
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(calls[i]),
                              static_cast<__u8>(calls.size() - i), 0));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace kill_steps_detail

// Runs `body` in a traced child and kills it as it enters its `n`-th step (n >= 1).
inline StepKill KillAtStep(long n, const std::function<void()>& body) {
  StepKill out;
  const pid_t pid = fork();
  if (pid < 0) {
    out.traced = false;
    return out;
  }
  if (pid == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    if (!kill_steps_detail::StopAtCalls()) _exit(126);
    body();
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL)) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    out.traced = false;
    out.status = status;
    return out;
  }
  long steps = 0;
  bool ours = false;
  int pass = 0;  // the signal to hand on to the child
  for (;;) {
    if (ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass))) != 0) break;
    pass = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      out.status = status;
      out.traced = !(WIFEXITED(status) && WEXITSTATUS(status) == 126);
      return out;
    }
    if (!WIFSTOPPED(status)) continue;
    if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8))) {
      pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_SECCOMP)
      continue;
    if (!kill_steps_detail::Counts(info.seccomp.nr, info.seccomp.args) || ++steps < n) continue;
    // Stopped on the way in: the call never happens.
    ours = kill(pid, SIGKILL) == 0;
    break;
  }
  while (waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
  }
  out.killed = ours && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  out.status = status;
  return out;
}

}  // namespace engine_test
