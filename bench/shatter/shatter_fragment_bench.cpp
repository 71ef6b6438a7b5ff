// Fragments a 20k-triangle sphere on a lattice of 5,000 tetrahedra with all
// cores and with one, and prints the speed-up. The peer cuts the same sphere
// by the four face planes of every crossing tetrahedron, one plane after the
// other, with CGAL's clip (timed on a sample of the tetrahedra and scaled to
// all of them, so the run stays short).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "shatter/damage/cluster_level.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/fragment.h"
#include "shatter/engine/lattice.h"

#ifdef KV_BENCH_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

constexpr int kCells = 10;  // 10^3 cube cells: 5,000 tetrahedra
constexpr float kRadius = 1.0f;

Mesh SphereMesh() {
  const int rings = 101, segs = 100;  // 2 x 100 x 100 = 20,000 triangles
  Mesh m;
  std::vector<Point3> v{Point3(0, 0, -kRadius)};
  for (int i = 1; i < rings; ++i) {
    const double th = M_PI * i / rings - M_PI / 2;
    for (int j = 0; j < segs; ++j) {
      const double ph = 2 * M_PI * j / segs;
      v.emplace_back(kRadius * std::cos(th) * std::cos(ph), kRadius * std::cos(th) * std::sin(ph), kRadius * std::sin(th));
    }
  }
  v.emplace_back(0, 0, kRadius);
  const int top = int(v.size()) - 1;
  auto at = [&](int r, int j) { return 1 + (r - 1) * segs + j % segs; };
  std::vector<std::array<int, 3>> f;
  for (int j = 0; j < segs; ++j) f.push_back({0, at(1, j + 1), at(1, j)});
  for (int i = 1; i + 1 < rings; ++i)
    for (int j = 0; j < segs; ++j) {
      f.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      f.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  for (int j = 0; j < segs; ++j) f.push_back({top, at(rings - 1, j), at(rings - 1, j + 1)});
  m.setNumVerts(int(v.size()));
  m.setNumFaces(int(f.size()));
  for (size_t i = 0; i < v.size(); ++i) m.setVert(int(i), v[i]);
  for (size_t i = 0; i < f.size(); ++i) m.faces[i].setVerts(f[i][0], f[i][1], f[i][2]);
  return m;
}

const Mesh& Input() {
  static const Mesh m = SphereMesh();
  return m;
}

// A cube lattice covering the sphere, cells of 0.22 from -1.1.
LatticeData MakeLattice() {
  LatticeData L;
  static constexpr int kEven[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                      {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
  static constexpr int kOdd[8][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                     {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  auto index = [](int x, int y, int z) { return (x * (kCells + 1) + y) * (kCells + 1) + z; };
  L.points.reserve(size_t((kCells + 1) * (kCells + 1) * (kCells + 1)));
  for (int x = 0; x <= kCells; ++x)
    for (int y = 0; y <= kCells; ++y)
      for (int z = 0; z <= kCells; ++z) L.points.emplace_back(index(x, y, z), Point3(x, y, z) * 0.22f);
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j)
      for (int k = 0; k < kCells; ++k) {
        auto& corners = L.cells[i][j][k];
        for (int s = 0; s < 8; ++s) {
          const int(&c)[3] = (i + j + k) % 2 == 0 ? kEven[s] : kOdd[s];
          corners.push_back(index(i + c[0], j + c[1], k + c[2]));
        }
      }
  return L;
}

FragmentSettings Settings() {
  FragmentSettings s;
  s.maxTetAmount = 1000000;
  s.tolerance = 0.0001f;
  s.cellSize = {0.22f, 0.22f, 0.22f};
  s.latticeTM.SetTrans(Point3(-1.1f, -1.1f, -1.1f));
  return s;
}

double g_all = 0, g_one = 0, g_peerPerTet = 0;
int g_tets = 0, g_crossing = 0;

// The median run: the first one also pays for starting the worker threads.
double RunFragment(benchmark::State& st, size_t threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  std::vector<double> times;
  for (auto _ : st) {
    LatticeData L = MakeLattice();
    ClusterLevel root;
    const auto t0 = std::chrono::steady_clock::now();
    FragmentResult r = Fragment(Settings(), Input(), L, root, {});
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    benchmark::DoNotOptimize(r.mesh.getNumFaces());
    g_tets = int(L.tetrahedra.size());
    g_crossing = int(r.sliceTetLists[1].size());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_FragmentAllCores(benchmark::State& st) { g_all = RunFragment(st, std::thread::hardware_concurrency()); }
void BM_FragmentOneCore(benchmark::State& st) { g_one = RunFragment(st, 1); }

#ifdef KV_BENCH_HAVE_CGAL
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SM = CGAL::Surface_mesh<K::Point_3>;
const char* kPeer = "CGAL Polygon_mesh_processing::clip, four planes per crossing tetrahedron";

void BM_Peer(benchmark::State& st) {
  SM base;
  std::vector<SM::Vertex_index> vi;
  for (const Point3& p : Input().verts) vi.push_back(base.add_vertex(K::Point_3(p.x, p.y, p.z)));
  for (const Face& f : Input().faces) base.add_face(vi[f.v[0]], vi[f.v[1]], vi[f.v[2]]);
  LatticeData L = MakeLattice();
  ClusterLevel root;
  const FragmentResult r = Fragment(Settings(), Input(), L, root, {});
  const auto& crossing = r.sliceTetLists[1];
  double total = 0;
  int n = 0;
  for (auto _ : st) {
    const Tetrahedron& t = L.tetrahedra[size_t(crossing[size_t(n) % crossing.size()])];
    const auto t0 = std::chrono::steady_clock::now();
    SM m(base);
    for (const auto& fc : TetFaceCorners) {
      const Point3 a = t.corners[size_t(fc[0])]->worldPos, b = t.corners[size_t(fc[1])]->worldPos,
                   c = t.corners[size_t(fc[2])]->worldPos;
      const Point3 out = (b - a) ^ (c - a);  // CGAL keeps the negative side: the inside
      CGAL::Polygon_mesh_processing::clip(m, K::Plane_3(out.x, out.y, out.z, -(out % a)),
                                          CGAL::parameters::clip_volume(true));
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
    benchmark::DoNotOptimize(m.number_of_faces());
  }
  g_peerPerTet = total / n;
}
#else
const char* kPeer = "(CGAL not installed: no peer)";
void BM_Peer(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(g_peerPerTet);
}
#endif

BENCHMARK(BM_FragmentAllCores)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FragmentOneCore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Peer)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const unsigned cores = std::thread::hardware_concurrency();
  const double peer = g_peerPerTet * g_crossing;
  std::printf("\nfragment stage, %d tetrahedra (%d crossing), 20k-triangle sphere\n", g_tets, g_crossing);
  std::printf("  ours, %u cores: %.1f ms   ours, 1 core: %.1f ms (median runs)   speed-up %.2f (goal %.1f = 0.7 x cores)\n", cores,
              g_all * 1e3, g_one * 1e3, g_one / g_all, 0.7 * cores);
  std::printf("  peer (%s): %.1f ms (%.2f ms per tetrahedron, sampled)   ours(all cores) / peer = %.3f\n", kPeer,
              peer * 1e3, g_peerPerTet * 1e3, peer > 0 ? g_all / peer : 0.0);
  benchmark::Shutdown();
  return 0;
}
