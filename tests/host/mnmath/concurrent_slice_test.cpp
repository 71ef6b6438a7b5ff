// Many threads copying one shared polygon mesh and cutting their copies get
// exactly the pieces a single thread gets.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/mesh/mesh.h"
#include "host/mnmath/mnmesh.h"
#include "mn_fixtures.h"

using namespace mntest;

namespace {

struct Piece {
  std::vector<Point3> verts;
  std::vector<int> corners;
  bool operator==(const Piece&) const = default;
};

Piece Cut(const MNMesh& shared, int k) {
  MNMesh m(shared);
  float a = 0.7f * float(k);
  m.Slice(Point3(std::cos(a), std::sin(a), 0.3f), 0.2f, 1e-6f, false, true);
  m.FillInBorders();
  m.CollapseDeadStructs();
  m.Triangulate();
  Mesh out;
  m.OutToTri(out);
  Piece p{out.verts, {}};
  for (auto& f : out.faces)
    for (int c = 0; c < 3; ++c) p.corners.push_back(int(f.v[c]));
  return p;
}

TEST(MNMeshConcurrency, CopiesOfASharedMeshCutIndependently) {
  const MNMesh shared = Torus(2.f, 0.6f, 48, 24);
  constexpr int kPieces = 16;
  std::vector<Piece> serial, parallel(kPieces);
  for (int k = 0; k < kPieces; ++k) serial.push_back(Cut(shared, k));
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&, t] {
      for (int k = t; k < kPieces; k += 4) parallel[size_t(k)] = Cut(shared, k);
    });
  for (auto& w : workers) w.join();
  for (int k = 0; k < kPieces; ++k) EXPECT_TRUE(serial[size_t(k)] == parallel[size_t(k)]) << k;
}

}  // namespace
