// e_UiBoxSize: the size a box is constructed with, a parameter and a kind. The box turns it
// into its "Layout" parameter (UiBox::Alloc); for every kind but Custom the parameter part
// is ignored.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ParamCells.h"

struct e_UiBoxSize {
  enum : s32 {
    Flexible = 0,    // ratio, weight 100, bounds [0, largest float]
    HalfLine = 1,    // fixed, half the unit
    Line = 2,        // fixed, the unit
    DoubleLine = 3,  // fixed, two units
    Pixel = 4,       // fixed, 1 px
    Gap = 5,         // fixed, the gap
    Custom = 6,      // a copy of `param`; any other kind is taken as Flexible
  };

  FltParamCell param;
  s32 kind = Flexible;

  e_UiBoxSize() = default;
  e_UiBoxSize(s32 k) : kind(k) {}
  e_UiBoxSize(const FltParamCell& p, s32 k) : kind(k) { CopyParam(param, p); }
  e_UiBoxSize(const e_UiBoxSize& o) : kind(o.kind) { CopyParam(param, o.param); }
  e_UiBoxSize& operator=(const e_UiBoxSize& o) {
    CopyParam(param, o.param);
    kind = o.kind;
    return *this;
  }

  // Custom, fixed at `px`.
  static e_UiBoxSize Fixed(float px);
  // Custom, ratio of weight 100 with the bounds [px, largest float].
  static e_UiBoxSize GreedyMin(float px);

  // Value, default, mode, step and bounds of `src` into `dst`.
  static void CopyParam(FltParamCell& dst, const FltParamCell& src);
};
