// Vertex layouts of meshes and their attribute flags.
//
// Layouts are packed and little-endian. A colour is the word 0xAARRGGBB; OpenGL reads it as
// four normalised bytes in BGRA order, so red, green, blue and alpha reach the shaders as
// they are in the word. Within a vertex the attributes follow the flag order below.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

// Attribute flags of a vertex layout, with the shader location of each attribute.
enum f_VertexAttr : u32 {
  VertexAttr_None = 0,
  VertexAttr_Pos = 1,     // location 0, three floats
  VertexAttr_Normal = 2,  // location 1, three floats
  VertexAttr_Colour = 4,  // location 2, the colour word
  VertexAttr_UV = 8,      // location 3, two floats
};

// Lit 3D triangles.
struct s_GxVert_PosNormCol {
  float x, y, z;
  float nx, ny, nz;
  u32 colour;
  static constexpr u32 kAttr = VertexAttr_Pos | VertexAttr_Normal | VertexAttr_Colour;
};

// Textured 2D triangles (text, images, flat colours with a white texture).
struct s_GxVert_PosColUV {
  float x, y, z;
  u32 colour;
  float u, v;
  static constexpr u32 kAttr = VertexAttr_Pos | VertexAttr_Colour | VertexAttr_UV;
};

// Coloured edges and untextured triangles.
struct s_GxVert_PosCol {
  float x, y, z;
  u32 colour;
  static constexpr u32 kAttr = VertexAttr_Pos | VertexAttr_Colour;
};

static_assert(sizeof(s_GxVert_PosNormCol) == 28 && s_GxVert_PosNormCol::kAttr == 7);
static_assert(sizeof(s_GxVert_PosColUV) == 24 && s_GxVert_PosColUV::kAttr == 13);
static_assert(sizeof(s_GxVert_PosCol) == 16 && s_GxVert_PosCol::kAttr == 5);
