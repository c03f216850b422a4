#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "k_Shared_Class/_KTL_/Geometry/PlaneGeometry.h"

namespace {

constexpr double kPi = std::numbers::pi;

using V2 = Vec2<double>;
using V3 = Vec3<double>;

std::vector<int> Iota(int n) {
  std::vector<int> idx(n);
  for (int i = 0; i < n; ++i) idx[i] = i;
  return idx;
}

// Indices 0..n-1 rotated so that they start at `first`.
std::vector<int> Rotated(int n, int first) {
  std::vector<int> idx(n);
  for (int i = 0; i < n; ++i) idx[i] = (first + i) % n;
  return idx;
}

const std::vector<V2> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

bool InSquare(V2 p) {
  const std::vector<int> idx = Iota(4);
  return isPntInsidePoly2D(p, kSquare.data(), idx.data(), 4);
}

}  // namespace

// ---- angles ----------------------------------------------------------------------------------

TEST(PlaneAngles, UnsignedAngleBetweenVectors) {
  struct Case {
    V2 u, v;
    double angle;
  } cases[] = {
      {{1, 0}, {0, 1}, kPi / 2}, {{1, 0}, {0, 0}, -1},     {{0, 0}, {0, 0}, -1},  {{1, 0}, {-3, 0}, kPi},
      {{1, 0}, {2, 0}, 0},       {{1, 1}, {1, 0}, kPi / 4}, {{1, 0}, {0, -1}, kPi / 2},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.u.Angle(c.v), c.angle, 1e-12) << c.u.x << "," << c.u.y << " " << c.v.x << "," << c.v.y;
  // Nearly parallel vectors whose cosine rounds above 1 are clamped, not NaN.
  const double parallel = V2(0.1, 0.7).Angle(V2(0.3, 2.1));
  EXPECT_FALSE(std::isnan(parallel));
  EXPECT_NEAR(parallel, 0, 1e-7);
}

TEST(PlaneAngles, AngleInPlaneOfAxis) {
  const V3 u(0, 1, 0), v(0, 0, 1);
  EXPECT_NEAR(angle2VectorAxis(u, v, 0), kPi / 2, 1e-12);  // plane y, z
  EXPECT_NEAR(angle2VectorAxis(u, v, 3), kPi / 2, 1e-12);  // 3 is the same as 0
  EXPECT_EQ(angle2VectorAxis(u, v, 2), -1);                 // v has no x, y part
  EXPECT_NEAR(angle2VectorAxis({1, 5, 0}, {0, -7, 1}, 1), kPi / 2, 1e-12);  // plane x, z
  EXPECT_EQ(angle2VectorAxis(u, v, 4), angle2VectorAxis(u, v, 1));
}

TEST(PlaneAngles, AngleAtMiddlePoint) {
  EXPECT_NEAR(angle3pnt2D({1, 0}, {0, 0}, {0, 1}), kPi / 2, 1e-12);
  EXPECT_NEAR(angle3pnt2D({5, 5}, {1, 1}, {-3, -3}), kPi, 1e-12);
  EXPECT_NEAR(angle3pnt2D({2, 0}, {1, 0}, {3, 0}), 0, 1e-12);
  EXPECT_EQ(angle3pnt2D({1, 1}, {1, 1}, {0, 1}), -1);
  EXPECT_EQ(angle3pnt2D({1e-11, 0}, {0, 0}, {0, 1}), -1);  // shorter than 1e-10
  EXPECT_NEAR(angle3pnt2D({1e-9, 0}, {0, 0}, {0, 1}), kPi / 2, 1e-12);
}

TEST(PlaneAngles, AnticlockwiseTurn) {
  struct Case {
    V3 p1, p2, p3;
    int axis;
    double turn;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 2, kPi / 2},
      {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, 2, 3 * kPi / 2},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 2, 0},          // straight on
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2, kPi},        // turning back
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 2, -1},         // degenerate
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 2, -1},
      {{9, 0, 0}, {9, 1, 0}, {9, 1, 1}, 0, kPi / 2},    // plane y, z
      {{0, 0, 0}, {0, 0, 5}, {0, 1, 5}, 5, -1},         // axis 5 = z: the move along z vanishes
  };
  for (const Case& c : cases) EXPECT_NEAR(angle3pntACWportAxis(c.p1, c.p2, c.p3, c.axis), c.turn, 1e-12) << c.p3.x << "," << c.p3.y;
}

// ---- orientation -------------------------------------------------------------------------

TEST(PlaneOrientation, SequencesInXY) {
  const std::vector<V3> ccw = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<V3> cw = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(checkACWarray2D(ccw.data(), 4), 1);
  EXPECT_EQ(checkACWarray2D(cw.data(), 4), -1);
  EXPECT_EQ(checkACWarray2D(ccw.data(), 2), -1);
  EXPECT_EQ(checkACWarray2D(ccw.data(), 0), -1);
  EXPECT_EQ(checkACWarray2D(ccw.data(), 3), 1);

  // Indexed: the same points walked backwards.
  const std::vector<int> back = {3, 2, 1, 0};
  const std::vector<int> fwd = Iota(4);
  EXPECT_EQ(checkACWarray2DI(ccw.data(), fwd.data(), 4), 1);
  EXPECT_EQ(checkACWarray2DI(ccw.data(), back.data(), 4), -1);
  EXPECT_EQ(checkACWarray2DI(ccw.data(), back.data(), 2), -1);
}

TEST(PlaneOrientation, RepeatedPointsArePassedOver) {
  // Squares with every corner repeated: the zero-length steps carry no turn of their own.
  const std::vector<V3> cw = {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  const std::vector<V3> ccw = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  EXPECT_EQ(checkACWarray2D(cw.data(), 8), -1);
  EXPECT_EQ(checkACWarray2D(ccw.data(), 8), 1);
  EXPECT_EQ(checkACWarrayportAxis(cw.data(), 8, 2), -1);
  EXPECT_EQ(checkACWarrayportAxis(ccw.data(), 8, 2), 1);
  const std::vector<int> back = {7, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(checkACWarray2DI(ccw.data(), back.data(), 8), -1);
  // A point that differs only along the dropped axis is a repeat in that plane.
  const std::vector<V3> lifted = {{0, 0, 0}, {1, 0, 0}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
  EXPECT_EQ(checkACWarrayportAxis(lifted.data(), 5, 2), 1);
  const std::vector<V3> same = {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}};
  EXPECT_EQ(checkACWarray2D(same.data(), 3), -1);
}

TEST(PlaneOrientation, SequencesInPlaneOfAxis) {
  // Anticlockwise in (y, z), seen along x; the x values vary and are ignored.
  const std::vector<V3> yz = {{5, 0, 0}, {-1, 1, 0}, {3, 1, 1}, {0, 0, 1}};
  EXPECT_EQ(checkACWarrayportAxis(yz.data(), 4, 0), 1);
  EXPECT_EQ(checkACWarrayportAxis(yz.data(), 4, 3), 1);
  const std::vector<int> back = {3, 2, 1, 0};
  EXPECT_EQ(checkACWarrayportAxisI(yz.data(), back.data(), 4, 0), -1);
  // In (x, z) for axis 1.
  const std::vector<V3> xz = {{0, 7, 0}, {1, 7, 0}, {1, -7, 1}, {0, 0, 1}};
  EXPECT_EQ(checkACWarrayportAxis(xz.data(), 4, 1), 1);
  const std::vector<int> fwd = Iota(4);
  EXPECT_EQ(checkACWarrayportAxisI(xz.data(), fwd.data(), 4, 1), 1);
  EXPECT_EQ(checkACWarrayportAxisI(xz.data(), fwd.data(), 2, 1), -1);
}

// ---- projections and distances -----------------------------------------------------------

TEST(PlaneProjection, LineAndEdgeParameters) {
  struct Case {
    V2 p, a, b;
    double line, edge;
  } cases[] = {
      {{3, 1}, {0, 0}, {2, 0}, 1.5, 1},
      {{-1, 5}, {0, 0}, {2, 0}, -0.5, 0},
      {{1, -3}, {0, 0}, {2, 0}, 0.5, 0.5},
      {{1, 1}, {0, 0}, {2, 2}, 0.5, 0.5},
      {{4, 4}, {1, 1}, {1, 1}, 0, 0},  // a equals b
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(projectionPntToLineParam2D(c.p, c.a, c.b), c.line);
    EXPECT_DOUBLE_EQ(projectionPntToEdgeParam2D(c.p, c.a, c.b), c.edge);
  }
}

TEST(PlaneProjection, DistanceToSegmentInPlane) {
  struct Case {
    V3 p, a, b;
    int axis;
    double dist;
  } cases[] = {
      {{-3, 4, 0}, {0, 0, 0}, {10, 0, 0}, 2, 5},   // before a
      {{13, 4, 0}, {0, 0, 0}, {10, 0, 0}, 2, 5},   // after b
      {{5, -2, 0}, {0, 0, 0}, {10, 0, 0}, 2, 2},   // beside the middle
      {{5, 0, 9}, {0, 0, 0}, {10, 0, 0}, 2, 0},    // z is dropped
      {{3, 4, 0}, {0, 0, 0}, {0, 0, 7}, 2, 5},     // a, b coincide in x, y: distance to b
      {{1, 1, 3}, {0, 9, 0}, {0, -9, 6}, 1, 1},    // plane x, z: segment (0,0)-(0,6), p (1,3)
      {{0, 3, 4}, {0, 0, 0}, {5, 0, 0}, 0, 5},     // plane y, z: a and b coincide
  };
  for (const Case& c : cases) EXPECT_NEAR(DistPntEdgAxis(c.p, c.a, c.b, c.axis), c.dist, 1e-12) << c.p.x << "," << c.p.y << "," << c.p.z;
}

// ---- segment intersection ----------------------------------------------------------------

TEST(PlaneIntersection, OpenAndClosedEdges) {
  struct Case {
    V2 p, q, a, b;
    bool open, closed;
  } cases[] = {
      {{0, 0}, {2, 0}, {1, -1}, {1, 1}, true, true},          // crossing inside both
      {{0, 0}, {2, 0}, {2, -1}, {2, 1}, false, true},         // touching at pq's end
      {{0, 0}, {2, 0}, {0, -1}, {0, 1}, false, true},         // at pq's start
      {{0, 0}, {2, 0}, {1, 0}, {1, 1}, false, true},          // at ab's start
      {{0, 0}, {2, 0}, {2.00005, -1}, {2.00005, 1}, false, true},  // just past the end, within tolerance
      {{0, 0}, {2, 0}, {2.001, -1}, {2.001, 1}, false, false},    // past the end
      {{0, 0}, {2, 0}, {1.9997, -1}, {1.9997, 1}, true, true},    // inside, beyond the near-end band
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false, false},         // parallel
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false, false},         // collinear, overlapping
      {{0, 0}, {1, 1}, {3, 0}, {3, 5}, false, false},         // apart
  };
  for (const Case& c : cases) {
    EXPECT_EQ(intersectOpenEdges(c.p, c.q, c.a, c.b), c.open) << c.a.x << "," << c.a.y;
    EXPECT_EQ(intersectClosedEdges(c.p, c.q, c.a, c.b), c.closed) << c.a.x << "," << c.a.y;
  }
}

TEST(PlaneIntersection, SegmentMeetsPolygonEdge) {
  const std::vector<int> idx = Iota(4);
  struct Case {
    V2 p, q;
    bool meets;
  } cases[] = {
      {{0.5, 0.5}, {2, 0.5}, true},       // leaves through the right edge
      {{-1, 0.5}, {1, 0.5}, true},        // crosses the left edge, ends on the right one
      {{0.2, 0.2}, {0.8, 0.8}, false},    // inside
      {{1, 0.5}, {2, 0.5}, false},        // starts on the edge
      {{2, 2}, {3, 3}, false},            // outside
      {{-1, -1e-5}, {2, -1e-5}, true},    // the sides are met just beyond their ends
      {{-1, -1e-3}, {2, -1e-3}, false},   // ... but not this far beyond
  };
  for (const Case& c : cases)
    EXPECT_EQ(isConectionEdgePoly2D(c.p, c.q, kSquare.data(), idx.data(), 4), c.meets) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(isConectionEdgePoly2D({-1, 0.5}, {2, 0.5}, kSquare.data(), idx.data(), 0));
}

TEST(PlaneIntersection, CrossingsCountEachVertexOnce) {
  const std::vector<int> idx = Iota(4);
  EXPECT_EQ(intersectEdgePoly2D({-1, 0.5}, {2, 0.5}, kSquare.data(), idx.data(), 4), 2);
  EXPECT_EQ(intersectEdgePoly2D({0.5, 0.5}, {2, 0.7}, kSquare.data(), idx.data(), 4), 1);
  EXPECT_EQ(intersectEdgePoly2D({2, 2}, {3, 3}, kSquare.data(), idx.data(), 4), 0);
  EXPECT_EQ(intersectEdgePoly2D({-1, 0.5}, {2, 0.5}, kSquare.data(), idx.data(), 0), 0);
  // Through the square's diagonal corners: one crossing at each.
  EXPECT_EQ(intersectEdgePoly2D({-1, -1}, {2, 2}, kSquare.data(), idx.data(), 4), 2);

  // A diamond pierced through two opposite vertices, whichever vertex the polygon starts at;
  // the crossings fall exactly on the ends of the edges.
  const std::vector<V2> diamond = {{1, -1}, {2, 0}, {1, 1}, {0, 0}};
  for (int first = 0; first < 4; ++first) {
    const std::vector<int> r = Rotated(4, first);
    EXPECT_EQ(intersectEdgePoly2D({-1, 0}, {3, 0}, diamond.data(), r.data(), 4), 2) << "start " << first;
    EXPECT_EQ(intersectEdgePoly2D({3, 0}, {-1, 0}, diamond.data(), r.data(), 4), 2) << "reversed, start " << first;
  }
}

// ---- point in polygon --------------------------------------------------------------------

TEST(PlaneInside, PointInPolygon) {
  struct Case {
    V2 p;
    bool inside;
  } cases[] = {
      {{0.5, 0.5}, true}, {{0.01, 0.99}, true}, {{2, 0.5}, false}, {{-0.5, 0.5}, false},
      {{0.5, 1.5}, false}, {{0, 0}, false},     {{1, 1}, false},   {{0, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(InSquare(c.p), c.inside) << c.p.x << "," << c.p.y;

  // Every vertex of a polygon is outside, wherever the polygon starts.
  for (int first = 0; first < 4; ++first) {
    const std::vector<int> r = Rotated(4, first);
    for (const V2& v : kSquare) EXPECT_FALSE(isPntInsidePoly2D(v, kSquare.data(), r.data(), 4));
    EXPECT_TRUE(isPntInsidePoly2D({0.5, 0.5}, kSquare.data(), r.data(), 4));
  }

  // A U shape: the notch is outside.
  const std::vector<V2> u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  const std::vector<int> ui = Iota(8);
  EXPECT_FALSE(isPntInsidePoly2D({1.5, 2}, u.data(), ui.data(), 8));
  EXPECT_TRUE(isPntInsidePoly2D({0.5, 2}, u.data(), ui.data(), 8));
  EXPECT_TRUE(isPntInsidePoly2D({2.5, 2.5}, u.data(), ui.data(), 8));
  EXPECT_TRUE(isPntInsidePoly2D({1.5, 0.5}, u.data(), ui.data(), 8));

  // A polygon entirely at negative x.
  const std::vector<V2> neg = {{-4, -1}, {-2, -1}, {-2, 1}, {-4, 1}};
  const std::vector<int> ni = Iota(4);
  EXPECT_TRUE(isPntInsidePoly2D({-3, 0}, neg.data(), ni.data(), 4));
  EXPECT_FALSE(isPntInsidePoly2D({-5, 0}, neg.data(), ni.data(), 4));
  EXPECT_FALSE(isPntInsidePoly2D({3, 0}, neg.data(), ni.data(), 4));

  EXPECT_FALSE(isPntInsidePoly2D({0.5, 0.5}, kSquare.data(), ni.data(), 0));
}

TEST(PlaneInside, PolygonNesting) {
  // Points: the unit square (0-3), a small square inside it (4-7), one far away (8-11), one
  // across the unit square's right edge (12-15).
  const std::vector<V2> pts = {{0, 0},       {1, 0},       {1, 1},       {0, 1},       {0.25, 0.25}, {0.75, 0.25},
                               {0.75, 0.75}, {0.25, 0.75}, {5, 5},       {6, 5},       {6, 6},       {5, 6},
                               {0.5, 0.4},   {1.5, 0.4},   {1.5, 0.6},   {0.5, 0.6}};
  const int big[] = {0, 1, 2, 3}, small[] = {4, 5, 6, 7}, far[] = {8, 9, 10, 11}, across[] = {12, 13, 14, 15};
  struct Case {
    const int* a;
    const int* b;
    int nA, nB, result;
  } cases[] = {
      {small, big, 4, 4, 0},   // A inside B
      {big, small, 4, 4, 1},   // B inside A
      {big, far, 4, 4, 2},     // apart
      {across, big, 4, 4, 2},  // A's first vertex inside B, a later one outside
      {big, across, 4, 4, 2},  // B's first vertex inside A, a later one outside
      {big, small, 0, 4, 0},   // A without vertices
      {big, small, 4, 0, 1},   // B without vertices
  };
  for (const Case& c : cases) EXPECT_EQ(whichPolyInsidePoly2D(pts.data(), c.a, c.b, c.nA, c.nB), c.result);
}

// ---- snapping ----------------------------------------------------------------------------

TEST(PlaneSnap, DistanceRoundedToStep) {
  struct Case {
    V3 p, origin;
    double step;
    V3 expected;
  } cases[] = {
      {{0, 0, 2.4}, {0, 0, 0}, 1, {0, 0, 2}},
      {{0, 0, 2.5}, {0, 0, 0}, 1, {0, 0, 3}},
      {{0, 0, 2.6}, {0, 0, 0}, 1, {0, 0, 3}},
      {{0, 0, 0.3}, {0, 0, 0}, 1, {0, 0, 0}},
      {{3, 4, 0}, {0, 0, 0}, 2, {3.6, 4.8, 0}},        // 5 rounds to 6
      {{1, 1, 4.4}, {1, 1, 1}, 0.5, {1, 1, 4.5}},      // from a shifted origin
      {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},            // at the origin
  };
  for (const Case& c : cases) {
    V3 p = c.p, origin = c.origin;
    quantizePntDist(p, origin, c.step);
    EXPECT_NEAR(p.x, c.expected.x, 1e-12);
    EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    EXPECT_NEAR(p.z, c.expected.z, 1e-12);
    EXPECT_TRUE(origin == c.origin);
  }
  // A step that is not a positive number leaves the point alone.
  const double bad[] = {0, -1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (double step : bad) {
    V3 p(0, 0, 2.4), origin;
    quantizePntDist(p, origin, step);
    EXPECT_TRUE(p == V3(0, 0, 2.4)) << step;
  }
}

TEST(PlaneSnap, ToCross) {
  struct Case {
    V3 a, b;
    int axis;
    V3 expected;
  } cases[] = {
      {{1, 1, 1}, {5, 0, 9}, 2, {2, 0, 9}},   // x up, y down, z from b
      {{1, 1, 1}, {1, 2, 9}, 5, {0, 2, 9}},   // equal x counts as not greater
      {{1, 1, 1}, {7, 5, 0}, 0, {7, 2, 0}},   // plane y, z; x from b
      {{1, 1, 1}, {0, 7, 5}, 1, {0, 7, 2}},   // plane x, z; y from b
  };
  for (const Case& c : cases) {
    V3 p(100, 100, 100);
    quantizeToCross(p, c.a, c.b, c.axis);
    EXPECT_TRUE(p == c.expected) << c.axis << ": " << p.x << "," << p.y << "," << p.z;
  }
}

TEST(PlaneAxes, TablesAndWrapping) {
  const int z[] = {0, 1, 2, 0, 1, 2}, x[] = {1, 0, 0, 1, 0, 0}, y[] = {2, 2, 1, 2, 2, 1};
  for (int a = 0; a < 6; ++a) {
    EXPECT_EQ(zaxis[a], z[a]);
    EXPECT_EQ(xaxis[a], x[a]);
    EXPECT_EQ(yaxis[a], y[a]);
  }
  // Axis numbers outside 0..5 wrap instead of reading past the tables.
  const V3 u(1, 0, 0), v(0, 1, 1);
  EXPECT_EQ(angle2VectorAxis(u, v, 8), angle2VectorAxis(u, v, 2));
  EXPECT_EQ(angle2VectorAxis(u, v, -1), angle2VectorAxis(u, v, 5));
}
