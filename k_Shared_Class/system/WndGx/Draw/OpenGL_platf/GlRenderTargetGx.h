// GlRenderTargetGx: a framebuffer with a colour texture (RGBA, 8 bits a channel) and an
// optional depth renderbuffer.
//
// The colour texture has one owner, the texture object `texture`: the target makes each
// colour texture and hands it over, so after Resize the texture object (and every material
// using it) already shows the new picture, and the name is deleted exactly once.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlCommon.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlTextureGx.h"
#include "k_Shared_Class/system/WndGx/Draw/RenderTargetGx.h"

class GlRenderTargetGx : public RenderTargetGx {
public:
  GLuint framebuffer = 0;
  GLuint colorTexture = 0;  // the name held by `texture`
  GLuint depthBuffer = 0;   // 0 = none
  SObject<GlTextureGx> texture;
  GlContextRef context;

  GlRenderTargetGx();
  ~GlRenderTargetGx() override;

  bool Init(int w, int h, bool withDepth) override;
  void Clear() override;
  void UseAsColorTexture(int unit) override;
  void UseAsTarget() override;
  bool Resize(int w, int h) override;
  const TextureGx* GetTexture() const override { return texture.object; }
  TextureGx* GetTextureM() override { return texture.object; }

private:
  // Makes and attaches the colour texture and, when asked, the depth buffer of the bound
  // framebuffer, then checks it: true when complete.
  bool MakeBuffers(int w, int h, bool withDepth);
  // Deletes every buffer; width and height become -1.
  void Release();
};
