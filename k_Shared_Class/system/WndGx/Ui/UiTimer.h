// UiTimer: the frame timer of a window's root. Its links are the cells that need the frame
// time; the window's frame stores `lastTime` and `frameTime` and hands the frame time to every
// linked cell. Controls link themselves in while they animate and unlink afterwards.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Synapser.h"

class UiTimer : public Synapser {
public:
  double lastTime = 0;  // clock reading at the previous frame
  float frameTime = 0;  // duration of the last frame in seconds

  // lastTime = Clock().
  UiTimer();
  ~UiTimer() override;

  // Seconds of a monotonic wall clock.
  static double Clock();
};
