// The sanitizer build's leak check at exit copes with every dynamic TLS block a live thread
// holds, above all one that starts 16 bytes past a page: the runtime's __tls_get_addr hook would
// read a made-up range out of the allocator's header in front of it, and the check would die
// scanning it after every test had passed. The test leaves such a thread parked; the runner
// fails the program when its exit code is not the passing one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <semaphore>
#include <thread>

namespace {

std::binary_semaphore parkedForever{0};  // never released: the thread lives until exit

TEST(ExitWithDynamicTls, ALiveThreadsBlockAtAPageOffsetOf16IsScannedAtExit) {
  void* module = dlopen(VORNA_DYNAMIC_TLS_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto blockOf = reinterpret_cast<void* (*)()>(dlsym(module, "vorna_dynamic_tls_block"));
  ASSERT_NE(blockOf, nullptr) << dlerror();

  // New blocks come from fresh chunks (freed ones wait in quarantine), so one in every few
  // hundred threads gets a block at that offset.
  for (int tries = 0; tries < 100000; ++tries) {
    std::promise<std::uintptr_t> where;
    std::promise<bool> park;
    std::thread thread([&where, parked = park.get_future(), blockOf]() mutable {
      where.set_value(reinterpret_cast<std::uintptr_t>(blockOf()));
      if (parked.get()) parkedForever.acquire();
    });
    const bool found = where.get_future().get() % 4096 == 16;
    park.set_value(found);
    if (found) {
      thread.detach();
      return;
    }
    thread.join();
  }
  GTEST_SKIP() << "no thread got a dynamic TLS block 16 bytes past a page";
}

}  // namespace
