/*
 * Checks matrix and box arithmetic against results worked out by hand, using row vectors: a point
 * stands on the left, as in p * m, so the leftmost factor acts first. Matrices are built by the
 * free builders or by in-place calls, then applied to points, multiplied, inverted or cleaned up.
 * Comparisons mostly allow a small float error, while the box limits built from whole numbers are
 * compared exactly. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/geom/box3.h"
#include "host/geom/matrix3.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct TransformCase {
  const char* name;
  Matrix3 m;
  Point3 in, out;
};

TEST(Matrix3, TransformsPointsInRowVectorOrder) {
  // Each row: a matrix built with the host calls, a point, the hand-computed result.
  Matrix3 rzThenT = RotateZMatrix(kPi / 2);
  // Translate acts after what the matrix already does: (1,0,0) turns to (0,1,0), then moves to
  // (10,1,0).
  rzThenT.Translate(Point3(10, 0, 0));
  Matrix3 tThenRz = TransMatrix(Point3(10, 0, 0));
  // Here the translation is turned as well: (1,0,0) moves to (11,0,0), which rotates to (0,11,0).
  tThenRz.RotateZ(kPi / 2);
  Matrix3 preScaled = TransMatrix(Point3(1, 2, 3));
  // PreScale acts before the stored translation and leaves it alone: (1,1,1) becomes (2,2,2), then
  // (3,4,5).
  preScaled.PreScale(Point3(2, 2, 2));
  Matrix3 preTrans = RotateZMatrix(kPi / 2);
  // The origin first moves to (1,0,0), and the quarter turn then carries it to (0,1,0).
  preTrans.PreTranslate(Point3(1, 0, 0));
  const TransformCase cases[] = {
      {"identity", Matrix3(), {1, 2, 3}, {1, 2, 3}},
      {"translate", TransMatrix(Point3(1, -2, 5)), {1, 1, 1}, {2, -1, 6}},
      {"rotate x 90", RotateXMatrix(kPi / 2), {0, 1, 0}, {0, 0, 1}},
      {"rotate y 90", RotateYMatrix(kPi / 2), {0, 0, 1}, {1, 0, 0}},
      {"rotate z 90", RotateZMatrix(kPi / 2), {1, 0, 0}, {0, 1, 0}},
      {"scale", ScaleMatrix(Point3(2, 3, 4)), {1, 1, 1}, {2, 3, 4}},
      // Row vectors: the rotation acts first, then the translation.
      {"rotate then translate", rzThenT, {1, 0, 0}, {10, 1, 0}},
      {"translate then rotate", tThenRz, {1, 0, 0}, {0, 11, 0}},
      {"pre-scale keeps translation", preScaled, {1, 1, 1}, {3, 4, 5}},
      {"pre-translate in local axes", preTrans, {0, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(c.in * c.m, c.out);
  }
}

TEST(Matrix3, ProductAppliesLeftOperandFirst) {
  Matrix3 a = ScaleMatrix(Point3(2, 1, 1));
  Matrix3 b = TransMatrix(Point3(0, 5, 0));
  Point3 p(1, 1, 1);
  ExpectNear(p * (a * b), (p * a) * b);
  ExpectNear(p * (a * b), Point3(2, 6, 1));
  ExpectNear(p * (b * a), Point3(2, 6, 1));
  // b acts first: (1,0,0) moves to (1,5,0), then x doubles to give (2,5,0).
  ExpectNear(Point3(1, 0, 0) * (b * a), Point3(2, 5, 0));
}

TEST(Matrix3, InverseOfScaledRotatedTranslatedMatrix) {
  Matrix3 m = ScaleMatrix(Point3(2, 0.5f, 3));
  m.RotateX(0.3f);
  m.RotateZ(-1.1f);
  m.Translate(Point3(4, -7, 2));
  Matrix3 inv = Inverse(m);
  EXPECT_TRUE((m * inv).IsIdentity(1e-5f));
  EXPECT_TRUE((inv * m).IsIdentity(1e-5f));
  Point3 p(0.3f, -2, 9);
  ExpectNear(p * m * inv, p, 1e-4f);
  // Hand-computed: the inverse of scale(2,4,8) then translate(1,1,1).
  Matrix3 s = ScaleMatrix(Point3(2, 4, 8));
  // The matrix now maps p to p * scale + 1, so its inverse translation is -1 over each scale:
  // -1/2, -1/4 and -1/8.
  s.SetTrans(Point3(1, 1, 1));
  Matrix3 si = Inverse(s);
  ExpectNear(si.GetRow(0), Point3(0.5f, 0, 0));
  ExpectNear(si.GetRow(1), Point3(0, 0.25f, 0));
  ExpectNear(si.GetRow(2), Point3(0, 0, 0.125f));
  ExpectNear(si.GetTrans(), Point3(-0.5f, -0.25f, -0.125f));
}

TEST(Matrix3, SingularInverseIsIdentityNotNaN) {
  // A zero z scale makes the determinant 0, so no inverse exists.
  Matrix3 flat = ScaleMatrix(Point3(1, 1, 0));
  EXPECT_TRUE(Inverse(flat).IsIdentity());
  EXPECT_TRUE(IsFinite(Inverse(flat)));
}

TEST(Matrix3, OrthogonalizeKeepsAxisLengthsAndHandedness) {
  // The first two rows have dot product 0.8, and the negative z row makes the matrix left-handed,
  // which Orthogonalize must keep.
  Matrix3 m(Point3(2, 0.2f, 0), Point3(0.1f, 3, 0), Point3(0, 0, -1), Point3(5, 5, 5));
  m.Orthogonalize();
  EXPECT_NEAR(m.GetRow(0) % m.GetRow(1), 0, 1e-5f);
  EXPECT_NEAR(m.GetRow(0) % m.GetRow(2), 0, 1e-5f);
  EXPECT_NEAR(m.GetRow(1) % m.GetRow(2), 0, 1e-5f);
  EXPECT_NEAR(m.GetRow(0).Length(), Point3(2, 0.2f, 0).Length(), 1e-5f);
  EXPECT_NEAR(m.GetRow(2).Length(), 1, 1e-5f);
  EXPECT_TRUE(m.Parity());
  ExpectNear(m.GetTrans(), Point3(5, 5, 5));
}

TEST(Matrix3, NoRotAndNoScale) {
  Matrix3 m = ScaleMatrix(Point3(2, 3, 4));
  m.RotateY(0.7f);
  m.SetTrans(Point3(1, 2, 3));
  Matrix3 nr = m;
  nr.NoRot();
  EXPECT_TRUE(nr.Equals(TransMatrix(Point3(1, 2, 3))));
  ExpectNear(nr.GetTrans(), Point3(1, 2, 3));
  Matrix3 ns = m;
  ns.NoScale();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ns.GetRow(i).Length(), 1, 1e-6f);
}

TEST(Box3, EmptyUntilPointAddedAndTransformsCorners) {
  Box3 b;
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Width(), Point3());
  b += Point3(1, 1, 1);
  b += Point3(-1, 2, 0);
  EXPECT_FALSE(b.IsEmpty());
  EXPECT_EQ(b.Min(), Point3(-1, 1, 0));
  EXPECT_EQ(b.Max(), Point3(1, 2, 1));
  // The quarter turn sends (x, y) to (-y, x), so x -1..1 and y 1..2 become x -2..-1 and y -1..1.
  Box3 r = b * RotateZMatrix(kPi / 2);
  ExpectNear(r.Min(), Point3(-2, -1, 0));
  ExpectNear(r.Max(), Point3(-1, 1, 1));
  // Touching boxes intersect.
  EXPECT_TRUE(Box3(Point3(0, 0, 0), Point3(1, 1, 1)).Intersects(Box3(Point3(1, 0, 0), Point3(2, 1, 1))));
  EXPECT_FALSE(Box3().Intersects(b));
}

}  // namespace
