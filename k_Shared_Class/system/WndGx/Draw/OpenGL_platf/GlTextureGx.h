// GlTextureGx: a TextureGx held as one OpenGL 2D texture (nearest-neighbour sampling, clamped
// to the edge): RGBA, or for coverage one red byte a texel whose swizzle reads (1, 1, 1, red),
// where the context has texture swizzles (OpenGL 3.3 or ARB_texture_swizzle; otherwise the
// coverage goes up as RGBA words). Name, width and height are 0 while no texture exists.
#pragma once

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCommon.h"
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"

class GlTextureGx : public TextureGx {
public:
  GLuint name = 0;
  int width = 0;
  int height = 0;
  GlContextRef context;

  // Largest side of a picture read from a file, whatever the context allows.
  static constexpr unsigned kMaxFileSide = 8192;

  GlTextureGx() = default;
  ~GlTextureGx() override;

  bool Create32bitARGB(unsigned w, unsigned h, const unsigned* pixels) override;
  bool CreateFromFile(const wchar_t* path) override;
  void Destroy() override;
  int Width() const override { return width; }
  int Height() const override { return height; }
  bool CreateCoverage8(unsigned w, unsigned h, const unsigned char* coverage) override;

  // Binds the texture to the active texture unit.
  void Bind() const;
  // Takes ownership of an existing texture name of w x h pixels, deleting the previous one.
  void Adopt(GLuint texture, int w, int h);

private:
  // Makes a texture of `internal` format from `pixels` of `format`, sampled by nearest
  // neighbour and clamped to the edge, with the swizzle `swizzle` when not null.
  bool Upload(unsigned w, unsigned h, GLint internal, GLenum format, const void* pixels, const GLint* swizzle);
};
