// Vector, coordinate-system and ray value cells.
//
//   Vec2ICell  Vec2<int>       payload 8 bytes: x, y
//   Vec2FCell  Vec2<float>     8 bytes
//   Vec2DCell  Vec2<double>    16 bytes
//   Vec3DCell  Vec3<double>    24 bytes: x, y, z
//   Vec4DCell  Vec4<double>    32 bytes: x, y, z, w; (0, 0, 0, 1) at creation
//   CSysDCell  CSys<double>    96 bytes: the four vectors in order
//   RayDCell   BRay<double>    48 bytes: the two vectors in order
//
// Every other value starts at zero. Components compare exactly, one by one.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ValueCell.h"
#include "k_Shared_Class/_KTL_/Geometry/BRay.h"
#include "k_Shared_Class/_KTL_/Geometry/CSys.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec2.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec4.h"

class Vec2ICell : public ValueCell<Vec2ICell, Vec2<int>> {
  CELL_CLASS_KEYS(Vec2ICell, Cell)

public:
  Vec2ICell() = default;
  ~Vec2ICell() override = default;
};

class Vec2FCell : public ValueCell<Vec2FCell, Vec2<float>> {
  CELL_CLASS_KEYS(Vec2FCell, Cell)

public:
  Vec2FCell() = default;
  ~Vec2FCell() override = default;
};

class Vec2DCell : public ValueCell<Vec2DCell, Vec2<double>> {
  CELL_CLASS_KEYS(Vec2DCell, Cell)

public:
  Vec2DCell() = default;
  ~Vec2DCell() override = default;
};

class Vec3DCell : public ValueCell<Vec3DCell, Vec3<double>> {
  CELL_CLASS_KEYS(Vec3DCell, Cell)

public:
  Vec3DCell() = default;
  ~Vec3DCell() override = default;
};

class Vec4DCell : public ValueCell<Vec4DCell, Vec4<double>> {
  CELL_CLASS_KEYS(Vec4DCell, Cell)

public:
  Vec4DCell() { value.w = 1; }
  ~Vec4DCell() override = default;
};

class CSysDCell : public ValueCell<CSysDCell, CSys<double>> {
  CELL_CLASS_KEYS(CSysDCell, Cell)

public:
  CSysDCell() = default;
  ~CSysDCell() override = default;
};

class RayDCell : public ValueCell<RayDCell, BRay<double>> {
  CELL_CLASS_KEYS(RayDCell, Cell)

public:
  RayDCell() = default;
  ~RayDCell() override = default;
};
