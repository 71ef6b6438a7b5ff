// The fragment stage on a 20k-triangle sphere and a lattice of 5,000
// tetrahedra, beside a peer that does the same cutting with CGAL: every
// tetrahedron that crosses the surface is intersected with the part of the
// sphere it can reach (a closed slab, as ours cuts from), by CGAL's
// corefinement, in parallel with TBB like ours. Both results are checked:
// every fragment a closed shell and the fragments' total volume the
// sphere's. The two run in alternating rounds; the figures are medians with
// their spread. Ours is timed for the whole stage (tetrahedra, their
// classification, cuts, caps, whole inner tetrahedra, the output mesh); the
// peer is handed the classification and timed for its slabs and cuts.
// Ours on one core is timed too, for the speed-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "bench/common/ratio_reporter.h"
#include "bench/shatter/sphere_scene.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/classify.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/fragment.h"
#include "shatter/engine/lattice.h"
#include "shatter/engine/mesh_adapters.h"

#ifdef KV_BENCH_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using bench_sphere::Input;
using bench_sphere::MakeLattice;
using bench_sphere::Settings;

// Both results must hold the sphere's volume to this share of it.
constexpr double kVolumeShare = 1e-5;

double TriangleVolume(const Point3& a, const Point3& b, const Point3& c) {
  return (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
          double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) / 6.0;
}

double InputVolume() {
  static const double v = [] {
    double sum = 0;
    for (const Face& f : Input().faces) sum += TriangleVolume(Input().verts[f.v[0]], Input().verts[f.v[1]], Input().verts[f.v[2]]);
    return sum;
  }();
  return v;
}

using Corners = std::array<Point3, 4>;

// What both sides must produce, worked out once: the corners of the
// tetrahedra crossing the surface and the volume of those inside it.
struct Work {
  std::vector<Corners> crossing;
  double insideVolume = 0;
  int inside = 0, tetrahedra = 0;
};

const Work& TheWork() {
  static const Work w = [] {
    Work out;
    LatticeData L = MakeLattice();
    ClusterLevel root;
    Fragment(Settings(), Input(), L, root, {});  // world positions; classification cached in the lattice
    const MeshSurfaceQuery query(Input());
    out.tetrahedra = int(L.tetrahedra.size());
    for (Tetrahedron& t : L.tetrahedra) {
      Corners c;
      for (size_t k = 0; k < 4; ++k) c[k] = t.corners[k]->worldPos;
      const int side = ClassifyTetrahedron(t, query, Settings().tolerance);
      if (side == 0) out.crossing.push_back(c);
      if (side > 0) {
        ++out.inside;
        for (const int* fc : TetFaceCorners) out.insideVolume += TriangleVolume(c[size_t(fc[0])], c[size_t(fc[1])], c[size_t(fc[2])]);
      }
    }
    return out;
  }();
  return w;
}

struct Figures {
  int faces = 0;
  double volume = 0;
};
std::map<std::string, Figures> g_figures;
double g_oneCore = 0, g_allCores = 0;

// Every fragment a closed, consistently oriented shell; the total volume.
bool CheckOurs(Mesh& m, Figures& f, std::string& why) {
  FaceDataChanel* ch = GetFaceDataChanel(m);
  if (!ch) return why = "no face data channel", false;
  std::map<uint32_t, std::map<std::pair<DWORD, DWORD>, int>> edges;
  for (int i = 0; i < m.getNumFaces(); ++i) {
    const Face& fc = m.faces[size_t(i)];
    auto& e = edges[ch->Records()[size_t(i)].tetrahedron];
    for (int k = 0; k < 3; ++k) {
      ++e[{fc.v[k], fc.v[(k + 1) % 3]}];
      --e[{fc.v[(k + 1) % 3], fc.v[k]}];
    }
    f.volume += TriangleVolume(m.verts[fc.v[0]], m.verts[fc.v[1]], m.verts[fc.v[2]]);
  }
  for (const auto& [tet, e] : edges)
    for (const auto& [edge, balance] : e)
      if (balance != 0) return why = "fragment " + std::to_string(tet) + " is not closed", false;
  f.faces = m.getNumFaces();
  return true;
}

double RunOurs(benchmark::State& st, size_t threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  double seconds = 0;
  for (auto _ : st) {
    LatticeData L = MakeLattice();
    ClusterLevel root;
    const auto t0 = std::chrono::steady_clock::now();
    FragmentResult r = Fragment(Settings(), Input(), L, root, {});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    st.PauseTiming();
    Figures f;
    std::string why;
    if (r.status != FragmentStatus::Done) why = "fragmenting failed";
    else if (CheckOurs(r.mesh, f, why) && std::fabs(f.volume - InputVolume()) > kVolumeShare * InputVolume())
      why = "the fragments hold " + std::to_string(f.volume) + " of " + std::to_string(InputVolume());
    g_figures["ours"] = f;
    if (!why.empty()) {
      st.SkipWithError(why.c_str());
      break;
    }
    st.ResumeTiming();
  }
  return seconds;
}

void BM_Fragment(benchmark::State& st) { g_allCores = RunOurs(st, std::thread::hardware_concurrency()); }
void BM_FragmentOneCore(benchmark::State& st) { g_oneCore = RunOurs(st, 1); }

#ifdef KV_BENCH_HAVE_CGAL
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SM = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
const char* kPeer = "CGAL corefinement intersection of each crossing tetrahedron with its slab, TBB";

SM BaseMesh() {
  SM m;
  std::vector<SM::Vertex_index> vi;
  for (const Point3& p : Input().verts) vi.push_back(m.add_vertex(K::Point_3(p.x, p.y, p.z)));
  for (const Face& f : Input().faces) m.add_face(vi[f.v[0]], vi[f.v[1]], vi[f.v[2]]);
  return m;
}

SM TetMesh(const Corners& c) {
  SM m;
  SM::Vertex_index v[4];
  for (size_t k = 0; k < 4; ++k) v[k] = m.add_vertex(K::Point_3(c[k].x, c[k].y, c[k].z));
  // With the lattice's orientation (a negative triple product) the faces of
  // TetFaceCorners run counter-clockwise seen from outside.
  for (const int* fc : TetFaceCorners) m.add_face(v[fc[0]], v[fc[1]], v[fc[2]]);
  return m;
}

// Closed slabs of the sphere between planes x = a and x = a + W, in two
// families half a width apart, W twice the largest extent of a crossing
// tetrahedron along x: every tetrahedron lies inside a slab of one of them.
struct Slabs {
  double lo = 0, width = 0;
  std::vector<SM> family[2];
  std::vector<int> slabOf;  // per crossing tetrahedron: family * count + slab
  int count = 0;

  double Start(int fam, int k) const { return lo + 0.5 * width * fam + width * k; }
};

// The span of a tetrahedron along x.
std::pair<double, double> SpanX(const Corners& c) {
  double a = c[0].x, b = c[0].x;
  for (const Point3& p : c) a = std::min(a, double(p.x)), b = std::max(b, double(p.x));
  return {a, b};
}

Slabs MakeSlabs(const SM& base, const Work& w) {
  Slabs s;
  double extent = 0, lo = 1e30, hi = -1e30;
  for (const Point3& p : Input().verts) lo = std::min(lo, double(p.x)), hi = std::max(hi, double(p.x));
  for (const Corners& c : w.crossing) {
    const auto [a, b] = SpanX(c);
    extent = std::max(extent, b - a);
  }
  s.width = 2 * extent + 1e-3;
  s.lo = lo - 0.25 * s.width;
  s.count = int(std::ceil((hi - s.lo) / s.width)) + 1;
  std::vector<char> used(size_t(2 * s.count), 0);
  for (const Corners& c : w.crossing) {
    const auto [a, b] = SpanX(c);
    int pick = -1;
    for (int fam = 0; fam < 2 && pick < 0; ++fam) {
      const int k = int(std::floor((a - s.Start(fam, 0)) / s.width));
      if (k >= 0 && k < s.count && a >= s.Start(fam, k) && b <= s.Start(fam, k) + s.width) pick = fam * s.count + k;
    }
    s.slabOf.push_back(pick);
    if (pick >= 0) used[size_t(pick)] = 1;
  }
  for (auto& f : s.family) f.resize(size_t(s.count));
  tbb::parallel_for(0, 2 * s.count, [&](int i) {
    if (!used[size_t(i)]) return;
    const int fam = i / s.count, k = i % s.count;
    SM m(base);
    // clip keeps the negative side of each plane: x >= start, then x <= start + W.
    PMP::clip(m, K::Plane_3(-1, 0, 0, s.Start(fam, k)), CGAL::parameters::clip_volume(true));
    PMP::clip(m, K::Plane_3(1, 0, 0, -(s.Start(fam, k) + s.width)), CGAL::parameters::clip_volume(true));
    s.family[size_t(fam)][size_t(k)] = std::move(m);
  });
  return s;
}

void BM_Peer(benchmark::State& st) {
  static const SM base = BaseMesh();
  const Work& w = TheWork();
  for (auto _ : st) {
    const Slabs slabs = MakeSlabs(base, w);
    std::vector<SM> pieces(w.crossing.size());
    std::atomic<int> failed{0};
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, w.crossing.size(), 1),
        [&](const tbb::blocked_range<size_t>& r) {
          for (size_t i = r.begin(); i != r.end(); ++i) {
            const int s = slabs.slabOf[i];
            SM part(s >= 0 ? slabs.family[size_t(s / slabs.count)][size_t(s % slabs.count)] : base);
            SM tet = TetMesh(w.crossing[i]);
            if (!PMP::corefine_and_compute_intersection(part, tet, pieces[i])) ++failed;
          }
        },
        tbb::auto_partitioner());
    st.PauseTiming();
    Figures f;
    f.faces = 4 * w.inside;
    f.volume = w.insideVolume;
    std::string why = failed ? std::to_string(failed.load()) + " intersections failed" : "";
    for (const SM& m : pieces) {
      if (m.number_of_faces() == 0) continue;  // a grazing tetrahedron
      if (!CGAL::is_closed(m) && why.empty()) why = "a piece is not closed";
      f.faces += int(m.number_of_faces());
      f.volume += CGAL::to_double(PMP::volume(m));
    }
    if (why.empty() && std::fabs(f.volume - InputVolume()) > kVolumeShare * InputVolume())
      why = "the pieces hold " + std::to_string(f.volume) + " of " + std::to_string(InputVolume());
    g_figures["peer"] = f;
    if (!why.empty()) {
      st.SkipWithError(why.c_str());
      break;
    }
    st.ResumeTiming();
  }
}
#else
const char* kPeer = "(CGAL not installed: no peer)";
void BM_Peer(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(g_figures);
  st.SkipWithError("CGAL is not installed");
}
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheWork();  // outside the timed runs
  kvbench::RegisterAlternating("BM_Fragment", BM_Fragment, "BM_Peer", BM_Peer);
  benchmark::RegisterBenchmark("BM_FragmentOneCore", BM_FragmentOneCore)->Unit(benchmark::kMillisecond)->Iterations(1);
  const unsigned cores = std::thread::hardware_concurrency();
  kvbench::RatioReporter reporter("BM_Fragment", "BM_Peer",
                                  "fragment stage, " + std::to_string(TheWork().tetrahedra) + " tetrahedra (" +
                                      std::to_string(TheWork().crossing.size()) + " crossing), 20k-triangle sphere, " +
                                      std::to_string(cores) + " cores",
                                  "");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  std::printf("  peer: %s\n", kPeer);
  for (const auto& [side, f] : g_figures)
    std::printf("  %s: %d faces, volume %.6f (sphere %.6f)\n", side.c_str(), f.faces, f.volume, InputVolume());
  if (g_allCores > 0)
    std::printf("  ours on 1 core %.1f ms: speed-up %.2f on %u cores\n", g_oneCore * 1e3, g_oneCore / g_allCores, cores);
  benchmark::Shutdown();
  return 0;
}
