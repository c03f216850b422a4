/*
 * Reads and logs OpenGL errors, and remembers which GLX context an object's names belong to.
 * GLDrainErrors repeats GLCheckErrors until nothing is pending, and GlContextRef compares its
 * stored context with the current one.
 */
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCommon.h"

#include <GL/glx.h>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"

GLenum GLCheckErrors() {
  const GLenum error = glGetError();
  const wchar_t* name = nullptr;
  switch (error) {
    case GL_NO_ERROR:
      return error;
    case GL_INVALID_ENUM:
      name = L"GL_INVALID_ENUM";
      break;
    case GL_INVALID_VALUE:
      name = L"GL_INVALID_VALUE";
      break;
    case GL_INVALID_OPERATION:
      name = L"GL_INVALID_OPERATION";
      break;
    case GL_STACK_OVERFLOW:
      name = L"GL_STACK_OVERFLOW";
      break;
    case GL_STACK_UNDERFLOW:
      name = L"GL_STACK_UNDERFLOW";
      break;
    case GL_OUT_OF_MEMORY:
      name = L"GL_OUT_OF_MEMORY";
      break;
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      name = L"GL_INVALID_FRAMEBUFFER_OPERATION";
      break;
    default:
      break;
  }
  if (name)
    LogPrintf<true>(LogPath(), L"GlError: %ls", name);
  else
    LogPrintf<true>(LogPath(), L"GlError: unknown (%i)", static_cast<int>(error));
  return error;
}

bool GLDrainErrors() {
  // OpenGL can hold several error flags at once and glGetError clears one per call, hence the
  // loop.
  bool any = false;
  // A context without a current binding answers GL_INVALID_OPERATION forever; stop anyway.
  for (int i = 0; i < 64 && GLCheckErrors() != GL_NO_ERROR; ++i) any = true;
  return any;
}

void GlContextRef::Capture() {
  // The first context found is kept; if none was current, the pointer stays null and a later call
  // tries again.
  if (!context) context = static_cast<void*>(glXGetCurrentContext());
}

bool GlContextRef::IsCurrent() const {
  return context && context == static_cast<void*>(glXGetCurrentContext());
}
