// Vec4<T>: plain record of four components, x, y, z, w. No virtual operations; the byte form is
// the raw components in order.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

template <class T>
struct Vec4 {
  T x = 0;
  T y = 0;
  T z = 0;
  T w = 0;

  constexpr Vec4() = default;
  constexpr Vec4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

  constexpr Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
  constexpr Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
  constexpr Vec4 operator*(T s) const { return Vec4(x * s, y * s, z * s, w * s); }
  // Exact comparison: a NaN component is unequal to everything.
  constexpr bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  constexpr bool operator!=(const Vec4& v) const { return !(*this == v); }

  bool Import(MemBlockReader& r) {
    return r.ReadNextRaw(&x, sizeof(T)) && r.ReadNextRaw(&y, sizeof(T)) && r.ReadNextRaw(&z, sizeof(T)) &&
           r.ReadNextRaw(&w, sizeof(T));
  }
  bool Export(MemBlockWriter& w_) const {
    return w_.AddRaw(&x, sizeof(T)) && w_.AddRaw(&y, sizeof(T)) && w_.AddRaw(&z, sizeof(T)) && w_.AddRaw(&w, sizeof(T));
  }
};
