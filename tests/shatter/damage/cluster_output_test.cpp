// The output side of the clustering on a fragmented sphere: debris faces
// removed, debris caps tessellated and relaxed, clusters shrunk and
// coloured for preview, faces told by cluster; records that name no
// tetrahedron are left alone.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "shatter/damage/cluster_output.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/mesh_finish.h"
#include "tests/shatter/engine/fragmented_fixture.h"

namespace {

// The sphere's fragments, and a level below the root (number 65, as debris
// layers make it): every fourth non-empty tetrahedron a debris cluster of
// its own, the rest one cluster per eighth of the sphere.
struct OutputScene {
  kvtest::Fragmented f{kvtest::Sphere(Point3(2, 2, 2), 1.8f, 12, 16), 4, 1.0f};
  ClusterLevel* level = nullptr;
  std::vector<Cluster*> debris, big;
  OutputScene() {
    level = f.root.FindLevel(65, true);
    std::map<int, Cluster*> octant;
    int k = 0;
    for (Tetrahedron& t : f.tets()) {
      if (t.HasFlags(TET_EMPTY)) continue;
      if (k++ % 4 == 0) {
        Cluster* d = level->AddCluster(nullptr);
        d->SetFlags(CLUSTER_DEBRIS);
        d->AddTetra(&t);
        debris.push_back(d);
        continue;
      }
      const int o = (t.centre.x > 2) + 2 * (t.centre.y > 2) + 4 * (t.centre.z > 2);
      Cluster*& c = octant[o];
      if (!c) big.push_back(c = level->AddCluster(nullptr));
      c->AddTetra(&t);
    }
  }
  Mesh& mesh() { return f.mesh(); }
  const Tetrahedron& TetOf(Mesh& m, int face) { return f.tets()[kvtest::RecordOf(m, face).tetrahedron]; }
};

TEST(ClusterOutput, SingleDebrisFacesGoWithTheirVerticesAndOnlyThem) {
  OutputScene s;
  Mesh m = s.mesh();
  // A record out of step with the lattice names no tetrahedron: left alone.
  FaceRecordAt(*GetFaceDataChanel(m), 0)->tetrahedron = 1u << 30;
  const int before = m.getNumFaces();
  int debrisFaces = 0;
  for (int f = 1; f < before; ++f) debrisFaces += s.TetOf(m, f).GetCluster(65)->HasFlag(CLUSTER_DEBRIS);
  ASSERT_GT(debrisFaces, 0);
  EXPECT_EQ(RemoveSingleTetsFromClusters(65, false, m, s.f.root, s.f.tets()), DebrisResult::Done);
  EXPECT_EQ(m.getNumFaces(), before - debrisFaces);
  EXPECT_EQ(kvtest::RecordOf(m, 0).tetrahedron, 1u << 30);
  std::vector<bool> used(size_t(m.getNumVerts()));
  for (int f = 0; f < m.getNumFaces(); ++f) {
    if (f > 0) {
      EXPECT_FALSE(s.TetOf(m, f).GetCluster(65)->HasFlag(CLUSTER_DEBRIS));
    }
    for (DWORD v : m.faces[size_t(f)].v) used[v] = true;
  }
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));  // no vertex left alone

  struct Case {
    uint32_t mask;
    bool blackAsDebris;
    DebrisResult result;
  };
  for (const Case& c : {Case{65, false, DebrisResult::Done}, Case{5, true, DebrisResult::Done},
                        Case{5, false, DebrisResult::Skipped}, Case{9, true, DebrisResult::Skipped}}) {
    Mesh copy = s.mesh();
    EXPECT_EQ(RemoveSingleTetsFromClusters(c.mask, c.blackAsDebris, copy, s.f.root, s.f.tets()), c.result) << c.mask;
  }
  Mesh plain = s.mesh();
  plain.FaceData().RemoveFaceDataChan(FACE_DATA_CHANEL_ID);
  EXPECT_EQ(RemoveSingleTetsFromClusters(65, false, plain, s.f.root, s.f.tets()), DebrisResult::NoChannel);
  EXPECT_EQ(RemoveTinyDebrisFaces(65, plain, s.f.root, s.f.tets(), Box3()), DebrisResult::NoChannel);
}

TEST(ClusterOutput, TinyDebrisIsMeasuredAgainstTheObjectBox) {
  OutputScene s;
  Mesh m = s.mesh();
  const int before = m.getNumFaces();
  // Cells of 1: a box of 10000 makes every debris tetrahedron tiny (below 5).
  EXPECT_EQ(RemoveTinyDebrisFaces(65, m, s.f.root, s.f.tets(), Box3(Point3(), Point3(10000, 10000, 10000))),
            DebrisResult::Done);
  Mesh all = s.mesh();
  RemoveSingleTetsFromClusters(65, false, all, s.f.root, s.f.tets());
  EXPECT_EQ(m.getNumFaces(), all.getNumFaces());
  Mesh none = s.mesh();
  RemoveTinyDebrisFaces(65, none, s.f.root, s.f.tets(), Box3(Point3(), Point3(4, 4, 4)));
  EXPECT_EQ(none.getNumFaces(), before);
}

TEST(ClusterOutput, ColoursAreDrawnPerClusterAndKept) {
  OutputScene s;
  Mesh m = s.mesh();
  ApplyPreviewColors(65, m, 3, s.f.root, s.f.tets());
  ASSERT_TRUE(m.mapSupport(0));
  ASSERT_EQ(m.getNumMapVerts(0), m.getNumVerts());
  std::vector<Color> first;
  float lo = 1, hi = 0;
  for (const Cluster& c : s.level->GetClusters()) {
    first.push_back(c.color);
    lo = std::min(lo, c.color.r);
    hi = std::max(hi, c.color.r);
    for (float v : {c.color.r, c.color.g, c.color.b}) {
      EXPECT_GE(v, 0.15f);
      EXPECT_LT(v, 0.85f);
    }
  }
  for (int f = 0; f < m.getNumFaces(); ++f)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Color(m.mapVerts(0)[m.mapFaces(0)[f].t[k]]), s.TetOf(m, f).GetCluster(65)->color) << f;
  EXPECT_GT(hi - lo, 0.3f);  // the draws span the generator's whole range

  // A cluster made later gets the colour of its place; the others keep theirs.
  Cluster* late = s.level->AddCluster(nullptr);
  const Cluster* firstDebris = s.debris.front();
  const Tetrahedron* moved = firstDebris->GetTetra(0);
  late->AddTetra(const_cast<Tetrahedron*>(moved));
  Mesh again = s.mesh();
  ApplyPreviewColors(65, again, 3, s.f.root, s.f.tets());
  size_t i = 0;
  for (const Cluster& c : s.level->GetClusters()) {
    if (&c != late) {
      EXPECT_EQ(c.color, first[i]) << i;
    }
    ++i;
  }
  EXPECT_GE(late->color.r, 0.15f);
  // The same seed draws the same colour for the same place from scratch.
  for (Cluster& c : s.level->GetClusters()) c.color = Color();
  ApplyPreviewColors(65, again, 3, s.f.root, s.f.tets());
  Color lateColour = late->color;
  for (Cluster& c : s.level->GetClusters()) c.color = Color();
  ApplyPreviewColors(65, again, 3, s.f.root, s.f.tets());
  EXPECT_EQ(late->color, lateColour);
}

TEST(ClusterOutput, PreviewScaleShrinksEachClusterAboutItsCentre) {
  OutputScene s;
  Mesh m = s.mesh();
  ApplyPreviewScale(65, m, 1.0f, 0.5f, s.f.root, s.f.tets());
  const Mesh& before = s.mesh();
  // Per cluster: every vertex halfway to the cluster's vertex mean.
  std::map<const Cluster*, std::set<DWORD>> verts;
  for (int f = 0; f < m.getNumFaces(); ++f)
    for (DWORD v : m.faces[size_t(f)].v) verts[s.TetOf(m, f).GetCluster(65)].insert(v);
  for (const auto& [c, vs] : verts) {
    Point3 centre;
    for (DWORD v : vs) centre += before.verts[v];
    centre /= float(vs.size());
    for (DWORD v : vs) EXPECT_TRUE(m.verts[v].Equals(centre + (before.verts[v] - centre) * 0.5f, 1e-4f));
  }
  // Full size with debris alone scaled: the big clusters stay.
  Mesh debrisOnly = s.mesh();
  ApplyPreviewScale(65, debrisOnly, 0.5f, 1.0f, s.f.root, s.f.tets());
  for (int f = 0; f < debrisOnly.getNumFaces(); ++f) {
    if (s.TetOf(debrisOnly, f).GetCluster(65)->HasFlag(CLUSTER_DEBRIS)) continue;
    for (DWORD v : debrisOnly.faces[size_t(f)].v) EXPECT_EQ(debrisOnly.verts[v], before.verts[v]);
  }
}

TEST(ClusterOutput, DebrisCapsAreTessellatedAndRelaxedWithoutMovingTheSurface) {
  OutputScene s;
  Mesh m = s.mesh();
  GlueClusterFaces(m, {}, s.big, s.f.tets().size(), 0.0001f);
  SelectInnerFaces(m);
  const Mesh before = m;
  RelaxCache cache;
  ASSERT_TRUE(TessellateDebris(0, 65, m, s.f.root, s.f.tets(), cache, true));
  EXPECT_GT(m.getNumFaces(), before.getNumFaces());
  // The vertices of surface faces (records of tetrahedron face -1) keep their places.
  std::set<std::tuple<float, float, float>> surface;
  for (int f = 0; f < before.getNumFaces(); ++f)
    if (kvtest::RecordOf(const_cast<Mesh&>(before), f).tetFace < 0)
      for (DWORD v : before.faces[size_t(f)].v) surface.insert({before.verts[v].x, before.verts[v].y, before.verts[v].z});
  size_t kept = 0;
  for (const Point3& v : m.verts) kept += surface.count({v.x, v.y, v.z});
  EXPECT_GE(kept, surface.size());
  Mesh plain = before;
  plain.FaceData().RemoveFaceDataChan(FACE_DATA_CHANEL_ID);
  EXPECT_FALSE(TessellateDebris(0, 65, plain, s.f.root, s.f.tets(), cache, true));
}

TEST(ClusterOutput, FacesAreToldByClusterInTheLevelsOrder) {
  OutputScene s;
  Mesh m = s.mesh();
  FaceRecordAt(*GetFaceDataChanel(m), 1)->tetrahedron = 1u << 30;
  const std::vector<int32_t> of = FaceClusters(m, 65, s.f.root, s.f.tets());
  ASSERT_EQ(of.size(), size_t(m.getNumFaces()));
  std::vector<const Cluster*> order;
  for (const Cluster& c : s.level->GetClusters()) order.push_back(&c);
  EXPECT_EQ(of[1], -1);
  for (int f = 2; f < m.getNumFaces(); ++f) EXPECT_EQ(order[size_t(of[size_t(f)])], s.TetOf(m, f).GetCluster(65));
}

}  // namespace
