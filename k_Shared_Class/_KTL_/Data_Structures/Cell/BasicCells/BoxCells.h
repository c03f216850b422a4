// Box value cells: 2D and 3D boxes that live in a cell.
//
//   FltBox2, IntBox2, DblBox2  BBox2D<float, true> (all three with float coordinates)
//   FltBox                     BBox<float, true>
//   IntBox                     BBox<int, true>
//   DblBox                     BBox<double, true>
//
// The box fields come from the box template, which derives from Cell, so the base key is
// Cell's. Only the keys are the classes' own: copying does nothing, value messages are
// ignored, two boxes of one class are always equal and the payload is empty. A box cell keeps
// whatever its owner writes into it; neither copying nor storing carries the box.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Geometry/BBox.h"
#include "k_Shared_Class/_KTL_/Geometry/BBox2D.h"

class FltBox2 : public BBox2D<float, true> {
  CELL_CLASS_KEYS(FltBox2, Cell)

public:
  FltBox2() = default;
  ~FltBox2() override = default;
};

class IntBox2 : public BBox2D<float, true> {
  CELL_CLASS_KEYS(IntBox2, Cell)

public:
  IntBox2() = default;
  ~IntBox2() override = default;
};

class DblBox2 : public BBox2D<float, true> {
  CELL_CLASS_KEYS(DblBox2, Cell)

public:
  DblBox2() = default;
  ~DblBox2() override = default;
};

class FltBox : public BBox<float, true> {
  CELL_CLASS_KEYS(FltBox, Cell)

public:
  FltBox() = default;
  ~FltBox() override = default;
};

class IntBox : public BBox<int, true> {
  CELL_CLASS_KEYS(IntBox, Cell)

public:
  IntBox() = default;
  ~IntBox() override = default;
};

class DblBox : public BBox<double, true> {
  CELL_CLASS_KEYS(DblBox, Cell)

public:
  DblBox() = default;
  ~DblBox() override = default;
};
