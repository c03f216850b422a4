// CSys<T>: coordinate system, a plain record of four vectors (first to fourth). The byte form
// is the four vectors in field order.
#pragma once

#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"

template <class T>
struct CSys {
  Vec3<T> v1;
  Vec3<T> v2;
  Vec3<T> v3;
  Vec3<T> v4;

  // Exact comparison of all components in storage order; a NaN is unequal to everything.
  bool operator==(const CSys& o) const { return v1 == o.v1 && v2 == o.v2 && v3 == o.v3 && v4 == o.v4; }
  bool operator!=(const CSys& o) const { return !(*this == o); }

  bool Import(MemBlockReader& r) { return v1.Import(r) && v2.Import(r) && v3.Import(r) && v4.Import(r); }
  bool Export(MemBlockWriter& w) const { return v1.Export(w) && v2.Export(w) && v3.Export(w) && v4.Export(w); }
};
