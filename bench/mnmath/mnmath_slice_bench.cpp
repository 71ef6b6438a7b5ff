// Time per plane cut of a closed ~100k-triangle mesh: copy the mesh, cut it,
// cap the opening. Ours (MNMesh::Slice + FillInBorders) beside CGAL's
// Polygon_mesh_processing::clip with clip_volume (which also closes the cut),
// on the same mesh and the same planes. Without CGAL the peer is a plain
// single-threaded clip of a triangle soup (no topology, no cap).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/geom/random.h"
#include "host/mnmath/mnmesh.h"

#ifdef KV_BENCH_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

struct Plane { Point3 n; float d; };

int PlaneCount() {
  const char* s = std::getenv("KV_BENCH_PLANES");
  int n = s ? std::atoi(s) : 1000;
  return n > 0 ? n : 1000;
}

// A UV sphere of radius 1 with 316 segments: 99,224 triangles.
struct Sphere {
  std::vector<Point3> pts;
  std::vector<std::array<int, 3>> tris;
  Sphere(int segs = 316) {
    int rings = segs / 2;
    pts.emplace_back(0.f, 0.f, -1.f);
    for (int j = 1; j < rings; ++j) {
      double th = M_PI * j / rings - M_PI / 2;
      for (int i = 0; i < segs; ++i) {
        double ph = 2 * M_PI * i / segs;
        pts.emplace_back(std::cos(th) * std::cos(ph), std::cos(th) * std::sin(ph), std::sin(th));
      }
    }
    pts.emplace_back(0.f, 0.f, 1.f);
    int top = int(pts.size()) - 1;
    auto id = [&](int ring, int i) { return 1 + (ring - 1) * segs + (i % segs); };
    for (int i = 0; i < segs; ++i) tris.push_back({0, id(1, i + 1), id(1, i)});
    for (int j = 1; j + 1 < rings; ++j)
      for (int i = 0; i < segs; ++i) {
        tris.push_back({id(j, i), id(j, i + 1), id(j + 1, i + 1)});
        tris.push_back({id(j, i), id(j + 1, i + 1), id(j + 1, i)});
      }
    for (int i = 0; i < segs; ++i) tris.push_back({top, id(rings - 1, i), id(rings - 1, i + 1)});
  }
};

const Sphere& Input() { static Sphere s; return s; }

const std::vector<Plane>& Planes() {
  static std::vector<Plane> planes = [] {
    Random r;
    r.srand(20240611);
    std::vector<Plane> out;
    for (int i = 0, n = PlaneCount(); i < n; ++i) {
      Point3 nn(r.getf(2.f) - 1.f, r.getf(2.f) - 1.f, r.getf(2.f) - 1.f);
      if (nn.Length() < 1e-3f) nn = Point3::ZAxis;
      out.push_back({nn.Normalize(), r.getf(1.6f) - 0.8f});
    }
    return out;
  }();
  return planes;
}

MNMesh ToMN(const Sphere& s) {
  MNMesh m;
  m.setNumVerts(int(s.pts.size()));
  for (size_t i = 0; i < s.pts.size(); ++i) m.P(int(i)) = s.pts[i];
  for (auto& t : s.tris) m.AddTri(t[0], t[1], t[2]);
  m.FillInMesh();
  return m;
}

double g_ours = 0, g_peer = 0;

void BM_MNMeshSlice(benchmark::State& st) {
  const MNMesh base = ToMN(Input());
  const auto& planes = Planes();
  size_t i = 0;
  double total = 0;
  for (auto _ : st) {
    const Plane& p = planes[i++ % planes.size()];
    auto t0 = std::chrono::steady_clock::now();
    MNMesh m(base);
    m.Slice(p.n, p.d, 1e-6f, false, true);
    m.FillInBorders();
    benchmark::DoNotOptimize(m.FNum());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_ours = total / double(i);
}

#ifdef KV_BENCH_HAVE_CGAL
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SM = CGAL::Surface_mesh<K::Point_3>;

SM ToSM(const Sphere& s) {
  SM m;
  std::vector<SM::Vertex_index> vi;
  for (auto& p : s.pts) vi.push_back(m.add_vertex(K::Point_3(p.x, p.y, p.z)));
  for (auto& t : s.tris) m.add_face(vi[size_t(t[0])], vi[size_t(t[1])], vi[size_t(t[2])]);
  return m;
}

void BM_Peer(benchmark::State& st) {
  const SM base = ToSM(Input());
  const auto& planes = Planes();
  size_t i = 0;
  double total = 0;
  namespace PMP = CGAL::Polygon_mesh_processing;
  for (auto _ : st) {
    const Plane& p = planes[i++ % planes.size()];
    auto t0 = std::chrono::steady_clock::now();
    SM m(base);
    // CGAL keeps the side on the negative side of the plane: flip it so both
    // keep N·X >= d.
    PMP::clip(m, K::Plane_3(-p.n.x, -p.n.y, -p.n.z, p.d), CGAL::parameters::clip_volume(true));
    benchmark::DoNotOptimize(m.number_of_faces());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_peer = total / double(i);
}
const char* kPeer = "CGAL Polygon_mesh_processing::clip (clip_volume)";
#else
// Plain clip of each triangle against the plane, written to a new soup.
void BM_Peer(benchmark::State& st) {
  const Sphere& s = Input();
  const auto& planes = Planes();
  size_t i = 0;
  double total = 0;
  for (auto _ : st) {
    const Plane& p = planes[i++ % planes.size()];
    auto t0 = std::chrono::steady_clock::now();
    std::vector<Point3> out;
    for (auto& t : s.tris) {
      Point3 c[3] = {s.pts[size_t(t[0])], s.pts[size_t(t[1])], s.pts[size_t(t[2])]};
      Point3 poly[4];
      int n = 0;
      for (int k = 0; k < 3; ++k) {
        const Point3 &a = c[k], &b = c[(k + 1) % 3];
        float sa = (a % p.n) - p.d, sb = (b % p.n) - p.d;
        if (sa >= 0) poly[n++] = a;
        if ((sa < 0) != (sb < 0)) poly[n++] = a + (b - a) * (sa / (sa - sb));
      }
      for (int k = 1; k + 1 < n; ++k) { out.push_back(poly[0]); out.push_back(poly[k]); out.push_back(poly[k + 1]); }
    }
    benchmark::DoNotOptimize(out.data());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_peer = total / double(i);
}
const char* kPeer = "plain single-threaded triangle-soup clip (CGAL not found)";
#endif

}  // namespace

BENCHMARK(BM_MNMeshSlice)->Iterations(PlaneCount())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer)->Iterations(PlaneCount())->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%zu triangles, %d planes\n", Input().tris.size(), PlaneCount());
  std::printf("MNMesh::Slice + cap:  %.3f ms per slice\n", g_ours * 1e3);
  std::printf("%s:  %.3f ms per slice\n", kPeer, g_peer * 1e3);
  if (g_ours > 0) std::printf("ratio peer/ours: %.2f\n", g_peer / g_ours);
  return 0;
}
