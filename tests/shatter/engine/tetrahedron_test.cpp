/*
 * Checks the tetrahedra that BuildLatticeTetrahedra makes from a lattice: their orientation,
 * volume, shared faces and edges, neighbours, ids and seeds, and what is left when the build is
 * cancelled or refused. The parameterised tests run on four lattices, two of cubes and two of
 * density cells, which SetUp builds afresh for each test. Records turns a lattice's pointers into
 * rows of numbers, so that the result of SetUp can be compared with one made by calling
 * BuildTetrahedron in a plain loop. The remaining tests use small cube lattices of their own, a
 * bare TetrahedronVector or a single Tetrahedron.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "host/geom/random.h"
#include "host/win/crt.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/tetra_build.h"
#include "tests/shatter/engine/lattice_fixture.h"

namespace {

// One lattice to build: cell type 0 is cubes and 1 is density cells, then the cell count along
// each axis. The name ends up in the gtest test name, so it must be unique and hold no spaces or
// punctuation.
struct LatticeCase {
  const char* name;
  int type, nx, ny, nz;
};
// gtest finds this by argument lookup and prints the name on a failure instead of the struct's raw
// bytes.
void PrintTo(const LatticeCase& c, std::ostream* os) { *os << c.name; }


class TetraLatticeTest : public ::testing::TestWithParam<LatticeCase> {
 protected:
  void SetUp() override {
    const LatticeCase& c = GetParam();
    // The three cell sides differ, so mixed-up axes change the geometry instead of going
    // unnoticed.
    lattice = kvtest::MakeLattice(c.type, c.nx, c.ny, c.nz, {2.0f, 3.0f, 5.0f});
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can count on a
    // built lattice. LinkedAsIfBuiltOneByOne repeats the seed 7 and must be changed along with it.
    ASSERT_TRUE(BuildLatticeTetrahedra(lattice, root, 7, nullptr));
  }
  LatticeData lattice;
  ClusterLevel root;
};

// The mean of the corners lies strictly inside any tetrahedron that is not flat, which makes it a
// reference point for telling outward from inward.
Point3 Centroid(const Tetrahedron& t) {
  Point3 c;
  for (auto* v : t.corners) c += v->worldPos;
  return c / 4.0f;
}

TEST_P(TetraLatticeTest, EveryTetrahedronIsNegativeWithOutwardFaces) {
  const LatticeCase& c = GetParam();
  // For example, cubeBlock has 3 * 2 * 2 = 12 cells of five tetrahedra each, so 60 are expected.
  ASSERT_EQ(lattice.tetrahedra.size(), size_t(c.nx * c.ny * c.nz * TetrahedraPerCell(c.type)));
  for (const Tetrahedron& t : lattice.tetrahedra) {
    EXPECT_LT(SignedTetraVolume6(t), 0.0f) << "tetrahedron " << t.id;
    const Point3 inside = Centroid(t);
    for (int f = 0; f < 4; ++f) {
      const Point3& a = t.corners[size_t(TetFaceCorners[f][0])]->worldPos;
      const Point3& b = t.corners[size_t(TetFaceCorners[f][1])]->worldPos;
      const Point3& cc = t.corners[size_t(TetFaceCorners[f][2])]->worldPos;
      // The corner order in TetFaceCorners decides which way this cross product points. Its dot
      // product with the way from the centroid to the middle of the face is positive only if it
      // points outward.
      const Point3 n = (b - a) ^ (cc - a);
      EXPECT_GT(n % ((a + b + cc) / 3.0f - inside), 0.0f) << "tetrahedron " << t.id << " face " << f;
    }
  }
}

TEST_P(TetraLatticeTest, TetrahedraFillTheirCellsExactly) {
  // The cells tile space, so the tetrahedra's volumes add up to the cells'
  // volume only if none overlaps and none is missing.
  const LatticeCase& c = GetParam();
  double sum = 0;
  for (Tetrahedron& t : lattice.tetrahedra) sum += TetraVolume(t);
  // Cube cells are 2 x 3 x 5; a density cell has the volume of its grid basis.
  const double basis = c.type == 0 ? 1.0 : 0.8 * 0.8 * (4.0 / 7.0);
  // The tolerance is a thousandth of the sum, so it grows with the block. cubeBlock should give 12
  // * 30 = 360, and density1 about 0.3657 * 30 = 10.97.
  EXPECT_NEAR(sum, c.nx * c.ny * c.nz * basis * 30.0, 1e-3 * sum);
}

TEST_P(TetraLatticeTest, FacesAndEdgesAreSharedNotDuplicated) {
  // Every face record is named by one or two tetrahedra, and never by more.
  std::map<const TetFace*, int> uses;
  for (const Tetrahedron& t : lattice.tetrahedra)
    for (const TetFace* f : t.faces) ++uses[f];
  // Equal counts could still hide a pointer to a record outside the list. The lookup below would
  // then find some listed face with 0 uses and fail.
  ASSERT_EQ(uses.size(), lattice.faceList.size());
  size_t hull = 0;
  for (const TetFace& f : lattice.faceList) {
    ASSERT_TRUE(uses[&f] == 1 || uses[&f] == 2);
    // A null second marks a face on the hull, which belongs to one tetrahedron only.
    EXPECT_EQ(f.second != nullptr, uses[&f] == 2);
    if (!f.second) ++hull;
  }
  // No two face or edge records on the same corners.
  std::set<std::set<const LatticeVertex*>> faceCorners, edgeEnds;
  // Sets of corner pointers ignore the order of the corners, so the same triangle wound the other
  // way also counts as a duplicate.
  for (const TetFace& f : lattice.faceList)
    EXPECT_TRUE(faceCorners.insert({f.corners[0], f.corners[1], f.corners[2]}).second);
  for (const TetEdge& e : lattice.edgeList) EXPECT_TRUE(edgeEnds.insert({e.ends[0], e.ends[1]}).second);
  const LatticeCase& c = GetParam();
  if (c.type == 0) {  // two triangles per square of the block's surface
    // The factor 4 is two triangles times two opposite sides: 12 for cube1, and 4 * (6 + 4 + 6) =
    // 64 for cubeBlock.
    EXPECT_EQ(hull, size_t(4 * (c.nx * c.ny + c.ny * c.nz + c.nx * c.nz)));
  }
}

TEST_P(TetraLatticeTest, NeighboursAreMutualAndIdsCountTheLists) {
  for (Tetrahedron& t : lattice.tetrahedra)
    for (int f = 0; f < 4; ++f) {
      // Null means that the face lies on the hull and has nothing behind it.
      Tetrahedron* n = t.GetNeighbour(f);
      if (!n) continue;
      bool back = false;
      for (int g = 0; g < 4; ++g) back |= n->GetNeighbour(g) == &t;
      EXPECT_TRUE(back);
    }
  // Edge and face ids start at 1 and follow the list order, while tetrahedron ids start at 0 and
  // equal the index.
  uint64_t id = 0;
  for (const TetEdge& e : lattice.edgeList) EXPECT_EQ(e.id, ++id);
  id = 0;
  for (const TetFace& f : lattice.faceList) EXPECT_EQ(f.id, ++id);
}

INSTANTIATE_TEST_SUITE_P(Cells, TetraLatticeTest,
                         ::testing::Values(LatticeCase{"cube1", 0, 1, 1, 1}, LatticeCase{"cubeBlock", 0, 3, 2, 2},
                                           LatticeCase{"density1", 1, 1, 1, 1},
                                           LatticeCase{"densityBlock", 1, 2, 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The records as numbers, so that two builds can be compared.
struct LinkedRecords {
  // One row per record, in list order, so the comparison covers the order of the lists as well as
  // their content.
  std::vector<std::vector<uint64_t>> edges, faces, tets, points;
  bool operator==(const LinkedRecords&) const = default;
};

// Sorted, because containers of pointers may be walked in a different order in two builds although
// they hold the same records.
template <class Set, class Id>
std::vector<uint64_t> Ids(const Set& set, Id id) {
  std::vector<uint64_t> v;
  for (const auto* x : set) v.push_back(id(x));
  std::sort(v.begin(), v.end());
  return v;
}

LinkedRecords Records(const LatticeData& L) {
  // Addresses differ between two lattices, so a point is named by its index in its own lattice.
  const auto pid = [&](const LatticeVertex* v) { return uint64_t(v - L.points.data()); };
  const auto tid = [](const Tetrahedron* t) { return uint64_t(t->id); };
  const auto rid = [](const auto* r) { return r->id; };
  LinkedRecords r;
  for (const TetEdge& e : L.edgeList) {
    std::vector<uint64_t> row{e.id, pid(e.ends[0]), pid(e.ends[1])};
    for (uint64_t x : Ids(e.tetrahedra, tid)) row.push_back(x);
    // Separates two lists of varying length. Without it, tetrahedra 1, 2 with face 3 would give
    // the same row as tetrahedron 1 with faces 2, 3.
    row.push_back(~0ull);
    for (uint64_t x : Ids(e.faces, rid)) row.push_back(x);
    r.edges.push_back(row);
  }
  // Corners, edges and the first and second tetrahedron are not sorted here: their order is part
  // of what must match.
  for (const TetFace& f : L.faceList)
    r.faces.push_back({f.id, pid(f.corners[0]), pid(f.corners[1]), pid(f.corners[2]), f.edges[0]->id,
                       f.edges[1]->id, f.edges[2]->id, f.first->id, f.second ? f.second->id : ~0ull});
  for (const Tetrahedron& t : L.tetrahedra) {
    std::vector<uint64_t> row{t.id, uint64_t(uint32_t(t.seed))};
    for (const auto* v : t.corners) row.push_back(pid(v));
    for (const auto* e : t.edges) row.push_back(e->id);
    for (const auto* f : t.faces) row.push_back(f->id);
    r.tets.push_back(row);
  }
  for (const LatticeVertex& p : L.points) {
    std::vector<uint64_t> row = Ids(p.edges, rid);
    row.push_back(~0ull);
    for (uint64_t x : Ids(p.faces, rid)) row.push_back(x);
    row.push_back(~0ull);
    for (uint64_t x : Ids(p.tetrahedra, tid)) row.push_back(x);
    r.points.push_back(row);
  }
  return r;
}

// The lattice build links its tetrahedra in parallel; the records must be
// those of adding the tetrahedra one by one in id order.
TEST_P(TetraLatticeTest, LinkedAsIfBuiltOneByOne) {
  const LatticeCase& c = GetParam();
  LatticeData L = kvtest::MakeLattice(c.type, c.nx, c.ny, c.nz, {2.0f, 3.0f, 5.0f});
  const auto table = CellTetraTable(c.type);
  // All slots must exist before the loop, since BuildTetrahedron refuses an id outside the vector.
  AllocateTetrahedra(L.CellCount() * table.size(), L.tetrahedra);
  ::Random random;
  random.srand(7);
  uint32_t id = 0;
  for (const auto& [i, plane] : L.cells)
    for (const auto& [j, row] : plane)
      for (const auto& [k, corners] : row)
        for (const auto& tet : table) {
          std::array<LatticeVertex*, 4> v{};
          for (size_t n = 0; n < 4; ++n) v[n] = &L.points[size_t(corners[size_t(tet[n])])];
          // One draw per tetrahedron, in id order, is what gives each the same seed as in the
          // lattice of SetUp.
          ASSERT_TRUE(BuildTetrahedron(L.tetrahedra, L.edgeList, L.faceList, v, id++, random.rand()));
        }
  EXPECT_EQ(Records(lattice), Records(L));
}

TEST(Tetrahedra, TwoCubeCellsShareTheirCommonFaces) {
  LatticeData L = kvtest::MakeLattice(0, 2, 1, 1);
  ClusterLevel root;
  ASSERT_TRUE(BuildLatticeTetrahedra(L, root, 1, nullptr));
  int shared = 0;
  for (const TetFace& f : L.faceList) {
    if (!f.second) continue;
    // A cube cell makes five tetrahedra in a row, so id / 5 is the cell: ids 0 to 4 are the first
    // and 5 to 9 the second. Faces shared within one cell are left out.
    if (f.first->id / 5 != f.second->id / 5) ++shared;
  }
  EXPECT_EQ(shared, 2);  // the common square, split along one diagonal by both cells
}

TEST(Tetrahedra, SeedsAreDrawnInCellOrderFromTheFragmentSeed) {
  LatticeData a = kvtest::MakeLattice(0, 2, 2, 1), b = kvtest::MakeLattice(0, 2, 2, 1);
  ClusterLevel ra, rb;
  ASSERT_TRUE(BuildLatticeTetrahedra(a, ra, 42, nullptr));
  ASSERT_TRUE(BuildLatticeTetrahedra(b, rb, 42, nullptr));
  ::Random r;
  // A separate generator with the same seed replays the draws. One extra or missing draw in the
  // build would shift every seed after it.
  r.srand(42);
  for (size_t i = 0; i < a.tetrahedra.size(); ++i) {
    EXPECT_EQ(a.tetrahedra[i].seed, r.rand());
    EXPECT_EQ(a.tetrahedra[i].seed, b.tetrahedra[i].seed);
    EXPECT_EQ(a.tetrahedra[i].id, i);
  }
}

TEST(Tetrahedra, CancelAfterACellClearsEverything) {
  LatticeData L = kvtest::MakeLattice(0, 2, 2, 2);
  ClusterLevel root;
  int cells = 0;
  // The callback answers true on its third call only, so the build has to act on that one answer
  // and return false.
  EXPECT_FALSE(BuildLatticeTetrahedra(L, root, 1, [&] { return ++cells == 3; }));
  EXPECT_TRUE(L.tetrahedra.empty());
  EXPECT_TRUE(L.edgeList.empty());
  EXPECT_TRUE(L.faceList.empty());
  // The points outlive the cleared lists, so links left in them would point to records that are
  // gone.
  for (const LatticeVertex& p : L.points) EXPECT_TRUE(p.edges.empty() && p.faces.empty() && p.tetrahedra.empty());
}

TEST(Tetrahedra, CorruptCellOrUnknownTypeBuildsNothing) {
  LatticeData L = kvtest::MakeLattice(0, 1, 1, 1);
  L.cells[0][0][0][3] = 999;  // names no point
  ClusterLevel root;
  EXPECT_FALSE(BuildLatticeTetrahedra(L, root, 1, nullptr));
  EXPECT_TRUE(L.tetrahedra.empty());
  LatticeData U = kvtest::MakeLattice(0, 1, 1, 1);
  U.fragmentType = 5;
  // An unknown type counts as success with nothing to build, unlike the corrupt cell above, which
  // makes the build return false.
  EXPECT_TRUE(BuildLatticeTetrahedra(U, root, 1, nullptr));
  EXPECT_TRUE(U.tetrahedra.empty());
}

TEST(Tetrahedra, BuildOutsideTheVectorIsRefused) {
  LatticeData L = kvtest::MakeLattice(0, 1, 1, 1);
  AllocateTetrahedra(2, L.tetrahedra);
  std::array<LatticeVertex*, 4> c{&L.points[0], &L.points[1], &L.points[2], &L.points[4]};
  // Two slots allow ids 0 and 1, so 2 is the first one refused. The refusal has to come before any
  // edge is added.
  EXPECT_FALSE(BuildTetrahedron(L.tetrahedra, L.edgeList, L.faceList, c, 2, 0));
  EXPECT_TRUE(L.edgeList.empty());
}

TEST(Tetrahedra, AllocateKeepsExistingAndAppendsDefaults) {
  TetrahedronVector v;
  AllocateTetrahedra(3, v);
  v[1].seed = 9;
  AllocateTetrahedra(5, v);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[1].seed, 9);
  EXPECT_EQ(v[4].seed, -1);
  EXPECT_EQ(v[4].clusterSlots.size(), 255u);
  // The owner is the address of the vector itself, not of its storage, so it still holds after the
  // vector has grown.
  EXPECT_EQ(v[4].owner, &v);
  // A count below the current size cuts the vector down.
  AllocateTetrahedra(2, v);
  EXPECT_EQ(v.size(), 2u);
}

TEST(Tetrahedra, AllocatingSeedsThePlatformGeneratorWithZero) {
  crt_srand(0);
  const int first = crt_rand(), second = crt_rand();
  // Moves the generator away from the state after seed 0. The two draws at the end can then match
  // only if AllocateTetrahedra reseeds it and leaves no draw behind.
  crt_srand(77);
  crt_rand();
  TetrahedronVector v;
  AllocateTetrahedra(1, v);
  EXPECT_EQ(crt_rand(), first);
  EXPECT_EQ(crt_rand(), second);
}

TEST(Tetrahedra, CopyStartsWithEmptyFaceIndexAndBox) {
  Tetrahedron t;
  t.faceIndex.emplace(0, 5);
  t.box += Point3(1, 2, 3);
  t.seed = 4;
  Tetrahedron c(t);
  EXPECT_TRUE(c.faceIndex.empty());
  EXPECT_TRUE(c.box.IsEmpty());
  EXPECT_EQ(c.seed, 4);
}

TEST(Tetrahedra, VolumeIsMeasuredInWorldSpace) {
  // A gizmo that scales the lattice scales its tetrahedra.
  LatticeData L = kvtest::MakeLattice(0, 1, 1, 1);
  ClusterLevel root;
  ASSERT_TRUE(BuildLatticeTetrahedra(L, root, 1, nullptr));
  // Only the world positions are doubled, after the build. The unit cell's volume must therefore
  // come out as 2 * 2 * 2 = 8, not 1.
  for (LatticeVertex& p : L.points) p.worldPos = p.latticePos * 2.0f;
  double sum = 0;
  for (Tetrahedron& t : L.tetrahedra) sum += TetraVolume(t);
  EXPECT_NEAR(sum, 8.0, 1e-5);
  // The box reaches the doubled corner because measuring the volume also brings the box up to
  // date.
  EXPECT_EQ(L.tetrahedra[4].box.Max(), Point3(2, 2, 2));
}

}  // namespace
