#include <gtest/gtest.h>

#include "host/mesh/primitives.h"
#include "host/mesh/uvwmapper.h"
#include "mesh_fixtures.h"

namespace {

constexpr float kSmallest = 1.1754944e-38f;

void OptimizeSelected(Mesh& m, const BitArray& sel) {
  m.faceSel = sel;
  m.selLevel = MESH_FACE;
  m.Optimize(kSmallest, 0.f, 0.1f, 0.f, OPTIMIZE_SAVEMATBOUNDARIES);
  m.selLevel = MESH_OBJECT;
}

BitArray All(int n) {
  BitArray b(n);
  b.SetAll();
  return b;
}

TEST(Optimize, FlatGridBecomesItsOutline) {
  Mesh m;
  BuildPlaneMesh(m, 4.f, 4.f, 4, 4);
  m.ApplyUVWMap(MAP_PLANAR, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);
  AttachNumbering(m);
  OptimizeSelected(m, All(m.getNumFaces()));
  EXPECT_EQ(m.getNumVerts(), 16);  // the 9 inner vertices are gone
  EXPECT_EQ(m.getNumFaces(), 14);
  EXPECT_NEAR(MeshArea(m), 16.0, 1e-5);
  UVWMapper planar(MAP_PLANAR, Matrix3());
  for (int f = 0; f < m.getNumFaces(); ++f) {
    EXPECT_TRUE(m.getFaceNormal(f).Equals(Point3::ZAxis, 1e-6f));
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(m.Map(1).tv[m.Map(1).tf[size_t(f)].t[c]].Equals(
          planar.MapPoint(m.verts[m.faces[size_t(f)].v[c]], Point3::ZAxis)));
  }
  EXPECT_EQ(ChannelOf(m)->rec.size(), 14u);
}

TEST(Optimize, EverySideOfASegmentedBoxOnItsOwn) {
  Mesh m;
  BuildBoxMesh(m, 1.f, 1.f, 1.f, 2, 2, 2);
  ASSERT_EQ(m.getNumFaces(), 48);
  OptimizeSelected(m, All(48));
  EXPECT_EQ(m.getNumFaces(), 36);
  EXPECT_EQ(m.getNumVerts(), 20);
  EXPECT_TRUE(IsClosedManifold(m));
  EXPECT_NEAR(MeshVolume(m), 1.0, 1e-5);
}

TEST(Optimize, KeepsMaterialBoundariesAndUnselectedFaces) {
  Mesh m;
  BuildPlaneMesh(m, 2.f, 4.f, 2, 4);  // 16 faces
  for (int f = 0; f < m.getNumFaces(); ++f) m.faces[size_t(f)].setMatID(m.FaceCenter(f).x < 0 ? 0 : 1);
  OptimizeSelected(m, All(16));
  EXPECT_EQ(m.getNumFaces(), 12);  // each half: an outline of 8 vertices, 6 triangles
  for (int f = 0; f < m.getNumFaces(); ++f)
    EXPECT_EQ(m.faces[size_t(f)].getMatID(), m.FaceCenter(f).x < 0 ? 0 : 1);

  Mesh n;
  BuildPlaneMesh(n, 2.f, 2.f, 2, 2);
  BitArray none(n.getNumFaces());
  OptimizeSelected(n, none);
  EXPECT_EQ(n.getNumFaces(), 8);
}

TEST(Optimize, BentSurfacesStay) {
  Mesh m;
  BuildSphereMesh(m, 1.f, 12);
  const int faces = m.getNumFaces();
  OptimizeSelected(m, All(faces));
  EXPECT_EQ(m.getNumFaces(), faces);
}

}  // namespace
