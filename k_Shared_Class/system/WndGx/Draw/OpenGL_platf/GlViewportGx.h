// GlViewportGx: the rectangle as the OpenGL viewport.
#pragma once

#include "k_Shared_Class/system/WndGx/Draw/ViewportGx.h"

class GlViewportGx : public ViewportGx {
public:
  GlViewportGx() = default;
  ~GlViewportGx() override = default;

  void Use() const override;
};
