// Locks: Mutex (recursive), Lock (a held Mutex) and MutexCondition (a condition variable).
//
// Results are small integers: 1 success, 3 busy. A Mutex may be locked again by the thread
// that holds it; every lock needs its unlock.
#pragma once

#include <condition_variable>
#include <mutex>

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class Mutex {
public:
  std::recursive_mutex mutex;

  // Blocks until the lock is held. Returns 1.
  int _Lock();
  // 1 when the lock was taken (also when the calling thread already holds it), 3 when
  // another thread holds it.
  int TryLock();
  // Returns 1.
  int Unlock();
};

// Holds a Mutex from construction to destruction; the form in which a held lock is handed
// to MutexCondition.
class Lock {
public:
  std::unique_lock<std::recursive_mutex> lock;

  explicit Lock(Mutex& m) : lock(m.mutex) {}
};

// A condition variable for a Lock. A waiter must hold its Mutex exactly once: waiting
// releases one level of the lock only. The waker should change the awaited state under the
// same Mutex.
class MutexCondition {
public:
  MutexCondition() : order(new std::mutex()) {}

  // Returns 1.
  int Init();
  // Wake one waiter or all waiters. Return 1.
  int Signal();
  int Broadcast();
  // Releases `held` while waiting and holds it again on return. Returns 1.
  int Wait(Lock& held);
  // Waits until signalled or until `ms` milliseconds on the steady clock have passed.
  // Returns 1 in both cases.
  int TimedWait(Lock& held, unsigned int ms);

private:
  std::condition_variable_any condition;
  SMaster<std::mutex> order;  // taken and released before every wake-up
};
