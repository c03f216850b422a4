/*
 * Lets callers get an OpenGL viewport through the abstract class.
 */
#include "k_Shared_Class/system/WndGx/Draw/ViewportGx.h"

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlViewportGx.h"

ViewportGx* ViewportGx::MakeNew() { return new GlViewportGx(); }
