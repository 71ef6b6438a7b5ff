// Nearest front-face ray queries on a 100k-triangle sphere: Mesh::IntersectRay
// (face tree) beside Bullet's BVH triangle mesh ray cast (back faces
// filtered) and a plain face-by-face scan, on the same rays. Prints the
// time per query of each and the ratios; goal: at least as fast as Bullet.
#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/geom/random.h"
#include "host/mesh/primitives.h"
#include "host/mesh/ray_bvh.h"

namespace {

// Both the divisor that turns a timed pass into seconds per query and the hit count that the mesh
// and Bullet runs must reach.
constexpr int kRays = 2000;

const Mesh& Sphere() {
  static const Mesh m = [] {
    Mesh s;
    BuildSphereMesh(s, 1.f, 316);  // about 99k triangles
    return s;
  }();
  return m;
}

// Rays from a shell around the sphere towards random points inside it.
const std::vector<Ray>& Rays() {
  static const std::vector<Ray> rays = [] {
    Random r;
    r.srand(3);
    // Maps 0 to -1 and s_rand_max to 1. The fixed seed above repeats the same rays in each run of
    // the program.
    auto u = [&] { return 2.f * float(r.rand()) / float(Random::s_rand_max) - 1.f; };
    std::vector<Ray> out;
    for (int i = 0; i < kRays; ++i) {
      Point3 from = Point3(u(), u(), u()).Normalize() * 3.f;
      // The farthest corner of this cube lies sqrt(0.75), about 0.87, from the centre, inside the
      // unit sphere, so a ray from radius 3 has to hit. The hit checks rely on it.
      Point3 to(u() * 0.5f, u() * 0.5f, u() * 0.5f);
      out.push_back({from, (to - from).Normalize()});
    }
    return out;
  }();
  return rays;
}

std::map<std::string, double>& Best() {
  static std::map<std::string, double> best;
  return best;
}

// Each iteration of the state loop runs body once over the ray set and divides its time by kRays.
// The smallest result is kept under name, also across the repeated calls the library makes to find
// an iteration count.
template <typename F>
void Timed(benchmark::State& state, const char* name, F&& body) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRays;
    // emplace leaves an existing entry alone, so it->second is still the earlier best when fresh
    // is false.
    auto [it, fresh] = Best().emplace(name, s);
    if (!fresh && s < it->second) it->second = s;
  }
  state.SetItemsProcessed(state.iterations() * kRays);
}

void BM_MeshIntersectRay(benchmark::State& state) {
  const Mesh& m = Sphere();
  float at;
  Point3 n;
  m.IntersectRay(Rays()[0], at, n);  // builds the face tree outside the timing
  Timed(state, "mesh", [&] {
    int hits = 0;
    for (const Ray& r : Rays()) hits += m.IntersectRay(r, at, n);
    if (hits != kRays) state.SkipWithError("a ray missed");
  });
}

// Bullet takes the returned fraction as the new limit for later triangles, so the search narrows
// to the nearest hit. Limit and flag belong to one ray; each query needs a new object.
struct NearestFront : btTriangleRaycastCallback {
  NearestFront(const btVector3& a, const btVector3& b) : btTriangleRaycastCallback(a, b, kF_FilterBackfaces) {}
  btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
    hit = true;
    return fraction;  // keep looking only nearer
  }
  bool hit = false;
};

void BM_BulletBvhRaycast(benchmark::State& state) {
  const Mesh& m = Sphere();
  std::vector<int> idx;
  for (const Face& f : m.faces)
    for (DWORD v : f.v) idx.push_back(int(v));
  std::vector<btScalar> pts;
  for (const Point3& p : m.verts) pts.insert(pts.end(), {p.x, p.y, p.z});
  // Bullet stores only pointers to idx and pts, and the shape a pointer to this array, so all
  // three must outlive the shape. Strides are in bytes.
  btTriangleIndexVertexArray array(m.getNumFaces(), idx.data(), 3 * sizeof(int), m.getNumVerts(), pts.data(),
                                   3 * sizeof(btScalar));
  btBvhTriangleMeshShape shape(&array, true);
  Timed(state, "bullet", [&] {
    int hits = 0;
    for (const Ray& r : Rays()) {
      // Rays start 3 from the centre and the far side is at most 4 away, so a segment of length 10
      // passes right through.
      btVector3 from(r.p.x, r.p.y, r.p.z), to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * 10;
      NearestFront cb(from, to);
      shape.performRaycast(&cb, from, to);
      hits += cb.hit;
    }
    if (hits != kRays) state.SkipWithError("a ray missed");
  });
}

void BM_FaceScan(benchmark::State& state) {
  const Mesh& m = Sphere();
  Timed(state, "scan", [&] {
    int hits = 0;
    for (size_t i = 0; i < Rays().size(); i += 20) {  // a sample: the scan is slow
      // An infinite distance lets the first hit win, and UNDEFINED marks a ray without one.
      RayHit best{INFINITY, UNDEFINED, 0, 0}, h;
      for (DWORD f = 0; f < DWORD(m.getNumFaces()); ++f)
        if (IntersectFace(m, f, Rays()[i], h) && h.t < best.t) best = h;
      hits += best.face != UNDEFINED;
    }
    benchmark::DoNotOptimize(hits);
  });
  // Timed divided by 2000 although 100 rays were cast: a pass of 0.1 s is stored as 50 us and
  // becomes 1000 us. The stored value is scaled in place, so this must happen once.
  Best()["scan"] *= 20;  // per query of the sample
}

BENCHMARK(BM_MeshIntersectRay)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BulletBvhRaycast)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FaceScan)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& b = Best();
  // A command-line filter can leave a benchmark out. Returning here keeps operator[] from
  // inserting a zero and dividing by it.
  if (!b.count("mesh") || !b.count("bullet")) return 0;
  std::printf("\n%d triangles, %d rays\n", Sphere().getNumFaces(), kRays);
  std::printf("Mesh::IntersectRay %8.2f us/query   Bullet BVH %8.2f us/query   ratio %.2f (goal >= 1.00)\n",
              b["mesh"] * 1e6, b["bullet"] * 1e6, b["bullet"] / b["mesh"]);
  if (b.count("scan"))
    std::printf("plain face scan    %8.2f us/query   tree speed-up %.0fx\n", b["scan"] * 1e6, b["scan"] / b["mesh"]);
  return 0;
}
