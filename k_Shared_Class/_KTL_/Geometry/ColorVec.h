// ColorVec<T>: colour of red, green, blue and alpha (x, y, z, w of its Vec4 base), each 0 to 1.
// Converts from and to a colour word 0xAARRGGBB.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec4.h"

template <class T>
class ColorVec : public Vec4<T> {
public:
  ColorVec() = default;
  ColorVec(T r, T g, T b, T a) : Vec4<T>(r, g, b, a) {}
  ColorVec(const Vec4<T>& v) : Vec4<T>(v) {}
  // From 0xAARRGGBB: every byte divided by 255.
  explicit ColorVec(u32 argb)
      : Vec4<T>(static_cast<T>((argb >> 16) & 0xFF) / T(255), static_cast<T>((argb >> 8) & 0xFF) / T(255),
                static_cast<T>(argb & 0xFF) / T(255), static_cast<T>((argb >> 24) & 0xFF) / T(255)) {}
  ColorVec(const ColorVec&) = default;
  ColorVec& operator=(const ColorVec&) = default;
  virtual ~ColorVec() = default;

  // To 0xAARRGGBB: every channel times 255, truncated, low 8 bits kept.
  u32 ToARGB() const {
    return (Byte(this->w) << 24) | (Byte(this->x) << 16) | (Byte(this->y) << 8) | Byte(this->z);
  }

private:
  static u32 Byte(T c) {
    const T v = c * T(255);
    // Out-of-range and NaN channels give 0 rather than an undefined conversion.
    if (!(v > T(-2147483647) && v < T(2147483647))) return 0;
    return static_cast<u32>(static_cast<s32>(v)) & 0xFFu;
  }
};
