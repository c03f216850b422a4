// MaterialGx: what a mesh's triangles are drawn with, for now only the texture.
//
// Self-mastered drawing resource (see TextureGx). The texture is not owned: its holder keeps
// it alive at least as long as the material is used. One class for every platform.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class TextureGx;

class MaterialGx {
public:
  using SRefRootType = MaterialGx;

  SMaster<MaterialGx> master{this};
  TextureGx* texture = nullptr;

  MaterialGx() = default;
  MaterialGx(const MaterialGx&) = delete;
  MaterialGx& operator=(const MaterialGx&) = delete;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<MaterialGx>* ThisSMC() const { return &master; }
  virtual const SRef<MaterialGx>* ThisSLC() const { return &master; }
  virtual SMaster<MaterialGx>* ThisSM() { return &master; }
  virtual SRef<MaterialGx>* ThisSL() { return &master; }
  virtual ~MaterialGx() = default;

  static MaterialGx* MakeNew();
};
