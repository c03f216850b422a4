// Vec2<T>: plain record of two components, x then y. No virtual operations, so arrays of
// vectors are moved bit for bit; the byte form is the raw components in order.
#pragma once

#include <cmath>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

template <class T>
struct Vec2 {
  T x = 0;
  T y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(T x_, T y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
  constexpr Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
  constexpr Vec2 operator*(T s) const { return Vec2(x * s, y * s); }
  constexpr Vec2 operator/(T s) const { return Vec2(x / s, y / s); }
  // Exact comparison: a NaN component is unequal to everything.
  constexpr bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
  constexpr bool operator!=(const Vec2& v) const { return !(*this == v); }

  constexpr T Dot(const Vec2& v) const { return x * v.x + y * v.y; }
  // Positive when v turns anticlockwise from this (y up).
  constexpr T Cross(const Vec2& v) const { return x * v.y - y * v.x; }
  double Length() const { return std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y); }

  // Unsigned angle to v in radians (0 to pi); -1 when either vector has length 0.
  double Angle(const Vec2& v) const {
    const double l = Length() * v.Length();
    if (l == 0) return -1;
    double c = static_cast<double>(Dot(v)) / l;
    if (c < -1) c = -1;
    if (c > 1) c = 1;
    return std::acos(c);
  }

  bool Import(MemBlockReader& r) { return r.ReadNextRaw(&x, sizeof(T)) && r.ReadNextRaw(&y, sizeof(T)); }
  bool Export(MemBlockWriter& w) const { return w.AddRaw(&x, sizeof(T)) && w.AddRaw(&y, sizeof(T)); }
};
