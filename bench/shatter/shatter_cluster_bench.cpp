// The clustering methods on the fragment benchmark's 20k-triangle sphere
// (5,000 tetrahedra), each making about 50 clusters: by texture map (a
// procedural map of white blobs), radial (12 planes), by half (49 cuts),
// point cloud (50 points), and debris layers with crumbs below the point
// cloud; then the glue and finishing chain of the point-cloud level and of the
// debris below it. All
// cores against one, printed beside the fragment stage's own time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>

#include "bench/shatter/sphere_scene.h"
#include "host/bmm/texmap.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/damage/cluster_methods.h"
#include "shatter/engine/finish_chain.h"
#include "shatter/engine/inner_surface.h"

namespace {

// White blobs on a 5 x 5 x 5 grid of the object box in a black ground: one
// region per blob inside the sphere, the black absorbed around them.
class BlobMap : public Texmap {
 public:
  AColor EvalColor(ShadeContext& sc) override {
    // Scales the map coordinates so that one unit is one cell; d below is the offset from the
    // cell's centre, from -0.5 to 0.5 on each axis.
    const Point3 p = sc.UVW(1) * 5.0f;
    const Point3 d(p.x - std::floor(p.x) - 0.5f, p.y - std::floor(p.y) - 0.5f, p.z - std::floor(p.z) - 0.5f);
    // With a radius of 0.3 cells, blobs in neighbouring cells stay 0.4 cells apart and cannot
    // merge. A coordinate of 0.1 on all axes scales to 0.5, a cell centre, and is bright; 0 is a
    // cell corner and is dark.
    const float g = d.Length() < 0.3f ? 0.9f : 0.1f;
    return AColor(g, g, g, 1);
  }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_SUCCEED;
  }
};

using bench_sphere::Fragmented;
using bench_sphere::Scene;

// The object box encloses the unit sphere and the gizmo box adds 0.1 on each side. Its width of
// 2.2 makes a cell of 0.22 a tenth of it.
ClusteringScene MakeScene(Fragmented& f) {
  ClusteringScene s(f.root, f.lattice.tetrahedra);
  s.objectBox = Box3(Point3(-1, -1, -1), Point3(1, 1, 1));
  s.gizmoBox = Box3(Point3(-1.1f, -1.1f, -1.1f), Point3(1.1f, 1.1f, 1.1f));
  s.cellSize = Point3(0.22f, 0.22f, 0.22f);
  return s;
}

// Global because the texture map method stores its address in the settings.
BlobMap g_map;

struct Method {
  const char* name;
  std::function<void(ClusteringSettings&)> set;
};

// The order is part of the interface: BM_Method picks entries by index 0 to 4, and
// BM_GlueAndFinish takes 3 and 4. The names are the keys of g_times and g_clusters, so they must
// differ.
const std::vector<Method>& Methods() {
  static const std::vector<Method> m = {
      {"texture map", [](ClusteringSettings& s) { s.texmap = &g_map, s.texmapOn = true; }},
      {"radial", [](ClusteringSettings& s) { s.radialCount = 12; }},
      {"by half", [](ClusteringSettings& s) { s.halfCount = 49; }},
      {"point cloud", [](ClusteringSettings& s) { s.pcloudCount = 50; }},
      {"debris and crumbs", [](ClusteringSettings& s) { s.pcloudCount = 50, s.amount = 50, s.crumbMax = 4; }},
  };
  return m;
}

// The common start for the methods; each set function then overrides what it needs, as the debris
// entry does when it raises crumbMax to 4.
ClusteringSettings BaseSettings() {
  ClusteringSettings s;
  s.clustersTM.SetScale(Point3(2.4f, 2.4f, 2.4f));
  s.crumbMax = 1;
  return s;
}

struct Result {
  double seconds = 0;
  int clusters = 0;
};

// One run of a method from a fresh tree below the fragments.
Result RunMethod(Fragmented& f, const Method& m) {
  ClusteringSettings s = BaseSettings();
  m.set(s);
  // Drops the levels an earlier run left below the shared root, so that each run starts from the
  // bare fragments.
  f.root.ClearChildren();
  const ClusteringScene scene = MakeScene(f);
  uint32_t mask = 1;
  const auto t0 = std::chrono::steady_clock::now();
  RunClusteringMethods(scene, s, mask);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Looks the level up by mask and counts after the clock has stopped. The level has to exist, as
  // the pointer is used directly.
  return {seconds, f.root.FindLevel(mask, false)->NumClusters()};
}

// Sorts its own copy. An even count gives the upper of the two middle values, so 1, 2, 3, 4 yields
// 3; an empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::map<std::string, std::pair<double, double>> g_times;  // all cores, one core
std::map<std::string, int> g_clusters;
// Seconds, printed as milliseconds. A value stays 0 when its benchmark was filtered out.
double g_fragment = 0, g_finishAll = 0, g_finishOne = 0, g_debrisAll = 0, g_debrisOne = 0;

void BM_FragmentStage(benchmark::State& st) {
  std::vector<double> times;
  for (auto _ : st) {
    // Lattice and root are new in each iteration and made before the clock starts, so only
    // Fragment itself is measured.
    LatticeData L = bench_sphere::MakeLattice();
    ClusterLevel root;
    const auto t0 = std::chrono::steady_clock::now();
    FragmentResult r = Fragment(bench_sphere::Settings(), bench_sphere::Input(), L, root, {});
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  g_fragment = Median(times);
}

// The first argument is the index into Methods(), the second is 1 for a single core. The medians
// come from RunMethod's own clock, which leaves out clearing the tree that the library's time
// includes.
void BM_Method(benchmark::State& st) {
  const Method& m = Methods()[size_t(st.range(0))];
  const bool one = st.range(1) != 0;
  // The limit holds for as long as this object lives, here to the end of the function, and so
  // covers the runs in the loop.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                            one ? 1 : std::thread::hardware_concurrency());
  std::vector<double> times;
  for (auto _ : st) {
    const Result r = RunMethod(Scene(), m);
    times.push_back(r.seconds);
    g_clusters[m.name] = r.clusters;
  }
  st.SetLabel(m.name);
  (one ? g_times[m.name].second : g_times[m.name].first) = Median(times);
}

// Glue and finishing of the point-cloud level (and of the debris below it).
void BM_GlueAndFinish(benchmark::State& st) {
  const bool one = st.range(0) != 0, debris = st.range(1) != 0;
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                            one ? 1 : std::thread::hardware_concurrency());
  Fragmented& f = Scene();
  // An untimed run that leaves its cluster tree below f.root for the loop to work on.
  RunMethod(f, Methods()[debris ? 4 : 3]);
  // The bits must name the level that the chosen method has just made: 33 for the point cloud, 225
  // with debris and crumbs.
  const uint32_t mask = debris ? 1 | 32 | 64 | 128 : 1 | 32;
  ClusterLevel* level = f.root.FindLevel(mask, false);
  // These pointers refer to clusters in the tree, so the tree must not be rebuilt while the loop
  // uses them.
  std::vector<Cluster*> glue;
  for (Cluster& c : level->GetClusters()) glue.push_back(&c);
  std::vector<double> times;
  for (auto _ : st) {
    // Each iteration finishes a new copy of the fragment mesh, made before the clock starts, so no
    // run works on an already finished one.
    Mesh result = f.result.mesh, work;
    FinishSettings fs;
    fs.glue = true;
    fs.tension = 0.5f;
    fs.relax = 0.3f;
    fs.absErr = 0.0001f;
    fs.mapping = InnerMappingMatrix(Matrix3(), nullptr, 1.0f);
    FinishContext ctx{f.lattice.tetrahedra, f.relax, 0, {}, {}};
    const auto t0 = std::chrono::steady_clock::now();
    FinishFirst(result, work, {}, glue, mask, fs, ctx);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  (debris ? (one ? g_debrisOne : g_debrisAll) : (one ? g_finishOne : g_finishAll)) = Median(times);
}

BENCHMARK(BM_FragmentStage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Method)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// Here the first argument is the single-core flag and the second selects debris, unlike BM_Method,
// where the core flag comes second.
BENCHMARK(BM_GlueAndFinish)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("\nclustering, 5000 tetrahedra of the 20k-triangle sphere (medians)\n");
  std::printf("  fragment stage, %u cores: %.1f ms\n", cores, g_fragment * 1e3);
  for (const Method& m : Methods()) {
    // operator[] adds a zero pair for a method that was filtered out; the guards below then print
    // 0.00 instead of dividing by zero.
    const auto [all, one] = g_times[m.name];
    // With 20 ms on all cores, 80 ms on one and a fragment stage of 40 ms, this prints a speed-up
    // of 4.00 and a share of 0.50.
    std::printf("  %-18s %3d clusters: %u cores %7.1f ms, 1 core %7.1f ms, speed-up %.2f, / fragment stage %.2f\n",
                m.name, g_clusters[m.name], cores, all * 1e3, one * 1e3, all > 0 ? one / all : 0.0,
                g_fragment > 0 ? all / g_fragment : 0.0);
  }
  std::printf("  glue and finishing, point cloud: %u cores %.1f ms, 1 core %.1f ms\n", cores, g_finishAll * 1e3,
              g_finishOne * 1e3);
  std::printf("  glue and finishing, with debris and crumbs: %u cores %.1f ms, 1 core %.1f ms\n", cores,
              g_debrisAll * 1e3, g_debrisOne * 1e3);
  benchmark::Shutdown();
  return 0;
}
