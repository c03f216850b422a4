// GlTextureGx: a TextureGx held as one OpenGL 2D texture (nearest-neighbour sampling, clamped
// to the edge): RGBA, or for coverage one red byte a texel whose swizzle reads (1, 1, 1, red),
// where the context has texture swizzles (OpenGL 3.3 or ARB_texture_swizzle; otherwise the
// coverage goes up as RGBA words). Coverage is expanded to bytes a band of rows at a time. Name, width and height are 0 while no texture exists.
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
  bool CreateCoverage(unsigned w, unsigned h, const unsigned char* packed, unsigned bits) override;

  // Binds the texture to the active texture unit.
  void Bind() const;
  // Takes ownership of an existing texture name of w x h pixels, deleting the previous one.
  void Adopt(GLuint texture, int w, int h);

private:
  // Makes a w x h texture, sampled by nearest neighbour and clamped to the edge, with the
  // swizzle `swizzle` when not null; `fill` (true when it did) gives the bound texture its
  // pixels, unpacked with alignment 1. Adopted only when no OpenGL error came up.
  template <class Fill>
  bool Upload(unsigned w, unsigned h, const GLint* swizzle, const Fill& fill);
};
