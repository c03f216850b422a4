/*
 * Checks the arithmetic and equality of the geometry value types, the lookup and blending of
 * gradients, and the exact bytes that the records write to a memory block and read back. Byte
 * tests go through ExportBytes and ImportBytes, which set a writer and a reader on a fresh
 * MemBlock; CheckRoundTripAndTruncations joins the two and then tries the shortened inputs.
 * Expected bytes are put together with Raw and Concat, so they fix the order and width of the
 * fields. Results that rounding can touch are compared with a tolerance, most others exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/_KTL_/Geometry/BBox2D.h"
#include "k_Shared_Class/_KTL_/Geometry/BRay.h"
#include "k_Shared_Class/_KTL_/Geometry/CSys.h"
#include "k_Shared_Class/_KTL_/Geometry/ColorVec.h"
#include "k_Shared_Class/_KTL_/Geometry/Grad.h"
#include "k_Shared_Class/_KTL_/Geometry/Mat4.h"
#include "k_Shared_Class/_KTL_/Geometry/MeshRawData.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec2.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"
#include "k_Shared_Class/_KTL_/Geometry/Vec4.h"
#include "k_Shared_Class/_KTL_/Geometry/VectorArray.h"

namespace {

// Compares unequal to everything, itself included, which the equality tests rely on.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using Bytes = std::vector<u8>;

// The length comes from the block, not from sizeof(R), so the result is what Export wrote, without
// padding or pointers. The checks are EXPECT because an ASSERT can be used only in a function that
// returns void.
template <class R>
Bytes ExportBytes(const R& record) {
  MemBlock block;
  MemBlockWriter w(block);
  EXPECT_TRUE(record.Export(w));
  Bytes out(block.Size());
  MemBlockReader r(block);
  EXPECT_TRUE(r.ReadNextRaw(out.data(), out.size()));
  return out;
}

// Offers the first n bytes alone; n may be 0, which leaves the block empty. The result of Import
// is handed back unchecked, since many callers expect a refusal.
template <class R>
bool ImportBytes(R& record, const Bytes& bytes, size_t n) {
  MemBlock block;
  MemBlockWriter w(block);
  w.AddRaw(bytes.data(), n);
  MemBlockReader r(block);
  return record.Import(r);
}

// Exports `record`, imports it back into a fresh record, and checks that every shorter prefix
// of the bytes is refused.
template <class R, class Equal>
void CheckRoundTripAndTruncations(const R& record, size_t expectedSize, Equal equal) {
  const Bytes bytes = ExportBytes(record);
  // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
  // next line.
  ASSERT_EQ(bytes.size(), expectedSize);
  R back;
  ASSERT_TRUE(ImportBytes(back, bytes, bytes.size()));
  // The comparison is passed in because BRay is compared through IsEqual and the other records
  // through ==.
  EXPECT_TRUE(equal(record, back));
  // Runs from 0 to one byte short of the full size, so an 8-byte record is cut in eight ways.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // A fresh record for each cut keeps an earlier import from influencing the next.
    R cut;
    EXPECT_FALSE(ImportBytes(cut, bytes, n)) << "prefix of " << n << " bytes";
  }
}

// Copies the value as it lies in memory, in the machine's own byte order. The type argument sets
// the width, so Raw<u8>(1) gives one byte and Raw<s32>(1) four; T has to be trivially copyable.
template <class T>
Bytes Raw(const T& v) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// isfinite refuses infinities as well as NaN, so a division by a zero length shows up in either
// form.
bool Finite(const Mat4<float>& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

// ---- vectors ---------------------------------------------------------------------------------

TEST(Vec3, NormalizeScalesOrZeroes) {
  struct Case {
    Vec3<float> in;
    bool ok;
    Vec3<float> out;
  } cases[] = {
      {{3, 4, 0}, true, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, true, {0, 0, -1}},
      {{0, 0, 0}, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Normalize works in place and the cases are const, hence the copy. (3, 4, 0) has length 5 and
    // becomes (0.6, 0.8, 0); a zero vector has no direction, so it stays zero and false is
    // returned.
    Vec3<float> v = c.in;
    EXPECT_EQ(v.Normalize(), c.ok);
    EXPECT_NEAR(v.x, c.out.x, 1e-6f);
    EXPECT_NEAR(v.y, c.out.y, 1e-6f);
    EXPECT_NEAR(v.z, c.out.z, 1e-6f);
  }
}

TEST(Vec3, CrossFollowsRightHand) {
  const Vec3<double> x(1, 0, 0), y(0, 1, 0);
  EXPECT_EQ(x.Cross(y), Vec3<double>(0, 0, 1));
  // Swapping the operands flips the sign, which tells a right-handed product from a left-handed
  // one.
  EXPECT_EQ(y.Cross(x), Vec3<double>(0, 0, -1));
}

TEST(CSysAndRay, ExactEquality) {
  CSys<double> a;
  a.v1 = {1, 2, 3};
  a.v4 = {0, 0, 1};
  CSys<double> b = a;
  EXPECT_TRUE(a == b);
  // The next double above 1 is the smallest possible change, so a comparison with any tolerance
  // would miss it.
  b.v4.z = std::nextafter(1.0, 2.0);
  EXPECT_FALSE(a == b);
  b = a;
  b.v2.x = -0.0;  // -0 equals 0
  EXPECT_TRUE(a == b);
  b.v3.y = kNaN;
  // Compared with itself on purpose: a shortcut on equal addresses or equal bytes would wrongly
  // give true.
  EXPECT_FALSE(b == b);

  BRay<double> r1({1, 2, 3}, {4, 5, 6});
  BRay<double> r2 = r1;
  EXPECT_TRUE(r1.IsEqual(r2));
  r2.v2.z = 7;
  EXPECT_FALSE(r1.IsEqual(r2));
  r2 = r1;
  r2.v1.x = kNaN;
  EXPECT_FALSE(r2.IsEqual(r2));
}

// ---- matrix ----------------------------------------------------------------------------------

TEST(Mat4, ColumnMajorProductAndTransform) {
  Mat4<float> translate;  // starts as the identity
  // The index is 4 * column + row, so 12, 13 and 14 are the top three elements of the last column,
  // where a translation of column vectors sits.
  translate[12] = 10;
  translate[13] = 20;
  translate[14] = 30;
  Mat4<float> scale;
  scale.At(0, 0) = 2;
  scale.At(1, 1) = 3;
  scale.At(2, 2) = 4;
  EXPECT_EQ(scale[5], 3.0f);  // element (1, 1) at index 4 * 1 + 1

  // (T * S) v scales first, then translates.
  const Vec4<float> p = (translate * scale).Transform({1, 1, 1, 1});
  // Along x this is 1 * 2 + 10 = 12.
  EXPECT_EQ(p, Vec4<float>(12, 23, 34, 1));
  // The other order translates first: (1 + 10) * 2 = 22, (1 + 20) * 3 = 63 and (1 + 30) * 4 = 124.
  const Vec4<float> q = (scale * translate).Transform({1, 1, 1, 1});
  EXPECT_EQ(q, Vec4<float>(22, 63, 124, 1));

  // No division by w; a direction (w 0) is not translated.
  EXPECT_EQ(translate.Transform({1, 2, 3, 0}), Vec4<float>(1, 2, 3, 0));
  // The translation is multiplied by w: 1 + 2 * 10 = 21, and w itself comes out as 2.
  EXPECT_EQ(translate.Transform({1, 2, 3, 2}), Vec4<float>(21, 42, 63, 2));

  // A general product against the definition.
  Mat4<float> a, b;
  // Small whole numbers, 1 to 16 in a and -2 to 2 in b, keep the float products and sums exact, so
  // the result can be compared without a tolerance.
  for (int i = 0; i < 16; ++i) {
    a[i] = static_cast<float>(i + 1);
    b[i] = static_cast<float>((i * 7) % 5 - 2);
  }
  const Mat4<float> c = a * b;
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.At(r, k) * b.At(k, col);
      EXPECT_EQ(c.At(r, col), s) << r << "," << col;
    }
}

TEST(Mat4, LookAtMapsEyeToOriginAndTargetAlongMinusZ) {
  struct Case {
    Vec3<float> target, eye, up;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 5}, {0, 1, 0}},
      {{1, 2, 3}, {4, -2, 7}, {0, 0, 1}},
      {{-3, 0, 1}, {2, 2, 2}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    Mat4<float> v;
    // The target comes before the eye here; swapping the two would turn the view round.
    v.SetGLViewLookAt(c.target, c.eye, c.up);
    const Vec4<float> e = v.Transform({c.eye.x, c.eye.y, c.eye.z, 1});
    EXPECT_NEAR(e.x, 0, 1e-5f);
    EXPECT_NEAR(e.y, 0, 1e-5f);
    EXPECT_NEAR(e.z, 0, 1e-5f);
    const float dist = (c.eye - c.target).Length();
    const Vec4<float> t = v.Transform({c.target.x, c.target.y, c.target.z, 1});
    EXPECT_NEAR(t.x, 0, 1e-5f);
    EXPECT_NEAR(t.y, 0, 1e-5f);
    // The view looks along minus z, so the target lies at its distance in front: an eye at z 5 and
    // a target at the origin give -5.
    EXPECT_NEAR(t.z, -dist, 1e-5f);
    EXPECT_EQ(t.w, 1.0f);
    // The view's y axis leans towards up.
    const Vec4<float> u = v.Transform({c.up.x, c.up.y, c.up.z, 0});
    // The up vector need not be perpendicular to the view direction, so just the sign is fixed.
    // With w 0 the translation stays out of it.
    EXPECT_GT(u.y, 0);
    // Indices 3, 7, 11 and 15 form the bottom row. It must be exactly 0, 0, 0, 1 for w to pass
    // through unchanged.
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[7], 0.0f);
    EXPECT_EQ(v[11], 0.0f);
    EXPECT_EQ(v[15], 1.0f);
  }

  Mat4<float> simple;
  simple.SetGLViewLookAt({0, 0, 0}, {0, 0, 5}, {0, 1, 0});
  // Listed column by column: the -5 at index 14 is the z translation that brings the eye from z 5
  // to the origin.
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(simple[i], expected[i]) << i;
}

TEST(Mat4, LookAtWithEyeOnTargetGivesZeroAxesWithoutNaN) {
  Mat4<float> v;
  // Eye minus target has length 0 and cannot be normalized, so the axes must come out as zero
  // instead of a division by zero.
  v.SetGLViewLookAt({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
  EXPECT_TRUE(Finite(v));
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(v.At(r, c), 0.0f);
  EXPECT_EQ(v[12], 0.0f);
  EXPECT_EQ(v[15], 1.0f);

  // Up parallel to the view direction: x is degenerate, and so is y.
  v.SetGLViewLookAt({0, 0, 0}, {0, 0, 5}, {0, 0, 1});
  EXPECT_TRUE(Finite(v));
  EXPECT_EQ(v.At(0, 0), 0.0f);
  EXPECT_EQ(v.At(1, 1), 0.0f);
  // The z axis survives because it needs only eye minus target, here (0, 0, 5) scaled to length 1.
  EXPECT_FLOAT_EQ(v.At(2, 2), 1.0f);
}

// ---- boxes -----------------------------------------------------------------------------------

TEST(BBox2D, ValidityOfDefaultBuiltAndCopiedBoxes) {
  BBox2D<float, false> none;
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(none.minX, 0);
  EXPECT_EQ(none.maxY, 0);

  BBox2D<int, false> built(1, 2, 3, 4);
  EXPECT_TRUE(built.valid);
  EXPECT_EQ(built.minY, 2);
  EXPECT_EQ(built.maxX, 3);

  // Copy construction sets the flag whatever the source holds, while assignment copies it.
  // Changing code from one to the other therefore changes whether an invalid box stays invalid.
  BBox2D<float, false> copied(none);  // a copy-constructed box is valid
  EXPECT_TRUE(copied.valid);

  BBox2D<float, false> assigned(5, 6, 7, 8);
  assigned = none;  // assignment carries the flag
  EXPECT_FALSE(assigned.valid);
  EXPECT_EQ(assigned.maxX, 0);
}

TEST(BBox2D, OverlapWithTolerance) {
  using Box = BBox2D<float, false>;
  struct Case {
    Box a, b;
    float tolerance;
    bool overlap;
  } cases[] = {
      {{0, 0, 1, 1}, {1, 0, 2, 1}, 0, true},          // touching in x
      {{0, 0, 1, 1}, {0, 1, 1, 2}, 0, true},          // touching in y
      {{0, 0, 1, 1}, {1.5f, 0, 2, 1}, 0, false},      // gap of 0.5
      {{0, 0, 1, 1}, {1.5f, 0, 2, 1}, 0.4f, false},
      {{0, 0, 1, 1}, {1.5f, 0, 2, 1}, 0.5f, true},
      {{0, 0, 1, 1}, {1.5f, 0, 2, 1}, 0.6f, true},
      {{0, 0, 1, 1}, {0, -2, 1, -0.5f}, 0.4f, false},  // gap below
      {{0, 0, 1, 1}, {0, -2, 1, -0.5f}, 0.5f, true},
      {{0, 0, 10, 10}, {2, 2, 3, 3}, 0, true},        // contained
      {{0, 0, 1, 1}, {2, 2, 3, 3}, 0, false},
  };
  // Boxes overlap when the gap on both axes is at most the tolerance, equality included. The gap
  // from 1 to 1.5 is exact in binary, so a tolerance of 0.5 meets it without rounding.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.IsBoxOverlap(c.b, c.tolerance), c.overlap) << c.b.minX << "," << c.b.minY << " tol " << c.tolerance;
    // The relation is symmetric, so swapping the boxes also tests gaps on the opposite side.
    EXPECT_EQ(c.b.IsBoxOverlap(c.a, c.tolerance), c.overlap) << "reversed";
  }
  Box invalid;  // the flag is ignored: two zero boxes touch
  EXPECT_TRUE(invalid.IsBoxOverlap(invalid, 0));
}

TEST(BBox2D, IntersectInPlace) {
  BBox2D<float, false> a(0, 0, 10, 10);
  // Keeps the larger minimum and the smaller maximum on each axis: x gives max(0, 5) = 5 and
  // min(10, 15) = 10.
  a.IntBBox(BBox2D<float, false>(5, -5, 15, 5));
  EXPECT_EQ(a.minX, 5);
  EXPECT_EQ(a.minY, 0);
  EXPECT_EQ(a.maxX, 10);
  EXPECT_EQ(a.maxY, 5);

  BBox2D<int, false> b(0, 0, 2, 2);
  b.IntBBox(BBox2D<int, false>(5, 5, 8, 8));  // disjoint: min ends above max
  EXPECT_EQ(b.minX, 5);
  EXPECT_EQ(b.maxX, 2);
  EXPECT_GT(b.minY, b.maxY);
  // The flag does not report an empty intersection; that shows only in a minimum above its
  // maximum.
  EXPECT_TRUE(b.valid);
}

// ---- colours and gradients ---------------------------------------------------------------

TEST(ColorVec, WordConversion) {
  // The word holds alpha, red, green and blue from the top byte down, while the vector keeps red
  // in x and alpha in w.
  const ColorVec<float> c(0x80FF4000u);
  EXPECT_EQ(c.x, 1.0f);
  EXPECT_FLOAT_EQ(c.y, 64 / 255.0f);
  EXPECT_EQ(c.z, 0.0f);
  EXPECT_FLOAT_EQ(c.w, 128 / 255.0f);
  EXPECT_EQ(c.ToARGB(), 0x80FF4000u);

  for (u32 v = 0; v < 256; ++v) {
    // Takes each channel through all 256 byte values; 7 is odd, so v * 7 repeats none of them in
    // its low eight bits. ToARGB truncates, so a product rounded slightly below a whole number
    // would come back one too low.
    const u32 word = v << 24 | (255 - v) << 16 | v << 8 | ((v * 7) & 0xFF);
    ASSERT_EQ(ColorVec<float>(word).ToARGB(), word) << v;
  }

  // Truncation, and the low eight bits of what lies beyond 0..1.
  EXPECT_EQ(ColorVec<float>(0.999f, 0, 0, 1).ToARGB(), 0xFFFE0000u);
  // 1.5 * 255 is 382.5, cut to 382; its low eight bits are 126.
  EXPECT_EQ(ColorVec<float>(0, 0, 1.5f, 0).ToARGB(), 382u & 0xFF);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN or a value far out of range gives 0 in its channel. Casting such a float straight to an
  // integer is undefined in C++, so the conversion has to deal with them beforehand.
  EXPECT_EQ(ColorVec<float>(nan, 1e30f, -1e30f, 1).ToARGB(), 0xFF000000u);
}

namespace {
using ColorGrad = Grad<float, ColorVec<float>>;
const ColorVec<float> kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1);
}  // namespace

TEST(Grad, StopsStaySortedAndEqualPositionsGoLast) {
  ColorGrad g;
  // Added out of order, so Add has to find the place for each stop.
  g.Add(0.5f, kRed, IT_Hold, 1);
  g.Add(0.0f, kGreen, IT_Hold, 1);
  g.Add(0.5f, kBlue, IT_Hold, 1);
  g.Add(1.0f, kRed, IT_Linear, 1);
  ASSERT_EQ(g.stops.count, 4);
  const float positions[] = {0, 0.5f, 0.5f, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.stops[i].position, positions[i]);
  EXPECT_TRUE(g.stops[1].value == kRed);
  EXPECT_TRUE(g.stops[2].value == kBlue);  // the later 0.5 stop comes after the earlier one
  // Two stops share 0.5, and the later one decides the colour from that position on.
  EXPECT_TRUE(g.Calculate(0.5f) == kBlue);
  EXPECT_EQ(g.stops.capacity, 4);  // grown one stop at a time
}

TEST(Grad, SpanSearch) {
  ColorGrad g;
  EXPECT_EQ(g.Span(0), -1);
  const float positions[] = {0, 1, 2, 2, 5, 9};
  for (float p : positions) g.Add(p, kRed, IT_Hold, 1);
  struct Case {
    float v;
    // A span is the index of the last stop at or below the value. Position 2 stands at indices 2
    // and 3, so 2 gives 3; a value before the first stop and a NaN give -1, as an empty gradient
    // does.
    s32 span;
  } cases[] = {{-1, -1}, {0, 0}, {0.5f, 0}, {1, 1}, {1.99f, 1}, {2, 3}, {4.9f, 3},
               {5, 4},   {8, 4}, {9, 5},    {100, 5}, {std::numeric_limits<float>::quiet_NaN(), -1}};
  for (const Case& c : cases) EXPECT_EQ(g.Span(c.v), c.span) << c.v;
}

TEST(Grad, CalculateHoldsAndBlends) {
  ColorGrad g;
  // A stop's type governs the stretch that follows it: this one blends from 0 to 1, and the hold
  // stop at 1 keeps its colour up to 2.
  g.Add(0.0f, ColorVec<float>(0, 0, 0, 0), IT_Linear, 1);
  g.Add(1.0f, ColorVec<float>(1, 1, 1, 1), IT_Hold, 1);
  g.Add(2.0f, kRed, IT_Hold, 1);
  struct Case {
    float at;
    ColorVec<float> expected;
  } cases[] = {
      {-5, {0, 0, 0, 0}},              // before the first stop
      {0.25f, {0.25f, 0.25f, 0.25f, 0.25f}},  // linear, alpha blended too
      {0.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
      {1.0f, {1, 1, 1, 1}},
      {1.75f, {1, 1, 1, 1}},           // a hold stop keeps its colour up to the next
      {2.0f, kRed},                    // at the last stop
      {50, kRed},                      // after it
  };
  for (const Case& c : cases) {
    const ColorVec<float> got = g.Calculate(c.at);
    EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.at;
    EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.at;
    EXPECT_FLOAT_EQ(got.z, c.expected.z) << c.at;
    EXPECT_FLOAT_EQ(got.w, c.expected.w) << c.at;
  }
  // A NaN has span -1, like a position before the first stop, and the colour expected is that of
  // the first stop.
  EXPECT_TRUE(g.Calculate(std::numeric_limits<float>::quiet_NaN()) == ColorVec<float>(0, 0, 0, 0));

  ColorGrad single;
  single.Add(0.0f, kGreen, IT_Linear, 1);
  EXPECT_TRUE(single.Calculate(-1) == kGreen);
  // A linear stop with no successor has nothing to blend with, so its colour holds beyond it.
  EXPECT_TRUE(single.Calculate(3) == kGreen);
  EXPECT_TRUE(ColorGrad().Calculate(0.5f) == ColorVec<float>());
}

TEST(Grad, CopyIsIndependent) {
  ColorGrad a;
  a.Add(0.0f, kRed, IT_Hold, 1);
  ColorGrad b = a;
  b.Add(1.0f, kBlue, IT_Hold, 1);
  EXPECT_EQ(a.stops.count, 1);
  EXPECT_EQ(b.stops.count, 2);
  // Halfway between the two stops red is still held, so the copy kept the type of the stop too.
  EXPECT_TRUE(b.Calculate(0.5f) == kRed);
}

// ---- byte forms --------------------------------------------------------------------------

TEST(GeometryWire, ScalarRecordsExactBytes) {
  // The fields follow one another with no count, tag or padding in front or between.
  EXPECT_EQ(ExportBytes(Vec2<int>(1, -2)), Concat({Raw<s32>(1), Raw<s32>(-2)}));
  EXPECT_EQ(ExportBytes(Vec2<float>(1.5f, -2)), Concat({Raw(1.5f), Raw(-2.0f)}));
  EXPECT_EQ(ExportBytes(Vec2<double>(0.1, 3)), Concat({Raw(0.1), Raw(3.0)}));
  EXPECT_EQ(ExportBytes(Vec3<double>(1, 2, 3)), Concat({Raw(1.0), Raw(2.0), Raw(3.0)}));
  EXPECT_EQ(ExportBytes(Vec4<double>(0, 0, 0, 1)), Concat({Raw(0.0), Raw(0.0), Raw(0.0), Raw(1.0)}));

  CSys<double> cs;
  cs.v1 = {1, 2, 3};
  cs.v2 = {4, 5, 6};
  cs.v3 = {7, 8, 9};
  cs.v4 = {10, 11, 12};
  Bytes expected;
  // Builds the doubles 1 to 12 in the order v1 to v4, which is 96 bytes.
  for (int i = 1; i <= 12; ++i) expected = Concat({expected, Raw(static_cast<double>(i))});
  EXPECT_EQ(ExportBytes(cs), expected);

  const BRay<double> ray({1, 2, 3}, {4, 5, 6});
  // The ray holds 1 to 6, so its bytes are the first 48 of those expected for the coordinate
  // system.
  expected.resize(48);
  EXPECT_EQ(ExportBytes(ray), expected);
}

TEST(GeometryWire, RoundTripsAndEveryTruncationFails) {
  auto eq = [](const auto& a, const auto& b) { return a == b; };
  CheckRoundTripAndTruncations(Vec2<int>(7, -9), 8, eq);
  CheckRoundTripAndTruncations(Vec2<float>(0.25f, -1e30f), 8, eq);
  // 1e-300 would turn into 0 on a detour through float, so this also shows that the full width is
  // kept.
  CheckRoundTripAndTruncations(Vec2<double>(1e-300, -0.5), 16, eq);
  CheckRoundTripAndTruncations(Vec3<double>(1, -2, 3.5), 24, eq);
  CheckRoundTripAndTruncations(Vec4<double>(1, 2, 3, 4), 32, eq);
  CSys<double> cs;
  cs.v2 = {0, 1, 0};
  cs.v3 = {0, 0, 1};
  CheckRoundTripAndTruncations(cs, 96, eq);
  CheckRoundTripAndTruncations(BRay<double>({1, 1, 1}, {0, -1, 0}), 48,
                               [](const BRay<double>& a, const BRay<double>& b) { return a.IsEqual(b); });
}

namespace {
PolygonRawData MakePolygon(std::initializer_list<int> indices, s32 a, s32 b) {
  PolygonRawData p;
  for (int i : indices) p.indices.Add(i);
  p.value1 = a;
  p.value2 = b;
  return p;
}

// Returns a heap array that the caller hands to polys through Move or Replace; nothing here
// deletes it. An empty list gives an array of count 0, which is not the same as a null slot.
DynamicArray<int>* MakeIndices(std::initializer_list<int> indices) {
  auto* a = new DynamicArray<int>();
  for (int i : indices) a->Add(i);
  return a;
}

// Fills the three slots with an array, a null and an empty array, which the byte form and the
// comparison must keep apart.
UVMapRawData MakeUVMap() {
  UVMapRawData m;
  m.name = L"uv\x1F600";  // a character above 16 bits travels as its low 16 bits
  m.uvs.Add({0, 0});
  m.uvs.Add({1, 0.5});
  m.uvs.Add({0.25, 1});
  m.polys.Move(MakeIndices({0, 1, 2}));
  m.polys.Move(nullptr);
  m.polys.Move(MakeIndices({}));
  return m;
}
}  // namespace

TEST(PolygonRawData, BytesEqualityAndTruncation) {
  const PolygonRawData p = MakePolygon({4, 5, 6}, 7, -1);
  // The index count comes first, then the indices, then the two values: six s32 make 24 bytes, and
  // a polygon without indices takes 12.
  EXPECT_EQ(ExportBytes(p), Concat({Raw<s32>(3), Raw<s32>(4), Raw<s32>(5), Raw<s32>(6), Raw<s32>(7), Raw<s32>(-1)}));
  CheckRoundTripAndTruncations(p, 24, [](const auto& a, const auto& b) { return a == b; });
  CheckRoundTripAndTruncations(MakePolygon({}, 0, 0), 12, [](const auto& a, const auto& b) { return a == b; });

  EXPECT_FALSE(p == MakePolygon({4, 5, 6}, 7, 0));
  EXPECT_FALSE(p == MakePolygon({4, 5}, 7, -1));
  EXPECT_FALSE(p == MakePolygon({4, 5, 7}, 7, -1));
  EXPECT_TRUE(p == MakePolygon({4, 5, 6}, 7, -1));
}

TEST(PolygonRawData, RefusedCountsAllocateNothing) {
  struct Case {
    s32 count;
    // The number of bytes behind the count. Three indices need 12 bytes where 8 follow, and five
    // need 20 where 12 follow.
    size_t extraBytes;
  } cases[] = {{-1, 8}, {0x7FFFFFFF, 8}, {3, 8}, {5, 12}};
  for (const Case& c : cases) {
    Bytes bytes = Raw(c.count);
    bytes.resize(bytes.size() + c.extraBytes);
    PolygonRawData p;
    EXPECT_FALSE(ImportBytes(p, bytes, bytes.size())) << c.count;
    EXPECT_EQ(p.indices.count, 0);
    // The capacity may not pass what the bytes could hold, 8 / 4 = 2 for the first case. A count
    // must therefore not size the buffer before it is checked against the bytes left.
    EXPECT_LE(p.indices.capacity, static_cast<s32>(c.extraBytes / sizeof(int)));
  }
}

TEST(UVMapRawData, EmptyNameWritesCountOnly) {
  const UVMapRawData empty;
  // Name, coordinates and polygons each write a count of 0, and the name adds no terminator.
  EXPECT_EQ(ExportBytes(empty), Concat({Raw<s32>(0), Raw<s32>(0), Raw<s32>(0)}));
  CheckRoundTripAndTruncations(empty, 12, [](const auto& a, const auto& b) { return a == b; });
}

TEST(UVMapRawData, BytesRoundTripAndTruncation) {
  const UVMapRawData m = MakeUVMap();
  // The name is a character count without the terminator, then 16-bit units: 0x1F600 keeps 0xF600.
  // Each polygon slot starts with a presence byte, so a null slot takes one byte and an empty
  // array five, the byte 1 and a count of 0.
  const Bytes expected = Concat({Raw<s32>(3), Raw<u16>('u'), Raw<u16>('v'), Raw<u16>(0xF600),  // name
                                 Raw<s32>(3), Raw(0.0), Raw(0.0), Raw(1.0), Raw(0.5), Raw(0.25), Raw(1.0),
                                 Raw<s32>(3), Raw<u8>(1), Raw<s32>(3), Raw<s32>(0), Raw<s32>(1), Raw<s32>(2),
                                 Raw<u8>(0), Raw<u8>(1), Raw<s32>(0)});
  EXPECT_EQ(ExportBytes(m), expected);

  UVMapRawData back;
  ASSERT_TRUE(ImportBytes(back, expected, expected.size()));
  EXPECT_EQ(back.name.Length(), 3);
  EXPECT_EQ(back.name[2], 0xF600);
  ASSERT_EQ(back.polys.count, 3);
  EXPECT_EQ(back.polys[1], nullptr);
  // The bytes are compared instead of the maps, because the third character of the name lost its
  // upper bits and m would not equal back.
  EXPECT_EQ(ExportBytes(back), expected);

  for (size_t n = 0; n < expected.size(); ++n) {
    UVMapRawData cut;
    EXPECT_FALSE(ImportBytes(cut, expected, n)) << "prefix of " << n << " bytes";
  }
}

TEST(UVMapRawData, EqualityAndDeepCopy) {
  UVMapRawData a = MakeUVMap();
  UVMapRawData b(a);
  EXPECT_TRUE(a == b);
  ASSERT_NE(b.polys[0], a.polys[0]);  // own arrays
  // Writing through the copy must leave the source at 0, which a copy of the pointers alone would
  // not.
  b.polys[0]->data[0] = 9;
  EXPECT_EQ(a.polys[0]->data[0], 0);
  EXPECT_FALSE(a == b);

  struct Change {
    const char* what;
    // Lambdas without captures convert to a plain function pointer, so the table needs no heavier
    // type.
    void (*apply)(UVMapRawData&);
  } changes[] = {
      {"name", [](UVMapRawData& m) { m.name = L"uw"; }},
      {"coordinate", [](UVMapRawData& m) { m.uvs[1].y = 0.75; }},
      {"NaN coordinate", [](UVMapRawData& m) { m.uvs[0].x = kNaN; }},
      {"null slot filled", [](UVMapRawData& m) { m.polys.Replace(MakeIndices({}), 1); }},
      {"array emptied", [](UVMapRawData& m) { m.polys.Replace(nullptr, 2); }},
      {"extra polygon", [](UVMapRawData& m) { m.polys.Move(MakeIndices({1})); }},
  };
  for (const Change& c : changes) {
    UVMapRawData changed;
    // Each change starts from a new copy, so the changes do not add up. This also covers
    // assignment, while the copy above covers construction.
    changed = a;
    EXPECT_TRUE(changed == a) << c.what;
    c.apply(changed);
    EXPECT_FALSE(changed == a) << c.what;
  }

  // A name of count 0 differs from one holding only its terminator.
  UVMapRawData none, terminator;
  terminator.name = L"";
  ASSERT_EQ(terminator.name.count, 1);
  EXPECT_FALSE(none == terminator);
  // Equality sees the stored count of 1 but the bytes do not, so a name that is only a terminator
  // reads back with count 0 and compares unequal to the one written.
  EXPECT_EQ(ExportBytes(none), ExportBytes(terminator));
}

TEST(VectorArray, IsAPlainArrayInTheArrayForm) {
  VectorArray<Vec3<double>, double> va;
  va.Add({1, 2, 3});
  va.Add({4, 5, 6});
  MemBlock block;
  MemBlockWriter w(block);
  EXPECT_TRUE(ArrayExport(va, w));
  // A 4-byte count, then two vectors of three doubles, 2 * 3 * 8 = 48 bytes; the type adds nothing
  // of its own.
  EXPECT_EQ(block.Size(), 4u + 48u);
  VectorArray<Vec3<double>, double> back;
  MemBlockReader r(block);
  ASSERT_TRUE(ArrayImport(back, r));
  EXPECT_TRUE(IsEqualArrayFwd(va, back));
}
