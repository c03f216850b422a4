/*
 * Starts the timer at the present clock reading, so that the first frame time counts from the
 * timer's making.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiTimer.h"

#include <chrono>

UiTimer::UiTimer() : lastTime(Clock()) {}

UiTimer::~UiTimer() = default;

double UiTimer::Clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
