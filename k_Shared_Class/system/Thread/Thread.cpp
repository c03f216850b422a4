/*
 * Starts, joins and compares POSIX threads through a heap-allocated handle whose presence means
 * that a join is still due. Create passes the function and its argument in a heap block that the
 * new thread frees; Join clears the handle, so a second Join does nothing.
 */
#include "k_Shared_Class/system/Thread/Thread.h"

#include <chrono>
#include <thread>

namespace {
// What a new thread runs: the caller's function and its argument.
struct ThreadStart {
  int (*function)(void*);
  void* data;
};

void* ThreadEntry(void* arg) {
  // Copied to the stack so that the block can be freed before the function runs, however long that
  // takes.
  const ThreadStart start = *static_cast<ThreadStart*>(arg);
  delete static_cast<ThreadStart*>(arg);
  start.function(start.data);
  return nullptr;
}
}  // namespace

Thread::~Thread() { Join(); }

int Thread::Create(int (*function)(void*), void* data) {
  Join();
  if (thread) return 0;  // the previous thread is the caller itself
  pthread_t* handle = new pthread_t();
  ThreadStart* start = new ThreadStart{function, data};
  if (pthread_create(handle, nullptr, ThreadEntry, start) != 0) {
    // ThreadEntry never ran, so the block is still owned here.
    delete start;
    delete handle;
    return 0;
  }
  thread = handle;
  return 1;
}

int Thread::Join(int* exit_code) {
  if (!thread) return 0;
  if (pthread_join(*thread, nullptr) != 0) return 0;  // joining itself: the handle stays
  delete thread;
  thread = nullptr;
  if (exit_code) *exit_code = 0;
  return 1;
}

bool Thread::operator==(const Thread& other) const {
  if (!thread || !other.thread) return !thread && !other.thread;
  return pthread_equal(*thread, *other.thread) != 0;
}

int Thread::Sleep(unsigned int ms, unsigned int* left) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begin = Clock::now();
  if (ms > 0) std::this_thread::sleep_until(begin + std::chrono::milliseconds(ms));
  // With `ms` 100, 30 passed gives 70 and 130 passed gives 0; the comparison keeps the unsigned
  // subtraction from wrapping.
  if (left) {
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    *left = passed >= static_cast<long long>(ms) ? 0u : ms - static_cast<unsigned int>(passed);
  }
  return 1;
}

void Thread::_Yield() { std::this_thread::yield(); }
