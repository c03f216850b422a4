/*
 * Builds the Custom sizes and copies size parameters field by field.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiBoxSize.h"

e_UiBoxSize e_UiBoxSize::Fixed(float px) {
  e_UiBoxSize s(Custom);
  s.param.IniFixed(px);
  return s;
}

e_UiBoxSize e_UiBoxSize::GreedyMin(float px) {
  e_UiBoxSize s(Custom);
  s.param.IniRatio(100);
  // Must follow IniRatio, which sets up the bounds; only the lower one is replaced.
  s.param.allowed.data[0] = px;
  return s;
}

void e_UiBoxSize::CopyParam(FltParamCell& dst, const FltParamCell& src) {
  if (&dst == &src) return;
  dst.value = src.value;
  dst.defaultValue = src.defaultValue;
  dst.mode = src.mode;
  dst.step = src.step;
  dst.allowed = src.allowed;
}
