// The finishing chain's shaping of inner faces: relax with its cache,
// tessellation, box mapping through the mapping gizmo, and the transfer of
// the input's specified normals.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>
#include <set>

#include "host/mesh/meshdelta.h"
#include "host/mesh/uvwmapper.h"
#include "shatter/engine/inner_surface.h"
#include "shatter/engine/mesh_finish.h"
#include "shatter/engine/preserve_normals.h"
#include "shatter/engine/relax.h"
#include "tests/shatter/engine/fragmented_fixture.h"

namespace {

using kvtest::Fragmented;

// An octahedron of inner faces (all selected, all of tetrahedron 0) whose
// apex alone is selected, and a cluster of n tetrahedra holding tetrahedron 0
// on level 3.
struct Octahedron {
  Mesh mesh;
  LatticeVertex corner;
  TetrahedronVector tets;
  ClusterLevel root;

  explicit Octahedron(int members) : tets(20) {
    const Point3 p[6] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
    const int f[8][3] = {{0, 1, 5}, {1, 2, 5}, {2, 3, 5}, {3, 0, 5}, {1, 0, 4}, {2, 1, 4}, {3, 2, 4}, {0, 3, 4}};
    mesh.setNumVerts(6);
    mesh.setNumFaces(8);
    for (int i = 0; i < 6; ++i) mesh.setVert(i, p[i]);
    for (int i = 0; i < 8; ++i) mesh.faces[size_t(i)].setVerts(f[i][0], f[i][1], f[i][2]);
    std::vector<FaceRecord> records(8);
    for (FaceRecord& r : records) r.tetFace = 0;
    AttachFaceDataChanel(mesh, records);
    mesh.faceSel.SetAll();
    mesh.vertSel.Set(5);
    for (uint32_t i = 0; i < tets.size(); ++i) {
      tets[i].id = i;
      tets[i].corners = {&corner, &corner, &corner, &corner};
    }
    root.SetMethod(1);
    root.SetLevel(1);
    Cluster* c = root.FindLevel(3, true)->AddCluster(nullptr);
    for (int i = 0; i < members; ++i) c->AddTetra(&tets[size_t(i)]);
  }
  float Apex() const { return mesh.verts[5].z; }
};

struct RelaxCase {
  const char* name;
  int members;
  float factor;
  std::function<void(Mesh&)> change;
  float apex;  // expected height after the relax
};

TEST(RelaxInnerFaces, MovesByClusterSizeAndLeavesBordersAndHiddenEdges) {
  const float f = 0.4f;
  const RelaxCase cases[] = {
      {"one tetrahedron", 1, f, {}, 1.0f},
      {"five tetrahedra: once at half", 5, f, {}, 1.0f - f / 2},
      {"twenty: twice at full", 20, f, {}, (1 - f) * (1 - f)},
      {"factor 0", 20, 0.0f, {}, 1.0f},
      {"factor above 1", 20, 1.5f, {}, 1.0f},
      {"factor 1", 20, 1.0f, {}, 0.0f},
      {"open border", 20, f, [](Mesh& m) { BitArray d(8); d.Set(0); m.DeleteFaceSet(d); }, 1.0f},
      {"only hidden edges", 20, f,
       [](Mesh& m) {
         for (int i = 0; i < 4; ++i) m.faces[size_t(i)].setEdgeVisFlags(0, 0, 0);
       },
       1.0f},
      {"some hidden edges", 20, f,
       [](Mesh& m) {  // the apex keeps its edges to 0 and 2: their average is the origin too
         m.faces[0].setEdgeVisFlags(1, 0, 1);
         m.faces[1].setEdgeVisFlags(1, 1, 0);
         m.faces[2].setEdgeVisFlags(1, 0, 1);
         m.faces[3].setEdgeVisFlags(1, 1, 0);
       },
       (1 - f) * (1 - f)},
      {"soft selection", 20, f,
       [](Mesh& m) {
         m.vertSel.ClearAll();
         m.SupportVSelectionWeights();
         m.getVSelectionWeights()[5] = 0.5f;
       },
       (1 - f / 2) * (1 - f / 2)},
      {"unselected face", 20, f, [](Mesh& m) { m.faceSel.ClearAll(); }, (1 - f) * (1 - f)},
  };
  for (const RelaxCase& c : cases) {
    Octahedron o(c.members);
    if (c.change) c.change(o.mesh);
    o.mesh.SetFlag(kNormalsTransferred);
    RelaxCache cache;
    EXPECT_TRUE(RelaxInnerFaces(o.mesh, 3, c.factor, o.tets, cache, 0)) << c.name;
    EXPECT_FLOAT_EQ(o.Apex(), c.apex) << c.name;
    for (int v = 0; v < 4; ++v) EXPECT_EQ(o.mesh.verts[size_t(v)].z, 0.0f) << c.name;  // unselected
    const bool skipped = c.factor == 0 || c.factor > 1;
    EXPECT_EQ(o.mesh.GetFlag(kNormalsTransferred) != 0, skipped) << c.name;
  }
}

TEST(RelaxInnerFaces, AFaceWithoutAClusterAtTheLevelMarksNothing) {
  Octahedron o(20);
  RelaxCache cache;
  // Level 5 exists nowhere: the apex is neither small nor single and moves twice.
  EXPECT_TRUE(RelaxInnerFaces(o.mesh, 5, 0.4f, o.tets, cache, 0));
  EXPECT_FLOAT_EQ(o.Apex(), 0.6f * 0.6f);
  // A record past the tetrahedra is ignored the same way.
  Octahedron p(1);
  for (int f = 0; f < 8; ++f) FaceRecordAt(*GetFaceDataChanel(p.mesh), size_t(f))->tetrahedron = 1000;
  EXPECT_TRUE(RelaxInnerFaces(p.mesh, 3, 0.4f, p.tets, cache, 0));
  EXPECT_FLOAT_EQ(p.Apex(), 0.6f * 0.6f);
  // Without the channel nothing moves.
  Octahedron q(20);
  q.mesh.FaceData().RemoveAll();
  EXPECT_FALSE(RelaxInnerFaces(q.mesh, 3, 0.4f, q.tets, cache, 0));
  EXPECT_EQ(q.Apex(), 1.0f);
}

// The cache against its definition on a real cut mesh with some hidden edges.
TEST(RelaxCache, NeighboursVisibilityAndFaceCountsAsDefined) {
  Fragmented run(kvtest::Sphere(Point3(1, 1, 1), 0.9f, 8, 12), 2, 1.0f);
  Mesh& m = run.mesh();
  for (int f = 0; f < m.getNumFaces(); f += 3) m.faces[size_t(f)].setEdgeVis(f % 3, false);
  RelaxCache cache;
  cache.Build(m);
  ASSERT_EQ(cache.vertexCount, m.getNumVerts());
  EXPECT_EQ(cache.faceCount, m.getNumFaces());
  EXPECT_TRUE(cache.validity.InInterval(12345));
  std::vector<std::map<int32_t, bool>> expected(size_t(m.getNumVerts()));
  std::vector<int> corners(size_t(m.getNumVerts()));
  for (const Face& f : m.faces)
    for (int k = 0; k < 3; ++k) {
      const int32_t a = int32_t(f.v[k]), b = int32_t(f.v[(k + 1) % 3]);
      const bool vis = f.getEdgeVis(k) != 0;
      expected[size_t(a)][b] |= vis;
      expected[size_t(b)][a] |= vis;
      ++corners[size_t(a)];
    }
  for (int v = 0; v < m.getNumVerts(); ++v) {
    const Tab<int32_t>& list = cache.neighbours[size_t(v)];
    ASSERT_EQ(size_t(list.Count()), expected[size_t(v)].size()) << v;
    for (int j = 0; j < list.Count(); ++j) EXPECT_EQ(cache.visibleEdges[size_t(v)][j], expected[size_t(v)][list[j]]);
    EXPECT_EQ(cache.faceCounts[size_t(v)], corners[size_t(v)]);
  }
  // The relax keeps using it while its interval holds and the counts agree.
  cache.neighbours[0].ZeroCount();
  EXPECT_TRUE(RelaxInnerFaces(m, 1, 0.3f, run.tets(), cache, 0));
  EXPECT_EQ(cache.neighbours[0].Count(), 0);
  cache.validity = NEVER;
  EXPECT_TRUE(RelaxInnerFaces(m, 1, 0.3f, run.tets(), cache, 0));
  EXPECT_GT(cache.neighbours[0].Count(), 0);
}

// A glued sphere, its inner faces selected: what tessellation and mapping see.
struct GluedSphere {
  Fragmented run{kvtest::Sphere(Point3(1.5f, 1.5f, 1.5f), 1.3f, 10, 16), 3, 1.0f};
  GluedSphere() {
    std::vector<int32_t> some;
    for (const Tetrahedron* t : run.root.GetClusters().front().Tetras())
      if (t->id % 4 != 0) some.push_back(int32_t(t->id));
    ClusterLevel* level = run.root.FindLevel(3, true);
    Cluster* c = kvtest::ClusterOf(*level, run.tets(), some);
    GlueClusterFaces(run.mesh(), {}, {c}, run.tets().size(), 0.0001f);
    SelectInnerFaces(run.mesh());
  }
  Mesh& mesh() { return run.mesh(); }
};

TEST(TessellateInnerFaces, TensionZeroChangesNothingAndOneIsTheHostsEighth) {
  GluedSphere s;
  Mesh& m = s.mesh();
  const auto before = kvtest::MeshBytes(m);
  m.SetFlag(kNormalsTransferred);
  EXPECT_FALSE(TessellateInnerFaces(m, 0.0f));
  EXPECT_NE(m.GetFlag(kNormalsTransferred), 0u);
  m.ClearFlag(kNormalsTransferred);
  EXPECT_EQ(kvtest::MeshBytes(m), before);

  // The faces split: selected inner faces that touch no surface vertex.
  BitArray split(m.getNumFaces());
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const Face& fc = m.faces[size_t(f)];
    split.Set(f, m.faceSel[f] && m.vertSel[int(fc.v[0])] && m.vertSel[int(fc.v[1])] && m.vertSel[int(fc.v[2])]);
  }
  ASSERT_TRUE(split.AnyBitSet());
  Mesh host = m;
  MeshDelta delta(host);
  delta.EdgeTessellate(host, split, 0.125f);
  delta.Apply(host);

  for (float tension : {1.0f, -1.0f}) {
    Mesh t = m;
    t.SetFlag(kNormalsTransferred);
    EXPECT_TRUE(TessellateInnerFaces(t, tension));
    EXPECT_EQ(t.GetFlag(kNormalsTransferred), 0u);
    ASSERT_EQ(t.getNumFaces(), host.getNumFaces());
    ASSERT_EQ(t.getNumVerts(), host.getNumVerts());
    for (int v = 0; v < t.getNumVerts(); ++v) EXPECT_EQ(t.verts[size_t(v)], host.verts[size_t(v)]);
    for (int f = 0; f < t.getNumFaces(); ++f) EXPECT_EQ(t.faces[size_t(f)].v[0], host.faces[size_t(f)].v[0]);
    // New faces carry the records of the faces they came from; the
    // selections of inner vertices and edges are made again from them.
    EXPECT_EQ(GetFaceDataChanel(t)->Count(), ULONG(t.getNumFaces()));
    std::set<DWORD> surface;
    for (int f = 0; f < t.getNumFaces(); ++f)
      if (kvtest::RecordOf(t, f).tetFace < 0) surface.insert(t.faces[size_t(f)].v, t.faces[size_t(f)].v + 3);
    for (int v = 0; v < t.getNumVerts(); ++v) EXPECT_EQ(t.vertSel[v], surface.count(DWORD(v)) == 0);
    for (int f = 0; f < t.getNumFaces(); ++f)
      if (kvtest::RecordOf(t, f).tetFace < 0) {
        EXPECT_FALSE(t.edgeSel[3 * f]);
      }
    EXPECT_TRUE(kvtest::ClosedShell(t, kvtest::AllFaces(t)));
  }
}

// Two triangles sharing their map vertices (one map vertex per vertex):
// the selected one, facing +z at height 0.5, is box-mapped onto the gizmo's
// top side; the other keeps its coordinates in every channel.
TEST(MapInnerFaces, MapsEverySupportedChannelButColoursAndLeavesOtherFacesAlone) {
  Mesh m;
  m.setNumVerts(4);
  m.setNumFaces(2);
  const Point3 p[4] = {{0, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0.5f}};
  for (int i = 0; i < 4; ++i) m.setVert(i, p[i]);
  m.faces[0].setVerts(0, 1, 2);
  m.faces[1].setVerts(0, 2, 3);
  m.faceSel.Set(0);
  for (int ch : {-2, -1, 0, 1, 3}) {
    m.setMapSupport(ch);
    for (int i = 0; i < 4; ++i) m.Map(ch).tv[size_t(i)] = UVVert(9, 9, float(ch));
  }
  ASSERT_FALSE(m.mapSupport(2));
  const Mesh before = m;
  MapInnerFaces(m, Matrix3());

  EXPECT_EQ(m.Map(0), before.Map(0));
  EXPECT_FALSE(m.mapSupport(2));
  for (int ch : {-2, -1, 1, 3}) {
    const MeshMap& map = m.Map(ch);
    for (int k = 0; k < 3; ++k) {
      const Point3 v = p[m.faces[0].v[k]];
      EXPECT_EQ(map.tv[map.tf[0].t[k]], UVVert((v.x + 1) / 2, (v.y + 1) / 2, 0.75f)) << ch << " corner " << k;
      EXPECT_EQ(map.tv[map.tf[1].t[k]], UVVert(9, 9, float(ch))) << ch << ": the other face moved";
    }
  }
}

TEST(MapInnerFaces, MappingMatrixScalesByInchesAndNeverTurnsSingular) {
  EXPECT_FLOAT_EQ(InnerMapScale(1.0f), 39.37f);
  EXPECT_EQ(InnerMapScale(0.0f), 39.37f * FLT_MIN);
  EXPECT_EQ(InnerMapScale(-3.0f), 39.37f * FLT_MIN);
  const Matrix3 unit = InnerMappingMatrix(Matrix3(), nullptr, 1.0f);
  EXPECT_TRUE(unit.PointTransform(Point3(39.37f, 0, 0)).Equals(Point3(1, 0, 0)));
  // The gizmo's own move is not scaled; the context's transform is undone.
  Matrix3 gizmo = TransMatrix(Point3(5, 0, 0));
  const Matrix3 context = TransMatrix(Point3(2, 0, 0));
  EXPECT_TRUE(InnerMappingMatrix(gizmo, &context, 1.0f).PointTransform(Point3(3, 0, 0)).Equals(Point3()));
  const Matrix3 tiny = InnerMappingMatrix(Matrix3(), nullptr, 0.0f);
  EXPECT_TRUE(IsFinite(tiny));
  EXPECT_GT(std::fabs(tiny.Determinant()), 0.0f);
}

// An input whose every face carries one specified normal at all three
// corners (each face its own tilted direction).
Mesh InputWithNormals(Mesh input) {
  input.SpecifyNormals();
  MeshNormalSpec* spec = input.GetSpecifiedNormals();
  spec->CheckNormals();
  for (int f = 0; f < input.getNumFaces(); ++f)
    for (int c = 0; c < 3; ++c) {
      spec->SetNormal(f, c, (input.getFaceNormal(f) + Point3(0.1f * float(f % 3), 0.2f, 0)).Normalize());
      spec->Face(f).SetSpecified(c);
    }
  return input;
}

TEST(PreserveNormals, SurfaceCornersTakeTheirInputFacesNormalAndShareItAtAVertex) {
  Fragmented run(kvtest::Sphere(Point3(1, 1, 1), 0.9f, 8, 12), 2, 1.0f);
  Mesh input = InputWithNormals(run.input);
  Mesh& out = run.mesh();
  ASSERT_TRUE(PreserveNormals(out, input));
  EXPECT_NE(out.GetFlag(kNormalsTransferred), 0u);
  const MeshNormalSpec* spec = out.GetSpecifiedNormals();
  ASSERT_NE(spec, nullptr);
  ASSERT_EQ(spec->GetNumFaces(), out.getNumFaces());
  std::map<std::pair<DWORD, int>, Point3> atVertex;  // (vertex, input face) -> normal
  int surfaceCorners = 0;
  for (int f = 0; f < out.getNumFaces(); ++f) {
    const int s = kvtest::RecordOf(out, f).sourceFace;
    if (s < 0) continue;
    for (int c = 0; c < 3; ++c) {
      ++surfaceCorners;
      const Point3 n = spec->GetNormal(f, c);
      EXPECT_TRUE(n.Equals(input.GetSpecifiedNormals()->GetNormal(s, 0), 1e-5f)) << f;
      EXPECT_TRUE(spec->Face(f).GetSpecified(c));
      EXPECT_TRUE(spec->GetNormalExplicit(spec->Face(f).GetNormalID(c)));
      auto [it, fresh] = atVertex.try_emplace({out.faces[size_t(f)].v[c], s}, n);
      if (!fresh) {
        EXPECT_EQ(it->second, n) << "two corners of one vertex and input face differ";
      }
    }
  }
  EXPECT_GT(surfaceCorners, 0);
  EXPECT_LT(atVertex.size(), size_t(surfaceCorners));  // some vertices are shared
}

TEST(PreserveNormals, ARefusedTransferLeavesTheOutputsNormals) {
  Fragmented run(kvtest::Sphere(Point3(1, 1, 1), 0.9f, 8, 12), 2, 1.0f);
  Mesh input = InputWithNormals(run.input);
  Mesh out = run.mesh();
  out.FaceData().RemoveAll();  // no channel: no source faces to follow
  out.SpecifyNormals();
  out.GetSpecifiedNormals()->CheckNormals();
  const MeshNormalSpec kept = *out.GetSpecifiedNormals();
  EXPECT_FALSE(PreserveNormals(out, input));
  ASSERT_NE(out.GetSpecifiedNormals(), nullptr);
  EXPECT_TRUE(*out.GetSpecifiedNormals() == kept);
  EXPECT_EQ(out.GetFlag(kNormalsTransferred), 0u);

  Mesh empty;
  AttachFaceDataChanel(empty, {});
  EXPECT_FALSE(PreserveNormals(empty, input));
}

}  // namespace
