// Cameras and viewports: projection matrices, look-at settings and the viewport rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "k_Shared_Class/system/WndGx/Draw/CameraGx.h"
#include "k_Shared_Class/system/WndGx/Draw/ViewportGx.h"
#include "tests/window/gl_test_context.h"

namespace {

using V = Vec3<float>;

void ExpectNear(const V& a, const V& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CameraTest, StartsWithIdentityMatricesAndDefaults) {
  SObject<CameraGx> camera(CameraGx::MakeNew());
  for (int i = 0; i < 16; ++i) {
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix held in 16 floats, so i % 5 == 0
    // picks exactly the ones.
    const float identity = i % 5 == 0 ? 1.0f : 0.0f;
    EXPECT_EQ(camera->viewMatrix.m[i], identity);
    EXPECT_EQ(camera->projMatrix.m[i], identity);
  }
  EXPECT_EQ(camera->projectionMode, CameraGx::Perspective);
  EXPECT_EQ(camera->up, V(0, 0, 1));
  EXPECT_FLOAT_EQ(camera->nearPlane, 0.1f);
  EXPECT_FLOAT_EQ(camera->farPlane, 1000.0f);
  EXPECT_FLOAT_EQ(camera->fovX, 1.57075f);
  EXPECT_FLOAT_EQ(camera->halfHeight, 1.0f);
  EXPECT_TRUE(camera->IsThisSM());
}

TEST(CameraTest, OrthographicHalfExtentsMapToTheUnitSquare) {
  SObject<CameraGx> camera(CameraGx::MakeNew());
  const float near = 0.1f, far = 10;
  camera->SetOrthoLookAt(V(0, 0, 0), V(0, 0, -1), V(0, 1, 0), near, far, 2, 1);
  EXPECT_EQ(camera->projectionMode, CameraGx::Orthographic);
  // Eye at the origin looking down -z: view space is world space.
  struct Case {
    // The half extents 2 and 1 divide x and y, so (1, 0.5) becomes (0.5, 0.5). Depth -near must
    // land on -1 and -far on 1.
    V world, ndc;
  } cases[] = {
      {V(2, 1, -near), V(1, 1, -1)},
      {V(-2, -1, -far), V(-1, -1, 1)},
      {V(1, 0.5f, -near), V(0.5f, 0.5f, -1)},
  };
  for (const Case& c : cases) ExpectNear(camera->WorldToScreen(c.world), c.ndc);
  const Mat4<float>& p = camera->projMatrix;
  EXPECT_FLOAT_EQ(p.m[0], 0.5f);
  EXPECT_FLOAT_EQ(p.m[5], 1.0f);
  EXPECT_FLOAT_EQ(p.m[10], -2 / (far - near));
  // With near 0.1 and far 10, m[10] is about -0.202 and this offset about -1.020, so z = -0.1
  // gives 0.020 - 1.020 = -1.
  EXPECT_FLOAT_EQ(p.m[14], -(near + far) / (far - near));
  EXPECT_FLOAT_EQ(p.m[15], 1.0f);
  const int zeros[] = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13};
  for (int i : zeros) EXPECT_EQ(p.m[i], 0.0f) << i;
}

TEST(CameraTest, PerspectiveMatrixHoldsTheCotangentsOfTheHalfFields) {
  SObject<CameraGx> camera(CameraGx::MakeNew());
  const float near = 0.5f, far = 50;
  camera->SetPerspectiveLookAt(V(0, 0, 5), V(0, 0, 0), V(0, 1, 0), near, far, 1.57075f, 1.0f);
  const Mat4<float>& p = camera->projMatrix;
  // The field is a full angle: half of 1.57075 lies just under pi/4, so its cotangent is just over
  // 1. The vertical field of 1 radian likewise gives 1 / tan(0.5).
  EXPECT_NEAR(p.m[0], 1.0000463f, 1e-6f);
  EXPECT_FLOAT_EQ(p.m[5], 1.0f / std::tan(0.5f));
  EXPECT_FLOAT_EQ(p.m[10], -(near + far) / (far - near));
  // This -1 puts -z into w for the perspective divide, which is why m[15] is among the zeros here
  // but 1 in the orthographic matrix.
  EXPECT_FLOAT_EQ(p.m[11], -1.0f);
  EXPECT_FLOAT_EQ(p.m[14], -2 * near * far / (far - near));
  const int zeros[] = {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15};
  for (int i : zeros) EXPECT_EQ(p.m[i], 0.0f) << i;
  // The target lies on the axis; viewProj is proj x view.
  const V t = camera->WorldToScreen(V(0, 0, 0));
  EXPECT_NEAR(t.x, 0, 1e-6f);
  EXPECT_NEAR(t.y, 0, 1e-6f);
  // Multiplying again catches a stored viewProjMatrix that is stale or was built in the other
  // order.
  const Mat4<float> product = camera->projMatrix * camera->viewMatrix;
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(camera->viewProjMatrix.m[i], product.m[i]);
}

TEST(CameraTest, UpIsMadePerpendicularToTheViewDirection) {
  struct Case {
    // The part of up along the view direction is removed and the rest scaled to length 1. In the
    // last case (0, 0, 1) becomes (-1/3, -1/3, 2/3), which normalises to (-0.408, -0.408, 0.816).
    V eye, target, up, want;
  } cases[] = {
      {V(0, -5, 0), V(0, 0, 0), V(0, 0.5f, 1), V(0, 0, 1)},
      {V(0, 0, 0), V(0, 0, -1), V(0, 3, 0), V(0, 1, 0)},
      {V(1, 1, 1), V(0, 0, 0), V(0, 0, 1), V(-0.40824829f, -0.40824829f, 0.81649658f)},
  };
  for (const Case& c : cases) {
    SObject<CameraGx> camera(CameraGx::MakeNew());
    camera->SetPerspectiveLookAt(c.eye, c.target, c.up, 0.1f, 100, 1, 1);
    ExpectNear(camera->up, c.want);
    EXPECT_NEAR(camera->up.Dot(c.target - c.eye), 0, 1e-5f);
    EXPECT_EQ(camera->eye, c.eye);
    EXPECT_EQ(camera->target, c.target);
  }
}

TEST(CameraTest, OrthoViewsKeepEyeTargetAndUp) {
  void (CameraGx::*views[])() = {&CameraGx::SetOrthoTop, &CameraGx::SetOrthoLeft, &CameraGx::SetOrthoFront};
  for (auto view : views) {
    SObject<CameraGx> camera(CameraGx::MakeNew());
    // The view calls take no arguments, so the extents have to come from these fields: 4 and 2
    // give the scales 1/4 and 1/2 checked below.
    camera->halfWidth = 4;
    camera->halfHeight = 2;
    camera->SetPerspectiveLookAt(V(0, -5, 0), V(0, 0, 0), V(0, 0, 1), 0.1f, 100, 1, 1);
    const V eye = camera->eye, target = camera->target, up = camera->up;
    (camera.object->*view)();
    EXPECT_EQ(camera->projectionMode, CameraGx::Orthographic);
    EXPECT_EQ(camera->eye, eye);
    EXPECT_EQ(camera->target, target);
    EXPECT_EQ(camera->up, up);
    EXPECT_FLOAT_EQ(camera->projMatrix.m[0], 0.25f);
    EXPECT_FLOAT_EQ(camera->projMatrix.m[5], 0.5f);
    // The perspective matrix had -1 here, so a 0 shows that the matrix was rebuilt and not just
    // the mode changed.
    EXPECT_FLOAT_EQ(camera->projMatrix.m[11], 0.0f);
  }
}

using ViewportTest = GlTest;

TEST_F(ViewportTest, TheRectangleBecomesTheGlViewport) {
  SObject<ViewportGx> viewport(ViewportGx::MakeNew());
  EXPECT_EQ(viewport->x0, 0);
  EXPECT_EQ(viewport->y1, 1);
  // The fields are two corners, while OpenGL takes an origin and a size: 13 - 3 = 10 wide and 24 -
  // 4 = 20 high.
  viewport->x0 = 3;
  viewport->y0 = 4;
  viewport->x1 = 13;
  viewport->y1 = 24;
  viewport->Use();
  GLint v[4] = {};
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(v[2], 10);
  EXPECT_EQ(v[3], 20);
}

}  // namespace
