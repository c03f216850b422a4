/*
 * Keeps an off-screen framebuffer together with its colour texture and optional depth buffer. Init
 * and Resize both bind the framebuffer and let MakeBuffers fill it, and both fall back to Release
 * when that fails, so the target ends up complete or empty. The size is stored only after success.
 * The framebuffer and depth buffer are deleted here, the colour texture through the texture object
 * that holds its name.
 */
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlRenderTargetGx.h"

GlRenderTargetGx::GlRenderTargetGx() { texture.Reset(new GlTextureGx()); }

GlRenderTargetGx::~GlRenderTargetGx() { Release(); }

bool GlRenderTargetGx::Init(int w, int h, bool withDepth) {
  if (framebuffer) return false;
  context.Capture();
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  if (!MakeBuffers(w, h, withDepth)) {
    Release();
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool GlRenderTargetGx::MakeBuffers(int w, int h, bool withDepth) {
  GLDrainErrors();  // earlier errors are not this target's
  GLuint colour = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Only one level is given and the default minifying filter wants mipmaps, so without this the
  // texture could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // On Resize this replaces the old attachment, so the old texture is already detached when Adopt
  // deletes it.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  // The texture object takes the new name (deleting the one it held before).
  texture->Adopt(colour, w, h);
  colorTexture = colour;

  if (withDepth) {
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &drawBuffer);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  const bool errors = GLDrainErrors();
  return complete && !errors;
}

void GlRenderTargetGx::Release() {
  // With another context current the same numbers could name foreign objects, so they are then
  // only forgotten.
  if (context.IsCurrent()) {
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
  }
  texture->Destroy();
  framebuffer = colorTexture = depthBuffer = 0;
  width = height = -1;
}

void GlRenderTargetGx::Clear() {
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClearStencil(0);
  // Acts on whichever framebuffer is bound, so UseAsTarget comes first.
  glClear(GL_COLOR_BUFFER_BIT | (depthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
}

void GlRenderTargetGx::UseAsColorTexture(int unit) {
  if (unit >= 0 && unit <= 7) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, colorTexture);
}

void GlRenderTargetGx::UseAsTarget() { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }

bool GlRenderTargetGx::Resize(int w, int h) {
  if (!framebuffer) return false;
  if (w == width && h == height) return true;
  // Noted before the old depth buffer goes, as depthBuffer is 0 by the time MakeBuffers needs the
  // choice.
  const bool withDepth = depthBuffer != 0;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  if (depthBuffer) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &depthBuffer);
    depthBuffer = 0;
  }
  if (!MakeBuffers(w, h, withDepth)) {
    Release();
    return false;
  }
  width = w;
  height = h;
  return true;
}

RenderTargetGx* RenderTargetGx::MakeNew() { return new GlRenderTargetGx(); }
