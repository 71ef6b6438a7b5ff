/*
 * Shoots rays at a cube and at flat strips and checks what IntersectRay reports: the ray
 * parameter, the normal, the face and the barycentric coordinates. A table drives the cube cases,
 * and single tests cover broken meshes, stacked faces and ties. Throughout, only faces turned
 * towards the ray count as hits.
 */
#include <gtest/gtest.h>

#include "mesh_fixtures.h"

namespace {

// For a miss, at and normal are not looked at.
struct RayCase {
  const char* name;
  Ray ray;
  bool hit;
  float at;
  Point3 normal;
};

class IntersectRayTable : public ::testing::TestWithParam<RayCase> {};

TEST_P(IntersectRayTable, ReportsNearestFrontHit) {
  const RayCase& c = GetParam();
  Mesh cube = MakeCube();
  float at = -1;
  Point3 n;
  DWORD fi = UNDEFINED;
  Point3 bary;
  // Asserted, because after a wrong miss fi could still be UNDEFINED and would index the faces
  // below.
  ASSERT_EQ(bool(cube.IntersectRay(c.ray, at, n, fi, bary)), c.hit);
  if (!c.hit) return;
  EXPECT_NEAR(at, c.at, 1e-6f);
  EXPECT_TRUE(n.Equals(c.normal, 1e-6f)) << n.x << " " << n.y << " " << n.z;
  // The reported face and barycentrics reproduce the hit point.
  const Face& f = cube.faces[fi];
  Point3 p = cube.verts[f.v[0]] * bary.x + cube.verts[f.v[1]] * bary.y + cube.verts[f.v[2]] * bary.z;
  EXPECT_TRUE(p.Equals(c.ray.p + c.ray.dir * at, 1e-5f));
  EXPECT_TRUE(cube.getFaceNormal(int(fi)).Equals(c.normal, 1e-6f));
}

// The expected at is a multiple of the direction, not a distance: from z = 3 down to the top at z
// = 1, direction (0, 0, -2) gives 1, not 2. On a cube edge or corner the side faces are parallel
// to the ray, so the top face alone is hit.
const RayCase kRays[] = {
    {"FrontHitTop", {{0.3f, 0.4f, 3.f}, {0, 0, -1}}, true, 2.f, {0, 0, 1}},
    {"UnnormalisedDirectionGivesParameter", {{0.3f, 0.4f, 3.f}, {0, 0, -2}}, true, 1.f, {0, 0, 1}},
    {"EntersThroughNearSide", {{-2.f, 0.5f, 0.25f}, {1, 0, 0}}, true, 2.f, {-1, 0, 0}},
    {"OnDiagonalEdgeOfTwoFaces", {{0.5f, 0.5f, 2.f}, {0, 0, -1}}, true, 1.f, {0, 0, 1}},
    {"OnCubeEdgeOneFrontFace", {{1.f, 0.5f, 2.f}, {0, 0, -1}}, true, 1.f, {0, 0, 1}},
    {"OnCubeVertex", {{1.f, 1.f, 5.f}, {0, 0, -1}}, true, 4.f, {0, 0, 1}},
    {"SlantedHit", {{0.5f, 0.5f, 2.f}, {0.1f, 0, -1}}, true, 1.f, {0, 0, 1}},
    {"BackFaceMissFromBelowTheTop", {{0.5f, 0.5f, 0.5f}, {0, 0, 1}}, false, 0, {}},
    {"RayFromInsideMissesEverything", {{0.5f, 0.4f, 0.3f}, {0.3f, -0.2f, 0.9f}}, false, 0, {}},
    {"ParallelToTopFace", {{0.5f, 0.5f, 1.f}, {1, 0, 0}}, false, 0, {}},
    {"ParallelAboveTheCube", {{-1.f, 0.5f, 2.f}, {1, 0, 0}}, false, 0, {}},
    {"PointingAway", {{0.5f, 0.5f, 3.f}, {0, 0, 1}}, false, 0, {}},
    {"PassesBeside", {{1.5f, 0.5f, 3.f}, {0, 0, -1}}, false, 0, {}},
    {"ZeroDirection", {{0.5f, 0.5f, 3.f}, {0, 0, 0}}, false, 0, {}},
    {"NaNDirection", {{0.5f, 0.5f, 3.f}, {NAN, 0, -1}}, false, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Cube, IntersectRayTable, ::testing::ValuesIn(kRays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IntersectRay, EmptyAndBrokenMeshesNeverHit) {
  Mesh empty;
  float at;
  Point3 n;
  EXPECT_FALSE(empty.IntersectRay({{0, 0, 1}, {0, 0, -1}}, at, n));
  Mesh broken = MakeCube();
  // The corner index must be rejected before it is used to read a vertex.
  for (Face& f : broken.faces) f.v[2] = 99;  // out of range
  EXPECT_FALSE(broken.IntersectRay({{0.3f, 0.4f, 3.f}, {0, 0, -1}}, at, n));
}

TEST(IntersectRay, NearestOfStackedFrontFaces) {
  Mesh m = MakeStrip(1);
  Mesh upper = MakeStrip(1);
  for (Point3& p : upper.verts) p.z = 2.f;
  Mesh lower = MakeStrip(1);
  for (Point3& p : lower.verts) p.z = -1.f;
  // Appending order sets the numbering: faces 0 and 1 lie at z = 0, 2 and 3 at z = 2, 4 and 5 at z
  // = -1.
  m.Append(upper);
  m.Append(lower);
  float at;
  Point3 n, bary;
  DWORD fi;
  ASSERT_TRUE(m.IntersectRay({{0.7f, 0.2f, 5.f}, {0, 0, -1}}, at, n, fi, bary));
  EXPECT_FLOAT_EQ(at, 3.f);
  EXPECT_EQ(fi, 2u);
  // From z = 1 the upper strip is behind the ray, so the middle one is nearest at 1, ahead of the
  // lower one at 2.
  ASSERT_TRUE(m.IntersectRay({{0.7f, 0.2f, 1.f}, {0, 0, -1}}, at, n, fi, bary));
  EXPECT_FLOAT_EQ(at, 1.f);
  EXPECT_EQ(fi, 0u);
}

TEST(IntersectRay, TiedDistanceGoesToLowerFace) {
  Mesh m = MakeStrip(1);
  m.setNumFaces(3, true);
  m.faces[2] = m.faces[0];  // an exact duplicate of face 0
  float at;
  Point3 n, bary;
  DWORD fi;
  ASSERT_TRUE(m.IntersectRay({{0.7f, 0.2f, 1.f}, {0, 0, -1}}, at, n, fi, bary));
  // Faces 0 and 2 are both hit at 1, and the lower index wins.
  EXPECT_EQ(fi, 0u);
}

}  // namespace
