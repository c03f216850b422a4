/*
 * Starts child programs through posix_spawn from a list of words, either detached or waited for.
 * StartDetached gives the child its own session and passes its pid to a reaping thread in a
 * reference-counted s_State; a LaunchedProgram may hold a second reference and ask whether the
 * child still runs. Run stays on the calling thread and drains the output pipe to its end before
 * it waits for the exit status. Words must be added first, since both refuse an empty list.
 */
#include "k_Shared_Class/system/Spawn.h"

#include <errno.h>
#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "k_Shared_Class/_KTL_/Data_Structures/Utf8.h"

extern char** environ;

namespace {

constexpr size_t kMaxOutput = 1u << 20;

// argv as the null-terminated vector posix_spawn takes; the words stay owned by `args`.
class ArgVector {
public:
  char** v = nullptr;
  explicit ArgVector(const Container<DynamicString<char>>& args) {
    // The extra zeroed slot ends the vector with a null. Skipped words leave no gap, because n
    // moves on only for a stored word; a null in between would cut argv short.
    v = static_cast<char**>(std::calloc(static_cast<size_t>(args.count) + 1, sizeof(char*)));
    s32 n = 0;
    for (s32 i = 0; i < args.count; ++i)
      if (args[i] && args[i]->count > 0) v[n++] = args[i]->data;
  }
  ~ArgVector() { std::free(v); }
  ArgVector(const ArgVector&) = delete;
  ArgVector& operator=(const ArgVector&) = delete;
};

// Default dispositions for every signal and an empty mask; a session of its own when asked.
class SpawnAttr {
public:
  posix_spawnattr_t attr;
  explicit SpawnAttr(bool newSession) {
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals stay ignored and blocked ones blocked across an exec, so without these two
    // settings the child would inherit this process's choices.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
  }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
};

// Blocks until the child ends, retrying when a signal interrupts the wait. Any other waitpid error
// gives -1, the same answer as a death by signal.
int WaitFor(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Held by the reaping thread and by the watch, if any; the last to let go deletes it.
struct LaunchedProgram::s_State {
  // Set before the reaping thread starts and only read afterwards, so it needs no atomic.
  pid_t pid = 0;
  std::atomic<int> holders{1};
  std::atomic<bool> ended{false};
};

namespace {

void LetGo(LaunchedProgram::s_State* state) {
  if (state && state->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete state;
}

void* Reap(void* arg) {
  auto* state = static_cast<LaunchedProgram::s_State*>(arg);
  WaitFor(state->pid);
  // Stored only after the wait has returned, and before LetGo, which may delete the state.
  state->ended.store(true, std::memory_order_release);
  LetGo(state);
  return nullptr;
}

// A detached thread waits for the child so that it leaves no zombie; without one the child is
// reaped at the end of the process.
void ReapInBackground(LaunchedProgram::s_State* state) {
  pthread_attr_t attr;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attr) == 0) {
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    started = pthread_create(&thread, &attr, Reap, state) == 0;
    pthread_attr_destroy(&attr);
  }
  // No thread took over its reference, so it is dropped here; a watch keeps the state alive
  // through its own.
  if (!started) LetGo(state);
}

}  // namespace

LaunchedProgram::~LaunchedProgram() { Reset(); }

bool LaunchedProgram::Running() const {
  if (!state_ || state_->ended.load(std::memory_order_acquire)) return false;
  // Looked at, not reaped: the reaping thread does that. A child already reaped is no child.
  siginfo_t info;
  // With WNOHANG, waitid also succeeds when the child has not ended; si_pid staying 0 is what
  // tells that case apart.
  std::memset(&info, 0, sizeof info);
  if (waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

void LaunchedProgram::Reset() {
  LetGo(state_);
  state_ = nullptr;
}

void Spawn::Add(const char* word) { args.Move(new DynamicString<char>(word ? word : ""), 8); }

bool Spawn::AddWide(const wchar_t* word) {
  if (!word) word = L"";
  Utf8 u(word);
  // An empty result is a failure only when the word had text, so an empty word still goes on to
  // Add.
  if (u.text[0] == 0 && word[0] != 0) return false;
  Add(u.text);
  return true;
}

bool Spawn::StartDetached(const char* program, LaunchedProgram* watch) const {
  if (watch) watch->Reset();
  if (!program || !program[0] || args.count == 0) return false;
  ArgVector argv(args);
  SpawnAttr attr(true);
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, &attr.attr, argv.v, environ) != 0) return false;
  auto* state = new LaunchedProgram::s_State();
  state->pid = pid;
  if (watch) {
    // Both holders are counted before the thread exists; otherwise a child that ends at once could
    // have its state deleted while the watch still points to it.
    state->holders.store(2, std::memory_order_relaxed);
    watch->state_ = state;
  }
  ReapInBackground(state);
  return true;
}

int Spawn::Run(const char* program, DynamicString<char>* out) const {
  if (!program || !program[0] || args.count == 0) return -1;
  ArgVector argv(args);
  SpawnAttr attr(false);
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return -1;
    }
    // The duplicate made by dup2 does not carry close-on-exec, so the child keeps it as standard
    // output while both original pipe ends close at its exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program, &actions, &attr.attr, argv.v, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds a write end open, read never reports the end of the output and the
  // loop below would hang.
  if (out) close(fds[1]);
  if (rc != 0) {
    if (out) close(fds[0]);
    return -1;
  }
  if (out) {
    DynamicString<char> text;
    char buf[4096];
    size_t total = 0;
    for (;;) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Bytes past the limit are still read but dropped, so a child that writes more does not
      // block on a full pipe.
      for (ssize_t i = 0; i < n && total < kMaxOutput; ++i, ++total) text.Add(buf[i], 4096);
    }
    close(fds[0]);
    *out = std::move(text);
  }
  return WaitFor(pid);
}

bool Spawn::FindOnPath(const char* name, DynamicString<char>& full) {
  full.count = 0;
  if (!name || !name[0] || std::strchr(name, '/')) return false;
  const char* path = std::getenv("PATH");
  if (!path) path = "/usr/local/bin:/usr/bin:/bin";
  while (*path) {
    const char* end = std::strchr(path, ':');
    const size_t len = end ? static_cast<size_t>(end - path) : std::strlen(path);
    if (len > 0) {
      DynamicString<char> candidate;
      candidate.SetString(path, static_cast<int>(len));
      // For the name "ls", the entry "/usr/bin" gains a slash and gives "/usr/bin/ls", while
      // "/opt/" keeps its own and gives "/opt/ls".
      if (candidate.data[len - 1] != '/') candidate.Add('/');
      candidate.AddString(name);
      struct stat st;
      // Folders can pass the X_OK test too, so the regular-file test keeps them out; stat follows
      // links, so a link to a program counts.
      if (stat(candidate.data, &st) == 0 && S_ISREG(st.st_mode) && access(candidate.data, X_OK) == 0) {
        full = std::move(candidate);
        return true;
      }
    }
    if (!end) break;
    path = end + 1;
  }
  return false;
}
