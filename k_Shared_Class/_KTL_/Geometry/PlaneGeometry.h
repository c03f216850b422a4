// Plane geometry: orientation, angles, projections, distances, segment intersection, point in
// polygon and snapping, for 2D points and for 3D points seen in one coordinate plane.
//
// A polygon is a point array plus n indices into it, closed from the last index back to the
// first. An axis number a (0 x, 1 y, 2 z; 3-5 the same again) selects the plane perpendicular
// to that axis: components xaxis[a] and yaxis[a] serve as 2D x and y, zaxis[a] is dropped.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec2.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"

extern const s32 zaxis[8];
extern const s32 xaxis[8];
extern const s32 yaxis[8];

// The unsigned angle between u and v in the plane of `axis`; -1 when either has length 0.
double angle2VectorAxis(const Vec3<double>& u, const Vec3<double>& v, int axis);
// The angle at p2 between p1 - p2 and p3 - p2; -1 when either is shorter than 1e-10.
double angle3pnt2D(const Vec2<double>& p1, const Vec2<double>& p2, const Vec2<double>& p3);
// Anticlockwise turn (0 to 2 pi) from p2 - p1 to p3 - p2 in the plane of `axis`; -1 when a
// direction is degenerate.
double angle3pntACWportAxis(const Vec3<double>& p1, const Vec3<double>& p2, const Vec3<double>& p3, int axis);

// Orientation of a point sequence: 1 when the signed sum of its inner turns is positive
// (anticlockwise), else -1; -1 for fewer than three points.
double checkACWarray2D(const Vec3<double>* pts, int n);
double checkACWarray2DI(const Vec3<double>* pts, const int* idx, int n);
double checkACWarrayportAxis(const Vec3<double>* pts, int n, int axis);
double checkACWarrayportAxisI(const Vec3<double>* pts, const int* idx, int n, int axis);

// Parameter of p's projection on the line through a and b (0 when a equals b); the edge
// variant clamps it to 0..1.
double projectionPntToLineParam2D(const Vec2<double>& p, const Vec2<double>& a, const Vec2<double>& b);
double projectionPntToEdgeParam2D(const Vec2<double>& p, const Vec2<double>& a, const Vec2<double>& b);
// Distance from p to the segment ab in the plane of `axis`.
double DistPntEdgAxis(const Vec3<double>& p, const Vec3<double>& a, const Vec3<double>& b, int axis);

// Segments pq and ab cross strictly inside both (ends within 1e-4 excluded).
bool intersectOpenEdges(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>& a, const Vec2<double>& b);
// Segments pq and ab meet, ends included (parameters within 1e-4 of an end snap to it).
bool intersectClosedEdges(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>& a, const Vec2<double>& b);
// Segment pq meets an edge of the polygon away from p and q.
bool isConectionEdgePoly2D(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>* pts, const int* idx, int n);
// Number of crossings of pq with the polygon's edges; a crossing at a vertex counts once.
int intersectEdgePoly2D(const Vec2<double>& p, const Vec2<double>& q, const Vec2<double>* pts, const int* idx, int n);
// Point in polygon by ray crossing; the polygon's own vertices are outside.
bool isPntInsidePoly2D(const Vec2<double>& p, const Vec2<double>* pts, const int* idx, int n);
// 0 when every vertex of A lies inside B, 1 when every vertex of B lies inside A, else 2.
int whichPolyInsidePoly2D(const Vec2<double>* pts, const int* idxA, const int* idxB, int nA, int nB);

// Moves p along the ray from origin to the distance rounded to the nearest multiple of step
// (halves up); p becomes origin when it lies there. A step that is not a positive finite number
// leaves p unchanged.
void quantizePntDist(Vec3<double>& p, Vec3<double>& origin, double step);
// p takes b's dropped component; each in-plane component becomes a's plus 1 when b's is
// greater than a's, else a's minus 1.
void quantizeToCross(Vec3<double>& p, const Vec3<double>& a, const Vec3<double>& b, int axis);
