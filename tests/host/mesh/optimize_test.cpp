#include <gtest/gtest.h>

#include "host/geom/random.h"
#include "host/mesh/adjacency.h"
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

// Per material: the faces after optimising cover the same area inside the
// same border, face the same way, and meet without cracks.
void ExpectSameRegions(const Mesh& before, const Mesh& after) {
  for (MtlID mat : {MtlID(0), MtlID(1)}) {
    EXPECT_NEAR(MaterialArea(after, mat), MaterialArea(before, mat), 1e-5) << "material " << mat;
    EXPECT_NEAR(MaterialBorderLength(after, mat), MaterialBorderLength(before, mat), 1e-5) << "material " << mat;
  }
  for (int f = 0; f < after.getNumFaces(); ++f) EXPECT_TRUE(after.getFaceNormal(f).Equals(Point3::ZAxis, 1e-5f)) << f;
  EXPECT_EQ(TJunctionVertex(after), -1);
}

std::vector<int> Mask(int w, int h, std::initializer_list<std::pair<int, int>> interior) {
  std::vector<int> mat(size_t(w * h), 1);
  for (auto [c, r] : interior) mat[size_t(r * w + c)] = 0;
  return mat;
}

TEST(Optimize, ARegionAndTheHoleInItBothShrink) {
  const Mesh before = MakePixelGrid(6, 6, Mask(6, 6, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
  Mesh m = before;
  OptimizeSelected(m, All(m.getNumFaces()));
  ExpectSameRegions(before, m);
  int interior = 0, exterior = 0;
  for (const Face& f : m.faces) (f.getMatID() == 0 ? interior : exterior)++;
  EXPECT_EQ(interior, 6);   // an outline of 8 corners
  EXPECT_EQ(exterior, 32);  // 24 frame and 8 hole corners, bridged once
  EXPECT_EQ(m.getNumVerts(), 32);
  // Outline sides keep their visibility; the new diagonals are hidden.
  AdjEdgeList ae(m);
  for (const MEdge& e : ae.edges) {
    const bool border = e.f[1] == UNDEFINED || m.faces[e.f[0]].getMatID() != m.faces[e.f[1]].getMatID();
    EXPECT_EQ(e.Visible(m.faces.data()), border);
  }
}

TEST(Optimize, PartsTouchingAtACornerAndRandomPixelMasks) {
  const Mesh pinched = MakePixelGrid(4, 4, Mask(4, 4, {{1, 1}, {2, 2}}));
  Mesh m = pinched;
  OptimizeSelected(m, All(m.getNumFaces()));
  ExpectSameRegions(pinched, m);
  EXPECT_EQ(m.getNumFaces(), 4 + 24);  // the two pixels stay; the rest, 16 frame and 8 hole corners, shrinks

  Random r(11);
  for (int seed = 0; seed < 30; ++seed) {
    const int w = 3 + r.get(18), h = 3 + r.get(12);
    std::vector<int> mat(size_t(w * h));
    for (int& x : mat) x = r.get(2) == 0 ? 0 : 1;
    const Mesh before = MakePixelGrid(w, h, mat);
    Mesh after = before;
    OptimizeSelected(after, All(after.getNumFaces()));
    SCOPED_TRACE(testing::Message() << "mask " << seed << " (" << w << " x " << h << ")");
    ExpectSameRegions(before, after);
    EXPECT_LE(after.getNumFaces(), before.getNumFaces());
  }
}

TEST(Optimize, BentSurfacesStay) {
  Mesh m;
  BuildSphereMesh(m, 1.f, 12);
  const int faces = m.getNumFaces();
  OptimizeSelected(m, All(faces));
  EXPECT_EQ(m.getNumFaces(), faces);
}

}  // namespace
