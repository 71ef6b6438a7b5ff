/*
 * Checks quaternions against the matrix builders, then splits affine matrices into translation,
 * rotation, stretch and sign and puts them together again. Rotations are compared in a way that
 * ignores a quaternion's sign. The decomposition tests check the single parts first and then the
 * recomposed matrix, so an error that cancels out on recomposition still shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/geom/decomp.h"
#include "host/geom/quat.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectSameRotation(const Quat& a, const Quat& b, float eps = 1e-5f) {
  // q and -q are the same rotation, so the dot product of equal unit rotations is either 1 or -1.
  EXPECT_NEAR(std::fabs(QDot(a, b)), 1, eps);
}

TEST(Quat, MatchesMatrixRotations) {
  struct Case { Point3 axis; float angle; Matrix3 m; };
  const Case cases[] = {
      {Point3::XAxis, 0.4f, RotateXMatrix(0.4f)},
      {Point3::YAxis, -1.3f, RotateYMatrix(-1.3f)},
      {Point3::ZAxis, kPi / 2, RotateZMatrix(kPi / 2)},
  };
  for (const auto& c : cases) {
    Quat q(AngAxis(c.axis, c.angle));
    EXPECT_TRUE(q.ToMatrix().Equals(c.m, 1e-6f));
    ExpectSameRotation(Quat(c.m), q);
    AngAxis aa(q);
    // The angle comes back without a sign: -1.3 must return as 1.3, which is the same turn about
    // the reversed axis.
    EXPECT_NEAR(aa.angle, std::fabs(c.angle), 1e-5f);
  }
}

TEST(Quat, ProductComposesLikeMatrices) {
  Quat a(AngAxis(Point3(1, 2, 3), 0.7f));
  Quat b(AngAxis(Point3(-1, 0, 2), 1.9f));
  EXPECT_TRUE((a * b).ToMatrix().Equals(a.ToMatrix() * b.ToMatrix(), 1e-5f));
  Point3 p(1, -2, 0.5f);
  ExpectNear(a.Rotate(p), p * a.ToMatrix());
}

TEST(Quat, SlerpEndsAndMidpoint) {
  Quat a;
  Quat b(AngAxis(Point3::ZAxis, kPi / 2));
  ExpectSameRotation(Slerp(a, b, 0), a);
  ExpectSameRotation(Slerp(a, b, 1), b);
  ExpectSameRotation(Slerp(a, b, 0.5f), Quat(AngAxis(Point3::ZAxis, kPi / 4)));
  // Takes the short way even when b is given with the opposite sign.
  ExpectSameRotation(Slerp(a, -b, 0.5f), Quat(AngAxis(Point3::ZAxis, kPi / 4)));
}

TEST(DecompAffine, RecoversTranslationRotationAndScale) {
  Quat rot(AngAxis(Point3(0.3f, -1, 0.5f), 1.2f));
  const Point3 scales[] = {{1, 1, 1}, {2, 3, 0.5f}, {4, 4, 4}};
  for (const Point3& s : scales) {
    // Scale acts before rotation, and SetTrans comes last so that the translation is stored
    // unrotated.
    Matrix3 m = ScaleMatrix(s) * rot.ToMatrix();
    m.SetTrans(Point3(7, -3, 2));
    AffineParts ap;
    decomp_affine(m, &ap);
    ExpectNear(ap.t, Point3(7, -3, 2));
    EXPECT_EQ(ap.f, 1.f);
    ExpectSameRotation(ap.q, rot, 1e-4f);
    // The stretch factors are the scales, in the stretch rotation's axes.
    Point3 k = ap.k;
    float got[3] = {k.x, k.y, k.z}, want[3] = {s.x, s.y, s.z};
    // The order of the factors in k is not part of the check, so both sides are sorted: 2, 3, 0.5
    // is compared as 0.5, 2, 3.
    std::sort(got, got + 3);
    std::sort(want, want + 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f);
    EXPECT_TRUE(compose_affine(ap).Equals(m, 1e-4f));
  }
}

TEST(DecompAffine, PureRotationHasUnitStretch) {
  Quat rot(AngAxis(Point3(1, 1, 0), 2.5f));
  Matrix3 m = rot.ToMatrix();
  m.SetTrans(Point3(1, 2, 3));
  AffineParts ap;
  decomp_affine(m, &ap);
  ExpectSameRotation(ap.q, rot);
  ExpectNear(ap.k, Point3(1, 1, 1));
  EXPECT_EQ(ap.f, 1.f);
  EXPECT_TRUE(compose_affine(ap).Equals(m, 1e-5f));
}

TEST(DecompAffine, MirrorGivesNegativeSign) {
  // Mirroring one axis makes the determinant -1, which no rotation can express, so the sign must
  // come back in f.
  Matrix3 m = ScaleMatrix(Point3(-1, 1, 1));
  m.RotateZ(0.5f);
  AffineParts ap;
  decomp_affine(m, &ap);
  EXPECT_EQ(ap.f, -1.f);
  EXPECT_TRUE(compose_affine(ap).Equals(m, 1e-5f));
}

}  // namespace
