// Mat4<T>: 4x4 matrix, sixteen elements in column-major order: element (row r, column c) is
// m[4 * c + r]. Column vectors multiply on the right (M * v); the translation of an affine
// matrix is m[12], m[13], m[14]. A new matrix is the identity.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec4.h"

template <class T>
class Mat4 {
public:
  T m[16];

  Mat4() { SetIdentity(); }
  Mat4(const Mat4&) = default;
  Mat4& operator=(const Mat4&) = default;
  virtual ~Mat4() = default;

  void SetIdentity() {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? T(1) : T(0);
  }

  T& operator[](int i) { return m[i]; }
  const T& operator[](int i) const { return m[i]; }
  T& At(int row, int col) { return m[4 * col + row]; }
  const T& At(int row, int col) const { return m[4 * col + row]; }

  // This times b.
  Mat4 operator*(const Mat4& b) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        T s = 0;
        for (int k = 0; k < 4; ++k) s += m[4 * k + row] * b.m[4 * c + k];
        r.m[4 * c + row] = s;
      }
    return r;
  }

  // M * v, without division by w.
  Vec4<T> Transform(const Vec4<T>& v) const {
    return Vec4<T>(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
  }

  // View matrix of a camera at `eye` looking at `target` (it looks along its minus z). Rows 0-2
  // are the camera's x, y and z axes; a degenerate axis becomes (0, 0, 0).
  void SetGLViewLookAt(Vec3<T> target, Vec3<T> eye, Vec3<T> up) {
    Vec3<T> z = eye - target;
    z.Normalize();
    Vec3<T> x = up.Cross(z);
    x.Normalize();
    const Vec3<T> y = z.Cross(x);
    const Vec3<T>* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r) {
      m[r] = rows[r]->x;
      m[4 + r] = rows[r]->y;
      m[8 + r] = rows[r]->z;
      m[12 + r] = -rows[r]->Dot(eye);
    }
    m[3] = m[7] = m[11] = 0;
    m[15] = 1;
  }
};
