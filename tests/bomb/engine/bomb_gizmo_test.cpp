// The bomb's wireframe: the sphere, cap, plane and cylinder gizmos, the
// icon, the sizes they take from the parameters, and the local box.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "bomb/engine/bomb_gizmo.h"

namespace {

using namespace bomb;

constexpr float kDeg = std::numbers::pi_v<float> / 180.f;

void ExpectNear(const Point3& a, const Point3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

size_t CountOfSize(const Polylines& lines, size_t n) {
  size_t c = 0;
  for (const Polyline& l : lines) c += l.size() == n;
  return c;
}

TEST(BombSphere, AFullTurnDrawsTwoMeridianCirclesAndTheEquatorOf37Elevations) {
  Polylines out;
  DrawSphereGizmo(20.f, 2.f * std::numbers::pi_v<float>, out);
  // 37 elevations from -90 to 270 degrees: 37 lines in each of XZ, YZ and XY.
  ASSERT_EQ(out.size(), 3u * 37u);
  EXPECT_EQ(CountOfSize(out, 2), out.size());
  for (const Polyline& l : out)
    for (const Point3& p : l) EXPECT_NEAR(p.Length(), 20.f, 1e-3f);
  // The meridians alternate XZ and YZ, starting at the south pole and
  // stepping 10 degrees; the last line of each closes with zero length.
  ExpectNear(out[0][0], Point3(0, 0, -20));
  ExpectNear(out[0][1], Point3(20 * std::cos(-80 * kDeg), 0, 20 * std::sin(-80 * kDeg)));
  ExpectNear(out[1][1], Point3(0, 20 * std::cos(-80 * kDeg), 20 * std::sin(-80 * kDeg)));
  EXPECT_NEAR((out[72][1] - out[72][0]).Length(), 0.f, 1e-3f);
  EXPECT_NEAR((out[73][1] - out[73][0]).Length(), 0.f, 1e-3f);
  // The equator lies in z = 0 and goes all the way round.
  for (size_t k = 74; k < out.size(); ++k) EXPECT_NEAR(out[k][0].z, 0.f, 1e-6f);
  ExpectNear(out[74][0], Point3(0, -20, 0));
  ExpectNear(out[74 + 18][0], Point3(0, 20, 0));
}

TEST(BombSphere, A90DegreeCapHasItsArcsChordsRingsAndConeSides) {
  Polylines out;
  const float r = 10.f;
  DrawSphereGizmo(r, 90.f * kDeg, out);
  // 10 elevations (45 to 135 degrees) in two planes, a rim ring and an
  // inner ring of 21 lines each, and two cone polylines.
  ASSERT_EQ(out.size(), 20u + 21u + 21u + 2u);
  const float s45 = r * std::sin(45 * kDeg);
  ExpectNear(out[0][0], Point3(s45, 0, s45));
  // The closing line of each meridian is the chord between the arc's ends.
  ExpectNear(out[18][0], Point3(-s45, 0, s45));
  ExpectNear(out[18][1], Point3(s45, 0, s45));
  ExpectNear(out[19][0], Point3(0, -s45, s45));
  for (size_t k = 20; k < 41; ++k) {
    EXPECT_NEAR(out[k][0].z, s45, 1e-4f);
    EXPECT_NEAR(Point3(out[k][0].x, out[k][0].y, 0).Length(), s45, 1e-4f);
  }
  ExpectNear(out[20][0], Point3(-s45, 0, s45));  // azimuths start at -180 degrees
  for (size_t k = 41; k < 62; ++k) ExpectNear(out[k][0], out[k - 21][0] * 0.5f);
  // Cone sides: from one end of the arc to the centre and on to the other.
  ASSERT_EQ(out[62].size(), 3u);
  ExpectNear(out[62][0], Point3(s45, 0, s45));
  ExpectNear(out[62][1], Point3(0, 0, 0));
  ExpectNear(out[62][2], Point3(-s45, 0, s45));
  ExpectNear(out[63][0], Point3(0, s45, s45));
  ExpectNear(out[63][2], Point3(0, -s45, s45));
}

TEST(BombSphere, TheArcEndsAtTheTopEvenOffTheTenDegreeSteps) {
  struct Case {
    float degrees;
    size_t elevations;
  };
  // 95 degrees: 42.5 to 132.5 in steps, then 137.5 itself; 5 degrees: only
  // the two ends; a full turn less a little is still a cap.
  for (const Case& c : {Case{95.f, 11}, Case{5.f, 2}, Case{90.f, 10}, Case{359.f, 37}}) {
    Polylines out;
    DrawSphereGizmo(1.f, c.degrees * kDeg, out);
    ASSERT_EQ(out.size(), 2 * c.elevations + 42 + 2) << c.degrees;
    const float top = (90.f + c.degrees / 2) * kDeg;
    // The last arc line of the XZ plane ends on the top elevation.
    ExpectNear(out[2 * (c.elevations - 2)][1], Point3(std::cos(top), 0, std::sin(top)));
  }
}

TEST(BombSphere, AnglesOutsideTheRangeAreBounded) {
  // Scripts can set any finite angle: beyond a full turn it is the full
  // sphere (not an elevation list without end), below 0 a cap of 0.
  struct Case {
    float angle;
    size_t lines;
  };
  for (const Case& c : {Case{1e30f, 111}, Case{7.f, 111}, Case{-3.f, 2 + 42 + 2}, Case{0.f, 2 + 42 + 2}}) {
    Polylines out;
    DrawSphereGizmo(10.f, c.angle, out);
    EXPECT_EQ(out.size(), c.lines) << c.angle;
    for (const Polyline& l : out)
      for (const Point3& p : l) EXPECT_LE(p.Length(), 10.001f) << c.angle;
  }
  Polylines none;
  DrawSphereGizmo(10.f, std::nanf(""), none);
  EXPECT_TRUE(none.empty());
}

TEST(BombSphere, NoRadiusDrawsNothing) {
  for (float r : {0.f, -5.f, std::nanf("")}) {
    Polylines out;
    DrawSphereGizmo(r, 1.f, out);
    EXPECT_TRUE(out.empty()) << r;
  }
}

TEST(BombCylinder, SegmentsAreFourPointPolylinesFromTheRimAt22AndAHalfDegrees) {
  Polylines out;
  const Point3 o(1, 2, 3);
  DrawCylinder(4.f, 6.f, 16, o, out);
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(CountOfSize(out, 4), 16u);
  ExpectNear(out[0][0], Point3(4 * 0.9238795f + 1, 4 * 0.38268346f + 2, 0));
  for (size_t i = 0; i < out.size(); ++i) {
    const Polyline& l = out[i];
    EXPECT_NEAR(l[0].z, 0.f, 1e-5f);
    EXPECT_NEAR(l[1].z, 0.f, 1e-5f);
    EXPECT_NEAR(l[2].z, 6.f, 1e-5f);
    EXPECT_NEAR(l[3].z, 6.f, 1e-5f);
    ExpectNear(Point3(l[1].x, l[1].y, 0), Point3(l[2].x, l[2].y, 0));  // a vertical side
    EXPECT_NEAR((l[1] - o).LengthSquared() - (l[1].z - o.z) * (l[1].z - o.z), 16.f, 1e-3f);
    // Each segment starts where the previous ended; the last closes the rim.
    ExpectNear(l[0], out[(i + out.size() - 1) % out.size()][1]);
  }
  Polylines none;
  DrawCylinder(4.f, 6.f, 0, o, none);
  EXPECT_TRUE(none.empty());
}

TEST(BombPlane, ASquareAShaftAndAnArrowHead) {
  Polylines out;
  DrawPlaneGizmo(10.f, out);
  ASSERT_EQ(out.size(), 4u);
  ASSERT_EQ(out[0].size(), 5u);
  ExpectNear(out[0][0], Point3(10, 10, 0));
  ExpectNear(out[0][1], Point3(-10, 10, 0));
  ExpectNear(out[0][2], Point3(-10, -10, 0));
  ExpectNear(out[0][3], Point3(10, -10, 0));
  ExpectNear(out[0][4], out[0][0]);
  ASSERT_EQ(out[1].size(), 2u);
  ExpectNear(out[1][1], Point3(0, 0, 5));
  ASSERT_EQ(out[2].size(), 3u);
  ExpectNear(out[2][0], Point3(1, 1, 4.5f));
  ExpectNear(out[2][1], Point3(0, 0, 5));
  ExpectNear(out[2][2], Point3(-1, -1, 4.5f));
  ExpectNear(out[3][0], Point3(-1, 1, 4.5f));
  ExpectNear(out[3][2], Point3(1, -1, 4.5f));
}

TEST(BombIcon, FourSticksOfASeventhOfTheSizeSideBySide) {
  BombShape s;
  Polylines icon = Icon(s);
  ASSERT_EQ(icon.size(), 32u);
  const float stick = 20.f / 7.f, w = stick * 0.9239978f;
  const Point3 centres[] = {{-w, -w, 0}, {w, -w, 0}, {w, w, 0}, {-w, w, 0}};
  for (int c = 0; c < 4; ++c) {
    // The first rim point of each stick sits at 22.5 degrees round its centre.
    ExpectNear(icon[size_t(8 * c)][0], centres[c] + Point3(stick * 0.9238795f, stick * 0.38268346f, -10.f));
    EXPECT_NEAR(icon[size_t(8 * c)][2].z, 10.f, 1e-5f);
  }
  EXPECT_NEAR(w, 2.64f, 0.01f);
  s.showIcon = false;
  EXPECT_TRUE(Icon(s).empty());
  s.showIcon = true;
  s.iconSize = 0.f;
  EXPECT_TRUE(Icon(s).empty());
}

// The largest distance from the origin of any point.
float Reach(const Polylines& lines) {
  float m = 0.f;
  for (const Polyline& l : lines)
    for (const Point3& p : l) m = std::max(m, p.Length());
  return m;
}

TEST(BombRange, TheGizmoFollowsTheIconTypeAndTheEffectiveRange) {
  struct Case {
    int iconType, rangeType;
    float range, iconSize;
    size_t lines;
    float reach;  // radius of the sphere, half-size of the square, radius of the cylinder
  };
  const float sq2 = std::sqrt(2.f);
  const float cylReach = std::sqrt(50.f * 50.f + 25.f * 25.f);
  const Case cases[] = {
      {0, 1, 20, 20, 111, 20},      // defaults: the full sphere
      {0, 0, 50, 20, 111, 20},      // unlimited: drawn at the icon size, not 50
      {0, 2, 0, 30, 111, 30},       // no range: the icon size
      {0, 1, 50, 20, 111, 50},
      {1, 1, 50, 20, 4, 50 * sq2},  // the square's corners
      {2, 1, 50, 20, 16, cylReach},
      {7, 1, 50, 20, 16, cylReach},  // any other type: the cylinder
  };
  for (const Case& c : cases) {
    BombShape s;
    s.iconType = c.iconType;
    s.rangeType = c.rangeType;
    s.range = c.range;
    s.iconSize = c.iconSize;
    Polylines g = RangeGizmo(s);
    EXPECT_EQ(g.size(), c.lines) << c.iconType << " " << c.rangeType;
    EXPECT_NEAR(Reach(g), c.reach, 1e-3f) << c.iconType << " " << c.rangeType;
  }
  BombShape hidden;
  hidden.showRange = false;
  EXPECT_TRUE(RangeGizmo(hidden).empty());
}

TEST(BombBox, DefaultsGiveTheRangeCube) {
  Box3 box = LocalBox(BombShape{}, 1.f);
  ExpectNear(box.pmin, Point3(-20, -20, -20));
  ExpectNear(box.pmax, Point3(20, 20, 20));
}

TEST(BombBox, NothingShownGivesAnEmptyBox) {
  BombShape s;
  s.showIcon = s.showRange = false;
  EXPECT_TRUE(LocalBox(s, 1.f).IsEmpty());
  BombShape sizeless;
  sizeless.iconSize = 0.f;
  sizeless.range = 0.f;
  EXPECT_TRUE(LocalBox(sizeless, 1.f).IsEmpty());
}

TEST(BombBox, TheIconAloneIsWhollyInsideItsBox) {
  BombShape s;
  s.showRange = false;
  Box3 box = LocalBox(s, 1.f);
  // The sticks stand from -10 to 10: a box of a quarter of the size (5)
  // would cut them.
  EXPECT_NEAR(box.pmin.z, -10.f, 1e-4f);
  EXPECT_NEAR(box.pmax.z, 10.f, 1e-4f);
  EXPECT_GT(box.pmax.x, 5.f);
}

TEST(BombBox, HoldsEverythingDrawnForEveryIconAndRangeType) {
  struct Sizes {
    float iconSize, range, zoom;
  };
  const Sizes sizes[] = {{20, 20, 1}, {20, 5, 1}, {20, 0, 1}, {40, 3, 2.5f}, {10, 100, 0.1f}, {20, 20, 0}};
  for (int iconType = 0; iconType < 3; ++iconType)
    for (int rangeType = 0; rangeType < 3; ++rangeType)
      for (int shows = 1; shows < 4; ++shows)
        for (const Sizes& z : sizes)
          for (float angle : {360.f, 90.f, 5.f}) {
            BombShape s;
            s.iconType = iconType;
            s.rangeType = rangeType;
            s.showIcon = (shows & 1) != 0;
            s.showRange = (shows & 2) != 0;
            s.iconSize = z.iconSize;
            s.range = z.range;
            s.angle = angle * kDeg;
            const Box3 box = LocalBox(s, z.zoom);
            Box3 grown = box;
            grown.EnlargeBy(1e-3f);
            const float zoom = z.zoom == 0.f ? 1.f : z.zoom;
            for (const Polyline& l : RangeGizmo(s))
              for (const Point3& p : l) EXPECT_TRUE(grown.Contains(p)) << iconType << rangeType << shows;
            for (const Polyline& l : Icon(s))
              for (const Point3& p : l) EXPECT_TRUE(grown.Contains(p * zoom)) << iconType << rangeType << shows;
          }
}

}  // namespace
