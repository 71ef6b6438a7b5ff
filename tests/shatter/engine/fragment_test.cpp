#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include <tbb/global_control.h>

#include "host/geom/random.h"
#include "host/mesh/primitives.h"
#include "host/mesh/uvwmapper.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/fragment.h"
#include "shatter/engine/lattice_build.h"
#include "tests/shatter/engine/lattice/fake_lattice_host.h"
#include "tests/shatter/engine/lattice_fixture.h"
#include "tests/shatter/engine/shape_fixture.h"

namespace {

using kvtest::ToMesh;
using kvtest::TriShape;

struct StageRun {
  LatticeData lattice;
  ClusterLevel root;
  FragmentResult result;
};

FragmentSettings Settings(const Point3& origin) {
  FragmentSettings s;
  s.maxTetAmount = 100000;
  s.fragmentSeed = 5;
  s.tolerance = 0.01f;  // abs_err's default
  s.meshMaterialId = 3;
  s.latticeTM.SetTrans(origin);
  return s;
}

void Fragmented(StageRun& run, const Mesh& input, int type, int cells, float cell, const Point3& origin) {
  run.lattice = kvtest::MakeLattice(type, cells, cells, cells, {cell, cell, cell});
  FragmentSettings s = Settings(origin);
  s.cellSize = {cell, cell, cell};
  run.result = Fragment(s, input, run.lattice, run.root, {});
}

// Triangles of the fragment mesh per tetrahedron.
std::map<uint32_t, std::vector<int>> FacesByFragment(Mesh& mesh) {
  std::map<uint32_t, std::vector<int>> byTet;
  FaceDataChanel* ch = GetFaceDataChanel(mesh);
  EXPECT_NE(ch, nullptr);
  if (!ch) return byTet;
  EXPECT_EQ(ch->Count(), ULONG(mesh.getNumFaces()));
  for (int f = 0; f < mesh.getNumFaces(); ++f) byTet[ch->Records()[size_t(f)].tetrahedron].push_back(f);
  return byTet;
}

double Volume(const Mesh& m, const std::vector<int>& faces) {
  double v = 0;
  for (int f : faces) {
    const Face& fc = m.faces[size_t(f)];
    v += double(m.verts[fc.v[0]] % (m.verts[fc.v[1]] ^ m.verts[fc.v[2]]));
  }
  return v / 6;
}

// Every directed edge used once and its reverse once: a closed, consistently
// oriented shell.
bool Closed(const Mesh& m, const std::vector<int>& faces) {
  std::map<std::pair<DWORD, DWORD>, int> directed;
  for (int f : faces)
    for (int k = 0; k < 3; ++k) ++directed[{m.faces[size_t(f)].v[k], m.faces[size_t(f)].v[(k + 1) % 3]}];
  for (const auto& [e, n] : directed) {
    auto back = directed.find({e.second, e.first});
    if (n != 1 || back == directed.end() || back->second != 1) return false;
  }
  return true;
}

// A face and its own reverse: a zero-thickness fin hanging off the shell.
bool HasFin(const Mesh& m, const std::vector<int>& faces) {
  std::set<std::array<DWORD, 3>> seen;
  for (int f : faces) {
    const DWORD* v = m.faces[size_t(f)].v;
    std::array<DWORD, 3> key{v[0], v[1], v[2]};
    std::rotate(key.begin(), std::min_element(key.begin(), key.end()), key.end());
    seen.insert(key);
  }
  for (const auto& k : seen)
    if (seen.count({k[0], k[2], k[1]})) return true;
  return false;
}

// Every fragment is a closed shell without fins, none turned inside out, and
// together they hold the input's volume to single precision.
void ExpectWatertight(StageRun& run, double inputVolume) {
  ASSERT_EQ(run.result.status, FragmentStatus::Done);
  EXPECT_EQ(run.result.capFailures, 0);
  Mesh& mesh = run.result.mesh;
  auto byTet = FacesByFragment(mesh);
  EXPECT_EQ(int(byTet.size()), run.result.fragmentCount);
  double sum = 0;
  int open = 0, fins = 0, inverted = 0;
  for (const auto& [tet, faces] : byTet) {
    open += !Closed(mesh, faces);
    fins += HasFin(mesh, faces);
    const double v = Volume(mesh, faces);
    inverted += v < -1e-7 * inputVolume;  // slivers may be flat
    sum += v;
  }
  EXPECT_EQ(open, 0);
  EXPECT_EQ(fins, 0);
  EXPECT_EQ(inverted, 0);
  EXPECT_NEAR(sum, inputVolume, 1e-6 * inputVolume);
}

bool Contains(const Mesh& m, const std::vector<int>& faces, const Point3& p) {
  // Parity of crossings of a ray in a direction no lattice plane contains.
  const Point3 dir = Point3(0.5773f, 0.5671f, 0.5873f).Normalize();
  int crossings = 0;
  for (int f : faces) {
    const Face& fc = m.faces[size_t(f)];
    const Point3 a = m.verts[fc.v[0]], e1 = m.verts[fc.v[1]] - a, e2 = m.verts[fc.v[2]] - a;
    const Point3 pv = dir ^ e2;
    const float det = e1 % pv;
    if (std::fabs(det) < 1e-12f) continue;
    const Point3 tv = p - a;
    const float u = (tv % pv) / det, v = (dir % (tv ^ e1)) / det;
    if (u < 0 || v < 0 || u + v > 1) continue;
    if ((e2 % (tv ^ e1)) / det > 0) ++crossings;
  }
  return crossings % 2 == 1;
}

struct ShapeCase {
  const char* name;
  TriShape (*shape)();
  int type, cells;
  float cell;
  Point3 origin;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class WatertightFragments : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WatertightFragments, ClosedAndFillingTheInputOnce) {
  const ShapeCase& c = GetParam();
  const TriShape shape = c.shape();
  const Mesh input = ToMesh(shape);
  StageRun run;
  Fragmented(run, input, c.type, c.cells, c.cell, c.origin);
  ExpectWatertight(run, shape.Volume());
  Mesh& mesh = run.result.mesh;
  auto byTet = FacesByFragment(mesh);
  // Sampled points inside the input lie in exactly one fragment.
  Random r(11);
  kvtest::ShapeQuery q(shape);
  const Box3 box = q.Bounds();
  int tested = 0;
  for (int i = 0; i < 400 && tested < 60; ++i) {
    const Point3 w = box.Width();
    const Point3 p = box.pmin + Point3(r.getf() * w.x, r.getf() * w.y, r.getf() * w.z);
    std::vector<int> all;
    for (int f = 0; f < input.getNumFaces(); ++f) all.push_back(f);
    if (!Contains(input, all, p)) continue;
    ++tested;
    int owners = 0;
    for (const auto& [tet, faces] : byTet) owners += Contains(mesh, faces, p);
    EXPECT_EQ(owners, 1) << "point " << p.x << " " << p.y << " " << p.z;
  }
  EXPECT_GT(tested, 20);
}

// Where a tetrahedron edge runs through the solid, every fragment around it
// has vertices on it at the same places: where the edge crosses the input's
// surface and at its ends. A point one fragment has there and its neighbour
// lacks (a cut through a ring's cap leaves such) would keep a cluster glued
// across the edge from closing.
TEST_P(WatertightFragments, FragmentsAroundAnEdgeMeetItAtTheSamePoints) {
  const ShapeCase& c = GetParam();
  const Mesh input = ToMesh(c.shape());
  StageRun run;
  Fragmented(run, input, c.type, c.cells, c.cell, c.origin);
  ASSERT_EQ(run.result.status, FragmentStatus::Done);
  Mesh& mesh = run.result.mesh;
  const auto byTet = FacesByFragment(mesh);
  // Positions along the edge (0..1) of a fragment's vertices on it.
  const auto onEdge = [&](const TetEdge& e, const std::vector<int>& faces) {
    const Point3 a = e.ends[0]->worldPos, ab = e.ends[1]->worldPos - a;
    const float len2 = ab % ab, eps = 1e-5f * std::sqrt(len2);
    std::set<DWORD> verts;
    for (int f : faces) verts.insert(mesh.faces[size_t(f)].v, mesh.faces[size_t(f)].v + 3);
    std::vector<float> along;
    for (DWORD v : verts) {
      const Point3 p = mesh.verts[v];
      const float t = ((p - a) % ab) / len2;
      if (t > -1e-5f && t < 1 + 1e-5f && Length(a + ab * t - p) < eps) along.push_back(t);
    }
    std::sort(along.begin(), along.end());
    return along;
  };
  int edges = 0, differing = 0;
  for (const TetEdge& e : run.lattice.edgeList) {
    std::vector<std::vector<float>> seen;
    for (const Tetrahedron* t : e.tetrahedra) {
      auto it = byTet.find(t->id);
      if (it == byTet.end()) continue;
      std::vector<float> along = onEdge(e, it->second);
      if (along.size() >= 2) seen.push_back(std::move(along));  // touches the edge along a stretch
    }
    if (seen.size() < 2) continue;
    ++edges;
    bool same = true;
    for (const auto& s : seen) {
      same &= s.size() == seen[0].size();
      for (size_t i = 0; same && i < s.size(); ++i) same &= std::fabs(s[i] - seen[0][i]) < 1e-4f;
    }
    differing += !same;
  }
  EXPECT_GT(edges, 0);
  EXPECT_EQ(differing, 0) << "of " << edges << " edges through the solid";
}

TriShape CubeShape() { return kvtest::Cube({0.3f, 0.35f, 0.4f}, 2.2f); }
TriShape SphereShape() { return kvtest::Sphere({1.5f, 1.5f, 1.5f}, 1.2f, 10, 14); }
TriShape TorusShape() { return kvtest::Torus({1.5f, 1.5f, 1.5f}, 1.0f, 0.4f, 16, 8); }
TriShape LShape() { return kvtest::Cells({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0.2f, 0.25f, 0.3f}, 1.2f); }
// Faces on lattice planes, corners on lattice points.
TriShape OnLatticeCube() { return kvtest::Cells({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 0, 0}, 1.0f); }

INSTANTIATE_TEST_SUITE_P(
    Shapes, WatertightFragments,
    ::testing::Values(ShapeCase{"Cube", CubeShape, 0, 3, 1.0f, {0, 0, 0}},
                      ShapeCase{"Sphere", SphereShape, 0, 3, 1.0f, {0, 0, 0}},
                      ShapeCase{"Torus", TorusShape, 0, 4, 0.75f, {0, 0, 0}},
                      ShapeCase{"LShape", LShape, 0, 3, 1.0f, {0, 0, 0}},
                      ShapeCase{"CutThroughLatticePoints", OnLatticeCube, 0, 4, 1.0f, {-1, -1, -1}},
                      ShapeCase{"SphereDensity", SphereShape, 1, 7, 1.0f, {-1.8f, -0.4f, 0.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// The host's sphere on the lattice the modifier builds for it: counts fitted
// (or set), offset 5 %, full jitter (noise 100, seed 1), abs_err 0.01. Such
// lattices graze the surface, pass cut planes within the absolute error of
// vertices and, with full jitter, can fold a tetrahedron inside out.
struct SphereCase {
  const char* name;
  int segs;
  int counts;  // 0: fitted to the box
  float radius = 10;
};
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }

class JitteredSphere : public ::testing::TestWithParam<SphereCase> {};

TEST_P(JitteredSphere, FragmentsAreClosedWithoutFinsAndHoldItsVolume) {
  const SphereCase& c = GetParam();
  Mesh input;
  BuildSphereMesh(input, c.radius, c.segs);
  kvtest::FakeLatticeHost host;
  host.objectBox.Init();
  for (const Point3& p : input.verts) host.objectBox += p;
  host.params[1014] = 5;
  host.params[1016] = 100;
  host.params[1018] = 1;
  host.fitWhenUnfitted = c.counts == 0;
  if (c.counts) host.params[1009] = host.params[1010] = host.params[1011] = c.counts;
  StageRun run;
  const LatticeBuildResult built = BuildLattice(host, run.lattice);
  FragmentSettings s = Settings(built.frame.centre);
  s.fragmentSeed = 1;
  s.cellSize = built.cellSize;
  run.result = Fragment(s, input, run.lattice, run.root, {});
  std::vector<int> all(size_t(input.getNumFaces()));
  for (size_t f = 0; f < all.size(); ++f) all[f] = int(f);
  ExpectWatertight(run, Volume(input, all));
}

INSTANTIATE_TEST_SUITE_P(Spheres, JitteredSphere,
                         ::testing::Values(SphereCase{"Segs16Counts3", 16, 3}, SphereCase{"Segs32Fitted", 32, 0},
                                           SphereCase{"Segs48Fitted", 48, 0}, SphereCase{"Segs64Counts3", 64, 3},
                                           SphereCase{"Segs64Counts5", 64, 5},
                                           // far smaller than abs_err, and far larger
                                           SphereCase{"TinySegs32Fitted", 32, 0, 0.001f},
                                           SphereCase{"HugeSegs32Fitted", 32, 0, 1e5f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(FragmentLimit, TwoHundredCubeCellsFitAThousandTetrahedra) {
  const Mesh input = ToMesh(kvtest::Cube({0.5f, 0.5f, 0.5f}, 1.0f));
  FragmentSettings s = Settings({0, 0, 0});
  s.maxTetAmount = 1000;
  LatticeData fits = kvtest::MakeLattice(0, 10, 5, 4);
  ClusterLevel root;
  EXPECT_EQ(Fragment(s, input, fits, root, {}).status, FragmentStatus::Done);
  LatticeData over = kvtest::MakeLattice(0, 67, 3, 1);
  ClusterLevel root2;
  EXPECT_EQ(Fragment(s, input, over, root2, {}).status, FragmentStatus::Refused);
  EXPECT_TRUE(over.tetrahedra.empty());  // nothing built
  LatticeData density = kvtest::MakeLattice(1, 10, 5, 2);  // 100 cells x 12
  EXPECT_EQ(Fragment(s, input, density, root2, {}).status, FragmentStatus::Refused);
}

struct Snapshot {
  std::vector<Point3> verts;
  std::vector<Face> faces;
  std::vector<FaceRecord> records;
  std::array<std::vector<int32_t>, 3> lists;
  int32_t count = 0;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Shatter(int threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
  const Mesh input = ToMesh(kvtest::Torus({1.5f, 1.5f, 1.5f}, 1.0f, 0.45f, 20, 10));
  StageRun run;
  Fragmented(run, input, 0, 4, 0.75f, {0, 0, 0});
  EXPECT_EQ(run.result.status, FragmentStatus::Done);
  Snapshot s{run.result.mesh.verts, run.result.mesh.faces, {}, run.result.sliceTetLists, run.result.fragmentCount};
  if (FaceDataChanel* ch = GetFaceDataChanel(run.result.mesh)) s.records = ch->Records();
  return s;
}

TEST(FragmentDeterminism, SameMeshListsAndCountWithOneThreadAndAll) {
  const Snapshot one = Shatter(1);
  const int all = int(std::max(2u, std::thread::hardware_concurrency()));
  EXPECT_EQ(one, Shatter(all));
  EXPECT_EQ(one, Shatter(all));
  EXPECT_EQ(one, Shatter(2 * all));  // more threads than cores reorder the tasks further
  EXPECT_GT(one.count, 0);
}

TEST(FragmentOutput, NewFacesSelectedWithTheirMaterialAndRecordsLinked) {
  const Mesh input = ToMesh(SphereShape());
  StageRun run;
  Fragmented(run, input, 0, 3, 1.0f, {0, 0, 0});
  ASSERT_EQ(run.result.status, FragmentStatus::Done);
  Mesh& m = run.result.mesh;
  FaceDataChanel* ch = GetFaceDataChanel(m);
  ASSERT_NE(ch, nullptr);
  int caps = 0;
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const bool isNew = m.faces[size_t(f)].GetFlag(0x8000);
    EXPECT_EQ(m.faceSel[f], isNew);
    const FaceRecord& r = ch->Records()[size_t(f)];
    EXPECT_EQ(r.tetFace >= 0, isNew);
    if (isNew) {
      ++caps;
      EXPECT_EQ(m.faces[size_t(f)].getMatID(), 2);  // mesh_material_id 3
    }
    if (isNew) {
      EXPECT_EQ(r.sourceFace, -1);
    } else {  // a surface face lies in the plane of the input face it was cut from
      ASSERT_GE(r.sourceFace, 0);
      ASSERT_LT(r.sourceFace, input.getNumFaces());
      const Point3 n = input.FaceNormal(r.sourceFace);
      const Point3 a = input.verts[input.faces[size_t(r.sourceFace)].v[0]];
      for (DWORD v : m.faces[size_t(f)].v) EXPECT_NEAR((m.verts[v] - a) % n, 0.0f, 1e-4f);
    }
    const Tetrahedron& t = run.lattice.tetrahedra[r.tetrahedron];
    auto [b, e] = t.faceIndex.equal_range(r.tetFace);
    EXPECT_TRUE(std::any_of(b, e, [&](const auto& kv) { return kv.second == f; }));
  }
  EXPECT_GT(caps, 0);
  // Surface tetrahedra give the largest measure.
  float best = 0;
  for (const Tetrahedron& t : run.lattice.tetrahedra)
    if (t.HasFlags(TET_SURFACE)) best = std::max(best, t.size);
  EXPECT_FLOAT_EQ(run.result.maxTetVolume, best);
}

// A box's sides are quads whose diagonals are hidden. In the fragments an
// edge is hidden exactly where its two triangles lie in one plane: the
// diagonals of the sides (cut or not) and the edges a polygon's
// triangulation adds (on the sides and on the caps) stay hidden; creases
// (side to cap, cap to cap, the faces of whole tetrahedra) are drawn.
TEST(FragmentOutput, HiddenDiagonalsAndTriangulationEdgesStayHidden) {
  Mesh input;
  BuildBoxMesh(input, 2.2f, 2.3f, 2.1f);
  for (Point3& p : input.verts) p += Point3(1.5f, 1.5f, 0.4f);
  StageRun run;
  Fragmented(run, input, 0, 3, 1.0f, {0, 0, 0});
  ASSERT_EQ(run.result.status, FragmentStatus::Done);
  Mesh& m = run.result.mesh;
  int hidden = 0, shown = 0, wrong = 0;
  for (const auto& [tet, faces] : FacesByFragment(m)) {
    std::map<std::pair<DWORD, DWORD>, std::pair<int, int>> sides;  // edge -> (face, corner) one way round
    for (int f : faces)
      for (int k = 0; k < 3; ++k) sides[{m.faces[size_t(f)].v[k], m.faces[size_t(f)].v[(k + 1) % 3]}] = {f, k};
    for (const auto& [edge, here] : sides) {
      if (edge.first > edge.second) continue;
      const auto there = sides.find({edge.second, edge.first});
      ASSERT_NE(there, sides.end());
      const auto [f, k] = here;
      const auto [g, j] = there->second;
      const Point3 nf = m.FaceNormal(f), ng = m.FaceNormal(g);
      if (nf.Length() < 1e-6f || ng.Length() < 1e-6f) continue;  // a sliver from a collinear cap vertex
      const bool flat = nf.Normalize().Equals(ng.Normalize(), 1e-4f);
      const bool visF = m.faces[size_t(f)].getEdgeVis(k) != 0, visG = m.faces[size_t(g)].getEdgeVis(j) != 0;
      wrong += visF != !flat || visG != !flat;
      (flat ? hidden : shown) += 1;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(hidden, 0);
  EXPECT_GT(shown, 0);
}

TEST(FragmentOutput, SurfaceKeepsItsMappingAndNewFacesAreBoxMapped) {
  Mesh input = ToMesh(SphereShape());
  input.setMapSupport(1);
  MeshMap& uv = input.Map(1);
  for (int v = 0; v < input.getNumVerts(); ++v) uv.tv[size_t(v)] = Point3(input.verts[size_t(v)].x * 0.5f, input.verts[size_t(v)].y, 0);
  StageRun run;
  Fragmented(run, input, 0, 3, 1.0f, {0, 0, 0});
  ASSERT_EQ(run.result.status, FragmentStatus::Done);
  const Mesh& m = run.result.mesh;
  ASSERT_TRUE(m.mapSupport(1));
  const MeshMap& out = m.Map(1);
  ASSERT_EQ(out.getNumVerts(), 3 * m.getNumFaces());  // no map vertex shared between faces
  const UVWMapper box(MAP_BOX, Matrix3());
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const Face& face = m.faces[size_t(f)];
    for (int k = 0; k < 3; ++k) {
      const Point3 p = m.verts[face.v[k]];
      const Point3 got = out.tv[out.tf[size_t(f)].t[k]];
      const Point3 want = face.GetFlag(0x8000) ? box.MapPoint(p, m.FaceNormal(f)) : Point3(p.x * 0.5f, p.y, 0);
      EXPECT_TRUE(got.Equals(want, 1e-4f)) << "face " << f;
    }
  }
}

TEST(FragmentOutput, RootClusterHoldsEveryNonEmptyTetrahedronAscending) {
  const Mesh input = ToMesh(LShape());
  StageRun run;
  Fragmented(run, input, 0, 3, 1.0f, {0, 0, 0});
  ASSERT_EQ(run.result.status, FragmentStatus::Done);
  ASSERT_EQ(run.root.GetLevel(), 1u);
  ASSERT_EQ(run.root.NumClusters(), 1);
  const Cluster& c = run.root.GetClusters().front();
  std::vector<uint32_t> ids;
  for (const Tetrahedron* t : c.Tetras()) ids.push_back(t->id);
  std::vector<uint32_t> expected;
  for (const Tetrahedron& t : run.lattice.tetrahedra) {
    if (!t.HasFlags(TET_EMPTY)) expected.push_back(t.id);
    EXPECT_EQ(t.HasCluster(1), !t.HasFlags(TET_EMPTY));
  }
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(int32_t(ids.size()), run.result.fragmentCount);
  EXPECT_EQ(run.root.FindLevel(1, true), &run.root);
}

TEST(FragmentCancel, EscWhileSlicingAbortsAndASecondRunSucceeds) {
  const Mesh input = ToMesh(SphereShape());
  StageRun run;
  run.lattice = kvtest::MakeLattice(0, 3, 3, 3);
  FragmentSettings s = Settings({0, 0, 0});
  std::atomic<bool> esc{false};
  std::atomic<int> batches{0};
  FragmentCallbacks cb;
  cb.escPressed = [&] { return esc.load(); };
  cb.progress = [&](int) { if (++batches == 2) esc = true; };
  EXPECT_EQ(Fragment(s, input, run.lattice, run.root, cb).status, FragmentStatus::AbortedSlicing);
  EXPECT_TRUE(run.lattice.tetrahedra.empty());
  esc = false;
  cb.progress = nullptr;
  EXPECT_EQ(Fragment(s, input, run.lattice, run.root, cb).status, FragmentStatus::Done);
}

// A tap of Esc after the tetrahedra stand but before the slicing starts is
// forgotten: each batch counts only a press made (or a key held) while it runs.
TEST(FragmentCancel, EscTappedBeforeTheSlicingIsForgotten) {
  const Mesh input = ToMesh(SphereShape());
  StageRun run;
  run.lattice = kvtest::MakeLattice(0, 3, 3, 3);
  std::atomic<bool> pending{false};  // pressed since the last read
  std::atomic<int> polls{0};
  FragmentCallbacks cb;
  cb.escPressed = [&] {
    if (++polls == 27) {  // the poll after the last cell's tetrahedra: the key goes down and up after it
      pending = true;
      return false;
    }
    return pending.exchange(false);
  };
  cb.forgetEsc = [&] { pending = false; };
  EXPECT_EQ(Fragment(Settings({0, 0, 0}), input, run.lattice, run.root, cb).status, FragmentStatus::Done);
  EXPECT_GT(polls, 27);  // the slicing polled too
}

// Batches may finish out of order on many threads; the progress still comes
// once per batch, in order, on the calling thread.
TEST(FragmentProgress, OncePerBatchInOrderOnTheCallingThread) {
  const Mesh input = ToMesh(SphereShape());
  StageRun run;
  run.lattice = kvtest::MakeLattice(0, 3, 3, 3);  // 135 tetrahedra: 33 batches
  std::vector<int> shown;
  bool elsewhere = false;
  const std::thread::id caller = std::this_thread::get_id();
  FragmentCallbacks cb;
  cb.progress = [&](int percent) {
    shown.push_back(percent);
    elsewhere |= std::this_thread::get_id() != caller;
  };
  ASSERT_EQ(Fragment(Settings({0, 0, 0}), input, run.lattice, run.root, cb).status, FragmentStatus::Done);
  std::vector<int> expected;
  for (int b = 0; b < 33; ++b) expected.push_back(100 * b / 33);
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(elsewhere);
}

// The tetrahedra are built on the calling thread (their Esc polls, one per
// cell, come from it), while the input is prepared beside them: the build's
// own parallel loops then never wait for their tasks inside a worker.
TEST(FragmentProgress, TetrahedraAreBuiltOnTheCallingThread) {
  const Mesh input = ToMesh(SphereShape());
  const std::thread::id caller = std::this_thread::get_id();
  for (int run = 0; run < 5; ++run) {
    StageRun stage;
    stage.lattice = kvtest::MakeLattice(0, 3, 3, 3);
    std::atomic<bool> slicing{false};
    int buildPolls = 0, elsewhere = 0;
    FragmentCallbacks cb;
    cb.escPressed = [&] {
      if (!slicing) {
        ++buildPolls;
        elsewhere += std::this_thread::get_id() != caller;
      }
      return false;
    };
    cb.forgetEsc = [&] { slicing = true; };
    ASSERT_EQ(Fragment(Settings({0, 0, 0}), input, stage.lattice, stage.root, cb).status, FragmentStatus::Done);
    EXPECT_EQ(buildPolls, 27);
    EXPECT_EQ(elsewhere, 0) << "run " << run;
  }
}

TEST(FragmentCancel, EscWhileBuildingAndUnknownTypeAbort) {
  const Mesh input = ToMesh(SphereShape());
  StageRun run;
  run.lattice = kvtest::MakeLattice(0, 3, 3, 3);
  FragmentSettings s = Settings({0, 0, 0});
  FragmentCallbacks cb;
  cb.escPressed = [] { return true; };
  EXPECT_EQ(Fragment(s, input, run.lattice, run.root, cb).status, FragmentStatus::AbortedBuilding);
  run.lattice.fragmentType = 7;  // reachable only by script: no tetrahedra, nothing to slice
  EXPECT_EQ(Fragment(s, input, run.lattice, run.root, {}).status, FragmentStatus::AbortedSlicing);
}

}  // namespace
