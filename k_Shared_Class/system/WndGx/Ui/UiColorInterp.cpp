/*
 * Each colour change rebuilds the gradient from its start and sets `time` back to 0, so a new fade
 * begins at the colour shown at that moment.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiColorInterp.h"

#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"

UiColorInterp::UiColorInterp() { SetCurrent(0); }

void UiColorInterp::SetCurrent(u32 c) {
  stops.ReAlloc(0);
  Add(0.0f, ColorVec<float>(c), IT_Hold, 1);
  time = 0;
}

bool UiColorInterp::EndsIn(u32 c) const { return stops.count > 0 && stops.data[stops.count - 1].value.ToARGB() == c; }

void UiColorInterp::SetLinear(u32 c) {
  if (EndsIn(c)) return;
  // Read before the stops are cleared, since it is calculated from them.
  const ColorVec<float> cur = Calculate(time);
  const float fade = ui_options.ObjDefer()->fadeTime;
  stops.ReAlloc(0);
  Add(0.0f, cur, IT_Linear, 2);
  Add(fade, ColorVec<float>(c), IT_Hold, 2);
  time = 0;
}

void UiColorInterp::SetStepLinear(u32 c) {
  if (EndsIn(c)) return;
  const ColorVec<float> cur = Calculate(time);
  const ColorVec<float> to(c);
  // For a channel going from 0 to 1 this gives 0.2.
  const ColorVec<float> mid(cur.x + (to.x - cur.x) * 0.2f, cur.y + (to.y - cur.y) * 0.2f,
                            cur.z + (to.z - cur.z) * 0.2f, cur.w + (to.w - cur.w) * 0.2f);
  const float fade = ui_options.ObjDefer()->fadeTime;
  stops.ReAlloc(0);
  // The same colour needs two stops: the first holds it, the second starts the ramp.
  Add(0.0f, mid, IT_Hold, 3);
  Add(fade * 0.5f, mid, IT_Linear, 3);
  Add(fade, to, IT_Hold, 3);
  time = 0;
}

u32 UiColorInterp::GetColor() const { return Calculate(time).ToARGB(); }

bool UiColorInterp::IsIdle() const { return stops.count == 0 || time >= stops.data[stops.count - 1].position; }
