// TextureGx: a 2D picture for meshes, made from 32-bit ARGB words, from 8-bit coverage (white
// with that alpha) or from a PNG file.
//
// Self-mastered drawing resource: it embeds its own master and is deleted by its holder
// (an SObject); watchers (SSlave) read null afterwards. Made by MakeNew (the OpenGL class)
// on the main thread while a window's OpenGL context is current.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

class TextureGx {
public:
  using SRefRootType = TextureGx;

  SMaster<TextureGx> master{this};

  TextureGx() = default;
  TextureGx(const TextureGx&) = delete;
  TextureGx& operator=(const TextureGx&) = delete;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<TextureGx>* ThisSMC() const { return &master; }
  virtual const SRef<TextureGx>* ThisSLC() const { return &master; }
  virtual SMaster<TextureGx>* ThisSM() { return &master; }
  virtual SRef<TextureGx>* ThisSL() { return &master; }
  virtual ~TextureGx() = default;

  // w x h words 0xAARRGGBB, row 0 the bottom row (v = 0). Replaces the previous picture
  // only when the upload succeeds.
  virtual bool Create32bitARGB(unsigned w, unsigned h, const unsigned* pixels) = 0;
  // A PNG file, shown upright (its top row at v = 1). On failure any earlier picture stays.
  virtual bool CreateFromFile(const wchar_t* path) = 0;
  virtual void Destroy() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // w x h coverage values of `bits` bits each (1, 2, 4 or 8, packed as coverage::Expand
  // reads them), row by row, row 0 the bottom row: each texel samples as white with that
  // alpha, as the word (alpha << 24) | 0xFFFFFF does through Create32bitARGB. Replaces the
  // previous picture only when the upload succeeds.
  virtual bool CreateCoverage(unsigned w, unsigned h, const unsigned char* packed, unsigned bits) = 0;

  static TextureGx* MakeNew();
};
