// ViewportGx: the pixel rectangle (x0, y0)-(x1, y1) that a drawing fills.
//
// Self-mastered drawing resource (see TextureGx).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class ViewportGx {
public:
  using SRefRootType = ViewportGx;

  SMaster<ViewportGx> master{this};
  s32 x0 = 0;
  s32 y0 = 0;
  s32 x1 = 1;
  s32 y1 = 1;

  ViewportGx() = default;
  ViewportGx(const ViewportGx&) = delete;
  ViewportGx& operator=(const ViewportGx&) = delete;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<ViewportGx>* ThisSMC() const { return &master; }
  virtual const SRef<ViewportGx>* ThisSLC() const { return &master; }
  virtual SMaster<ViewportGx>* ThisSM() { return &master; }
  virtual SRef<ViewportGx>* ThisSL() { return &master; }
  virtual ~ViewportGx() = default;

  // Makes the rectangle the viewport of the drawing that follows.
  virtual void Use() const = 0;

  s32 Width() const { return x1 - x0; }
  s32 Height() const { return y1 - y0; }

  static ViewportGx* MakeNew();
};
