// BThread: base of every worker thread.
//
// The owner starts the worker, may ask it to finish through `stop`, and polls `running`.
// `running` is the hand-over: the worker clears it as its very last action, with release
// ordering, so an owner that reads it false with acquire ordering sees everything the worker
// produced and may then read the results, join or delete the worker. `stop` is set before
// `running` drops.
//
//   constructed     stop true,  running false, no thread
//   Start           stop false, running true,  thread exists
//   Main returned   stop true,  running false, thread exists until joined
//   WaitForEnd      thread joined and deleted (destruction joins as well)
//
// To end a running worker: set `stop`, call WaitForEnd, then delete it. A finished worker
// may be started again.
#pragma once

#include <atomic>

#include "k_Shared_Class/system/Thread/Thread.h"

class BThread {
public:
  std::atomic<bool> stop{true};
  Thread thread;
  std::atomic<bool> running{false};

  BThread() = default;
  BThread(const BThread&) = delete;
  BThread& operator=(const BThread&) = delete;
  virtual ~BThread() = default;

  // Waits for a previous run to end, clears `stop`, sets `running` and starts Main on a new
  // thread. False, with `running` cleared and `stop` set again, when no thread could be
  // started.
  [[nodiscard]] virtual bool Start();
  // Clears `stop` and runs Main on the calling thread; true when Main returns.
  virtual bool StartDebug();
  // The worker's body; polls `stop` and returns an exit code.
  virtual int Main() = 0;

  // Joins the thread, if any, and leaves `stop` set and `running` cleared. Returns 0; the
  // worker's exit code is not passed on.
  int WaitForEnd();

  // Entry of the system thread; `object` is the BThread.
  static int MainThreadFunc(void* object);
};
