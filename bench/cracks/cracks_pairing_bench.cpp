// Pairing the coincident faces of fragmented meshes: a block of touching
// boxes, each a fragment of twelve triangles with vertices of its own (the
// inner faces of neighbours coincide, as the shatter's caps do, within a
// jitter far below the threshold). Every face is a candidate. The k-d tree
// pairs meshes of about 20k and 200k faces; an exhaustive neighbour search
// pairs the same candidates of the 20k mesh, in alternating rounds. Both
// are checked to mark every inner face and nothing else. Printed: the
// gain of the tree on 20k faces, and its growth from 20k to 200k beside
// the n log n figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/ratio_reporter.h"
#include "cracks/engine/crack_pairing.h"
#include "host/geom/random.h"
#include "host/mnmath/mnmesh.h"

namespace {

using namespace cracks;

constexpr float kThreshold = 0.01f;

struct Block {
  MNMesh mesh;
  std::vector<CrackCandidate> candidates;
  int innerFaces = 0;
};

// n x n x m unit boxes, triangulated the same way on every side, so that
// touching sides split along the same diagonal.
Block MakeBlock(int n, int m) {
  Block b;
  Random rnd(5);
  const auto jitter = [&] { return rnd.getf(1e-4f, -1e-4f); };
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const int boxes = n * n * m;
  b.mesh.setNumVerts(8 * boxes);
  b.mesh.setNumFaces(12 * boxes);
  int face = 0;
  for (int z = 0; z < m; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int base = 8 * ((z * n + y) * n + x);
        for (int i = 0; i < 8; ++i)
          b.mesh.P(base + i) = Point3(float(x + (i & 1)) + jitter(), float(y + (i >> 1 & 1)) + jitter(),
                                      float(z + (i >> 2 & 1)) + jitter());
        for (int s = 0; s < 6; ++s) {
          const int side = s / 2, high = s % 2;  // which axis, and its far side
          const int at[3] = {x, y, z};
          const int limit = side == 2 ? m : n;
          const bool inner = high ? at[side] + 1 < limit : at[side] > 0;
          for (int t = 0; t < 2; ++t) {
            MNFace* f = b.mesh.F(face++);
            f->SetDeg(3);
            f->vtx[0] = base + quads[s][0];
            f->vtx[1] = base + quads[s][1 + t];
            f->vtx[2] = base + quads[s][2 + t];
            b.innerFaces += inner;
          }
        }
      }
  b.mesh.FillInMesh();
  for (int f = 0; f < b.mesh.FNum(); ++f) b.candidates.push_back({f, b.mesh.GetFaceCenter(f)});
  return b;
}

// Every candidate, tried one by one.
class Exhaustive final : public NeighbourSearch {
 public:
  explicit Exhaustive(std::span<const CrackCandidate> c) : c_(c) {}
  void Within(const Point3& q, float t2, std::vector<Neighbour>& out) const override {
    out.clear();
    for (uint32_t i = 0; i < c_.size(); ++i) {
      const float dx = q.x - c_[i].centre.x, dy = q.y - c_[i].centre.y, dz = q.z - c_[i].centre.z;
      const float d = dx * dx + dy * dy + dz * dz;
      if (d < t2) out.push_back({i, d});
    }
    std::stable_sort(out.begin(), out.end(), [](const Neighbour& a, const Neighbour& b) { return a.dist2 < b.dist2; });
  }

 private:
  std::span<const CrackCandidate> c_;
};

// The pairing with the tree (built inside, as each evaluation does) or the
// exhaustive search; fails the run when it marks other than the inner faces.
void Pair(benchmark::State& state, const Block& b, bool tree) {
  for (auto _ : state) {
    PairingResult r;
    if (tree) {
      const CandidateTree index(b.candidates);
      r = PairCoincidentFaces(b.mesh, b.candidates, kThreshold * kThreshold, true, index);
    } else {
      r = PairCoincidentFaces(b.mesh, b.candidates, kThreshold * kThreshold, true, Exhaustive(b.candidates));
    }
    benchmark::DoNotOptimize(r.marks);
    if (r.paired.NumberSet() != b.innerFaces || r.marks * 2 != b.innerFaces) {
      state.SkipWithError("the pairing did not mark exactly the inner faces");
      return;
    }
  }
  state.counters["faces"] = double(b.mesh.FNum());
  state.counters["pairs"] = double(b.innerFaces / 2);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // 12 x 12 x 12 boxes: 20,736 faces; 26 x 26 x 25: 202,800 faces.
  const Block small = MakeBlock(12, 12);
  const Block large = MakeBlock(26, 25);
  const std::string kd20 = "kdtree_20k", brute20 = "exhaustive_20k", kd200 = "kdtree_200k";
  for (int i = 0; i < kvbench::kRounds; ++i) {
    benchmark::RegisterBenchmark(kd20.c_str(), [&](benchmark::State& s) { Pair(s, small, true); })
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(brute20.c_str(), [&](benchmark::State& s) { Pair(s, small, false); })
        ->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(kd200.c_str(), [&](benchmark::State& s) { Pair(s, large, true); })
        ->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  const double n1 = small.mesh.FNum(), n2 = large.mesh.FNum();
  char growth[160];
  std::snprintf(growth, sizeof growth, "growth of the tree from %.0f to %.0f faces (n log n: %.2f)", n1, n2,
                n2 * std::log(n2) / (n1 * std::log(n1)));
  kvbench::RatioReporter reporter({{kd20, brute20, "pairing 20k faces, k-d tree beside exhaustive search", ""},
                                   {kd200, kd20, growth, ""}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
