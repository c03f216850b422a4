// PollUntil: waits for a condition that another thread or process brings about.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

// Tests `done` until it holds, pausing `pause` between tests (yielding for a zero pause); false
// when it still fails after `giveUp`, so that a fault fails the test instead of hanging it.
template <class Pred>
bool PollUntil(Pred done, std::chrono::milliseconds pause = std::chrono::milliseconds(1),
               std::chrono::milliseconds giveUp = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + giveUp;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (pause.count() > 0)
      std::this_thread::sleep_for(pause);
    else
      std::this_thread::yield();
  }
  return true;
}

}  // namespace test_support
