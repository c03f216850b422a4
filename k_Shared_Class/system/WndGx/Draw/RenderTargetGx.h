// RenderTargetGx: an off-screen picture to draw into, with an optional depth buffer. Its
// colour picture is also a texture object, so meshes can show it through a material.
//
// Self-mastered drawing resource (see TextureGx). width is -1 while no buffers exist.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class TextureGx;

class RenderTargetGx {
public:
  using SRefRootType = RenderTargetGx;

  SMaster<RenderTargetGx> master{this};
  s32 width = -1;
  s32 height = -1;

  RenderTargetGx() = default;
  RenderTargetGx(const RenderTargetGx&) = delete;
  RenderTargetGx& operator=(const RenderTargetGx&) = delete;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<RenderTargetGx>* ThisSMC() const { return &master; }
  virtual const SRef<RenderTargetGx>* ThisSLC() const { return &master; }
  virtual SMaster<RenderTargetGx>* ThisSM() { return &master; }
  virtual SRef<RenderTargetGx>* ThisSL() { return &master; }
  virtual ~RenderTargetGx() = default;

  // Makes the buffers of w x h pixels; false when they already exist or are incomplete
  // (then nothing is left). The target stays bound for drawing.
  virtual bool Init(int w, int h, bool withDepth) = 0;
  // Clears to transparent black, and the depth buffer to 1 when there is one.
  virtual void Clear() = 0;
  // Binds the colour picture to texture unit `unit` (0 to 7; other units: the active one).
  virtual void UseAsColorTexture(int unit) = 0;
  // Drawing goes to this target from now on.
  virtual void UseAsTarget() = 0;
  // New buffers of w x h (the same depth choice); true at once for the current size.
  virtual bool Resize(int w, int h) = 0;
  virtual bool IsInitialized() const { return width != -1; }
  // The texture object that shows the colour picture; owned by the target.
  virtual const TextureGx* GetTexture() const = 0;
  virtual TextureGx* GetTextureM() = 0;

  static RenderTargetGx* MakeNew();
};
