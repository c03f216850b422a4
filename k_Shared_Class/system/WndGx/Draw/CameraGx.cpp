/*
 * Derives the camera's matrices from its eye, target, up and projection settings. The setters
 * store their values first and call Refresh last; fields changed directly take effect only at the
 * next Refresh.
 */
#include "k_Shared_Class/system/WndGx/Draw/CameraGx.h"

#include <cmath>

void CameraGx::Refresh() {
  viewMatrix.SetGLViewLookAt(target, eye, up);
  // The two projections fill different elements, so a leftover -1 in m[11] would spoil a switch to
  // orthographic.
  for (float& e : projMatrix.m) e = 0;
  const float depth = farPlane - nearPlane;
  if (projectionMode == Perspective) {
    projMatrix.m[0] = 1.0f / std::tan(fovX / 2);
    projMatrix.m[5] = 1.0f / std::tan(fovY / 2);
    projMatrix.m[10] = -(nearPlane + farPlane) / depth;
    projMatrix.m[11] = -1;
    // Near maps to -1 and far to 1 after the division by w. With planes 1 and 3, m[10] is -2 and
    // m[14] is -3: z = -3 gives 3, over w = 3, so 1.
    projMatrix.m[14] = -2 * nearPlane * farPlane / depth;
  } else {
    projMatrix.m[0] = 1.0f / halfWidth;
    projMatrix.m[5] = 1.0f / halfHeight;
    projMatrix.m[10] = -2 / depth;
    projMatrix.m[14] = -(nearPlane + farPlane) / depth;
    projMatrix.m[15] = 1;
  }
  viewProjMatrix = projMatrix * viewMatrix;
}

Vec3<float> CameraGx::WorldToScreen(const Vec3<float>& p) const {
  const Vec4<float> r = viewProjMatrix.Transform(Vec4<float>(p.x, p.y, p.z, 1));
  return Vec3<float>(r.x, r.y, r.z);
}

void CameraGx::SetLookAt(const Vec3<float>& e, const Vec3<float>& t, const Vec3<float>& u) {
  eye = e;
  target = t;
  const Vec3<float> d = t - e;
  // Keeps the part of u perpendicular to the view: d = (0,2,0) and u = (0,1,1) give (0,0,4),
  // normalised to (0,0,1). u must not be parallel to d.
  up = d.Cross(u).Cross(d);
  up.Normalize();
}

void CameraGx::SetPerspectiveLookAt(const Vec3<float>& e, const Vec3<float>& t, const Vec3<float>& u, float near,
                                    float far, float fx, float fy) {
  projectionMode = Perspective;
  nearPlane = near;
  farPlane = far;
  fovX = fx;
  fovY = fy;
  SetLookAt(e, t, u);
  Refresh();
}

void CameraGx::SetOrthoLookAt(const Vec3<float>& e, const Vec3<float>& t, const Vec3<float>& u, float near,
                              float far, float hw, float hh) {
  projectionMode = Orthographic;
  nearPlane = near;
  farPlane = far;
  halfWidth = hw;
  halfHeight = hh;
  SetLookAt(e, t, u);
  Refresh();
}

void CameraGx::SetOrthoTop() {
  projectionMode = Orthographic;
  Refresh();
}

void CameraGx::SetOrthoLeft() {
  projectionMode = Orthographic;
  Refresh();
}

void CameraGx::SetOrthoFront() {
  projectionMode = Orthographic;
  Refresh();
}
