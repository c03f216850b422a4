// GlCameraGx: the OpenGL camera; the matrices of CameraGx already follow OpenGL's
// conventions (column-major, clip depth -1 to 1), so it adds nothing.
#pragma once

#include "k_Shared_Class/system/WndGx/Draw/CameraGx.h"

class GlCameraGx : public CameraGx {
public:
  GlCameraGx() = default;
  ~GlCameraGx() override = default;
};
