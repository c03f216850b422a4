// BBox2D<T, IsCell>: 2D box {minX, minY, maxX, maxY} plus a validity flag.
//
// A default box is all zero and not valid; a box built from coordinates or copy-constructed
// from another box is valid; assignment copies the flag. The box is not kept normalised: min
// greater than max on an axis means empty. With IsCell true the box derives from Cell, so box
// value cells are cells; Cell's header must then be included before the box is instantiated.
// With IsCell false it derives from NotCell.
#pragma once

#include <type_traits>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

class Cell;

// Plain base of value types that are not cells.
class NotCell {
public:
  virtual ~NotCell() = default;
};

template <class T, bool IsCell>
class BBox2D : public std::conditional_t<IsCell, Cell, NotCell> {
  using Base = std::conditional_t<IsCell, Cell, NotCell>;

public:
  T minX = 0;
  T minY = 0;
  T maxX = 0;
  T maxY = 0;
  bool valid = false;

  BBox2D() = default;
  BBox2D(T x0, T y0, T x1, T y1) : minX(x0), minY(y0), maxX(x1), maxY(y1), valid(true) {}
  BBox2D(const BBox2D& o) : Base(), minX(o.minX), minY(o.minY), maxX(o.maxX), maxY(o.maxY), valid(true) {}
  BBox2D& operator=(const BBox2D& o) {
    minX = o.minX;
    minY = o.minY;
    maxX = o.maxX;
    maxY = o.maxY;
    valid = o.valid;
    return *this;
  }
  ~BBox2D() override = default;

  // True unless, on either axis, one box's minimum minus the tolerance lies above the other's
  // maximum: touching boxes, or boxes apart by at most the tolerance, overlap. Ignores the flag.
  bool IsBoxOverlap(const BBox2D& o, T tolerance) const {
    if (minX - tolerance > o.maxX || o.minX - tolerance > maxX) return false;
    if (minY - tolerance > o.maxY || o.minY - tolerance > maxY) return false;
    return true;
  }

  // Intersects in place; an empty result leaves min greater than max. Ignores the flag.
  void IntBBox(const BBox2D& o) {
    if (o.minX > minX) minX = o.minX;
    if (o.minY > minY) minY = o.minY;
    if (o.maxX < maxX) maxX = o.maxX;
    if (o.maxY < maxY) maxY = o.maxY;
  }
};
