/*
 * Lets callers get an OpenGL render target through the abstract class.
 */
#include "k_Shared_Class/system/WndGx/Draw/RenderTargetGx.h"

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlRenderTargetGx.h"

RenderTargetGx* RenderTargetGx::MakeNew() { return new GlRenderTargetGx(); }
