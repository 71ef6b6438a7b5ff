// The outlines Create Shape makes: knots of the interior loops at the
// object's size, their handles, and loops whose neighbours coincide.
#include <gtest/gtest.h>

#include <cmath>

#include "trace/engine/trace_loops.h"
#include "trace/engine/trace_outline.h"
#include "trace_test_images.h"

namespace {

using namespace trace;

TEST(Outline, CornerAndSmoothKnotsOfOnePixel) {
  TraceWorkData work;
  ASSERT_TRUE(kvtest::ClassifiedGrid(work, {"....", "..#.", "....", "...."}));
  Mesh m = *work.gridMesh;
  DetachFaceSet(m, work.interiorFaces);
  // The pixel spans x 0..25 and y 0..25 of a 100 x 100 object.
  const Point3 corners[] = {{0, 25, 0}, {25, 25, 0}, {25, 0, 0}, {0, 0, 0}};
  auto corner = [&](const Point3& p) {
    for (const Point3& c : corners)
      if (p.Equals(c, 1e-4f)) return true;
    return false;
  };
  const auto sharp = InteriorOutlines(m, 100, 100, false);
  ASSERT_EQ(sharp.size(), 1u);
  ASSERT_EQ(sharp[0].size(), 4u);
  for (const OutlineKnot& k : sharp[0]) {
    EXPECT_TRUE(corner(k.p)) << k.p.x << "," << k.p.y;
    EXPECT_EQ(k.in, k.p);
    EXPECT_EQ(k.out, k.p);
  }
  const auto smooth = InteriorOutlines(m, 100, 100, true);
  ASSERT_EQ(smooth[0].size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    const OutlineKnot& k = smooth[0][j];
    const Point3 prev = smooth[0][(j + 3) % 4].p, next = smooth[0][(j + 1) % 4].p;
    const Point3 d = (next - prev).Normalize();
    EXPECT_TRUE(k.in.Equals(k.p - d * ((k.p - prev).Length() / 3), 1e-4f));
    EXPECT_TRUE(k.out.Equals(k.p + d * ((k.p - next).Length() / 3), 1e-4f));
    EXPECT_NEAR((k.out - k.p).Length(), 25.f / 3, 1e-4);
  }
}

// A sliver whose outline passes one point twice: where a knot's two
// neighbours coincide its handles stay on it (no direction, no NaN).
TEST(Outline, CoincidentNeighboursGiveZeroHandles) {
  Mesh m;
  m.setNumVerts(3);
  m.verts[0] = {0, 0, 0};
  m.verts[1] = {0.25f, 0, 0};
  m.verts[2] = {0.25f, 0, 0};
  m.setNumFaces(1);
  m.faces[0].setVerts(0, 1, 2);
  m.faces[0].setMatID(0);
  const auto outlines = InteriorOutlines(m, 10, 10, true);
  ASSERT_EQ(outlines.size(), 1u);
  ASSERT_EQ(outlines[0].size(), 3u);
  bool zeroHandles = false;
  for (const OutlineKnot& k : outlines[0]) {
    for (const Point3& p : {k.p, k.in, k.out}) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    zeroHandles |= k.p == Point3(0, 0, 0) && k.in == k.p && k.out == k.p;
  }
  EXPECT_TRUE(zeroHandles);
}

TEST(Outline, NoInteriorNoOutline) {
  TraceWorkData work;
  ASSERT_TRUE(kvtest::ClassifiedGrid(work, {"...", "..."}));
  EXPECT_TRUE(InteriorOutlines(*work.gridMesh, 10, 10, true).empty());
  EXPECT_TRUE(InteriorOutlines(Mesh(), 10, 10, false).empty());
}

}  // namespace
