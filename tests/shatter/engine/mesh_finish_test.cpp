// Gluing clusters into closed shells, selecting the inner faces, new-face
// materials and the optimisation of inner surfaces, on meshes cut by the
// fragment engine and on small hand-built ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "host/mnmath/mnmesh.h"
#include "shatter/engine/mesh_finish.h"
#include "tests/shatter/engine/fragmented_fixture.h"

namespace {

using kvtest::ClosedShell;
using kvtest::ClusterOf;
using kvtest::FacesOf;
using kvtest::Fragmented;
using kvtest::Volume;

std::set<DWORD> VertsOf(const Mesh& m, const std::vector<int>& faces) {
  std::set<DWORD> v;
  for (int f : faces) v.insert(m.faces[size_t(f)].v, m.faces[size_t(f)].v + 3);
  return v;
}

std::set<const LatticeVertex*> Corners(const Tetrahedron& t) { return {t.corners.begin(), t.corners.end()}; }

bool FaceNeighbours(const Tetrahedron& a, const Tetrahedron& b) {
  for (int f = 0; f < 4; ++f)
    if (a.GetNeighbour(f) == &b) return true;
  return false;
}

// The lattice points of the face a and b share.
std::set<const LatticeVertex*> SharedFace(const Tetrahedron& a, const Tetrahedron& b) {
  std::set<const LatticeVertex*> s;
  for (const LatticeVertex* p : a.corners)
    if (Corners(b).count(p)) s.insert(p);
  return s;
}

struct Pairs {
  std::array<int32_t, 2> a, b;
};

// Two face-neighbour pairs of non-empty tetrahedra, no tetrahedron of one
// beside one of the other, that meet in exactly `touching` lattice points,
// each on the inner face of both pairs.
bool FindTouchingPairs(TetrahedronVector& tets, size_t touching, Pairs& out) {
  std::vector<std::array<int32_t, 2>> pairs;
  for (size_t i = 0; i < tets.size(); ++i)
    for (size_t j = i + 1; j < tets.size(); ++j)
      if (!tets[i].HasFlags(TET_EMPTY) && !tets[j].HasFlags(TET_EMPTY) && FaceNeighbours(tets[i], tets[j]))
        pairs.push_back({int32_t(i), int32_t(j)});
  for (const auto& a : pairs)
    for (const auto& b : pairs) {
      bool apart = true;
      for (int32_t x : a)
        for (int32_t y : b) apart &= x != y && !FaceNeighbours(tets[size_t(x)], tets[size_t(y)]);
      if (!apart) continue;
      std::set<const LatticeVertex*> shared;
      for (int32_t x : a)
        for (int32_t y : b)
          for (const LatticeVertex* p : Corners(tets[size_t(x)]))
            if (Corners(tets[size_t(y)]).count(p)) shared.insert(p);
      if (shared.size() != touching) continue;
      const auto fa = SharedFace(tets[size_t(a[0])], tets[size_t(a[1])]);
      const auto fb = SharedFace(tets[size_t(b[0])], tets[size_t(b[1])]);
      bool onBoth = true;
      for (const LatticeVertex* p : shared) onBoth &= fa.count(p) && fb.count(p);
      if (!onBoth) continue;
      out = {a, b};
      return true;
    }
  return false;
}

struct TouchCase {
  const char* name;
  float lo, hi;     // the input box; the lattice spans 0..2
  size_t touching;  // 2: an edge, 1: a corner
};

// Inside the box the tetrahedra are whole and glued by their keys; in the
// smaller box they are cut and glued by distance. Either way a cluster whose
// two parts meet only at an edge or a corner glues into two separate shells.
TEST(GlueClusterFaces, PartsTouchingAtAnEdgeOrACornerAreNeverWelded) {
  const TouchCase cases[] = {{"whole, edge", -1, 3, 2},
                             {"whole, corner", -1, 3, 1},
                             {"cut, edge", 0.03f, 1.97f, 2},
                             {"cut, corner", 0.03f, 1.97f, 1}};
  for (const TouchCase& c : cases) {
    Fragmented run(kvtest::Cells({{0, 0, 0}}, Point3(c.lo, c.lo, c.lo), c.hi - c.lo), 2, 1.0f);
    ASSERT_EQ(run.result.status, FragmentStatus::Done) << c.name;
    Pairs p;
    ASSERT_TRUE(FindTouchingPairs(run.tets(), c.touching, p)) << c.name;
    Mesh& m = run.mesh();
    const double va = Volume(m, FacesOf(m, p.a)), vb = Volume(m, FacesOf(m, p.b));
    ClusterLevel* level = run.root.FindLevel(3, true);
    std::vector<int32_t> members{p.a[0], p.a[1], p.b[0], p.b[1]};
    Cluster* cl = ClusterOf(*level, run.tets(), members);

    ASSERT_TRUE(GlueClusterFaces(m, {}, {cl}, run.tets().size(), 0.001f)) << c.name;
    const auto fa = FacesOf(m, p.a), fb = FacesOf(m, p.b);
    EXPECT_TRUE(ClosedShell(m, fa)) << c.name;
    EXPECT_TRUE(ClosedShell(m, fb)) << c.name;
    const auto shared = VertsOf(m, fa);
    for (DWORD v : VertsOf(m, fb)) EXPECT_EQ(shared.count(v), 0u) << c.name << ": vertex " << v << " welded";
    EXPECT_NEAR(Volume(m, fa), va, 1e-6 * va) << c.name;
    EXPECT_NEAR(Volume(m, fb), vb, 1e-6 * vb) << c.name;
  }
}

TEST(GlueClusterFaces, AWholeTetrahedronAloneKeepsItsFourFacesWhateverTheTolerance) {
  Fragmented run(kvtest::Cells({{0, 0, 0}}, Point3(-1, -1, -1), 4), 2, 1.0f);
  ASSERT_FALSE(run.inner().empty());
  const int32_t id = run.inner().front();
  Mesh& m = run.mesh();
  const double v = Volume(m, FacesOf(m, std::vector<int32_t>{id}));
  Cluster* cl = ClusterOf(*run.root.FindLevel(3, true), run.tets(), std::vector<int32_t>{id});
  // A distance weld with a tolerance beyond the tetrahedron's size would collapse it.
  ASSERT_TRUE(GlueClusterFaces(m, {}, {cl}, run.tets().size(), 10.0f));
  const auto faces = FacesOf(m, std::vector<int32_t>{id});
  EXPECT_EQ(faces.size(), 4u);
  EXPECT_EQ(VertsOf(m, faces).size(), 4u);
  EXPECT_TRUE(ClosedShell(m, faces));
  EXPECT_DOUBLE_EQ(Volume(m, faces), v);
}

TEST(GlueClusterFaces, TwoWholeNeighboursShareTheirCornersByKey) {
  Fragmented run(kvtest::Cells({{0, 0, 0}}, Point3(-1, -1, -1), 4), 2, 1.0f);
  Pairs p;
  ASSERT_TRUE(FindTouchingPairs(run.tets(), 1, p));
  Mesh& m = run.mesh();
  Cluster* cl = ClusterOf(*run.root.FindLevel(3, true), run.tets(), p.a);
  // A negative tolerance welds nothing by distance: only the keys can join them.
  ASSERT_TRUE(GlueClusterFaces(m, {}, {cl}, run.tets().size(), -1.0f));
  const auto faces = FacesOf(m, p.a);
  EXPECT_EQ(faces.size(), 6u);
  EXPECT_EQ(VertsOf(m, faces).size(), 5u);
  EXPECT_TRUE(ClosedShell(m, faces));
}

struct ShapeCase {
  const char* name;
  kvtest::TriShape shape;
  int type, cells;
  float cell;
  Point3 origin;
  std::vector<int> removals;  // -1: glue all; r: first remove the tetrahedra whose id % 3 is r
};

// Every shape glued as one cluster is one closed shell of the input's volume;
// with part of it removed first, what is glued stays closed. The cluster's
// border then runs along tetrahedron edges through the solid (on the torus
// through the cuts of its ring-shaped caps) and meets whole inside
// tetrahedra welded by their keys (on the density lattice).
TEST(GlueClusterFaces, GluedClustersAreClosedShellsOfTheirPiecesVolume) {
  const ShapeCase cases[] = {
      {"sphere", kvtest::Sphere(Point3(1.5f, 1.5f, 1.5f), 1.3f, 10, 16), 0, 3, 1.0f, {0, 0, 0}, {-1, 0}},
      {"box in the lattice", kvtest::Cells({{0, 0, 0}}, Point3(0.2f, 0.3f, 0.1f), 2.5f), 0, 3, 1.0f, {0, 0, 0},
       {-1, 0}},
      {"torus", kvtest::Torus(Point3(2, 2, 2), 1.4f, 0.5f, 24, 10), 0, 4, 1.0f, {0, 0, 0}, {-1, 0, 2}},
      {"sphere, density lattice", kvtest::Sphere(Point3(1.5f, 1.5f, 1.5f), 1.2f, 10, 14), 1, 7, 1.0f,
       {-1.8f, -0.4f, 0}, {-1, 2}},
  };
  for (const ShapeCase& c : cases) {
    for (int removal : c.removals) {
      const std::string name =
          std::string(c.name) + (removal < 0 ? "" : " without the tetrahedra of id % 3 = " + std::to_string(removal));
      Fragmented run(c.shape, c.cells, c.cell, c.origin, c.type);
      ASSERT_EQ(run.result.status, FragmentStatus::Done) << name;
      Mesh& m = run.mesh();
      std::vector<int32_t> kept, removed;
      for (const Tetrahedron* t : run.root.GetClusters().front().Tetras())
        (int(t->id % 3) == removal ? removed : kept).push_back(int32_t(t->id));
      const double before = Volume(m, FacesOf(m, kept));
      ClusterLevel* level = run.root.FindLevel(3, true);
      Cluster* keep = ClusterOf(*level, run.tets(), kept);
      std::vector<Cluster*> remove;
      if (!removed.empty()) remove.push_back(ClusterOf(*level, run.tets(), removed));

      ASSERT_TRUE(GlueClusterFaces(m, remove, {keep}, run.tets().size(), 0.0001f)) << name;
      EXPECT_TRUE(FacesOf(m, removed).empty()) << name;
      EXPECT_EQ(FacesOf(m, kept).size(), size_t(m.getNumFaces())) << name;
      EXPECT_TRUE(ClosedShell(m, kvtest::AllFaces(m))) << name;
      EXPECT_NEAR(Volume(m, kvtest::AllFaces(m)), before, 1e-5 * before) << name;
      if (removal < 0) {
        EXPECT_NEAR(Volume(m, kvtest::AllFaces(m)), Volume(run.input, kvtest::AllFaces(run.input)), 1e-4 * before)
            << name;
      }
      // No vertex is left without a face.
      EXPECT_EQ(VertsOf(m, kvtest::AllFaces(m)).size(), size_t(m.getNumVerts())) << name;
    }
  }
}

TEST(GlueClusterFaces, EmptyListsChangeNothingAndAMissingChannelIsRefused) {
  Fragmented run(kvtest::Sphere(Point3(1, 1, 1), 0.9f, 8, 12), 2, 1.0f);
  Mesh& m = run.mesh();
  const auto before = kvtest::MeshBytes(m);
  EXPECT_TRUE(GlueClusterFaces(m, {}, {}, run.tets().size(), 0.001f));
  EXPECT_EQ(kvtest::MeshBytes(m), before);

  Mesh bare = run.input;  // no face data channel
  const auto bareBefore = kvtest::MeshBytes(bare);
  EXPECT_TRUE(GlueClusterFaces(bare, {}, {}, run.tets().size(), 0.001f));
  Cluster* all = ClusterOf(*run.root.FindLevel(3, true), run.tets(), std::vector<int32_t>{0, 1, 2});
  EXPECT_FALSE(GlueClusterFaces(bare, {}, {all}, run.tets().size(), 0.001f));
  EXPECT_EQ(kvtest::MeshBytes(bare), bareBefore);
}

TEST(GlueClusterFaces, RecordsNamingNoTetrahedronAreLeftAlone) {
  Fragmented run(kvtest::Cells({{0, 0, 0}}, Point3(-1, -1, -1), 4), 2, 1.0f);
  Mesh& m = run.mesh();
  // A stale record pointing far past the tetrahedra.
  FaceRecord* r = FaceRecordAt(*GetFaceDataChanel(m), 0);
  r->tetrahedron = 0xFFFFFFF0u;
  std::vector<int32_t> all;
  for (const Tetrahedron* t : run.root.GetClusters().front().Tetras()) all.push_back(int32_t(t->id));
  Cluster* cl = ClusterOf(*run.root.FindLevel(3, true), run.tets(), all);
  EXPECT_TRUE(GlueClusterFaces(m, {}, {cl}, run.tets().size(), 0.001f));
}

// The inner faces from the records, by definition.
TEST(SelectInnerFaces, SelectsAndMarksExactlyTheInnerFaces) {
  Fragmented run(kvtest::Sphere(Point3(1, 1, 1), 0.95f, 10, 14), 2, 1.0f);
  Mesh& m = run.mesh();
  for (Face& f : m.faces) f.ClearFlag(kNewFaceFlag);  // rewritten from the records
  m.faceSel.ClearAll();
  SelectInnerFaces(m);
  std::set<DWORD> surfaceVerts;
  for (int f = 0; f < m.getNumFaces(); ++f)
    if (kvtest::RecordOf(m, f).tetFace < 0) surfaceVerts.insert(m.faces[size_t(f)].v, m.faces[size_t(f)].v + 3);
  int inner = 0;
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const bool isInner = kvtest::RecordOf(m, f).tetFace >= 0;
    inner += isInner;
    EXPECT_EQ(m.faceSel[f], isInner);
    EXPECT_EQ(m.faces[size_t(f)].GetFlag(kNewFaceFlag), isInner);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.edgeSel[3 * f + k], isInner);
  }
  EXPECT_GT(inner, 0);
  for (int v = 0; v < m.getNumVerts(); ++v) EXPECT_EQ(m.vertSel[v], surfaceVerts.count(DWORD(v)) == 0) << v;

  Mesh none;
  AttachFaceDataChanel(none, {});
  none.faceSel.SetSize(0);
  const auto before = kvtest::MeshBytes(none);
  SelectInnerFaces(none);
  EXPECT_EQ(kvtest::MeshBytes(none), before);
}

TEST(SetMaterialIdOfNewFaces, RelabelsOnlyTheMarkedFaces) {
  Mesh m = kvtest::ToMesh(kvtest::Cube(Point3(0, 0, 0), 1));
  for (int f = 0; f < m.getNumFaces(); ++f) {
    m.faces[size_t(f)].setMatID(MtlID(10 + f));
    if (f % 3 == 0) m.faces[size_t(f)].SetFlag(kNewFaceFlag | EDGE_B);
  }
  const Mesh before = m;
  SetMaterialIdOfNewFaces(0, m);
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const Face &a = m.faces[size_t(f)], &b = before.faces[size_t(f)];
    EXPECT_EQ(a.getMatID(), f % 3 == 0 ? 0 : 10 + f);
    EXPECT_EQ(a.flags & 0xFFFF, b.flags & 0xFFFF);
  }
}

// A square cut into four triangles around a centre point, all from input
// face 0: the optimisation gives back two triangles and no centre.
TEST(OptimizeOutputMesh, MergesPiecesOfOneInputFaceAndDropsTheirInnerPoints) {
  Mesh m;
  m.setNumVerts(5);
  m.setNumFaces(4);
  const Point3 p[5] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 0}};
  for (int i = 0; i < 5; ++i) m.setVert(i, p[i]);
  for (int f = 0; f < 4; ++f) m.faces[size_t(f)].setVerts(f, (f + 1) % 4, 4);
  std::vector<FaceRecord> records(4);
  for (FaceRecord& r : records) r.sourceFace = 0;
  AttachFaceDataChanel(m, records);
  m.SetFlag(kNormalsTransferred);
  int transfers = 0;
  EXPECT_EQ(OptimizeOutputMesh(m, [&](Mesh&) { ++transfers; }), OptimizeResult::Optimized);
  EXPECT_EQ(m.getNumVerts(), 4);
  EXPECT_EQ(m.getNumFaces(), 2);
  EXPECT_EQ(transfers, 1);
  EXPECT_EQ(m.GetFlag(kNormalsTransferred), 0u);
  int visible = 0;
  for (const Face& f : m.faces)
    for (int k = 0; k < 3; ++k) visible += f.getEdgeVis(k) != 0;
  EXPECT_EQ(visible, 4);  // the outline; the diagonal is hidden
  EXPECT_EQ(GetFaceDataChanel(m)->Count(), 2u);
  EXPECT_NEAR(kvtest::Volume(m, kvtest::AllFaces(m)), 0.0, 1e-9);
}

TEST(OptimizeOutputMesh, NothingToOptimiseLeavesTheMeshByteForByte) {
  // Every face from its own input face (or a cap): nothing merges.
  Fragmented run(kvtest::Cells({{0, 0, 0}}, Point3(-1, -1, -1), 4), 2, 1.0f);  // whole tetrahedra only
  for (Mesh* m : {&run.mesh()}) {
    m->SetFlag(kNormalsTransferred);
    const auto before = kvtest::MeshBytes(*m);
    int transfers = 0;
    EXPECT_EQ(OptimizeOutputMesh(*m, [&](Mesh&) { ++transfers; }), OptimizeResult::Unchanged);
    EXPECT_EQ(kvtest::MeshBytes(*m), before);
    EXPECT_EQ(transfers, 0);
  }
  Mesh bare = kvtest::ToMesh(kvtest::Cube(Point3(0, 0, 0), 1));
  const auto bareBefore = kvtest::MeshBytes(bare);
  EXPECT_EQ(OptimizeOutputMesh(bare), OptimizeResult::NoChannel);
  EXPECT_EQ(kvtest::MeshBytes(bare), bareBefore);
}

// A third of the tetrahedra removed, the rest glued: the inner faces left
// (where the removed ones were) keep their selection and mark.
TEST(OptimizeOutputMesh, AGluedSphereStaysClosedWithItsVolume) {
  Fragmented run(kvtest::Sphere(Point3(1.5f, 1.5f, 1.5f), 1.3f, 12, 18), 3, 1.0f);
  Mesh& m = run.mesh();
  std::vector<int32_t> kept, removed;
  for (const Tetrahedron* t : run.root.GetClusters().front().Tetras())
    (t->id % 3 == 0 ? removed : kept).push_back(int32_t(t->id));
  ClusterLevel* level = run.root.FindLevel(3, true);
  Cluster* cl = ClusterOf(*level, run.tets(), kept);
  ASSERT_TRUE(GlueClusterFaces(m, {ClusterOf(*level, run.tets(), removed)}, {cl}, run.tets().size(), 0.0001f));
  SelectInnerFaces(m);
  const double volume = Volume(m, kvtest::AllFaces(m));
  const int faces = m.getNumFaces();
  m.ClearFlag(kNormalsTransferred);
  int transfers = 0;
  ASSERT_EQ(OptimizeOutputMesh(m, [&](Mesh&) { ++transfers; }), OptimizeResult::Optimized);
  EXPECT_EQ(transfers, 0);  // it carried no transferred normals
  EXPECT_LT(m.getNumFaces(), faces);
  EXPECT_TRUE(ClosedShell(m, kvtest::AllFaces(m)));
  EXPECT_NEAR(Volume(m, kvtest::AllFaces(m)), volume, 1e-5 * volume);
  // The inner faces stay selected and marked through the polygon mesh.
  int inner = 0;
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const bool isInner = kvtest::RecordOf(m, f).tetFace >= 0;
    inner += isInner;
    EXPECT_EQ(m.faces[size_t(f)].GetFlag(kNewFaceFlag), isInner) << f;
    EXPECT_EQ(m.faceSel[f] != 0, isInner) << f;
  }
  EXPECT_GT(inner, 0);
  // Pieces of one input face meet only across hidden edges.
  MNMesh poly(m);
  for (int e = 0; e < poly.ENum(); ++e) {
    const MNEdge& ed = *poly.E(e);
    if (ed.f1 < 0 || ed.f2 < 0) continue;
    const int s1 = kvtest::RecordOf(m, ed.f1).sourceFace, s2 = kvtest::RecordOf(m, ed.f2).sourceFace;
    if (s1 >= 0 && s1 == s2) {
      EXPECT_FALSE(poly.GetEdgeVis(e)) << e;
    }
  }
}

}  // namespace
