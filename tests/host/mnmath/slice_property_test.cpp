// Cutting closed meshes by planes: what remains keeps the exact area and
// volume, its border is one ordered loop per cut island, and capping it
// closes the mesh again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/mnmath/mnmesh.h"
#include "mn_fixtures.h"

using namespace mntest;

namespace {

// The plane is the set of points p with p % N == d, and N need not have unit length.
struct SliceCase {
  std::string name;
  std::function<MNMesh()> make;
  Point3 N;
  float d;
  int loops;  // border loops the cut leaves
};

// GoogleTest finds this overload by argument lookup and prints the case name in failures; without
// it the struct would show as raw bytes.
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.name; }

// Error relative to b, the reference value; the 1e-12 floor keeps a zero reference from dividing
// by zero. A volume of 8.00004 against 8 gives 5e-6 and passes the 1e-5 limit.
double Rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-12); }

class SliceProperty : public ::testing::TestWithParam<SliceCase> {};

// Every loop runs edge to edge (each edge's v2 is the next one's v1) and closes.
void ExpectOrderedLoops(const MNMesh& m, const MNMeshBorder& b) {
  for (int i = 0; i < b.Num(); ++i) {
    const Tab<int>& l = *b.Loop(i);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(l.Count(), 3);
    for (int k = 0; k < l.Count(); ++k) {
      const MNEdge* e = m.E(l[k]);
      // The modulo closes the ring: with four edges, step 3 compares edge 3 with edge 0.
      const MNEdge* n = m.E(l[(k + 1) % l.Count()]);
      EXPECT_EQ(e->v2, n->v1) << "loop " << i << " step " << k;
      EXPECT_LT(e->f2, 0);
    }
  }
}

TEST_P(SliceProperty, KeepsAreaVolumeAndClosesWithCaps) {
  const SliceCase& c = GetParam();
  MNMesh m = c.make();
  ASSERT_EQ(m.CheckTopology(), "");
  ASSERT_TRUE(IsClosed(m));
  // Taken before the cut, because Slice changes m in place.
  Clipped ref = ClipReference(Triangles(m), c.N, c.d);

  ASSERT_TRUE(m.Slice(c.N, c.d, 1e-7f, false, true));
  EXPECT_EQ(m.CheckTopology(), "");
  // Area is compared while the cut is still open, since caps would add to it; volume has to wait
  // until the mesh is closed.
  EXPECT_LT(Rel(Area(m), ref.area), 1e-5) << Area(m) << " vs " << ref.area;

  MNMeshBorder b;
  m.GetBorder(b, MNM_SL_OBJECT);
  EXPECT_EQ(b.Num(), c.loops);
  ExpectOrderedLoops(m, b);
  Point3 n = c.N.Normalize();
  // Scaling d with N keeps the same plane: (-1, -1, 0) with -2.5 becomes a unit normal with about
  // -1.768.
  float dn = c.d / c.N.Length();
  for (int i = 0; i < b.Num(); ++i)
    for (int x : *b.Loop(i)) {
      // Checking v1 alone covers the whole loop, as each v2 is the next edge's v1.
      const MNEdge* e = m.E(x);
      EXPECT_NEAR(m.P(e->v1) % n, dn, 1e-5);
      EXPECT_TRUE(m.V(e->v1)->GetFlag(MN_SEL)) << "cut vertices are selected";
    }

  EXPECT_EQ(m.FillInBorders(), c.loops);
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  EXPECT_LT(Rel(Volume(m), ref.volume), 1e-5) << Volume(m) << " vs " << ref.volume;

  m.CollapseDeadStructs();
  m.Triangulate();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  EXPECT_LT(Rel(Volume(m), ref.volume), 1e-5);
}

// Both half-spaces together give back the whole: nothing lost or doubled.
TEST_P(SliceProperty, OppositeHalvesAddUp) {
  const SliceCase& c = GetParam();
  MNMesh whole = c.make();
  MNMesh a = whole, b = whole;
  a.Slice(c.N, c.d, 1e-7f, false, true);
  // Negating both N and d describes the same plane but keeps the other side.
  b.Slice(-c.N, -c.d, 1e-7f, false, true);
  a.FillInBorders();
  b.FillInBorders();
  EXPECT_LT(Rel(Volume(a) + Volume(b), Volume(whole)), 1e-5);
}

const SliceCase kCases[] = {
    {"cube_oblique", [] { return Cube(); }, Point3(0.3f, 0.5f, 0.8f), 0.1f, 1},
    {"cube_diagonal_through_vertices", [] { return Cube(); }, Point3(1.f, 1.f, 0.f), 0.f, 1},
    {"cube_grid_coplanar_cut", [] { return Cube(2.f, 4); }, Point3(0.f, 0.f, 1.f), 0.f, 1},
    {"cube_grid_cut_along_face_rows", [] { return Cube(2.f, 4); }, Point3(0.f, 1.f, 0.f), 0.5f, 1},
    {"sphere_oblique", [] { return Sphere(1.f, 32); }, Point3(0.2f, -0.4f, 0.9f), 0.3f, 1},
    {"sphere_equator", [] { return Sphere(1.f, 32); }, Point3(0.f, 0.f, 1.f), 0.f, 1},
    {"torus_equator", [] { return Torus(); }, Point3(0.f, 0.f, 1.f), 0.1f, 2},
    {"torus_through_axis", [] { return Torus(); }, Point3(1.f, 0.f, 0.f), 0.05f, 2},
    {"torus_tangent_side", [] { return Torus(); }, Point3(0.f, 1.f, 0.f), -2.3f, 1},
    {"lshape_two_islands", [] { return LShape(); }, Point3(-1.f, -1.f, 0.f), -2.5f, 2},
    {"lshape_notch_vertex", [] { return LShape(); }, Point3(1.f, 0.f, 0.f), 1.f, 1},
    {"lshape_slanted", [] { return LShape(); }, Point3(0.4f, 0.3f, 1.f), 0.9f, 1},
};

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Meshes, SliceProperty, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
