// BRay<T>: ray of two vectors (first, second). Copying copies the two vectors; the byte form is
// the two vectors in field order.
#pragma once

#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"

template <class T>
class BRay {
public:
  Vec3<T> v1;
  Vec3<T> v2;

  BRay() = default;
  BRay(const Vec3<T>& a, const Vec3<T>& b) : v1(a), v2(b) {}
  BRay(const BRay&) = default;
  BRay& operator=(const BRay&) = default;
  virtual ~BRay() = default;

  // Exact comparison of all components in storage order; a NaN is unequal to everything.
  bool IsEqual(const BRay& o) const { return v1 == o.v1 && v2 == o.v2; }

  bool Import(MemBlockReader& r) { return v1.Import(r) && v2.Import(r); }
  bool Export(MemBlockWriter& w) const { return v1.Export(w) && v2.Export(w); }
};
