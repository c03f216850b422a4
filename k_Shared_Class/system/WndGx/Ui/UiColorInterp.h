// UiColorInterp: a colour faded over time. The gradient's stops are (seconds, colour,
// hold or linear); `time` is the current time, 0 after every Set operation, advanced by the
// owner with the root timer's frame time while the fade runs. Idle once `time` lies at or
// beyond the last stop.
#pragma once

#include "k_Shared_Class/_KTL_/Geometry/ColorVec.h"
#include "k_Shared_Class/_KTL_/Geometry/Grad.h"

class UiColorInterp : public Grad<float, ColorVec<float>> {
public:
  float time = 0;

  // Empty gradient, then SetCurrent(0).
  UiColorInterp();
  ~UiColorInterp() override = default;

  // `c` at once.
  void SetCurrent(u32 c);
  // A linear fade from the current colour to `c` over the fade time; nothing when the last
  // stop already is `c`.
  void SetLinear(u32 c);
  // A fifth of the way at once, held until half the fade time, then linear to `c`; nothing
  // when the last stop already is `c`.
  void SetStepLinear(u32 c);
  // The colour at `time`.
  u32 GetColor() const;
  // Whether `time` lies at or beyond the last stop.
  bool IsIdle() const;

private:
  // Whether the gradient ends in `c`.
  bool EndsIn(u32 c) const;
};
