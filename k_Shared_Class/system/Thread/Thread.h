// Thread: one system thread, owned.
//
// `thread` points at the handle of the running or finished thread and is null when there is
// none. The handle is never detached, so a thread exists exactly while it still has to be
// joined; destroying a Thread joins it first. Not copyable.
#pragma once

#include <pthread.h>

class Thread {
public:
  pthread_t* thread = nullptr;

  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  // Joins a previous thread that still exists, then starts `function(data)` on a new system
  // thread. Returns 1, or 0 when the system cannot start a thread (no thread exists then) or
  // the previous thread is the calling one.
  int Create(int (*function)(void*), void* data);
  // Waits for the thread and deletes its handle. Returns 0 when there is no thread to join;
  // otherwise writes 0 through `exit_code` when given (the thread's result is not passed on)
  // and returns 1.
  int Join(int* exit_code = nullptr);
  // Equal when neither has a thread, or both have the same system thread.
  bool operator==(const Thread& other) const;

  // Sleeps `ms` milliseconds on the steady clock (not at all for 0). `left` receives `ms`
  // minus the whole milliseconds that passed, or 0 once at least `ms` passed. Returns 1.
  static int Sleep(unsigned int ms, unsigned int* left = nullptr);
  // Gives the processor to another thread.
  static void _Yield();
};
