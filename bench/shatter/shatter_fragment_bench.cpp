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
#include "bench/shatter/sphere_scene.h"

#ifdef KV_BENCH_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using bench_sphere::Input;
using bench_sphere::MakeLattice;
using bench_sphere::Settings;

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
