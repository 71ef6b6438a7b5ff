// The damage stage and the finishing chain on the fragment benchmark's
// 20k-triangle sphere (5,000 tetrahedra): every selection method, the
// combination and damage clusters, then glue, inner faces, tessellation,
// relax, box mapping and optimisation, with all cores and with one, printed beside the
// fragment stage's own time. The goal: the finishing chain adds at most the
// fragment stage's time again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "bench/shatter/sphere_scene.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/damage/damage_methods.h"
#include "shatter/damage/damage_stage.h"
#include "shatter/engine/finish_chain.h"
#include "shatter/engine/inner_surface.h"

namespace {

using bench_sphere::Fragmented;
using bench_sphere::Scene;

// Set by the latest DamageRun and overwritten by the next, so main prints the last run's count.
int g_damaged = 0;

// Both in seconds: selection runs up to and including the damage clusters, finishing covers the
// mesh copy and FinishFirst.
struct Times {
  double selection = 0, finishing = 0;
};

// One damage run: the methods and their combination, then the finishing chain.
Times DamageRun(Fragmented& f, int& faces) {
  const auto t0 = std::chrono::steady_clock::now();
  TetrahedronVector& tets = f.lattice.tetrahedra;
  const auto& surface = f.result.sliceTetLists[1];
  const auto& inner = f.result.sliceTetLists[2];
  // The lattice belongs to the static scene and still carries the previous run's marks here.
  // Without this step later runs would not start from the same state as the first. The clearing
  // falls inside the selection time.
  ClearDamageMarks(tets);
  std::vector<int32_t> selected = RandomDamage(surface, 20, 1);
  // Appends without looking for repeats, so a tetrahedron picked by several methods can stand in
  // the list more than once.
  const auto join = [&](const std::vector<int32_t>& l) { selected.insert(selected.end(), l.begin(), l.end()); };
  join(DamageBySize(tets, surface, 5, f.result.maxTetVolume));
  ScratchSettings s;
  s.count = 6;
  s.length = 0.8f;
  s.width = 0.1f;
  join(ScratchDamage(tets, surface, s));
  DentSettings d;
  d.count = 8;
  d.size = 0.25f;
  join(DentDamage(tets, surface, d));
  NoiseDamageSettings n;
  n.type = 3;
  n.frequency = 60;
  n.onlySurface = true;
  join(NoiseDamage(tets, surface, inner, n));
  DamageCombineSettings combine;
  combine.toGizmo = ScaleMatrix(Point3(0.4f, 0.4f, 0.4f));
  CombineDamage(tets, selected, f.result.sliceTetLists[0], combine);
  // Must follow CombineDamage, which works on the same tetrahedra; the clusters' remove and glue
  // lists are what FinishFirst takes below.
  const DamageClusters clusters = BuildDamageClusters(f.root, tets, true, 10);
  const auto t1 = std::chrono::steady_clock::now();

  // The chain works on a copy, so the scene's mesh stays whole for the next run. The copy is made
  // after t1 and counts as finishing time.
  Mesh result = f.result.mesh, work;
  FinishSettings fs;
  fs.glue = true;
  fs.tension = 0.5f;
  fs.relax = 0.3f;
  fs.absErr = 0.0001f;
  fs.optimize = true;
  fs.mapping = InnerMappingMatrix(Matrix3(), nullptr, 1.0f);
  FinishContext ctx{tets, f.relax, 0, {}, {}};
  FinishFirst(result, work, clusters.remove, clusters.glue, kDamageLevel, fs, ctx);
  const auto t2 = std::chrono::steady_clock::now();
  faces = result.getNumFaces();
  // Counted after t2, so that walking the tetrahedra adds nothing to either time.
  g_damaged = 0;
  for (const Tetrahedron& t : tets) g_damaged += t.HasFlags(TET_DAMAGED);
  return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
}

// Takes the two medians separately, so they may come from different runs. Needs at least one run.
// With seven runs the sorted index is 7 / 2 = 3, the middle one; an even count would give the
// upper of the two middle values.
Times Median(std::vector<Times> runs) {
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::vector<double> a, b;
  for (const Times& t : runs) {
    a.push_back(t.selection);
    b.push_back(t.finishing);
  }
  return {median(a), median(b)};
}

Times g_all, g_one;
double g_fragment = 0;
int g_faces = 0, g_fragmentFaces = 0;

Times RunDamage(benchmark::State& st, size_t threads) {
  // Fetched before the limit is set and before the loop, so the scene's own fragmentation on first
  // use is neither held to the thread count nor timed.
  Fragmented& f = Scene();
  // Holds for the lifetime of this object, that is until RunDamage returns, so the next benchmark
  // starts without it.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  std::vector<Times> runs;
  for (auto _ : st) runs.push_back(DamageRun(f, g_faces));
  return Median(runs);
}

void BM_FragmentStage(benchmark::State& st) {
  std::vector<double> times;
  for (auto _ : st) {
    // Fragment fills the lattice and the root, so each pass needs new ones. They are built before
    // t0: g_fragment leaves them out, while the time the benchmark library reports includes them.
    LatticeData L = bench_sphere::MakeLattice();
    ClusterLevel root;
    const auto t0 = std::chrono::steady_clock::now();
    FragmentResult r = Fragment(bench_sphere::Settings(), bench_sphere::Input(), L, root, {});
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    g_fragmentFaces = r.mesh.getNumFaces();
  }
  // The first pass may also build the sphere inside the timed span, through Input(); taking the
  // median keeps one such slow pass out of the figure.
  std::sort(times.begin(), times.end());
  g_fragment = times[times.size() / 2];
}
void BM_DamageAllCores(benchmark::State& st) { g_all = RunDamage(st, std::thread::hardware_concurrency()); }
void BM_DamageOneCore(benchmark::State& st) { g_one = RunDamage(st, 1); }

// The iteration counts are odd, so each median is a true middle value.
BENCHMARK(BM_FragmentStage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DamageAllCores)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_DamageOneCore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The summary reads globals that the benchmarks fill, so it must come after they have run, and its
// ratios need all three of them.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("\ndamage and finishing, 5000 tetrahedra (%d damaged), 20k-triangle sphere (%d fragment faces -> %d)\n",
              g_damaged, g_fragmentFaces, g_faces);
  std::printf("  fragment stage, %u cores: %.1f ms (median)\n", cores, g_fragment * 1e3);
  // Speed-up is the one-core time over the all-cores time: 80 ms against 20 ms prints 4.00.
  std::printf("  damage selection: %u cores %.1f ms, 1 core %.1f ms, speed-up %.2f\n", cores, g_all.selection * 1e3,
              g_one.selection * 1e3, g_one.selection / g_all.selection);
  std::printf("  finishing chain:  %u cores %.1f ms, 1 core %.1f ms (on the calling thread)\n", cores,
              g_all.finishing * 1e3, g_one.finishing * 1e3);
  // Uses the all-cores times on both sides: 20 ms of selection and 60 ms of finishing beside a 100
  // ms fragment stage print 0.80.
  std::printf("  damage + finishing / fragment stage = %.2f (goal: at most 1.0)\n",
              (g_all.selection + g_all.finishing) / g_fragment);
  benchmark::Shutdown();
  return 0;
}
