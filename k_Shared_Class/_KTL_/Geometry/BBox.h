// BBox<T, IsCell>: 3D box {minX, minY, minZ, maxX, maxY, maxZ} plus a validity flag; the 3D
// counterpart of BBox2D, used only for storage.
//
// A default box is all zero and not valid. With IsCell true the box derives from Cell (Cell's
// header must then be included before the box is instantiated); with IsCell false it derives
// from NotCell.
#pragma once

#include <type_traits>

#include "k_Shared_Class/_KTL_/Geometry/BBox2D.h"

template <class T, bool IsCell>
class BBox : public std::conditional_t<IsCell, Cell, NotCell> {
public:
  T minX = 0;
  T minY = 0;
  T minZ = 0;
  T maxX = 0;
  T maxY = 0;
  T maxZ = 0;
  bool valid = false;

  BBox() = default;
  ~BBox() override = default;
};
