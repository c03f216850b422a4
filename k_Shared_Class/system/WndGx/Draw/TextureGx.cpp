/*
 * Lets callers get an OpenGL texture through the abstract class.
 */
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlTextureGx.h"

TextureGx* TextureGx::MakeNew() { return new GlTextureGx(); }
