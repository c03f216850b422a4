// Vec3<T>: plain record of three components, x, y, z. No virtual operations; the byte form is
// the raw components in order.
#pragma once

#include <cmath>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

template <class T>
struct Vec3 {
  T x = 0;
  T y = 0;
  T z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  // Component by axis number: 0 x, 1 y, anything else z.
  constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
  constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
  constexpr Vec3 operator-() const { return Vec3(-x, -y, -z); }
  constexpr Vec3 operator*(T s) const { return Vec3(x * s, y * s, z * s); }
  constexpr Vec3 operator/(T s) const { return Vec3(x / s, y / s, z / s); }
  // Exact comparison: a NaN component is unequal to everything.
  constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
  constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }

  constexpr T Dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
  constexpr Vec3 Cross(const Vec3& v) const { return Vec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
  T Length() const { return static_cast<T>(std::sqrt(x * x + y * y + z * z)); }

  // Scales to unit length; a vector of length 0 becomes (0, 0, 0) and the answer is false.
  bool Normalize() {
    const T l = Length();
    if (l > 0) {
      x /= l;
      y /= l;
      z /= l;
      return true;
    }
    x = y = z = 0;
    return false;
  }

  bool Import(MemBlockReader& r) {
    return r.ReadNextRaw(&x, sizeof(T)) && r.ReadNextRaw(&y, sizeof(T)) && r.ReadNextRaw(&z, sizeof(T));
  }
  bool Export(MemBlockWriter& w) const {
    return w.AddRaw(&x, sizeof(T)) && w.AddRaw(&y, sizeof(T)) && w.AddRaw(&z, sizeof(T));
  }
};
