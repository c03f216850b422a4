// CameraGx: view and projection of a 3D drawing (perspective or orthographic).
//
// Self-mastered drawing resource (see TextureGx). Every setting ends with Refresh(), which
// rebuilds viewMatrix, projMatrix and viewProjMatrix = projMatrix x viewMatrix; the drawer
// loads viewProjMatrix into its 3D programs.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/_KTL_/Geometry/Mat4.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"

class CameraGx {
public:
  using SRefRootType = CameraGx;

  enum e_Projection : s32 { Perspective = 0, Orthographic = 1 };

  SMaster<CameraGx> master{this};
  Mat4<float> viewMatrix;
  Mat4<float> projMatrix;
  Mat4<float> viewProjMatrix;
  s32 projectionMode = Perspective;
  Vec3<float> eye{0, 0, 0};
  Vec3<float> target{0, 0, 0};
  Vec3<float> up{0, 0, 1};
  float nearPlane = 0.1f;
  float farPlane = 1000.0f;
  float fovX = 1.57075f;  // perspective: full fields of view in radians
  float fovY = 1.57075f;
  float halfWidth = 1.0f;  // orthographic: half the view volume's width and height
  float halfHeight = 1.0f;

  CameraGx() = default;
  CameraGx(const CameraGx&) = delete;
  CameraGx& operator=(const CameraGx&) = delete;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<CameraGx>* ThisSMC() const { return &master; }
  virtual const SRef<CameraGx>* ThisSLC() const { return &master; }
  virtual SMaster<CameraGx>* ThisSM() { return &master; }
  virtual SRef<CameraGx>* ThisSL() { return &master; }
  virtual ~CameraGx() = default;

  virtual void Refresh();
  // x, y, z of viewProjMatrix x (p, 1), not divided by w.
  virtual Vec3<float> WorldToScreen(const Vec3<float>& p) const;
  virtual void SetPerspectiveLookAt(const Vec3<float>& eye, const Vec3<float>& target, const Vec3<float>& up,
                                    float near, float far, float fovX, float fovY);
  virtual void SetOrthoLookAt(const Vec3<float>& eye, const Vec3<float>& target, const Vec3<float>& up, float near,
                              float far, float halfWidth, float halfHeight);
  // Each switches to the orthographic projection with the current half extents; eye,
  // target and up stay.
  virtual void SetOrthoTop();
  virtual void SetOrthoLeft();
  virtual void SetOrthoFront();

  static CameraGx* MakeNew();

private:
  // Stores eye and target, and up made perpendicular to the view direction.
  void SetLookAt(const Vec3<float>& eye, const Vec3<float>& target, const Vec3<float>& up);
};
