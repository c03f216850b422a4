/*
 * Runs a subclass's Main on a new thread or directly on the caller's, and keeps the two flags in
 * step with the threaded run. MainThreadFunc drops them when Main returns; WaitForEnd settles them
 * after the join.
 */
#include "k_Shared_Class/system/Thread/BThread.h"

bool BThread::Start() {
  thread.Join();  // a previous run must be over before its flags are reused
  stop.store(false, std::memory_order_relaxed);
  // Set before the thread exists, so an owner polling right after Start cannot take the worker for
  // finished.
  running.store(true, std::memory_order_relaxed);
  if (thread.Create(MainThreadFunc, this) == 1) return true;
  stop.store(true, std::memory_order_relaxed);
  running.store(false, std::memory_order_release);
  return false;
}

bool BThread::StartDebug() {
  stop.store(false, std::memory_order_relaxed);
  Main();
  return true;
}

int BThread::MainThreadFunc(void* object) {
  BThread* self = static_cast<BThread*>(object);
  self->running.store(true, std::memory_order_relaxed);
  const int result = self->Main();
  self->stop.store(true, std::memory_order_relaxed);
  self->running.store(false, std::memory_order_release);  // last touch of `self`
  return result;
}

int BThread::WaitForEnd() {
  // A finished worker still has a handle to join, so a false `running` alone is not enough to
  // return early.
  if (!running.load(std::memory_order_acquire) && !thread.thread) return 0;
  thread.Join();
  stop.store(true, std::memory_order_relaxed);
  running.store(false, std::memory_order_relaxed);
  return 0;
}
