// Shared pieces of the OpenGL drawing classes: the GLEW entry points, error logging and the
// context that owns an object's names.
#pragma once

#include <GL/glew.h>

// Reads one pending OpenGL error and logs it ("GlError: GL_INVALID_ENUM", ...). Returns the
// error, GL_NO_ERROR (nothing logged) when there was none.
GLenum GLCheckErrors();

// Logs and clears every pending OpenGL error; true when there was at least one.
bool GLDrainErrors();

// The OpenGL context current when an object made its first name. Names are deleted only
// while that context is current: once it is destroyed (or another one is current) the names
// went, or will go, with their own context, and deleting them here would hit unrelated
// objects or no context at all.
class GlContextRef {
public:
  void* context = nullptr;

  // Remembers the current context, once.
  void Capture();
  // Whether the remembered context is the current one (false when none was remembered).
  bool IsCurrent() const;
};
