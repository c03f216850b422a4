/*
 * Does plane geometry on 2D points, or on 3D points with one coordinate dropped: angles, winding,
 * distances, crossings, containment and snapping. Functions taking an axis pick the two remaining
 * coordinates through the tables below. The crossing tests share CrossParams, which gives a
 * position along each segment, and differ in how they treat segment ends. Containment builds on it
 * in steps: a crossing count, its parity for one point, then polygon against polygon. No state is
 * kept between calls.
 */
#include "k_Shared_Class/_KTL_/Geometry/PlaneGeometry.h"

#include <cmath>
#include <numbers>

// Indexed by axis number: zaxis is the coordinate dropped, xaxis and yaxis span the plane, and 3
// to 5 repeat 0 to 2. Axis 2 gives (x, y); axis 1 gives (x, z), whose turning sense is that seen
// from negative y in right-handed axes.
const s32 zaxis[8] = {0, 1, 2, 0, 1, 2, 0, 0};
const s32 xaxis[8] = {1, 0, 0, 1, 0, 0, 0, 0};
const s32 yaxis[8] = {2, 2, 1, 2, 2, 1, 0, 0};

namespace {

constexpr double kZero = 1e-10;   // a length or cross product treated as zero
constexpr double kEnd = 1e-4;     // a segment parameter this close to 0 is at the start
constexpr double kNearOneLo = 0.9999;
constexpr double kNearOneHi = 1.0001;

// Table slot of an axis number; numbers outside 0..5 wrap instead of reading past the tables.
int Slot(int axis) {
  // The remainder keeps the sign of the axis: -1 stays -1 and becomes 5.
  int a = axis % 6;
  return a < 0 ? a + 6 : a;
}

Vec2<double> InPlane(const Vec3<double>& v, int axis) {
  const int a = Slot(axis);
  return Vec2<double>(v[xaxis[a]], v[yaxis[a]]);
}

Vec2<double> UnitOrZero(const Vec2<double>& v) {
  const double l = v.Length();
  return l <= kZero ? Vec2<double>() : v / l;
}

// Parameters of the crossing of pq and ab: p + t (q - p) = a + s (b - a).
struct Crossing {
  bool parallel;
  double t;
  double s;
};

Crossing CrossParams(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>& a, const Vec2<double>& b) {
  const Vec2<double> d = q - p;
  const Vec2<double> e = b - a;
  const double c = d.y * e.x - d.x * e.y;
  // The cross product grows with both lengths, so a zero-length segment also reports parallel and
  // never reaches the division. For p (0, 0), q (4, 0), a (1, -1), b (1, 1) the denominator is 8,
  // so t = 2 / 8 and s = 4 / 8.
  if (std::fabs(c) < kZero) return {true, 0, 0};
  const double den = d.Cross(e);
  const Vec2<double> ap = a - p;
  return {false, ap.Cross(e) / den, ap.Cross(d) / den};
}

bool NearOne(double v) { return v > kNearOneLo && v < kNearOneHi; }
bool InUnit(double v) { return v >= 0 && v <= 1; }

// Orientation from the signed sum of the turns between successive steps of a point sequence,
// in the plane of `axis`. A step of length 0 (a repeated point) has no direction: it is passed
// over, and the turn is taken from the step before it to the step after it.
template <class PointAt>
double Orientation(int n, int axis, PointAt pointAt) {
  // Too few points for a turn give -1, as does a zero sum. The closing step to the first point is
  // not walked: the square (0, 0), (1, 0), (1, 1), (0, 1) sums two left turns to pi and gives 1.
  if (n < 3) return -1;
  double sum = 0;
  bool haveStep = false;
  Vec3<double> u;
  for (int i = 0; i + 1 < n; ++i) {
    const Vec3<double> v = pointAt(i + 1) - pointAt(i);
    if (InPlane(v, axis).Length() == 0) continue;
    if (haveStep) {
      const double a = angle2VectorAxis(u, v, axis);
      if (InPlane(u, axis).Cross(InPlane(v, axis)) > 0)
        sum += a;
      else
        sum -= a;
    }
    u = v;
    haveStep = true;
  }
  return sum > 0 ? 1 : -1;
}

}  // namespace

double angle2VectorAxis(const Vec3<double>& u, const Vec3<double>& v, int axis) {
  return InPlane(u, axis).Angle(InPlane(v, axis));
}

double angle3pnt2D(const Vec2<double>& p1, const Vec2<double>& p2, const Vec2<double>& p3) {
  return UnitOrZero(p1 - p2).Angle(UnitOrZero(p3 - p2));
}

// Turn at p2 between the two steps, measured counter-clockwise. With axis 2, (0, 0), (1, 0), (1,
// -1) turns right, so pi / 2 becomes 3 pi / 2.
double angle3pntACWportAxis(const Vec3<double>& p1, const Vec3<double>& p2, const Vec3<double>& p3, int axis) {
  const Vec2<double> u = UnitOrZero(InPlane(p2 - p1, axis));
  const Vec2<double> v = UnitOrZero(InPlane(p3 - p2, axis));
  const double a = u.Angle(v);
  if (u.Cross(v) < 0) return 2 * std::numbers::pi - a;
  return a;
}

double checkACWarray2D(const Vec3<double>* pts, int n) {
  return Orientation(n, 2, [pts](int i) { return pts[i]; });
}

double checkACWarray2DI(const Vec3<double>* pts, const int* idx, int n) {
  return Orientation(n, 2, [pts, idx](int i) { return pts[idx[i]]; });
}

double checkACWarrayportAxis(const Vec3<double>* pts, int n, int axis) {
  return Orientation(n, axis, [pts](int i) { return pts[i]; });
}

double checkACWarrayportAxisI(const Vec3<double>* pts, const int* idx, int n, int axis) {
  return Orientation(n, axis, [pts, idx](int i) { return pts[idx[i]]; });
}

double projectionPntToLineParam2D(const Vec2<double>& p, const Vec2<double>& a, const Vec2<double>& b) {
  const Vec2<double> e = b - a;
  const double l2 = e.Dot(e);
  if (l2 == 0) return 0;
  return (p - a).Dot(e) / l2;
}

double projectionPntToEdgeParam2D(const Vec2<double>& p, const Vec2<double>& a, const Vec2<double>& b) {
  const double t = projectionPntToLineParam2D(p, a, b);
  if (t < 0) return 0;
  if (t > 1) return 1;
  return t;
}

// Beyond an end the distance is to that end: in plane, (7, 4) against (0, 0)-(4, 0) has t = 28 /
// 16, giving 5.
double DistPntEdgAxis(const Vec3<double>& p, const Vec3<double>& a, const Vec3<double>& b, int axis) {
  const Vec2<double> pp = InPlane(p, axis);
  const Vec2<double> pa = InPlane(a, axis);
  const Vec2<double> pb = InPlane(b, axis);
  const Vec2<double> e = pb - pa;
  const double l2 = e.Dot(e);
  if (l2 == 0) return (pp - pb).Length();
  const double t = (pp - pa).Dot(e) / l2;
  if (t <= 0) return (pp - pa).Length();
  if (t >= 1) return (pp - pb).Length();
  return (pp - (pa + e * t)).Length();
}

bool intersectOpenEdges(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>& a, const Vec2<double>& b) {
  const Crossing c = CrossParams(p, q, a, b);
  if (c.parallel) return false;
  // Crossings at or near an end of either segment are refused. The tolerance is a fraction of each
  // segment's length, not a distance.
  if (std::fabs(c.t) < kEnd || std::fabs(c.s) < kEnd) return false;
  if (NearOne(c.t) || NearOne(c.s)) return false;
  return InUnit(c.t) && InUnit(c.s);
}

bool intersectClosedEdges(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>& a, const Vec2<double>& b) {
  Crossing c = CrossParams(p, q, a, b);
  if (c.parallel) return false;
  // Snapping before the range test accepts slight overshoots: t = 1.00005 becomes 1 and passes.
  if (std::fabs(c.t) < kEnd) c.t = 0;
  if (NearOne(c.t)) c.t = 1;
  if (std::fabs(c.s) < kEnd) c.s = 0;
  if (NearOne(c.s)) c.s = 1;
  return InUnit(c.t) && InUnit(c.s);
}

bool isConectionEdgePoly2D(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>* pts, const int* idx, int n) {
  for (int i = 0; i < n; ++i) {
    const Crossing c = CrossParams(p, q, pts[idx[i]], pts[idx[(i + 1) % n]]);
    if (c.parallel) continue;
    // A crossing near p or q does not count, so pq may start or end on the outline, but one at a
    // polygon vertex does, with s allowed slightly past both ends.
    if (c.t > kEnd && c.t < kNearOneLo && c.s > -kEnd && c.s < kNearOneHi) return true;
  }
  return false;
}

int intersectEdgePoly2D(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>* pts, const int* idx, int n) {
  int crossings = 0;
  int marked = -1;           // last edge whose crossing was at its end vertex
  bool firstAtStart = false;  // edge 0 counted a crossing at vertex idx[0]
  for (int k = 0; k < n; ++k) {
    const Crossing c = CrossParams(p, q, pts[idx[k]], pts[idx[(k + 1) % n]]);
    if (c.parallel || !InUnit(c.t) || !InUnit(c.s)) continue;
    if (c.s < kEnd) {
      // A vertex belongs to two edges but counts once: a crossing at idx[2] is counted at the end
      // of edge 1, which sets marked to 1, and skipped at the start of edge 2.
      if (k > 0 && marked == k - 1) continue;
      if (k == 0) firstAtStart = true;
    } else if (c.s > kNearOneLo) {
      // The last edge ends at idx[0], where edge 0 may already have counted this crossing.
      if (k == n - 1 && firstAtStart) continue;
      marked = k;
    }
    ++crossings;
  }
  return crossings;
}

// Casts a ray to the right and takes an odd number of crossings as inside. With a largest x of 3
// the ray ends at x = 6, with -3 at x = 0. A point exactly on a vertex is outside.
bool isPntInsidePoly2D(const Vec2<double>& p, const Vec2<double>* pts, const int* idx, int n) {
  if (n < 1) return false;
  double m = pts[idx[0]].x;
  for (int i = 1; i < n; ++i)
    if (pts[idx[i]].x > m) m = pts[idx[i]].x;
  // A slight upward slope keeps the ray off horizontal edges and vertices at p's height.
  const Vec2<double> end(std::fabs(m) + m, p.y + std::fabs(m) / std::numbers::pi);
  if (intersectEdgePoly2D(p, end, pts, idx, n) % 2 == 0) return false;
  for (int i = 0; i < n; ++i)
    if (pts[idx[i]].x == p.x && pts[idx[i]].y == p.y) return false;
  return true;
}

// Gives 0 when A lies in B, 1 when B lies in A and 2 otherwise, disjoint polygons included. Only
// vertices are tested; an empty A gives 0 before B is looked at.
int whichPolyInsidePoly2D(const Vec2<double>* pts, const int* idxA, const int* idxB, int nA, int nB) {
  if (nA <= 0) return 0;
  if (isPntInsidePoly2D(pts[idxA[0]], pts, idxB, nB)) {
    for (int i = 0; i < nA; ++i)
      if (!isPntInsidePoly2D(pts[idxA[i]], pts, idxB, nB)) return 2;
    return 0;
  }
  if (nB <= 0) return 1;
  for (int i = 0; i < nB; ++i)
    if (!isPntInsidePoly2D(pts[idxB[i]], pts, idxA, nA)) return 2;
  return 1;
}

void quantizePntDist(Vec3<double>& p, Vec3<double>& origin, double step) {
  if (!(step > 0) || !std::isfinite(step)) return;
  const Vec3<double> d = p - origin;
  const double len = d.Length();
  if (!(len > 0)) {
    p = origin;
    return;
  }
  // Starts from the multiple above and steps back if that is over half a step too far: with step
  // 1, 2.3 gives 3 and then 2, while 2.5 stays at 3.
  double q = std::floor((len + step) / step) * step;
  const double r = len - q;
  if (r < -step / 2)
    q -= step;
  else if (r > step / 2)
    q += step;
  p = origin + d / len * q;
}

// Overwrites all of p: the axis coordinate comes from b, the other two lie 1 from a towards b,
// with ties going down. In plane, a (5, 5) and b (9, 5) give (6, 4).
void quantizeToCross(Vec3<double>& p, const Vec3<double>& a, const Vec3<double>& b, int axis) {
  const int s = Slot(axis);
  p[zaxis[s]] = b[zaxis[s]];
  const int planeAxes[2] = {xaxis[s], yaxis[s]};
  for (int c : planeAxes) p[c] = b[c] > a[c] ? a[c] + 1 : a[c] - 1;
}
