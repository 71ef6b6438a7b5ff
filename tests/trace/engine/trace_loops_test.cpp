// Boundary loops of the classified grid, their relaxation and the detach
// of the interior.
#include <gtest/gtest.h>

#include <random>

#include "host/win/keys.h"
#include "trace/engine/trace_loops.h"
#include "trace_test_images.h"
#include "trace_test_meshes.h"

namespace {

using namespace trace;

struct Loops : ::testing::Test {
  TraceWorkData work;
  TraceEscapeState esc;
  Loops() {
    kv::ResetKeys();
    esc.Begin();
  }
  ~Loops() override { kv::ResetKeys(); }
  BoundaryLoops GridLoops(const std::vector<std::string>& rows) { return GridLoops(work, rows); }
  static BoundaryLoops GridLoops(TraceWorkData& w, const std::vector<std::string>& rows) {
    EXPECT_TRUE(kvtest::ClassifiedGrid(w, rows));
    BoundaryLoops loops;
    GridBoundaryLoops(w, loops);
    return loops;
  }
};

// One interior pixel in the middle of a 3 x 3 image: its four corners
// (vertices 5, 6, 10, 9 of the 4 x 4 vertex grid) in the walk from the
// first boundary edge, the top one, as the grid made it.
TEST_F(Loops, OnePixelGivesOneClosedLoopOfFiveEntries) {
  const BoundaryLoops loops = GridLoops({"...", ".#.", "..."});
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0], (std::vector<int>{5, 6, 10, 9, 5}));
  BoundaryLoops general;
  EXPECT_EQ(ExtractBoundaryLoops(*work.gridMesh, general), 1);
  EXPECT_EQ(general, loops);
}

// One pass: every loop vertex takes a quarter of each neighbour, in loop
// order with moved positions counting at once; the first vertex, listed
// twice, moves twice.
TEST_F(Loops, OnePassMovesTheFirstVertexTwiceAndTheOthersOnce) {
  const BoundaryLoops loops = GridLoops({"...", ".#.", "..."});
  Mesh m = *work.gridMesh;
  const Point3 v0 = m.verts[5], v1 = m.verts[6], v2 = m.verts[10], v3 = m.verts[9];
  ASSERT_TRUE(RelaxBoundaries(m, loops, work.frameVerts, 1, esc));
  const Point3 first = v0 * 0.75f + v1 * 0.25f;
  const Point3 second = first * 0.25f + v1 * 0.5f + v2 * 0.25f;
  const Point3 third = second * 0.25f + v2 * 0.5f + v3 * 0.25f;
  const Point3 fourth = third * 0.25f + v3 * 0.5f + first * 0.25f;
  EXPECT_TRUE(m.verts[6].Equals(second));
  EXPECT_TRUE(m.verts[10].Equals(third));
  EXPECT_TRUE(m.verts[9].Equals(fourth));
  EXPECT_TRUE(m.verts[5].Equals(fourth * 0.25f + first * 0.75f));
  // Nothing else moved.
  for (int v : {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15}) EXPECT_EQ(m.verts[size_t(v)], work.gridMesh->verts[size_t(v)]);
}

TEST_F(Loops, FrameVerticesStayAndFewPassesMoveNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int iterations;
    size_t loops;
    bool anyMoves;
  } cases[] = {
      {"interior on the left border", {"#..", "##.", "#.."}, 3, 1, true},
      {"all interior: the loop is the frame", {"##", "##"}, 4, 1, false},
      {"no interior", {"...", "..."}, 2, 0, false},
      {"no pass", {"...", ".#.", "..."}, 0, 1, false},
      {"negative passes", {"...", ".#.", "..."}, -1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TraceWorkData w;
    const BoundaryLoops loops = GridLoops(w, c.rows);
    ASSERT_EQ(loops.size(), c.loops);
    Mesh m = *w.gridMesh;
    ASSERT_TRUE(RelaxBoundaries(m, loops, w.frameVerts, c.iterations, esc));
    bool moved = false;
    for (int v = 0; v < m.getNumVerts(); ++v) {
      if (w.frameVerts[v]) {
        EXPECT_EQ(m.verts[size_t(v)], w.gridMesh->verts[size_t(v)]) << v;
      }
      moved |= !(m.verts[size_t(v)] == w.gridMesh->verts[size_t(v)]);
    }
    EXPECT_EQ(moved, c.anyMoves);
  }
}

// The loops found from the pixel classes are those of the grid mesh's own
// adjacency, in order and direction: small images of every shape, pixels
// touching at corners, interiors on the frame.
TEST_F(Loops, TheGridsLoopsAreThoseOfItsAdjacency) {
  std::mt19937 random(7);
  std::vector<std::vector<std::string>> images = {
      {"#"}, {"."}, {"#."}, {".#"}, {"##"}, {"#.", ".#"}, {".#", "#."}, {"#.#", ".#.", "#.#"},
      {"##.", "#.#", ".##"}, {"....", ".##.", ".#..", "...."},
  };
  for (int n = 0; n < 60; ++n) {
    const int w = 1 + int(random() % 10), h = 1 + int(random() % 10);
    const unsigned density = 20 + random() % 60;
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    for (auto& r : rows)
      for (char& ch : r) ch = random() % 100 < density ? '#' : '.';
    images.push_back(rows);
  }
  for (const auto& rows : images) {
    std::string shown;
    for (const auto& r : rows) shown += r + "/";
    SCOPED_TRACE(shown);
    TraceWorkData w;
    const BoundaryLoops fast = GridLoops(w, rows);
    BoundaryLoops general;
    ExtractBoundaryLoops(*w.gridMesh, general);
    EXPECT_EQ(fast, general);
    for (const auto& loop : fast) EXPECT_GE(loop.size(), 4u);
  }
}

// Two pixels touching only at a corner: where the walk reaches the shared
// vertex (4) along the first pixel's border before the other's, it goes on
// round the other pixel and both come out as one loop through that vertex.
TEST_F(Loops, PixelsTouchingAtACornerMayMakeOneLoop) {
  struct Case {
    std::vector<std::string> rows;
    std::vector<std::vector<int>> loops;
  } cases[] = {
      {{".#", "#."}, {{3, 4, 1, 2, 5, 4, 7, 6, 3}}},
      {{"#.", ".#"}, {{0, 3, 4, 1, 0}, {4, 5, 8, 7, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows[0]);
    TraceWorkData w;
    EXPECT_EQ(GridLoops(w, c.rows), c.loops);
  }
}

TEST_F(Loops, EscDuringRelaxStops) {
  const BoundaryLoops loops = GridLoops({"...", ".#.", "..."});
  Mesh m = *work.gridMesh;
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(RelaxBoundaries(m, loops, work.frameVerts, 2, esc));
  EXPECT_TRUE(esc.aborted());
}

TEST_F(Loops, DetachingGivesTheInteriorVerticesOfItsOwn) {
  ASSERT_TRUE(kvtest::ClassifiedGrid(work, {"...", ".#.", "..."}));
  Mesh m = *work.gridMesh;
  DetachFaceSet(m, work.interiorFaces);
  EXPECT_EQ(m.getNumVerts(), 16 + 4);
  ASSERT_EQ(m.getNumFaces(), 18);
  EXPECT_EQ(kvtest::CountElements(m), 2);
  for (int f = 0; f < 18; ++f) {
    EXPECT_EQ(m.faces[size_t(f)].getMatID(), work.gridMesh->faces[size_t(f)].getMatID());
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(m.verts[m.faces[size_t(f)].v[k]], work.gridMesh->verts[work.gridMesh->faces[size_t(f)].v[k]]);
  }
  Mesh same = *work.gridMesh;
  DetachFaceSet(same, BitArray(18));
  EXPECT_EQ(same.getNumVerts(), 16);
}

}  // namespace
