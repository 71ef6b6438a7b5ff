// The remove and optimise stage: removal, merged coplanar faces, straight
// border runs without their inner vertices, and edge visibility.
#include <gtest/gtest.h>

#include <cmath>

#include "host/win/keys.h"
#include "trace/engine/trace_loops.h"
#include "trace/engine/trace_optimize.h"
#include "trace_test_images.h"
#include "trace_test_meshes.h"

namespace {

using namespace trace;

constexpr double kPi = 3.14159265358979323846;

// A turn of deg degrees at p2 between two unit steps.
bool TurnIsCollinear(double deg) {
  const double a = deg * kPi / 180;
  return IsCollinear({0, 0, 0}, {1, 0, 0}, {float(1 + std::cos(a)), float(std::sin(a)), 0});
}

TEST(Collinear, Table) {
  EXPECT_TRUE(TurnIsCollinear(0));
  EXPECT_TRUE(TurnIsCollinear(0.05));
  EXPECT_FALSE(TurnIsCollinear(0.2));
  EXPECT_FALSE(TurnIsCollinear(90));
  EXPECT_FALSE(TurnIsCollinear(180));  // back the way it came
  const Point3 p{1, 2, 0}, q{3, 2, 0};
  EXPECT_TRUE(IsCollinear(p, p, q));  // coincident points count as straight
  EXPECT_TRUE(IsCollinear(p, q, q));
  EXPECT_TRUE(IsCollinear(p, p, p));
}

struct Optimise : ::testing::Test {
  TraceWorkData work;
  TraceEscapeState esc;
  Optimise() {
    kv::ResetKeys();
    esc.Begin();
  }
  ~Optimise() override { kv::ResetKeys(); }
  // The fracture stage's mesh of the mask image (grid, interior detached).
  Mesh Input(const std::vector<std::string>& rows) {
    EXPECT_TRUE(kvtest::ClassifiedGrid(work, rows));
    Mesh m = *work.gridMesh;
    DetachFaceSet(m, work.interiorFaces);
    return m;
  }
  bool Run(Mesh& m, const OptimizeSettings& s) { return RemoveAndOptimize(m, work.interiorFaces, work.exteriorFaces, s, esc); }
};

const std::vector<std::string> kBlob = {
    "..........",
    "...####...",
    "..######..",
    "..#####...",
    "...###....",
    "..........",
};

TEST_F(Optimise, RemovingSides) {
  struct Case {
    const char* what;
    bool removeInterior, removeExterior;
    int interiorFaces, exteriorFaces;  // -1: some
  } cases[] = {
      {"both", true, true, 0, 0},
      {"interior", true, false, 0, -1},
      {"exterior", false, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh m = Input(kBlob);
    const double interiorArea = kvtest::SignedAreaXY(m, 0), exteriorArea = kvtest::SignedAreaXY(m, 1);
    OptimizeSettings s;
    s.removeInterior = c.removeInterior;
    s.removeExterior = c.removeExterior;
    s.optimizeInterior = !c.removeInterior;
    s.optimizeExterior = !c.removeExterior;
    ASSERT_TRUE(Run(m, s));
    int counts[2] = {0, 0};
    for (const Face& f : m.faces) ++counts[f.getMatID()];
    if (c.interiorFaces == 0) {
      EXPECT_EQ(counts[0], 0);
    } else {
      EXPECT_NEAR(kvtest::SignedAreaXY(m, 0), interiorArea, 1e-5);
    }
    if (c.exteriorFaces == 0) {
      EXPECT_EQ(counts[1], 0);
    } else {
      EXPECT_NEAR(kvtest::SignedAreaXY(m, 1), exteriorArea, 1e-5);
    }
    // The kept side was found again after the deletion and optimised.
    if (c.interiorFaces < 0) {
      EXPECT_LT(counts[0], int(2 * 18));
    }
    if (c.exteriorFaces < 0) {
      EXPECT_LT(counts[1], int(2 * (60 - 18)));
    }
    if (c.removeInterior && c.removeExterior) {
      EXPECT_EQ(m.getNumVerts(), 0);
    }
    for (const Face& f : m.faces)
      for (DWORD v : f.v) EXPECT_LT(v, DWORD(m.getNumVerts()));
  }
}

// The frame of an all-exterior image is four straight runs: only the four
// image corners stay on it when collinear vertices go.
TEST_F(Optimise, StraightBordersKeepOnlyTheirCorners) {
  for (bool collinear : {false, true}) {
    SCOPED_TRACE(collinear);
    Mesh m = Input(std::vector<std::string>(10, std::string(10, '.')));
    OptimizeSettings s;
    s.removeCollinear = collinear;
    ASSERT_TRUE(Run(m, s));
    EXPECT_EQ(m.getNumVerts(), collinear ? 4 : 40);
    if (collinear) {
      EXPECT_EQ(m.getNumFaces(), 2);
    }
    EXPECT_NEAR(kvtest::SignedAreaXY(m), 1.0, 1e-6);
    for (const Point3& p : m.verts) {
      EXPECT_TRUE(std::fabs(p.x) == 0.5f || std::fabs(p.y) == 0.5f);
      if (collinear) {
        EXPECT_TRUE(std::fabs(p.x) == 0.5f && std::fabs(p.y) == 0.5f);
      }
    }
  }
}

// A blob's staircase has no straight run of three vertices except along the
// frame and the blob's flat sides: those lose their middle vertices, the
// corners of the staircase stay, and the outline still closes.
TEST_F(Optimise, CollinearRemovalKeepsTheOutline) {
  Mesh m = Input(kBlob);
  OptimizeSettings s;
  ASSERT_TRUE(Run(m, s));
  EXPECT_NEAR(kvtest::SignedAreaXY(m, 0), 18.0 / 60, 1e-5);
  EXPECT_NEAR(kvtest::SignedAreaXY(m, 1), 42.0 / 60, 1e-5);
  BoundaryLoops loops;
  ASSERT_EQ(ExtractBoundaryLoops(m, loops), 1);
  EXPECT_EQ(loops[0].front(), loops[0].back());
  const std::vector<int>& loop = loops[0];
  for (size_t j = 1; j + 1 < loop.size(); ++j)
    EXPECT_FALSE(IsCollinear(m.verts[size_t(loop[j - 1])], m.verts[size_t(loop[j])], m.verts[size_t(loop[j + 1])])) << j;
}

TEST_F(Optimise, EscDuringCollinearRemovalAborts) {
  Mesh m = Input(kBlob);
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Run(m, OptimizeSettings{}));
}

// Pixel 0 interior, pixel 1 exterior and pixel 2 of another id: which edges
// each setting shows.
TEST_F(Optimise, EdgeVisibility) {
  const Mesh grid = [&] {
    EXPECT_TRUE(kvtest::ClassifiedGrid(work, {"#.."}));
    Mesh g = *work.gridMesh;
    g.faces[4].setMatID(2);
    g.faces[5].setMatID(2);
    return g;
  }();
  // Edge k of face f from vertex a to b, visible?
  auto visible = [](const Mesh& m, int f, DWORD a, DWORD b) {
    const int k = m.faces[size_t(f)].GetEdgeIndex(a, b);
    return k >= 0 && m.faces[size_t(f)].getEdgeVis(k) != 0;
  };
  // Vertices 0-3 the top row, 4-7 the bottom row.
  struct Case {
    const char* what;
    bool autoEdge;
    unsigned classes;
    bool interiorDiagonal, exteriorDiagonal, sharedOnInterior, sharedOnExterior, border;
  } cases[] = {
      {"auto edge, both classes", true, 3, false, false, false, false, true},
      {"auto edge, interior only", true, 1, false, true, false, true, true},
      {"no auto edge: borders only", false, 3, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh m = grid;
    // Every edge starts visible except the borders, so forcing shows.
    for (Face& f : m.faces) f.setEdgeVisFlags(true, true, true);
    m.faces[0].setEdgeVis(0, false);  // the left border (0-4) of pixel 0
    SetBoundaryEdgeVisibility(m, c.autoEdge, c.classes);
    EXPECT_EQ(visible(m, 0, 0, 5), c.interiorDiagonal);
    EXPECT_EQ(visible(m, 2, 1, 6), c.exteriorDiagonal);
    EXPECT_EQ(visible(m, 4, 2, 7), true) << "other ids keep their edges";
    EXPECT_EQ(visible(m, 1, 5, 1), c.sharedOnInterior);
    EXPECT_EQ(visible(m, 2, 1, 5), c.sharedOnExterior);
    EXPECT_EQ(visible(m, 0, 0, 4), c.border);
  }
}

}  // namespace
