#include "k_Shared_Class/system/Thread/BThread.h"
#include "k_Shared_Class/system/Thread/Mutex.h"
#include "k_Shared_Class/system/Thread/SysPipe.h"
#include "k_Shared_Class/system/Thread/Thread.h"
#include "tests/support/poll.h"

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Polls `done` until it holds; false after a generous time-out, so that a fault fails the
// test instead of hanging it.
template <class Pred>
bool WaitFor(Pred done) {
  return test_support::PollUntil(done, std::chrono::milliseconds(0));
}

long long MsSince(Clock::time_point begin) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
}

// A worker that records how it was run, produces `produce` values into a plain array, waits
// for `release` and, when `loop` is set, runs on until it is asked to stop. Its plain fields
// are read by the owner only after `running` has dropped.
class Worker : public BThread {
public:
  bool loop = false;
  s32 produce = 0;
  DynamicArray<s32> values;
  std::atomic<s32> runs{0};
  bool stop_at_begin = true;
  std::thread::id ran_on;
  std::atomic<bool> began{false};
  std::atomic<bool> release{true};

  int Main() override {
    ++runs;
    stop_at_begin = stop.load();
    ran_on = std::this_thread::get_id();
    for (s32 i = 0; i < produce; ++i) values.Add(i * 3 + 1);
    began.store(true);
    while (!release.load()) Thread::_Yield();
    while (loop && !stop.load()) Thread::_Yield();
    return 7;
  }
};

bool Finished(const BThread& w) {
  return WaitFor([&] { return !w.running.load(std::memory_order_acquire); });
}

TEST(BThread, NeverStartedWorkerEndsAtOnce) {
  Worker w;
  EXPECT_TRUE(w.stop.load());
  EXPECT_FALSE(w.running.load());
  EXPECT_EQ(w.WaitForEnd(), 0);
  EXPECT_TRUE(w.stop.load());
  EXPECT_FALSE(w.running.load());
  EXPECT_EQ(w.thread.thread, nullptr);
  EXPECT_EQ(w.runs.load(), 0);
}

// The hand-over the installer relies on: once `running` reads false, everything the worker
// wrote is complete and visible, and the owner may join or simply delete the worker.
TEST(BThread, RunningFlagHandsOverTheResults) {
  enum class End { WaitForEnd, Delete };
  for (End end : {End::WaitForEnd, End::Delete}) {
    for (int round = 0; round < 20; ++round) {
      Worker* w = new Worker();
      w->produce = 5000;
      ASSERT_TRUE(w->Start());
      ASSERT_TRUE(Finished(*w));
      EXPECT_TRUE(w->stop.load());
      EXPECT_FALSE(w->stop_at_begin);
      ASSERT_EQ(w->values.count, 5000);
      s32 wrong = 0;
      for (s32 i = 0; i < w->values.count; ++i) wrong += w->values[i] != i * 3 + 1;
      EXPECT_EQ(wrong, 0);
      if (end == End::WaitForEnd) {
        EXPECT_EQ(w->WaitForEnd(), 0);  // the exit code 7 is not passed on
        EXPECT_EQ(w->thread.thread, nullptr);
      }
      delete w;  // joins a thread that is still unjoined
    }
  }
}

TEST(BThread, StopEndsARunningWorker) {
  Worker w;
  w.loop = true;
  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.running.load());
  ASSERT_TRUE(WaitFor([&] { return w.began.load(); }));
  EXPECT_TRUE(w.running.load());
  w.stop.store(true);
  EXPECT_EQ(w.WaitForEnd(), 0);
  EXPECT_FALSE(w.running.load());
  EXPECT_TRUE(w.stop.load());
  EXPECT_EQ(w.thread.thread, nullptr);
  EXPECT_EQ(w.runs.load(), 1);
  EXPECT_FALSE(w.stop_at_begin);
  EXPECT_NE(w.ran_on, std::this_thread::get_id());
}

TEST(BThread, WaitForEndJoinsAFinishedWorker) {
  Worker w;
  ASSERT_TRUE(w.Start());
  ASSERT_TRUE(Finished(w));
  EXPECT_NE(w.thread.thread, nullptr);  // finished, not yet joined
  EXPECT_EQ(w.WaitForEnd(), 0);
  EXPECT_EQ(w.thread.thread, nullptr);
  EXPECT_TRUE(w.stop.load());
  EXPECT_EQ(w.WaitForEnd(), 0);
}

// Restarting right after `running` drops must give a fresh run: the previous run's end may
// not stop the new one.
TEST(BThread, RestartAfterTheEndRunsAFreshPass) {
  Worker w;
  w.loop = true;
  for (int round = 1; round <= 100; ++round) {
    w.began.store(false);
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(WaitFor([&] { return w.began.load(); }));
    w.stop.store(true);
    ASSERT_TRUE(Finished(w));
    ASSERT_FALSE(w.stop_at_begin) << "round " << round;
    ASSERT_EQ(w.runs.load(), round);
  }
  EXPECT_EQ(w.WaitForEnd(), 0);
}

// Plays the owner's request to end the worker's current run, a little later.
int StopLater(void* data) {
  Worker* w = static_cast<Worker*>(data);
  Thread::Sleep(50);
  w->stop.store(true);
  w->release.store(true);
  return 0;
}

// Starting a worker that still runs waits for that run to end; the new run is not stopped
// by the end of the old one.
TEST(BThread, StartWhileRunningWaitsForThePreviousRun) {
  Worker w;
  w.loop = true;
  w.release.store(false);
  ASSERT_TRUE(w.Start());
  ASSERT_TRUE(WaitFor([&] { return w.began.load(); }));
  Thread stopper;
  ASSERT_EQ(stopper.Create(StopLater, &w), 1);
  ASSERT_TRUE(w.Start());  // returns once the first run has ended
  ASSERT_TRUE(WaitFor([&] { return w.runs.load() == 2; }));
  EXPECT_TRUE(w.running.load());
  w.stop.store(true);
  EXPECT_EQ(w.WaitForEnd(), 0);
  EXPECT_FALSE(w.stop_at_begin);
  EXPECT_EQ(stopper.Join(), 1);
}

TEST(BThread, StartDebugRunsMainOnTheCallingThread) {
  Worker w;
  w.produce = 3;
  EXPECT_TRUE(w.StartDebug());
  EXPECT_EQ(w.ran_on, std::this_thread::get_id());
  EXPECT_FALSE(w.stop_at_begin);
  EXPECT_EQ(w.values.count, 3);
  EXPECT_FALSE(w.running.load());
  EXPECT_EQ(w.thread.thread, nullptr);
  EXPECT_EQ(w.WaitForEnd(), 0);
}

// Makes the kernel refuse every new thread of this process (clone with CLONE_THREAD fails
// with EAGAIN, as when threads run out) while processes can still be made.
bool RefuseNewThreads() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),  // the C library falls back to clone
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether a child process can refuse its own threads here.
bool CanRefuseThreads() {
  const pid_t child = fork();
  if (child == 0) _exit(RefuseNewThreads() ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int NoOp(void*) { return 0; }

// Runs in the child of the death test: exits 0 when both failures are clean.
[[noreturn]] void StartWithoutThreads() {
  if (!RefuseNewThreads()) {
    std::fprintf(stderr, "cannot refuse threads\n");
    _exit(1);
  }
  Thread t;
  if (t.Create(NoOp, nullptr) != 0 || t.thread) {
    std::fprintf(stderr, "Thread::Create reported a thread\n");
    _exit(1);
  }
  Worker w;
  const bool started = w.Start();
  const char* fault = started                  ? "Start answered true"
                      : w.running.load()       ? "running stayed set"
                      : !w.stop.load()         ? "stop stayed cleared"
                      : w.thread.thread        ? "a thread object exists"
                      : w.WaitForEnd() != 0    ? "WaitForEnd did not return 0"
                      : w.runs.load() != 0     ? "Main ran"
                                               : nullptr;
  if (fault) std::fprintf(stderr, "%s\n", fault);
  _exit(fault ? 1 : 0);
}

TEST(BThreadDeathTest, UnstartableThreadClearsRunningAndStartFails) {
  if (!CanRefuseThreads()) GTEST_SKIP() << "seccomp filters are not available";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWithoutThreads(), testing::ExitedWithCode(0), "");
}

// Thread.

std::atomic<int> g_calls{0};

int CountCall(void*) {
  g_calls.fetch_add(1);
  return 5;
}

TEST(Thread, CreateAndJoin) {
  Thread t;
  EXPECT_EQ(t.Join(), 0);
  g_calls.store(0);
  ASSERT_EQ(t.Create(CountCall, nullptr), 1);
  EXPECT_NE(t.thread, nullptr);
  int code = -1;
  EXPECT_EQ(t.Join(&code), 1);
  EXPECT_EQ(code, 0);  // the function's 5 is not passed on
  EXPECT_EQ(t.thread, nullptr);
  EXPECT_EQ(g_calls.load(), 1);
  code = -1;
  EXPECT_EQ(t.Join(&code), 0);
  EXPECT_EQ(code, -1);
}

struct Relay {
  std::atomic<bool> first_done{false};
  std::atomic<bool> second_saw_first{false};
};

int SlowFirst(void* data) {
  Thread::Sleep(30);
  static_cast<Relay*>(data)->first_done.store(true);
  return 0;
}

int Second(void* data) {
  Relay* r = static_cast<Relay*>(data);
  r->second_saw_first.store(r->first_done.load());
  return 0;
}

TEST(Thread, CreateJoinsThePreviousThreadAndDestructionJoins) {
  Relay r;
  {
    Thread t;
    ASSERT_EQ(t.Create(SlowFirst, &r), 1);
    ASSERT_EQ(t.Create(Second, &r), 1);
    EXPECT_EQ(t.Join(), 1);
    EXPECT_TRUE(r.second_saw_first.load());
    r.first_done.store(false);
    ASSERT_EQ(t.Create(SlowFirst, &r), 1);
  }
  EXPECT_TRUE(r.first_done.load());
}

int WaitForGate(void* data) {
  std::atomic<bool>* gate = static_cast<std::atomic<bool>*>(data);
  while (!gate->load()) Thread::_Yield();
  return 0;
}

TEST(Thread, EqualityFollowsTheSystemThread) {
  std::atomic<bool> gate{false};
  Thread a;
  Thread b;
  EXPECT_TRUE(a == b);
  ASSERT_EQ(a.Create(WaitForGate, &gate), 1);
  EXPECT_TRUE(a == a);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b == a);
  ASSERT_EQ(b.Create(WaitForGate, &gate), 1);
  EXPECT_FALSE(a == b);
  gate.store(true);
  EXPECT_EQ(a.Join(), 1);
  EXPECT_EQ(b.Join(), 1);
  EXPECT_TRUE(a == b);
}

TEST(Thread, SleepReportsNoTimeLeft) {
  for (unsigned int ms : {0u, 1u, 25u}) {
    unsigned int left = 12345;
    const Clock::time_point begin = Clock::now();
    EXPECT_EQ(Thread::Sleep(ms, &left), 1);
    EXPECT_GE(MsSince(begin), static_cast<long long>(ms)) << ms;
    EXPECT_EQ(left, 0u) << ms;
  }
  EXPECT_EQ(Thread::Sleep(2), 1);
}

// Mutex.

struct TryLockProbe {
  Mutex* mutex;
  int result;
};

int TryLockThere(void* data) {
  TryLockProbe* p = static_cast<TryLockProbe*>(data);
  p->result = p->mutex->TryLock();
  if (p->result == 1) p->mutex->Unlock();
  return 0;
}

// TryLock's answer on another thread.
int TryLockElsewhere(Mutex& m) {
  TryLockProbe probe{&m, 0};
  Thread t;
  if (t.Create(TryLockThere, &probe) != 1) return 0;
  t.Join();
  return probe.result;
}

TEST(Mutex, TryLockIsRecursiveForTheHolderAndBusyForOthers) {
  Mutex m;
  EXPECT_EQ(TryLockElsewhere(m), 1);
  EXPECT_EQ(m._Lock(), 1);
  EXPECT_EQ(m.TryLock(), 1);
  EXPECT_EQ(TryLockElsewhere(m), 3);
  EXPECT_EQ(m.Unlock(), 1);
  EXPECT_EQ(TryLockElsewhere(m), 3);  // still held once
  EXPECT_EQ(m.Unlock(), 1);
  EXPECT_EQ(TryLockElsewhere(m), 1);
  {
    Lock held(m);
    EXPECT_EQ(TryLockElsewhere(m), 3);
  }
  EXPECT_EQ(TryLockElsewhere(m), 1);
}

struct Tally {
  Mutex mutex;
  s64 total = 0;
};

int AddUnderLock(void* data) {
  Tally* t = static_cast<Tally*>(data);
  for (int i = 0; i < 20000; ++i) {
    t->mutex._Lock();
    if (i % 2) t->mutex._Lock();  // re-entered by its holder
    ++t->total;
    if (i % 2) t->mutex.Unlock();
    t->mutex.Unlock();
  }
  return 0;
}

TEST(Mutex, LockSerialisesWriters) {
  Tally tally;
  Thread threads[4];
  for (Thread& t : threads) ASSERT_EQ(t.Create(AddUnderLock, &tally), 1);
  for (Thread& t : threads) EXPECT_EQ(t.Join(), 1);
  EXPECT_EQ(tally.total, 4 * 20000);
}

// MutexCondition.

struct Gate {
  Mutex mutex;
  MutexCondition condition;
  bool open = false;
  int waiting = 0;
  int woken = 0;
};

int WaitAtGate(void* data) {
  Gate* g = static_cast<Gate*>(data);
  Lock held(g->mutex);
  ++g->waiting;
  while (!g->open) g->condition.Wait(held);
  ++g->woken;
  return 0;
}

// Starts `n` waiters, waits until all of them wait, opens the gate with Broadcast or Signal
// and reports how many woke up. Waiters left behind are released afterwards.
int WakeWaiters(int n, bool broadcast) {
  Gate g;
  EXPECT_EQ(g.condition.Init(), 1);
  Thread threads[4];
  for (int i = 0; i < n; ++i) EXPECT_EQ(threads[i].Create(WaitAtGate, &g), 1);
  EXPECT_TRUE(WaitFor([&] {
    Lock held(g.mutex);
    return g.waiting == n;
  }));
  {
    Lock held(g.mutex);
    g.open = true;
  }
  EXPECT_EQ(broadcast ? g.condition.Broadcast() : g.condition.Signal(), 1);
  WaitFor([&] {
    Lock held(g.mutex);
    return g.woken == n;
  });
  int woken = 0;
  {
    Lock held(g.mutex);
    woken = g.woken;
  }
  g.condition.Broadcast();
  for (int i = 0; i < n; ++i) threads[i].Join();
  return woken;
}

TEST(MutexCondition, SignalAndBroadcastWakeWaiters) {
  EXPECT_EQ(WakeWaiters(1, false), 1);
  EXPECT_EQ(WakeWaiters(4, true), 4);
}

TEST(MutexCondition, TimedWaitEndsAfterItsTimeAndHoldsTheLockAgain) {
  Mutex m;
  MutexCondition c;
  Lock held(m);
  const Clock::time_point begin = Clock::now();
  EXPECT_EQ(c.TimedWait(held, 30), 1);
  EXPECT_GE(MsSince(begin), 30);
  EXPECT_TRUE(held.lock.owns_lock());
  EXPECT_EQ(TryLockElsewhere(m), 3);
}

// SysPipe and BSysPipeData.

void Fill(BSysPipeData& d, s32 n, u8 seed) {
  d.Clear();
  if (n <= 0) return;
  d.data = new u8[static_cast<size_t>(n)];
  d.length = n;
  for (s32 i = 0; i < n; ++i) d.data[i] = static_cast<u8>(seed + i);
}

bool SameBytes(const BSysPipeData& a, const BSysPipeData& b) {
  if (a.length != b.length) return false;
  return a.length == 0 || std::memcmp(a.data, b.data, static_cast<size_t>(a.length)) == 0;
}

struct CountedData : BSysPipeData {
  static inline int live = 0;
  CountedData() { ++live; }
  ~CountedData() override { --live; }
};

TEST(BSysPipeData, CopiesAreDeep) {
  for (s32 n : {0, 1, 300}) {
    BSysPipeData src;
    Fill(src, n, 7);
    BSysPipeData copy(src);
    BSysPipeData assigned;
    Fill(assigned, 40, 1);  // its old buffer is replaced
    assigned = src;
    for (const BSysPipeData* d : {&copy, &assigned}) {
      EXPECT_TRUE(SameBytes(*d, src)) << n;
      if (n == 0)
        EXPECT_EQ(d->data, nullptr);
      else
        EXPECT_NE(d->data, src.data);
    }
    const BSysPipeData& same = assigned;
    assigned = same;
    EXPECT_TRUE(SameBytes(assigned, src)) << n;
  }
}

// A pipe whose transport runs on its own thread and sends everything back to its own
// receive queue.
class LoopbackPipe : public SysPipe {
public:
  explicit LoopbackPipe(bool connect) : SysPipe(L"loopback", static_cast<e_SysPipeType>(2), 9) {
    connected = connect;
  }

  int Main() override {
    while (!stop.load()) {
      {
        Lock held(mutex);
        MoveCont(receive_queue, send_queue);
      }
      Thread::_Yield();
    }
    return 0;
  }
};

TEST(SysPipe, ConstructionStoresItsSettings) {
  LoopbackPipe pipe(false);
  EXPECT_STREQ(pipe.name.data, L"loopback");
  EXPECT_EQ(pipe.type, 2);
  EXPECT_EQ(pipe.param, 9);
  EXPECT_FALSE(pipe.connected);
  EXPECT_EQ(pipe.send_queue.count, 0);
  EXPECT_EQ(pipe.receive_queue.count, 0);
  EXPECT_EQ(SysPipe::CreateNew(L"any", SysPipeType_None, 0), nullptr);
}

TEST(SysPipe, DisconnectedPipeIgnoresEveryOperation) {
  LoopbackPipe pipe(false);
  BSysPipeData item;
  Fill(item, 5, 1);
  pipe.Add(item);
  CountedData::live = 0;
  pipe.Move(new CountedData());
  EXPECT_EQ(CountedData::live, 0);
  EXPECT_EQ(pipe.send_queue.count, 0);

  pipe.receive_queue.Move(new BSysPipeData(item));
  BSysPipeData out;
  Fill(out, 3, 50);
  u8* before = out.data;
  EXPECT_FALSE(pipe.Exclude(out));
  EXPECT_EQ(out.data, before);
  EXPECT_EQ(out.length, 3);
  EXPECT_EQ(pipe.receive_queue.count, 1);
}

TEST(SysPipe, ConnectedQueuesCopyMoveAndHandOver) {
  LoopbackPipe pipe(true);
  BSysPipeData item;
  Fill(item, 5, 1);
  pipe.Add(item);
  CountedData::live = 0;
  CountedData* moved = new CountedData();
  Fill(*moved, 2, 9);
  pipe.Move(moved);
  ASSERT_EQ(pipe.send_queue.count, 2);
  EXPECT_NE(pipe.send_queue[0], &item);
  EXPECT_NE(pipe.send_queue[0]->data, item.data);
  EXPECT_TRUE(SameBytes(*pipe.send_queue[0], item));
  EXPECT_EQ(pipe.send_queue[1], moved);

  BSysPipeData out;
  Fill(out, 3, 50);
  u8* before = out.data;
  EXPECT_FALSE(pipe.Exclude(out));  // nothing received yet
  EXPECT_EQ(out.data, before);
  EXPECT_EQ(out.length, 3);

  MoveCont(pipe.receive_queue, pipe.send_queue);
  u8* first = pipe.receive_queue[0]->data;
  ASSERT_TRUE(pipe.Exclude(out));  // the old buffer of `out` is freed
  EXPECT_EQ(out.data, first);      // handed over, not copied
  EXPECT_TRUE(SameBytes(out, item));
  EXPECT_EQ(pipe.receive_queue.count, 1);
  ASSERT_TRUE(pipe.Exclude(out));
  EXPECT_EQ(out.length, 2);
  EXPECT_EQ(out.data[0], 9);
  EXPECT_EQ(CountedData::live, 0);  // the emptied item is deleted
  EXPECT_FALSE(pipe.Exclude(out));
  EXPECT_EQ(out.length, 2);
}

TEST(SysPipe, QueuesAreSafeAcrossThreads) {
  LoopbackPipe pipe(true);
  ASSERT_TRUE(pipe.Start());
  const s32 n = 200;
  for (s32 i = 0; i < n; ++i) {
    BSysPipeData d;
    Fill(d, 4, static_cast<u8>(i));
    pipe.Add(d);
  }
  s32 got = 0;
  s32 misplaced = 0;
  EXPECT_TRUE(WaitFor([&] {
    BSysPipeData out;
    while (pipe.Exclude(out)) misplaced += out.length != 4 || out.data[0] != static_cast<u8>(got++);
    return got >= n;
  }));
  EXPECT_EQ(got, n);
  EXPECT_EQ(misplaced, 0);
  pipe.stop.store(true);
  EXPECT_EQ(pipe.WaitForEnd(), 0);
}

}  // namespace
