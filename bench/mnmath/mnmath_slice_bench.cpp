// Plane cuts of a closed ~100k-triangle mesh: copy the mesh, cut it, cap the
// opening. Ours (MNMesh::Slice + FillInBorders) beside CGAL's
// Polygon_mesh_processing::clip with clip_volume (which also closes the cut),
// on the same mesh and the same planes, in alternating rounds. Every piece of
// both is checked: a closed shell, and the two sides' volumes equal. Our cap
// is one polygon per opening, CGAL's is triangulated with exact predicates,
// so the face counts differ; both are printed. Without CGAL the peer is a
// plain single-threaded clip of a triangle soup (no topology, no cap, no
// check).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/ratio_reporter.h"
#include "host/geom/random.h"
#include "host/mnmath/mnmesh.h"

#ifdef KV_BENCH_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

struct Plane { Point3 n; float d; };

constexpr int kRounds = kvbench::kRounds;
// The two sides' pieces must agree on their volume to this share of the sphere's.
constexpr double kVolumeShare = 1e-5;

// Planes per round (KV_BENCH_PLANES spread over the rounds).
int PlanesPerRound() {
  const char* s = std::getenv("KV_BENCH_PLANES");
  const int n = s ? std::atoi(s) : 200;
  return std::max(1, (n > 0 ? n : 200) / kRounds);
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

double SphereVolume() {
  static const double v = [] {
    const Sphere& s = Input();
    double sum = 0;
    for (const auto& t : s.tris) {
      const Point3 a = s.pts[size_t(t[0])], b = s.pts[size_t(t[1])], c = s.pts[size_t(t[2])];
      sum += double(a % (b ^ c)) / 6.0;
    }
    return sum;
  }();
  return v;
}

const std::vector<Plane>& Planes() {
  static std::vector<Plane> planes = [] {
    Random r;
    r.srand(20240611);
    std::vector<Plane> out;
    for (int i = 0, n = PlanesPerRound() * kRounds; i < n; ++i) {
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

// Per plane: the volume of our piece (the peer compares with it).
std::vector<double> g_oursVolume;
// Face counts summed over all checked pieces.
double g_oursPolygons = 0, g_oursTriangles = 0, g_peerTriangles = 0;
int g_oursPieces = 0, g_peerPieces = 0;

// A closed polygon mesh: every live edge has a face on both sides. Its volume
// by a fan over each polygon (the caps are flat).
bool CheckPiece(const MNMesh& m, double& volume, std::string& why) {
  if (std::string t = m.CheckTopology(); !t.empty()) return why = "topology: " + t, false;
  for (int e = 0; e < m.ENum(); ++e)
    if (!m.E(e)->GetFlag(MN_DEAD) && m.E(e)->f2 < 0) return why = "our piece is open", false;
  volume = 0;
  for (int f = 0; f < m.FNum(); ++f) {
    const MNFace& fc = *m.F(f);
    if (fc.GetFlag(MN_DEAD)) continue;
    g_oursPolygons += 1;
    g_oursTriangles += fc.deg - 2;
    for (int k = 1; k + 1 < fc.deg; ++k)
      volume += double(m.P(fc.vtx[0]) % (m.P(fc.vtx[k]) ^ m.P(fc.vtx[k + 1]))) / 6.0;
  }
  return true;
}

void BM_MNMeshSlice(benchmark::State& st) {
  static const MNMesh base = ToMN(Input());
  static int round = 0;
  const auto& planes = Planes();
  g_oursVolume.resize(planes.size(), 0);
  const int n = PlanesPerRound();
  for (auto _ : st) {
    std::string why;
    for (int k = 0; k < n && why.empty(); ++k) {
      const size_t i = size_t(round * n + k);
      const Plane& p = planes[i];
      MNMesh m(base);
      m.Slice(p.n, p.d, 1e-6f, false, true);
      m.FillInBorders();
      st.PauseTiming();
      if (CheckPiece(m, g_oursVolume[i], why)) ++g_oursPieces;
      st.ResumeTiming();
    }
    if (!why.empty()) st.SkipWithError(why.c_str());
  }
  ++round;
}

#ifdef KV_BENCH_HAVE_CGAL
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SM = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

SM ToSM(const Sphere& s) {
  SM m;
  std::vector<SM::Vertex_index> vi;
  for (auto& p : s.pts) vi.push_back(m.add_vertex(K::Point_3(p.x, p.y, p.z)));
  for (auto& t : s.tris) m.add_face(vi[size_t(t[0])], vi[size_t(t[1])], vi[size_t(t[2])]);
  return m;
}

void BM_Peer(benchmark::State& st) {
  static const SM base = ToSM(Input());
  static int round = 0;
  const auto& planes = Planes();
  const int n = PlanesPerRound();
  for (auto _ : st) {
    std::string why;
    for (int k = 0; k < n && why.empty(); ++k) {
      const size_t i = size_t(round * n + k);
      const Plane& p = planes[i];
      SM m(base);
      // CGAL keeps the side on the negative side of the plane: flip it so both
      // keep N·X >= d.
      PMP::clip(m, K::Plane_3(-p.n.x, -p.n.y, -p.n.z, p.d), CGAL::parameters::clip_volume(true));
      st.PauseTiming();
      const double v = CGAL::is_closed(m) ? CGAL::to_double(PMP::volume(m)) : -1;
      if (v < 0) why = "the peer's piece is open";
      else if (std::fabs(v - g_oursVolume[i]) > kVolumeShare * SphereVolume())
        why = "plane " + std::to_string(i) + ": volumes " + std::to_string(v) + " (peer) and " +
              std::to_string(g_oursVolume[i]) + " (ours)";
      g_peerTriangles += double(m.number_of_faces());
      ++g_peerPieces;
      st.ResumeTiming();
    }
    if (!why.empty()) st.SkipWithError(why.c_str());
  }
  ++round;
}
const char* kPeer = "CGAL Polygon_mesh_processing::clip (clip_volume)";
#else
// Plain clip of each triangle against the plane, written to a new soup.
void BM_Peer(benchmark::State& st) {
  static int round = 0;
  const Sphere& s = Input();
  const auto& planes = Planes();
  const int n = PlanesPerRound();
  for (auto _ : st) {
    for (int k = 0; k < n; ++k) {
      const Plane& p = planes[size_t(round * n + k)];
      std::vector<Point3> out;
      for (auto& t : s.tris) {
        Point3 c[3] = {s.pts[size_t(t[0])], s.pts[size_t(t[1])], s.pts[size_t(t[2])]};
        Point3 poly[4];
        int m = 0;
        for (int q = 0; q < 3; ++q) {
          const Point3 &a = c[q], &b = c[(q + 1) % 3];
          float sa = (a % p.n) - p.d, sb = (b % p.n) - p.d;
          if (sa >= 0) poly[m++] = a;
          if ((sa < 0) != (sb < 0)) poly[m++] = a + (b - a) * (sa / (sa - sb));
        }
        for (int q = 1; q + 1 < m; ++q) { out.push_back(poly[0]); out.push_back(poly[q]); out.push_back(poly[q + 1]); }
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  ++round;
}
const char* kPeer = "plain single-threaded triangle-soup clip (CGAL not found)";
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kvbench::RegisterAlternating("BM_MNMeshSlice", BM_MNMeshSlice, "BM_Peer", BM_Peer);
  const int n = PlanesPerRound();
  kvbench::RatioReporter reporter("BM_MNMeshSlice", "BM_Peer",
                                  std::to_string(n) + " cuts and caps of a " + std::to_string(Input().tris.size()) +
                                      "-triangle sphere per round",
                                  "");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  std::printf("  peer: %s\n", kPeer);
  if (g_oursPieces)
    std::printf("  ours: %.0f polygons (%.0f as triangles) per piece, %d pieces checked closed\n",
                g_oursPolygons / g_oursPieces, g_oursTriangles / g_oursPieces, g_oursPieces);
  if (g_peerPieces)
    std::printf("  peer: %.0f triangles per piece, %d pieces checked closed, volumes equal to ours\n",
                g_peerTriangles / g_peerPieces, g_peerPieces);
  benchmark::Shutdown();
  return 0;
}
