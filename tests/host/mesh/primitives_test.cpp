#include "host/mesh/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "mesh_fixtures.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct PrimitiveCase {
  const char* name;
  std::function<void(Mesh&)> build;
  int verts, faces;
  double volume, tolerance;  // relative
  Point3 boxMin, boxMax;
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, ClosedOutwardAndOfTheRightSize) {
  const PrimitiveCase& c = GetParam();
  Mesh m;
  c.build(m);
  EXPECT_EQ(m.getNumVerts(), c.verts);
  EXPECT_EQ(m.getNumFaces(), c.faces);
  EXPECT_TRUE(IsClosedManifold(m));
  EXPECT_NEAR(MeshVolume(m), c.volume, c.volume * c.tolerance);
  Box3 b = m.getBoundingBox();
  EXPECT_TRUE(b.pmin.Equals(c.boxMin, 1e-5f)) << b.pmin.x << " " << b.pmin.y << " " << b.pmin.z;
  EXPECT_TRUE(b.pmax.Equals(c.boxMax, 1e-5f)) << b.pmax.x << " " << b.pmax.y << " " << b.pmax.z;
  ASSERT_TRUE(m.mapSupport(1));
  EXPECT_EQ(m.Map(1).getNumFaces(), m.getNumFaces());
  for (const TVFace& tf : m.Map(1).tf)
    for (DWORD t : tf.t) ASSERT_LT(t, DWORD(m.Map(1).getNumVerts()));
}

const PrimitiveCase kCases[] = {
    {"Box", [](Mesh& m) { BuildBoxMesh(m, 2.f, 4.f, 3.f); }, 8, 12, 24.0, 1e-6, {-2, -1, 0}, {2, 1, 3}},
    {"SegmentedBox", [](Mesh& m) { BuildBoxMesh(m, 1.f, 1.f, 1.f, 2, 3, 4); }, 2 * (3 * 4 + 2 * 4 + 2 * 3) + 2,
     2 * 2 * (2 * 3 + 3 * 4 + 2 * 4), 1.0, 1e-5, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}},
    {"Sphere", [](Mesh& m) { BuildSphereMesh(m, 1.f, 64); }, 64 * 31 + 2, 2 * 64 * 31, 4.0 / 3.0 * kPi, 5e-3,
     {-1, -1, -1}, {1, 1, 1}},
    {"Cylinder", [](Mesh& m) { BuildCylinderMesh(m, 1.f, 2.f, 3, 2, 48); }, 48 * 4 + 2 * 48 + 2,
     2 * 48 * 3 + 2 * (48 + 2 * 48), 2.0 * kPi, 3e-3, {-1, -1, 0}, {1, 1, 2}},
    {"Torus", [](Mesh& m) { BuildTorusMesh(m, 2.f, 0.5f, 64, 32); }, 64 * 32, 2 * 64 * 32,
     2.0 * kPi * kPi * 2.0 * 0.25, 1e-2, {-2.5f, -2.5f, -0.5f}, {2.5f, 2.5f, 0.5f}},
};

INSTANTIATE_TEST_SUITE_P(Host, Primitives, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Primitives, PlaneFacesUpWithUnitUVs) {
  Mesh m;
  BuildPlaneMesh(m, 2.f, 4.f, 2, 3);
  EXPECT_EQ(m.getNumVerts(), 12);
  EXPECT_EQ(m.getNumFaces(), 12);
  for (int f = 0; f < m.getNumFaces(); ++f) EXPECT_TRUE(m.getFaceNormal(f).Equals(Point3::ZAxis));
  EXPECT_NEAR(MeshArea(m), 8.0, 1e-5);
  for (const UVVert& uv : m.Map(1).tv) {
    EXPECT_GE(uv.x, 0.f);
    EXPECT_LE(uv.y, 1.f);
  }
}

TEST(Primitives, BoxSidesCarryMaterialIdsAndHardEdges) {
  Mesh m;
  BuildBoxMesh(m, 1.f, 1.f, 1.f);
  for (int f = 0; f < 12; ++f) {
    Point3 n = m.getFaceNormal(f);
    MtlID expect = n.z > 0.5f ? 0 : n.z < -0.5f ? 1 : n.x < -0.5f ? 2 : n.x > 0.5f ? 3 : n.y < -0.5f ? 4 : 5;
    EXPECT_EQ(m.faces[size_t(f)].getMatID(), expect) << f;
  }
}

TEST(Primitives, DegenerateSizesStayValid) {
  Mesh m;
  BuildBoxMesh(m, 0.f, 1.f, 1.f, 0, -3, 1);  // flat box, clamped segments
  for (const Face& f : m.faces)
    for (DWORD v : f.v) EXPECT_LT(v, DWORD(m.getNumVerts()));
  BuildSphereMesh(m, 1.f, 1);
  EXPECT_TRUE(IsClosedManifold(m));
}

}  // namespace
