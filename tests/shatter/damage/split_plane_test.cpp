/*
 * Builds planes by size and cell, then checks the grid they are cut into, the noise that displaces
 * it, the placing through a matrix with clipping, and the ray tests that tell which side a point
 * is on. Flat planes from the constructor serve as the reference for BuildNoisy and as the base
 * for Place. Placed planes are then probed with HitAlongNormal and HitAgainstNormal, which answer
 * 1 for a hit and -1 for none, even when clipping has left no faces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/bmm/noise.h"
#include "shatter/damage/split_plane.h"

namespace {

TEST(SplitPlane, GridRoundsUpToWholeCellsCentredWithChequerboardDiagonals) {
  // 10 / 3 rounds up to 4 cells and 4 / 3 to 2, so the plane grows to 12 by 6 instead of the cells
  // shrinking. That gives 5 * 3 vertices and 4 * 2 * 2 faces, centred on the origin.
  const SplitPlane p(10.0f, 4.0f, 3.0f);
  EXPECT_EQ(p.cellsX, 4u);
  EXPECT_EQ(p.cellsY, 2u);
  EXPECT_FLOAT_EQ(p.width, 12.0f);
  EXPECT_FLOAT_EQ(p.height, 6.0f);
  ASSERT_EQ(p.mesh.getNumVerts(), 15);
  ASSERT_EQ(p.mesh.getNumFaces(), 16);
  EXPECT_EQ(p.bbox.Min(), Point3(-6, -3, 0));
  EXPECT_EQ(p.bbox.Max(), Point3(6, 3, 0));
  EXPECT_EQ(p.normal, Point3(0, 0, 1));
  // Vertex (i, j) at index j * 5 + i.
  EXPECT_EQ(p.mesh.verts[7], Point3(0, 0, 0));
  // Cell (0, 0) is even: its diagonal runs from (0,0) to (1,1); cell (1, 0)
  // is odd: from (2,0) to (1,1).
  const auto diagonalOf = [&](int cell) {
    // The two faces of a cell are stored next to each other, so cell 1 owns faces 2 and 3.
    const Face& f = p.mesh.faces[size_t(2 * cell)];
    const Face& g = p.mesh.faces[size_t(2 * cell + 1)];
    // The shared edge of the cell's two faces.
    std::vector<DWORD> shared;
    // Shared ids come out in the corner order of the first face, so the expected pairs also pin
    // that order and not only the diagonal.
    for (DWORD a : f.v)
      for (DWORD b : g.v)
        if (a == b) shared.push_back(a);
    return shared;
  };
  // Vertex 6 is (1, 1), at 1 * 5 + 1; the diagonals of both neighbouring cells end there.
  EXPECT_EQ(diagonalOf(0), (std::vector<DWORD>{0, 6}));
  EXPECT_EQ(diagonalOf(1), (std::vector<DWORD>{2, 6}));
  // Every face faces -z, so a ray along the normal from below meets it.
  for (int f = 0; f < p.mesh.getNumFaces(); ++f) EXPECT_LT(p.mesh.FaceNormal(f).z, 0.0f) << f;
}

// One requested size with the cell counts it must lead to; the name becomes the test's suffix.
struct SizeCase {
  const char* name;
  float width, height, cell;
  uint32_t cellsX, cellsY;
};

class SplitPlaneSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SplitPlaneSizes, AreBoundedAndNeverEmpty) {
  const SizeCase& c = GetParam();
  const SplitPlane p(c.width, c.height, c.cell);
  EXPECT_EQ(p.cellsX, c.cellsX);
  EXPECT_EQ(p.cellsY, c.cellsY);
  EXPECT_EQ(p.mesh.getNumFaces(), int(2 * c.cellsX * c.cellsY));
  // Holds for zero, NaN and infinite input too: the stored size must come out finite and positive
  // whatever was asked for.
  EXPECT_TRUE(std::isfinite(p.width) && std::isfinite(p.height) && p.width > 0 && p.height > 0);
  EXPECT_TRUE(std::isfinite(p.cell) && p.cell > 0);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kMax = SplitPlane::kMaxCellsPerSide;

// An unusable cell, or one above the smaller side, acts as the smaller side: 10 by 4 with cell 5
// uses 4, so 10 / 4 rounds up to 3 cells by 1. A side of zero, NaN or infinity falls to a minimum,
// which then limits the cell as well, so the ordinary side needs more cells than allowed and stops
// at kMax.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPlaneSizes,
    ::testing::Values(SizeCase{"CellAboveHeightBecomesHeight", 10, 4, 5, 3, 1},
                      SizeCase{"CellAboveBothIsTheSmaller", 2, 3, 5, 1, 2},
                      SizeCase{"ExactCells", 6, 6, 2, 3, 3},
                      SizeCase{"ZeroCell", 4, 2, 0, 2, 1},
                      SizeCase{"NegativeCell", 4, 2, -1, 2, 1},
                      SizeCase{"NaNCell", 4, 2, kNaN, 2, 1},
                      SizeCase{"ZeroWidthIsTheMinimum", 0, 2, 1, 1, kMax},
                      SizeCase{"NaNHeightIsTheMinimum", 2, kNaN, 1, kMax, 1},
                      SizeCase{"HugeSideTakesLargerCells", 1e9f, 1, 1, kMax, 1},
                      SizeCase{"InfiniteSideIsTheMinimum", kInf, 1, 1, 1, kMax},
                      SizeCase{"TinyCellOnALargePlane", 100, 100, 1e-6f, kMax, kMax}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitPlane, NoiseOfNoStrengthLeavesTheGridFlat) {
  const SplitPlane flat(8, 8, 1);
  SplitPlane noisy;
  // With zero strength on all three axes the vertices must match the flat grid exactly. The normal
  // is the one passed in, not derived from the mesh, which still lies in the xy plane.
  noisy.BuildNoisy(8, 8, 1, MakePlaneNoise(3, 0.2f, Point3(0, 0, 0)), Point3(1, 0, 0));
  EXPECT_EQ(noisy.mesh.verts, flat.mesh.verts);
  EXPECT_EQ(noisy.normal, Point3(1, 0, 0));
  // Rebuilding the same object must replace the earlier grid. Strength on z alone may move
  // vertices only along z, so x is compared exactly.
  noisy.BuildNoisy(8, 8, 1, MakePlaneNoise(3, 0.2f, Point3(0, 0, 2)), Point3(0, 0, 1));
  int moved = 0;
  for (size_t i = 0; i < flat.mesh.verts.size(); ++i) {
    EXPECT_EQ(noisy.mesh.verts[i].x, flat.mesh.verts[i].x);
    moved += noisy.mesh.verts[i].z != 0.0f;
  }
  // An 8 by 8 grid has 81 vertices; about half must move, which leaves room for places where the
  // noise is zero.
  EXPECT_GT(moved, 40);
  EXPECT_NE(noisy.MeanHeight(), 0.0f);
  EXPECT_EQ(flat.MeanHeight(), 0.0f);
}

TEST(SplitPlane, DisplacementSamplesTheOtherTwoAxes) {
  PlaneNoiseParams n = MakePlaneNoise(1, 1.0f, Point3(1, 1, 1));
  // Without the fractal sum, an offset is a single noise3 value that the test can work out itself.
  n.fractal = false;
  const Point3 p(0.3f, -0.2f, 0.7f);
  const Point3 d = NoiseDisplacePoint(n, p);
  // Sampling is half a unit off the point, here at (0.8, 0.3, 1.2). The offset along an axis is
  // read from the other two coordinates, with the phase as the third.
  const Point3 q = p + Point3(0.5f, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(d.x, p.x + noise3(Point3(q.y, q.z, n.phase)));
  EXPECT_FLOAT_EQ(d.y, p.y + noise3(Point3(q.x, q.z, n.phase)));
  EXPECT_FLOAT_EQ(d.z, p.z + noise3(Point3(q.x, q.y, n.phase)));
}

TEST(SplitPlane, PlaceMovesTurnsAndClips) {
  const SplitPlane base(10, 10, 1);
  Matrix3 tm;
  tm.SetRotateX(3.14159265f / 2);  // the plane's normal turns from +z to -y
  // Translating after the rotation leaves the turned plane at y = 0 with its centre at z = 3; the
  // other order would rotate the offset too.
  tm.Translate(Point3(0, 0, 3));
  const PlaneNoiseParams still = MakePlaneNoise(1, 1, Point3());
  const SplitPlane whole = SplitPlane::Place(base, Box3(Point3(-100, -100, -100), Point3(100, 100, 100)), still, tm);
  EXPECT_EQ(whole.mesh.getNumFaces(), base.mesh.getNumFaces());
  // A placed plane carries an empty bbox although it has faces, so callers can't take its extent
  // from there.
  EXPECT_TRUE(whole.bbox.IsEmpty());
  // Either sign is accepted, so the test doesn't depend on which way a positive angle turns.
  EXPECT_TRUE(whole.normal.Equals(Point3(0, 1, 0), 1e-5f) || whole.normal.Equals(Point3(0, -1, 0), 1e-5f));
  for (const Point3& v : whole.mesh.verts) EXPECT_NEAR(v.y, 0.0f, 1e-5f);

  // Only the faces with a corner in the clip box stay, with their vertices.
  const SplitPlane part = SplitPlane::Place(base, Box3(Point3(-0.5f, -1, 2.5f), Point3(0.5f, 1, 3.5f)), still, tm);
  // Grid vertices fall on whole numbers, so of them only (0, 0, 3) lies in this box, and just a
  // handful of the 200 faces can stay.
  EXPECT_GT(part.mesh.getNumFaces(), 0);
  EXPECT_LT(part.mesh.getNumFaces(), 20);
  // Dropping vertices renumbers the rest, so corner indices must fit the new, shorter list.
  for (const Face& f : part.mesh.faces)
    for (DWORD v : f.v) EXPECT_LT(v, DWORD(part.mesh.getNumVerts()));

  // A face larger than the clip box crosses it with every corner outside: it stays.
  const SplitPlane coarse(10, 10, 20);
  ASSERT_EQ(coarse.mesh.getNumFaces(), 2);
  const SplitPlane crossing = SplitPlane::Place(coarse, Box3(Point3(-1, -1, 2), Point3(1, 1, 4)), still, tm);
  EXPECT_GE(crossing.mesh.getNumFaces(), 1);
  // The start point is put on the side the normal points away from, so a ray along the normal has
  // to run into the plane.
  EXPECT_EQ(crossing.HitAlongNormal(Point3(0, crossing.normal.y > 0 ? -1.0f : 1.0f, 3)), 1);

  const SplitPlane none = SplitPlane::Place(base, Box3(Point3(50, 50, 50), Point3(60, 60, 60)), still, tm);
  EXPECT_EQ(none.mesh.getNumFaces(), 0);
  EXPECT_EQ(none.mesh.getNumVerts(), 0);
  // Points on both sides of where the plane would be, and one inside the far clip box: an empty
  // mesh must report no hit for them.
  for (const Point3& p : {Point3(0, -1, 3), Point3(0, 1, 3), Point3(55, 55, 55)}) {
    EXPECT_EQ(none.HitAlongNormal(p), -1);
    EXPECT_EQ(none.HitAgainstNormal(p, none.mesh), -1);
  }
}

TEST(SplitPlane, SideTestsLookAlongAndAgainstTheNormal) {
  const SplitPlane p(4, 4, 1);
  Mesh flipped = p.mesh;
  // Swapping two corners reverses the winding, so these faces look towards +z and meet a ray
  // coming down from above.
  for (Face& f : flipped.faces) std::swap(f.v[0], f.v[2]);
  EXPECT_EQ(p.HitAlongNormal(Point3(0.3f, 0.2f, -1)), 1);   // below: the plane lies ahead
  EXPECT_EQ(p.HitAlongNormal(Point3(0.3f, 0.2f, 1)), -1);
  EXPECT_EQ(p.HitAlongNormal(Point3(9, 0, -1)), -1);        // beside the plane
  EXPECT_EQ(p.HitAgainstNormal(Point3(0.3f, 0.2f, 1), flipped), 1);
  EXPECT_EQ(p.HitAgainstNormal(Point3(0.3f, 0.2f, -1), flipped), -1);
}

}  // namespace
