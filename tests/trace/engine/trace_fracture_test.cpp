// The interior fracture: pieces repeat for a seed, grow through the eight
// neighbours, and every piece becomes an element of its own.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "host/win/crt.h"
#include "host/win/keys.h"
#include "trace/engine/trace_fracture.h"
#include "trace/engine/trace_loops.h"
#include "trace_test_images.h"
#include "trace_test_meshes.h"

namespace {

using namespace trace;

std::vector<std::string> Solid(int w, int h) { return std::vector<std::string>(size_t(h), std::string(size_t(w), '#')); }

struct Fractured {
  TraceWorkData work;
  Mesh mesh;
  bool ok = false;
  // The pieceId of every pixel, row-major.
  std::vector<int> Pieces() const {
    std::vector<int> ids;
    for (const auto& row : work.pixelRows)
      for (const PixelRecord& p : row) ids.push_back(p.pieceId);
    return ids;
  }
  int PieceCount() const {
    std::set<int> s;
    for (int id : Pieces())
      if (id >= 0) s.insert(id);
    return int(s.size());
  }
};

// Fractures the mask image as the fracture stage does: on the grid with
// the interior detached, after seeding the generator.
std::unique_ptr<Fractured> Fracture(const std::vector<std::string>& rows, int count, int var, unsigned seed) {
  auto f = std::make_unique<Fractured>();
  EXPECT_TRUE(kvtest::ClassifiedGrid(f->work, rows));
  f->mesh = *f->work.gridMesh;
  DetachFaceSet(f->mesh, f->work.interiorFaces);
  TraceEscapeState esc;
  esc.Begin();
  crt_srand(seed);
  f->ok = FractureInterior(f->work, f->mesh, count, var, esc);
  return f;
}

// Every piece is one element of the mesh and no element holds two pieces.
void ExpectPiecesAreElements(const Fractured& f) {
  const std::vector<int> element = kvtest::ElementOfFaces(f.mesh);
  std::map<int, int> elementOfPiece, pieceOfElement;
  const std::vector<int> pieces = f.Pieces();
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k] < 0) continue;
    for (int face : {int(2 * k), int(2 * k + 1)}) {
      const int e = element[size_t(face)];
      EXPECT_EQ(elementOfPiece.try_emplace(pieces[k], e).first->second, e) << "piece " << pieces[k] << " is split";
      EXPECT_EQ(pieceOfElement.try_emplace(e, pieces[k]).first->second, pieces[k]) << "element " << e << " holds two";
    }
  }
  EXPECT_EQ(int(elementOfPiece.size()), f.PieceCount());
}

TEST(Fracture, TheSameSeedGivesTheSamePieces) {
  const auto a = Fracture(Solid(12, 9), 6, 50, 12345);
  const auto b = Fracture(Solid(12, 9), 6, 50, 12345);
  const auto c = Fracture(Solid(12, 9), 6, 50, 777);
  ASSERT_TRUE(a->ok && b->ok && c->ok);
  EXPECT_EQ(a->Pieces(), b->Pieces());
  EXPECT_NE(a->Pieces(), c->Pieces());
  for (int id : a->Pieces()) EXPECT_GE(id, 0);  // every interior pixel is in a piece
  ExpectPiecesAreElements(*a);
  ExpectPiecesAreElements(*c);
}

TEST(Fracture, PieceCounts) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int count, var;
    int pieces;
  } cases[] = {
      {"count 1: one piece per pixel", Solid(5, 4), 1, 0, 20},
      {"count larger than the interior: one piece per region", {"##...#", "##...#", "....##", "#....."}, 1000, 0, 3},
      {"regions touching at a corner are one", {"##..", "##..", "..##", "..##"}, 1000, 0, 1},
      // The last free pixel stays out of the piece that leaves it alone.
      {"a piece stops when one free pixel is left", {"#...", ".#..", "..##"}, 1000, 0, 2},
      {"no interior", {"....", "...."}, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = Fracture(c.rows, c.count, c.var, 3);
    ASSERT_TRUE(f->ok);
    EXPECT_EQ(f->PieceCount(), c.pieces);
    ExpectPiecesAreElements(*f);
    int exterior = 0;
    for (int id : f->Pieces()) exterior += id < 0;
    int dots = 0;
    for (const auto& r : c.rows) dots += int(std::count(r.begin(), r.end(), '.'));
    EXPECT_EQ(exterior, dots);
  }
}

// A later piece can touch an earlier one only through pixels that are not
// on its own rim (its seed beside the earlier piece, then another layer):
// the touch must keep them apart all the same. Many layouts and seeds, so
// that such pairs occur; each piece must come out an element of its own.
TEST(Fracture, TouchingPiecesNeverShareAnElement) {
  std::mt19937 random(11);
  for (int n = 0; n < 40; ++n) {
    const int w = 6 + int(random() % 14), h = 6 + int(random() % 14);
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '#'));
    for (auto& r : rows)
      for (char& ch : r)
        if (random() % 100 < 15) ch = '.';
    const int count = 2 + int(random() % 12), var = int(random() % 120);
    SCOPED_TRACE(n);
    const auto f = Fracture(rows, count, var, unsigned(random()));
    ASSERT_TRUE(f->ok);
    ExpectPiecesAreElements(*f);
  }
}

TEST(Fracture, TargetsVaryByThePercentage) {
  crt_srand(5);
  int lo = 1000, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    const int64_t d = FractureTarget(10, 100);
    lo = std::min<int>(lo, int(d));
    hi = std::max<int>(hi, int(d));
  }
  EXPECT_EQ(lo, 1);  // 10 - 10 is clamped to 1
  EXPECT_EQ(hi, 20);
  // Without a variation no number is drawn.
  crt_srand(5);
  const int first = crt_rand();
  crt_srand(5);
  EXPECT_EQ(FractureTarget(10, 0), 10);
  EXPECT_EQ(crt_rand(), first);
}

// Without a variation every piece reaches its size unless it runs out of
// free neighbours; pieces finish whole layers.
TEST(Fracture, PiecesReachTheirSizeOrRunOutOfRoom) {
  const auto f = Fracture(Solid(16, 16), 9, 0, 99);
  ASSERT_TRUE(f->ok);
  std::map<int, int> size;
  for (int id : f->Pieces()) ++size[id];
  int reached = 0;
  for (const auto& [id, n] : size) {
    EXPECT_LE(n, 9 + 8 * 9) << id;  // at most one layer beyond
    reached += n >= 9;
  }
  EXPECT_GT(reached, int(size.size()) / 2);
}

TEST(Fracture, UniformDrawsStayInRange) {
  crt_srand(1);
  for (uint64_t n : {1ull, 2ull, 7ull, 32768ull, 32769ull, 1000000ull, (1ull << 31) + 5}) {
    uint64_t top = 0;
    for (int i = 0; i < 2000; ++i) {
      const uint64_t d = UniformDraw(n);
      ASSERT_LT(d, n);
      top = std::max(top, d);
    }
    if (n > 1) {
      EXPECT_GE(top, n / 2) << n;  // the whole range is reached
    }
  }
}

TEST(Fracture, EscStopsBeforeAnythingIsDetached) {
  kv::ResetKeys();
  TraceWorkData work;
  ASSERT_TRUE(kvtest::ClassifiedGrid(work, Solid(6, 6)));
  Mesh m = *work.gridMesh;
  TraceEscapeState esc;
  esc.Begin();
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(FractureInterior(work, m, 4, 0, esc));
  kv::ResetKeys();
  EXPECT_EQ(m.getNumVerts(), work.gridMesh->getNumVerts());
}

}  // namespace

namespace {

// The draws the fracture makes, replayed: the forward shuffle of the
// row-major candidates, then one draw per piece when there is a variation.
// The shuffled candidates (as row-major pixel indices) and the value the
// generator gives next.
std::pair<std::vector<int>, int> Replay(const std::vector<std::string>& rows, unsigned seed, int pieces, int var) {
  std::vector<int> order;
  const int w = int(rows[0].size());
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < w; ++c)
      if (rows[size_t(r)][size_t(c)] == '#') order.push_back(r * w + c);
  crt_srand(seed);
  for (size_t k = 1; k < order.size(); ++k) std::swap(order[k], order[UniformDraw(k + 1)]);
  if (var >= 1)
    for (int p = 0; p < pieces; ++p) crt_rand();
  return {order, crt_rand()};
}

}  // namespace

// Pieces are seeded in the shuffled order and the generator is drawn in
// the fixed order: the shuffle first, then one draw per piece only with a
// variation of at least 1 %.
TEST(Fracture, DrawsInTheirOrder) {
  const std::vector<std::string> rows = {"##.###", "#####.", ".#####", "###.##"};
  struct Case {
    int count, var;
  } cases[] = {{1, 0}, {1, 1}, {1, 100}, {4, 0}, {4, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.var));
    const auto f = Fracture(rows, c.count, c.var, 99);
    ASSERT_TRUE(f->ok);
    const int next = crt_rand();
    const auto [order, expected] = Replay(rows, 99, f->PieceCount(), c.var);
    EXPECT_EQ(next, expected);
    const std::vector<int> pieces = f->Pieces();
    EXPECT_EQ(pieces[size_t(order[0])], 0) << "the first shuffled pixel seeds piece 0";
    // Targets of 1 (a variation of 1 % of 1 rounds to nothing): one pixel a
    // piece, piece i is the i-th shuffled pixel.
    if (c.count == 1 && c.var <= 1) {
      for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(pieces[size_t(order[i])], int(i));
    }
  }
}
