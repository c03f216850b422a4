/*
 * Turns the stored corner coordinates into the origin and size that glViewport takes.
 */
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlViewportGx.h"

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCommon.h"

void GlViewportGx::Use() const { glViewport(x0, y0, x1 - x0, y1 - y0); }

ViewportGx* ViewportGx::MakeNew() { return new GlViewportGx(); }
