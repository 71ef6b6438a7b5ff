// The centre gizmo's circles: where their segments run.
#include <gtest/gtest.h>

#include <cmath>

#include "cracks/engine/gizmo_circles.h"

namespace {

using namespace cracks;

TEST(GizmoCircles, ThreeClosedCirclesOfSixteenSegments) {
  const float r = 2.f;
  const GizmoCircles c = MakeGizmoCircles(r);
  // Each circle starts where its last segment ends, and every segment
  // starts where the one before it ended.
  for (int circle = 0; circle < 3; ++circle)
    for (int k = 0; k < 16; ++k) {
      const GizmoSegment& s = c[size_t(16 * circle + k)];
      const GizmoSegment& prev = c[size_t(16 * circle + (k + 15) % 16)];
      EXPECT_LT((s[0] - prev[1]).Length(), 1e-5f) << circle << " " << k;
      EXPECT_NEAR(s[0].Length(), r, 1e-5f);
    }
  struct Point {
    int segment, end;
    Point3 at;
  };
  const float h = r * std::sqrt(0.5f);
  const Point points[] = {
      {0, 0, {r, 0, 0}},  {1, 1, {h, h, 0}},    {3, 1, {0, r, 0}},  // XY from (r, 0, 0)
      {16, 0, {0, r, 0}}, {17, 1, {0, h, h}},   {19, 1, {0, 0, r}},  // YZ from (0, r, 0)
      {32, 0, {0, 0, r}}, {33, 1, {h, 0, h}},   {35, 1, {r, 0, 0}},  // XZ from (0, 0, r)
      {7, 1, {-r, 0, 0}}, {39, 1, {0, 0, -r}},
  };
  for (const Point& p : points)
    EXPECT_LT((c[size_t(p.segment)][size_t(p.end)] - p.at).Length(), 1e-5f) << p.segment << " " << p.end;
}

}  // namespace
