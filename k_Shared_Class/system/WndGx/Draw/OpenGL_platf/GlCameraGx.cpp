/*
 * Makes cameras, handing out the OpenGL class as a plain CameraGx.
 */
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCameraGx.h"

CameraGx* CameraGx::MakeNew() { return new GlCameraGx(); }
