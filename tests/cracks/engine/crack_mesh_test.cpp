// The work of the cracks modifier on polygon meshes: what is removed with
// and without a threshold, the centre gizmo's protection, seeds, welding
// and seam hiding on touching boxes, and damaged or hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "host/mesh/mesh.h"
#include "tests/cracks/engine/crack_fixtures.h"

namespace {

using namespace cracks;
using namespace crackstest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// In a row of boxes, box k's face 5 (x = k + 1) and box k + 1's face 4
// touch: seam k is the pair (6k + 5, 6k + 10).
int SeamFace(int seam, int side) { return 6 * seam + (side == 0 ? 5 : 10); }

MNMesh AllSelected(int boxes) {
  MNMesh m = BoxRow(boxes);
  SelectAll(m);
  return m;
}

// Two opposite triangles half a unit apart along z.
MNMesh NearTriangles() {
  MNMesh m = FromPolys({Point3(0, 0, 0), Point3(2, 0, 0), Point3(0, 2, 0), Point3(0, 2, 0.5f), Point3(2, 0, 0.5f),
                        Point3(0, 0, 0.5f)},
                       {{0, 1, 2}, {3, 4, 5}});
  SelectAll(m);
  return m;
}

struct Case {
  const char* name;
  std::function<MNMesh()> mesh;
  std::function<void(CrackSettings&)> set;
  int removed;
  int selectedAfter;  // the surviving scope faces
};

const Case kCases[] = {
    {"pairsTheTouchingFaces", [] { return AllSelected(2); }, [](CrackSettings&) {}, 2, 10},
    {"noSelection", [] { return BoxRow(2); }, [](CrackSettings&) {}, 0, 0},
    {"noSelectionWithoutThreshold", [] { return BoxRow(2); }, [](CrackSettings& s) { s.useThreshold = false; }, 0, 0},
    {"thresholdZeroPairsNothing", [] { return AllSelected(2); }, [](CrackSettings& s) { s.threshold = 0; }, 0, 12},
    {"aSingleCandidatePairsNothing",
     [] {
       MNMesh m = BoxRow(2);
       m.F(SeamFace(0, 0))->SetFlag(MN_SEL);
       return m;
     },
     [](CrackSettings&) {}, 0, 1},
    {"withoutThresholdEverySelectedFaceGoes", [] { return AllSelected(2); },
     [](CrackSettings& s) { s.useThreshold = false; }, 12, 0},
    {"withoutThresholdAngleZeroProtectsNothing", [] { return AllSelected(2); },
     [](CrackSettings& s) {
       s.useThreshold = false;
       s.radius = 100;
       s.filterAngle = 0;
     },
     12, 0},
    {"thresholdReachesFacesApart", NearTriangles, [](CrackSettings& s) { s.threshold = 0.6f; }, 2, 0},
    {"justBelowTheGapPairsNothing", NearTriangles, [](CrackSettings& s) { s.threshold = 0.5f; }, 0, 2},
    // A negative threshold would square into a positive one.
    {"negativeThresholdCountsAsZero", NearTriangles, [](CrackSettings& s) { s.threshold = -0.6f; }, 0, 2},
    {"nanThresholdCountsAsZero", NearTriangles, [](CrackSettings& s) { s.threshold = kNaN; }, 0, 2},
    {"oppositeOffStillNeedsTheThreshold", NearTriangles,
     [](CrackSettings& s) {
       s.opposite = false;
       s.threshold = 0.4f;
     },
     0, 2},
};

class Behaviour : public ::testing::TestWithParam<Case> {};

TEST_P(Behaviour, RemovesWhatItShouldAndSelectsTheRest) {
  const Case& c = GetParam();
  MNMesh m = c.mesh();
  const int faces = m.FNum();
  CrackSettings s;
  c.set(s);
  const CrackOutcome out = Crack(m, s);
  EXPECT_EQ(out.removed.NumberSet(), c.removed);
  EXPECT_EQ(m.FNum(), faces - c.removed);
  EXPECT_EQ(SelectedFaces(m), c.selectedAfter);
  EXPECT_EQ(m.CheckTopology(), "");
  // The selection is the scope faces with their vertices and the edges
  // between selected vertices.
  for (int e = 0; e < m.ENum(); ++e) {
    const MNEdge& ed = *m.E(e);
    EXPECT_EQ(ed.GetFlag(MN_SEL), m.V(ed.v1)->GetFlag(MN_SEL) && m.V(ed.v2)->GetFlag(MN_SEL));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Behaviour, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct WeldCase {
  const char* name;
  bool weld, hideEdges;
  int verts, hidden;
  bool closed;
};

const WeldCase kWelds[] = {
    {"apart", false, false, 16, 0, false},
    {"hidingNeedsTheWeld", false, true, 16, 0, false},
    {"welded", true, false, 12, 0, true},
    {"weldedAndHidden", true, true, 12, 4, true},
};

class TouchingBoxes : public ::testing::TestWithParam<WeldCase> {};

TEST_P(TouchingBoxes, JoinIntoOneShellWhenWelded) {
  const WeldCase& c = GetParam();
  MNMesh m = AllSelected(2);
  CrackSettings s;
  s.weld = c.weld;
  s.hideEdges = c.hideEdges;
  const CrackOutcome out = Crack(m, s);
  EXPECT_TRUE(out.removed[SeamFace(0, 0)] && out.removed[SeamFace(0, 1)]);
  EXPECT_EQ(out.removed.NumberSet(), 2);
  EXPECT_EQ(out.welded, c.weld);
  EXPECT_EQ(m.VNum(), c.verts);
  EXPECT_EQ(IsClosed(m), c.closed);
  EXPECT_EQ(Elements(m), c.closed ? 1 : 2);
  EXPECT_EQ(m.CheckTopology(), "");
  if (c.closed) {
    EXPECT_EQ(m.VNum() - m.ENum() + m.FNum(), 2);
  }
  // Only the seam ring is hidden: its edges lie between the coplanar sides
  // of the two boxes; the edges leaving the seam turn a corner.
  int hidden = 0;
  for (int e = 0; e < m.ENum(); ++e) {
    if (m.GetEdgeVis(e)) continue;
    ++hidden;
    EXPECT_FLOAT_EQ(m.P(m.E(e)->v1).x, 1.f);
    EXPECT_FLOAT_EQ(m.P(m.E(e)->v2).x, 1.f);
  }
  EXPECT_EQ(hidden, c.hidden);
  EXPECT_EQ(out.hiddenEdges, c.hidden);
  EXPECT_EQ(SelectedFaces(m), 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchingBoxes, ::testing::ValuesIn(kWelds),
                         [](const auto& i) { return std::string(i.param.name); });

struct Protection {
  const char* name;
  Matrix3 gizmo;
  std::function<void(CrackSettings&)> set;
  unsigned keptSeams;  // bit k: seam k stays
};

Matrix3 At(float x, float y, float z) { return TransMatrix(Point3(x, y, z)); }

// A row of three boxes (seams at x = 1 and x = 2, faces of area 1).
const Protection kProtections[] = {
    {"farFromTheGizmo", At(10, 10, 10), [](CrackSettings& s) { s.radius = 1; }, 0},
    // The face's centre is the gizmo's: no direction to it, so it stays.
    {"centredOnTheGizmo", At(1, 0.5f, 0.5f), [](CrackSettings& s) { s.radius = 0.1f; }, 1},
    {"inThePlaneThroughTheGizmo", At(1, 0.5f, 0.9f), [](CrackSettings& s) { s.radius = 0.5f; }, 1},
    {"facingTheGizmo", At(0.5f, 0.5f, 0.5f), [](CrackSettings& s) { s.radius = 1; }, 0},
    {"bothWithinTheRadius", At(1.5f, 0.5f, 0.9f), [](CrackSettings& s) { s.radius = 2; }, 3},
    {"radiusInGizmoSpace", ScaleMatrix(Point3(4, 4, 4)) * At(1, 0.5f, 0.9f), [](CrackSettings& s) { s.radius = 0.5f; },
     3},
    {"angleZeroProtectsNothing", At(1, 0.5f, 0.5f),
     [](CrackSettings& s) {
       s.radius = 0.1f;
       s.filterAngle = 0;
     },
     0},
    {"narrowAngleStillProtectsTheSeamPlane", At(1, 0.5f, 0.9f),
     [](CrackSettings& s) {
       s.radius = 0.5f;
       s.filterAngle = 0.05f;
     },
     1},
    {"faceAreaAboveTheLimit", At(1, 0.5f, 0.9f),
     [](CrackSettings& s) {
       s.radius = 0.5f;
       s.useFaceArea = true;
       s.faceArea = 0.4f;
     },
     0},
    {"faceAreaAtTheLimit", At(1, 0.5f, 0.9f),
     [](CrackSettings& s) {
       s.radius = 0.5f;
       s.useFaceArea = true;
       s.faceArea = 1;
     },
     1},
    {"probabilityZeroSkipsTheGizmo", At(1, 0.5f, 0.9f),
     [](CrackSettings& s) {
       s.radius = 0.5f;
       s.probability = 0;
     },
     0},
    {"withoutThreshold", At(1, 0.5f, 0.9f),
     [](CrackSettings& s) {
       s.radius = 0.5f;
       s.useThreshold = false;
     },
     1},
    {"nanRadiusProtectsNothing", At(1, 0.5f, 0.9f), [](CrackSettings& s) { s.radius = kNaN; }, 0},
};

class GizmoProtection : public ::testing::TestWithParam<Protection> {};

TEST_P(GizmoProtection, KeepsTheSeamsItCovers) {
  const Protection& c = GetParam();
  MNMesh m = AllSelected(3);
  CrackSettings s;
  c.set(s);
  const CrackOutcome out = Crack(m, s, c.gizmo);
  for (int seam = 0; seam < 2; ++seam) {
    const bool kept = (c.keptSeams >> seam & 1) != 0;
    EXPECT_EQ(out.removed[SeamFace(seam, 0)], !kept) << "seam " << seam;
    EXPECT_EQ(out.removed[SeamFace(seam, 1)], !kept) << "seam " << seam;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GizmoProtection, ::testing::ValuesIn(kProtections),
                         [](const auto& i) { return std::string(i.param.name); });

// Which of the faces of a row of boxes the work removed.
BitArray RemovedWith(MNMesh m, int seed, const std::function<void(MNMesh&)>& change = nullptr) {
  if (change) change(m);
  CrackSettings s;
  s.radius = 100;
  s.probability = 50;
  s.seed = seed;
  return Crack(m, s, At(5, 0.5f, 0.9f)).removed;
}

TEST(Seed, GivesTheSameResultAndEachFaceItsOwnDraw) {
  const MNMesh row = AllSelected(10);
  const BitArray first = RemovedWith(row, 17);
  EXPECT_TRUE(first == RemovedWith(row, 17));
  // Some pairs go, some stay for the gizmo, and another seed draws others.
  EXPECT_GT(first.NumberSet(), 0);
  EXPECT_LT(first.NumberSet(), 18);
  EXPECT_FALSE(first == RemovedWith(row, 18));
  // A face's draw depends on its index alone: taking a face out of the
  // selection changes nothing for the others.
  const BitArray fewer = RemovedWith(row, 17, [](MNMesh& m) { m.F(0)->ClearFlag(MN_SEL); });
  EXPECT_TRUE(first == fewer);
}

struct Damage {
  const char* name;
  std::function<void(MNMesh&)> apply;
  int removed;
};

const Damage kDamage[] = {
    {"deadPartner", [](MNMesh& m) { m.F(SeamFace(0, 1))->SetFlag(MN_DEAD); }, 2},
    {"cornerBeyondRange", [](MNMesh& m) { m.F(SeamFace(0, 1))->vtx[0] = m.VNum() + 5; }, 2},
    {"cornerBelowRange", [](MNMesh& m) { m.F(SeamFace(1, 0))->vtx[2] = -3; }, 2},
    {"twoCornerFace", [](MNMesh& m) { m.F(SeamFace(1, 0))->SetDeg(2); }, 2},
    {"nanCorner", [](MNMesh& m) { m.P(m.F(SeamFace(0, 1))->vtx[1]) = Point3(kNaN, 0, 0); }, 2},
    {"infiniteCorner",
     [](MNMesh& m) { m.P(m.F(SeamFace(1, 1))->vtx[0]) = Point3(std::numeric_limits<float>::infinity(), 0, 0); },
     2},
    {"edgeEndBeyondRange", [](MNMesh& m) { m.E(0)->v2 = m.VNum() + 1; }, 4},
    {"loneTriangleWithANaNCornerOnTheBorder",
     [](MNMesh& m) {
       m += FromPolys({Point3(1, 5, 5), Point3(1, 6, 5), Point3(1, kNaN, 5)}, {{0, 1, 2}});
     },
     4},
};

class DamagedInput : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedInput, SkipsTheDamageAndJoinsTheRest) {
  MNMesh m = AllSelected(3);
  GetParam().apply(m);
  int nonFinite = 0;
  for (int i = 0; i < m.VNum(); ++i) nonFinite += !IsFinite(m.P(i));
  CrackSettings s;
  s.weld = true;
  s.hideEdges = true;
  const CrackOutcome out = Crack(m, s);
  EXPECT_EQ(out.removed.NumberSet(), GetParam().removed);
  EXPECT_EQ(m.CheckTopology(), "");
  // The weld neither spreads a NaN nor loses a vertex to one.
  int after = 0;
  for (int i = 0; i < m.VNum(); ++i) after += !IsFinite(m.P(i));
  EXPECT_LE(after, nonFinite);
  Mesh tri;
  m.OutToTri(tri);
  for (const Face& f : tri.faces)
    for (DWORD v : f.v) ASSERT_LT(v, DWORD(tri.getNumVerts()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedInput, ::testing::ValuesIn(kDamage),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DamagedInput, AnEmptyMeshOrAStaleCacheRemovesNothing) {
  MNMesh empty;
  EXPECT_EQ(Crack(empty, CrackSettings()).removed.NumberSet(), 0);
  MNMesh m = AllSelected(2);
  kvCracksData cache;
  cache.Rebuild(m);
  m.NewVert(Point3(9, 9, 9));
  const CrackOutcome out = CrackMesh(m, cache, CrackSettings(), Matrix3());
  EXPECT_EQ(out.removed.NumberSet(), 0);
  EXPECT_EQ(SelectedFaces(m), 0);
}

TEST(DamagedInput, ABorderVertexWithANaNIsNeverWelded) {
  MNMesh m = AllSelected(2);
  m += FromPolys({Point3(1, 5, 5), Point3(1, 6, 5), Point3(1, kNaN, 5)}, {{0, 1, 2}});
  CrackSettings s;
  s.weld = true;
  Crack(m, s);
  // The NaN's x lies on the seam: taken for a near vertex, it would pull
  // the whole seam into one vertex at NaN.
  EXPECT_EQ(Elements(m), 2);  // the joined boxes and the triangle
  EXPECT_EQ(m.VNum(), 12 + 3);
  int nan = 0;
  for (int i = 0; i < m.VNum(); ++i) nan += !IsFinite(m.P(i));
  EXPECT_EQ(nan, 1);
}

}  // namespace
