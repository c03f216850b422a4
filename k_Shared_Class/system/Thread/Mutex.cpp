/*
 * Forwards to the standard recursive mutex and condition variable and reports small integers; only
 * TryLock has more than one result.
 */
#include "k_Shared_Class/system/Thread/Mutex.h"

#include <chrono>

int Mutex::_Lock() {
  mutex.lock();
  return 1;
}

int Mutex::TryLock() { return mutex.try_lock() ? 1 : 3; }

int Mutex::Unlock() {
  mutex.unlock();
  return 1;
}

int MutexCondition::Init() { return 1; }

int MutexCondition::Signal() {
  { std::lock_guard<std::mutex> pass(*order.Get()); }
  condition.notify_one();
  return 1;
}

int MutexCondition::Broadcast() {
  { std::lock_guard<std::mutex> pass(*order.Get()); }
  condition.notify_all();
  return 1;
}

int MutexCondition::Wait(Lock& held) {
  condition.wait(held.lock);
  return 1;
}

// The deadline is fixed before the wait. A spurious wake-up also returns 1, so callers must test
// the awaited state again.
int MutexCondition::TimedWait(Lock& held, unsigned int ms) {
  condition.wait_until(held.lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
  return 1;
}
