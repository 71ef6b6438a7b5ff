// Polygon-mesh operations that join touching pieces (flagged-face deletion,
// border welding, topology rebuilding), vertex removal on borders, hidden
// edges merged into polygons, the polygon-mesh object, and every call's
// handling of dead and damaged records.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "host/core/classdirectory.h"
#include "host/core/coreclasses.h"
#include "host/mesh/primitive_objects.h"
#include "host/mesh/primitives.h"
#include "host/mesh/triobject.h"
#include "host/mnmath/polyobj.h"
#include "host/util/storage.h"
#include "mn_fixtures.h"

namespace {

using namespace mntest;

constexpr DWORD kWeld = MN_USER;            // the first user flag
constexpr DWORD kRemove = MN_USER << 2;     // the third

MNMesh Moved(MNMesh m, const Point3& by) {
  for (int i = 0; i < m.VNum(); ++i) m.P(i) += by;
  return m;
}

// Faces whose centre lies on the plane x = at, facing along sign * x.
void FlagFacesOnPlane(MNMesh& m, float at, float sign, DWORD flag) {
  for (int i = 0; i < m.FNum(); ++i)
    if (std::fabs(m.GetFaceCenter(i).x - at) < 1e-5f && m.GetFaceNormal(i, true).x * sign > 0.99f)
      m.F(i)->SetFlag(flag);
}

int Elements(MNMesh& m) {
  std::vector<int> root(static_cast<size_t>(m.FNum()));
  std::iota(root.begin(), root.end(), 0);
  std::function<int(int)> find = [&](int x) { return root[size_t(x)] == x ? x : root[size_t(x)] = find(root[size_t(x)]); };
  for (int e = 0; e < m.ENum(); ++e)
    if (m.E(e)->f1 >= 0 && m.E(e)->f2 >= 0) root[size_t(find(m.E(e)->f1))] = find(m.E(e)->f2);
  int n = 0;
  for (int f = 0; f < m.FNum(); ++f) n += find(f) == f;
  return n;
}

bool NoDeadRecords(const MNMesh& m) {
  for (int i = 0; i < m.VNum(); ++i)
    if (m.V(i)->GetFlag(MN_DEAD)) return false;
  for (int i = 0; i < m.ENum(); ++i)
    if (m.E(i)->GetFlag(MN_DEAD)) return false;
  for (int i = 0; i < m.FNum(); ++i)
    if (m.F(i)->GetFlag(MN_DEAD)) return false;
  return true;
}

// The order in which the pieces are joined: coincident faces flagged and
// deleted, every vertex flagged for welding, borders welded within tol,
// then the topology rebuilt.
bool JoinPieces(MNMesh& m, float tol) {
  if (!m.DeleteFlaggedFaces(kRemove)) return false;
  m.CollapseDeadStructs();
  for (int i = 0; i < m.VNum(); ++i) m.V(i)->SetFlag(kWeld);
  m.ClearSpecifiedNormals();
  if (!m.WeldBorderVerts(tol, kWeld)) return false;
  m.CollapseDeadStructs();
  m.InvalidateTopoCache();
  m.FillInMesh();
  return true;
}

void ExpectOneClosedShell(MNMesh& m, double volume) {
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(NoDeadRecords(m));
  EXPECT_TRUE(IsClosed(m));
  EXPECT_EQ(Elements(m), 1);
  EXPECT_EQ(m.VNum() - m.ENum() + m.FNum(), 2);  // a sphere's Euler characteristic
  EXPECT_NEAR(Volume(m), volume, 1e-3);
}

struct BoxPair {
  const char* name;
  int segs;
  float gap;  // the second box is shifted by this much beyond touching
};

class TwoBoxes : public ::testing::TestWithParam<BoxPair> {};

TEST_P(TwoBoxes, DeletingTheSharedFacesAndWeldingGivesOneClosedShell) {
  const BoxPair& c = GetParam();
  MNMesh m = Cube(1.f, c.segs);
  m += Moved(Cube(1.f, c.segs), Point3(1.f + c.gap, 0, 0));
  FlagFacesOnPlane(m, 0.5f, 1, kRemove);
  FlagFacesOnPlane(m, 0.5f + c.gap, -1, kRemove);
  const int before = m.FNum();
  ASSERT_TRUE(JoinPieces(m, 1e-3f));
  EXPECT_EQ(m.FNum(), before - 4 * c.segs * c.segs);
  ExpectOneClosedShell(m, 2.0);
  // Nothing is left to weld.
  for (int i = 0; i < m.VNum(); ++i) m.V(i)->SetFlag(kWeld);
  EXPECT_FALSE(m.WeldBorderVerts(1e-3f, kWeld));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TwoBoxes,
                         ::testing::Values(BoxPair{"touching", 1, 0.f}, BoxPair{"segmented", 3, 0.f},
                                           BoxPair{"nearlyTouching", 2, 2e-4f}),
                         [](const auto& i) { return std::string(i.param.name); });

// A box whose top is a 3 x 3 grid with two cells missing, and two loose
// patches with vertices of their own lying in the holes.
TEST(JoinPieces, PatchesWeldIntoTheHolesOfAGrid) {
  PolySoup soup;
  auto quad = [&](Point3 a, Point3 b, Point3 c, Point3 d) { soup.Add({a, b, c, d}); };
  // The box [0,3] x [0,3] x [0,1]: a 3 x 3 grid below and above, three
  // quads along each side.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      float x = float(i), y = float(j);
      quad({x, y, 0}, {x, y + 1, 0}, {x + 1, y + 1, 0}, {x + 1, y, 0});
    }
  for (int i = 0; i < 3; ++i) {
    float a = float(i), b = float(i + 1);
    quad({a, 0, 0}, {b, 0, 0}, {b, 0, 1}, {a, 0, 1});
    quad({3, a, 0}, {3, b, 0}, {3, b, 1}, {3, a, 1});
    quad({b, 3, 0}, {a, 3, 0}, {a, 3, 1}, {b, 3, 1});
    quad({0, b, 0}, {0, a, 0}, {0, a, 1}, {0, b, 1});
  }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if ((i == 1 && j == 1) || (i == 2 && j == 0)) continue;  // the holes
      float x = float(i), y = float(j);
      quad({x, y, 1}, {x + 1, y, 1}, {x + 1, y + 1, 1}, {x, y + 1, 1});
    }
  MNMesh m = soup.Build();
  for (auto [x, y] : {std::pair{1.f, 1.f}, std::pair{2.f, 0.f}}) {
    MNMesh patch = FromPolys({{x, y, 1}, {x + 1, y, 1}, {x + 1, y + 1, 1}, {x, y + 1, 1}}, {{0, 1, 2, 3}});
    m += patch;
  }
  EXPECT_FALSE(IsClosed(m));
  // Nothing to delete here: the patches only weld in.
  EXPECT_FALSE(m.DeleteFlaggedFaces(kRemove));
  for (int i = 0; i < m.VNum(); ++i) m.V(i)->SetFlag(kWeld);
  ASSERT_TRUE(m.WeldBorderVerts(1e-4f, kWeld));
  m.CollapseDeadStructs();
  m.FillInMesh();
  ExpectOneClosedShell(m, 9.0);
}

TEST(RemoveVertex, ACollinearBorderVertexKeepsTheArea) {
  // Two quads side by side: the middle vertices of the long sides lie on
  // straight borders. One of them sits in both quads (its fan merges them),
  // a vertex only one polygon uses just leaves that polygon.
  MNMesh m = FromPolys({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1.5f, 1, 0}},
                       {{0, 1, 4, 5}, {1, 2, 3, 6, 4}});
  const double area = Area(m);
  ASSERT_TRUE(m.RemoveVertex(6));  // on the top border, in one polygon only
  m.CollapseDeadStructs();
  EXPECT_EQ(m.FNum(), 2);
  EXPECT_EQ(m.F(1)->deg, 4);
  EXPECT_NEAR(Area(m), area, 1e-6);
  EXPECT_EQ(m.CheckTopology(), "");
  ASSERT_TRUE(m.RemoveVertex(1));  // on the bottom border, in both
  m.CollapseDeadStructs();
  EXPECT_EQ(m.FNum(), 1);
  EXPECT_NEAR(Area(m), area, 1e-6);
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(NoDeadRecords(m));
  Mesh tri;
  m.OutToTri(tri);
  double triArea = 0;
  for (int f = 0; f < tri.getNumFaces(); ++f) triArea += 0.5 * tri.FaceNormal(f, false).Length();
  EXPECT_NEAR(triArea, area, 1e-6);
}

TEST(MakePolyMesh, HiddenEdgesOfOneMaterialMergeIntoPolygons) {
  Mesh box;
  BuildBoxMesh(box, 1.f, 1.f, 1.f, 2, 1, 1);  // each side's cells are two triangles with a hidden diagonal
  box.setMapSupport(1);
  MNMesh m(box);
  m.MakePolyMesh();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  int quads = 0;
  for (int f = 0; f < m.FNum(); ++f) quads += m.F(f)->deg == 4;
  EXPECT_EQ(m.FNum(), 10);  // 2 cells on four sides, 1 on the ends
  EXPECT_EQ(quads, 10);
  for (int e = 0; e < m.ENum(); ++e) EXPECT_FALSE(m.E(e)->GetFlag(MN_EDGE_INVIS));
  EXPECT_NEAR(Volume(m), 1.0, 1e-5);

  // Different materials across a hidden edge stay apart.
  Mesh two = box;
  for (int f = 0; f < two.getNumFaces(); ++f) two.faces[size_t(f)].setMatID(MtlID(f));
  MNMesh n(two);
  n.MakePolyMesh();
  EXPECT_EQ(n.FNum(), two.getNumFaces());
}

TEST(PolyObject, ConvertsBothWaysWithItsValidityAndSavesItsMesh) {
  RegisterCoreClasses();
  EXPECT_NE(ClassDirectory::Instance().Find(GEOMOBJECT_CLASS_ID, polyObjectClassID), nullptr);
  TriObject* tri = CreateNewTriObject();
  tri->Pin();
  BuildBoxMesh(tri->GetMesh(), 2.f, 2.f, 2.f);
  tri->SetChannelValidity(GEOM_CHAN_NUM, Interval(0, 100));
  ASSERT_TRUE(tri->CanConvertToType(polyObjectClassID));
  auto* poly = static_cast<PolyObject*>(tri->ConvertToType(0, polyObjectClassID));
  ASSERT_NE(poly, nullptr);
  poly->Pin();
  EXPECT_EQ(poly->ClassID(), polyObjectClassID);
  EXPECT_EQ(poly->GetMesh().FNum(), 6);
  EXPECT_TRUE(poly->ChannelValidity(0, GEOM_CHAN_NUM) == Interval(0, 100));
  poly->SetChannelValidity(TOPO_CHAN_NUM, Interval(10, 20));

  ASSERT_TRUE(poly->CanConvertToType(triObjectClassID));
  auto* back = static_cast<TriObject*>(poly->ConvertToType(0, triObjectClassID));
  ASSERT_NE(back, nullptr);
  back->Pin();
  EXPECT_EQ(back->GetMesh().getNumFaces(), 12);
  EXPECT_TRUE(back->ChannelValidity(0, TOPO_CHAN_NUM) == Interval(10, 20));
  EXPECT_EQ(poly->ConvertToType(0, polyObjectClassID), poly);

  ISave s;
  ASSERT_EQ(poly->Save(&s), IO_OK);
  PolyObject* loaded = CreateEditablePolyObject();
  loaded->Pin();
  ILoad l(s.Bytes());
  ASSERT_EQ(loaded->Load(&l), IO_OK);
  EXPECT_EQ(loaded->GetMesh().FNum(), 6);
  EXPECT_NEAR(Volume(loaded->GetMesh()), 8.0, 1e-5);

  // Procedural objects become polygon meshes too.
  RegisterPrimitiveClasses();
  auto* prim = static_cast<Object*>(GetPrimitiveDesc(PrimitiveKind::Box)->Create(FALSE));
  prim->Pin();
  auto* primPoly = static_cast<PolyObject*>(prim->ConvertToType(0, polyObjectClassID));
  ASSERT_NE(primPoly, nullptr);
  primPoly->Pin();
  EXPECT_TRUE(IsClosed(primPoly->GetMesh()));
  for (ReferenceTarget* t : std::initializer_list<ReferenceTarget*>{primPoly, prim, loaded, back, poly, tri}) t->Unpin();
}

// Damage a caller can leave in a polygon mesh; every call skips it.
struct Damage {
  const char* name;
  std::function<void(MNMesh&)> apply;
};

const Damage kDamage[] = {
    {"deadFace", [](MNMesh& m) { m.F(3)->SetFlag(MN_DEAD); }},
    {"cornerBelowRange", [](MNMesh& m) { m.F(2)->vtx[1] = -1; }},
    {"cornerBeyondRange", [](MNMesh& m) { m.F(4)->vtx[0] = m.VNum() + 7; }},
    {"cornerOnDeadVertex", [](MNMesh& m) { m.V(m.F(5)->vtx[2])->SetFlag(MN_DEAD); }},
    {"edgeEndBeyondRange", [](MNMesh& m) { m.E(1)->v2 = m.VNum() + 3; }},
    {"edgeFaceBeyondRange", [](MNMesh& m) { m.E(2)->f2 = m.FNum() + 9; }},
    {"shortEdgeList", [](MNMesh& m) { m.F(6)->edg.SetCount(1); }},
    {"shortVertexList", [](MNMesh& m) { m.F(7)->vtx.SetCount(2); }},
};

class DamagedRecords : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedRecords, EveryCallSkipsThemAndCollapsingLeavesASoundMesh) {
  MNMesh m = Cube(1.f, 2);
  m += Moved(Cube(1.f, 2), Point3(1, 0, 0));
  FlagFacesOnPlane(m, 0.5f, 1, kRemove);
  FlagFacesOnPlane(m, 0.5f, -1, kRemove);
  GetParam().apply(m);
  for (int i = 0; i < m.VNum(); ++i) m.V(i)->SetFlag(kWeld);
  for (int i = 0; i < m.FNum(); ++i) {
    (void)m.GetFaceCenter(i);
    (void)m.GetFaceNormal(i, true);
  }
  BitArray sel;
  m.getFacesByFlag(sel, kRemove);
  m.PropegateComponentFlags(MNM_SL_VERTEX, MN_SEL, MNM_SL_FACE, kRemove);
  m.PropegateComponentFlags(MNM_SL_EDGE, MN_SEL, MNM_SL_VERTEX, MN_SEL, true);
  m.PropegateComponentFlags(MNM_SL_FACE, MN_TARG, MNM_SL_EDGE, MN_SEL);
  MNMeshBorder border;
  m.GetBorder(border, MNM_SL_OBJECT);
  m.DeleteFlaggedFaces(kRemove);
  m.WeldBorderVerts(1e-3f, kWeld);
  m.GetBorder(border, MNM_SL_OBJECT);
  m.RemoveVertex(0);
  m.EliminateCollinearVerts();
  Mesh out;
  m.OutToTri(out);
  for (const Face& f : out.faces)
    for (DWORD v : f.v) ASSERT_LT(v, DWORD(out.getNumVerts()));
  m.CollapseDeadStructs();
  m.FillInMesh();
  m.CollapseDeadStructs();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(NoDeadRecords(m));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedRecords, ::testing::ValuesIn(kDamage),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
