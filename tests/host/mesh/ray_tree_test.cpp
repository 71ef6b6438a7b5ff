// The face tree answers exactly what a face-by-face scan answers.
#include <gtest/gtest.h>

#include <thread>

#include "host/geom/random.h"
#include "host/mesh/primitives.h"
#include "host/mesh/ray_bvh.h"
#include "mesh_fixtures.h"

namespace {

bool Scan(const Mesh& m, const Ray& r, RayHit& best) {
  bool hit = false;
  best.t = INFINITY;
  for (DWORD f = 0; f < DWORD(m.getNumFaces()); ++f) {
    RayHit h;
    if (IntersectFace(m, f, r, h) && h.t < best.t) {
      best = h;
      hit = true;
    }
  }
  return hit;
}

float Uniform(Random& r, float lo, float hi) { return lo + (hi - lo) * float(r.rand()) / float(Random::s_rand_max); }

std::vector<Ray> RandomRays(int n, float spread, unsigned seed) {
  Random r;
  r.srand(seed);
  std::vector<Ray> rays;
  for (int i = 0; i < n; ++i) {
    Ray ray{{Uniform(r, -spread, spread), Uniform(r, -spread, spread), Uniform(r, -spread, spread)},
            {Uniform(r, -1, 1), Uniform(r, -1, 1), Uniform(r, -1, 1)}};
    rays.push_back(ray);
  }
  return rays;
}

void ExpectSameAsScan(const Mesh& m, const std::vector<Ray>& rays) {
  int hits = 0;
  for (const Ray& r : rays) {
    RayHit want;
    bool expect = Scan(m, r, want);
    float at;
    Point3 n, bary;
    DWORD fi;
    ASSERT_EQ(bool(m.IntersectRay(r, at, n, fi, bary)), expect);
    if (!expect) continue;
    ++hits;
    EXPECT_EQ(fi, want.face);
    EXPECT_EQ(at, float(want.t));
  }
  EXPECT_GT(hits, 0);
}

TEST(RayTree, MatchesTheScanOnRandomRays) {
  Mesh sphere, torus;
  BuildSphereMesh(sphere, 1.f, 40);
  BuildTorusMesh(torus, 2.f, 0.7f, 40, 20);
  ExpectSameAsScan(sphere, RandomRays(2000, 3.f, 11));
  ExpectSameAsScan(torus, RandomRays(2000, 4.f, 12));
}

TEST(RayTree, ExactEdgeAndVertexHitsGoToTheLowestFace) {
  Mesh grid;
  BuildPlaneMesh(grid, 10.f, 10.f, 10, 10);  // unit cells, vertices on integers
  std::vector<Ray> rays;
  for (float x = -5.f; x <= 5.f; x += 0.5f)
    for (float y = -5.f; y <= 5.f; y += 0.5f) rays.push_back({{x, y, 3.f}, {0.f, 0.f, -1.f}});
  ExpectSameAsScan(grid, rays);
}

TEST(RayTree, FollowsInvalidatedGeometry) {
  Mesh grid;
  BuildPlaneMesh(grid, 10.f, 10.f, 10, 10);
  float at;
  Point3 n;
  const Ray down{{0.2f, 0.3f, 5.f}, {0.f, 0.f, -1.f}};
  ASSERT_TRUE(grid.IntersectRay(down, at, n));
  EXPECT_FLOAT_EQ(at, 5.f);
  for (Point3& p : grid.verts) p.z = 2.f;
  grid.InvalidateGeomCache();
  ASSERT_TRUE(grid.IntersectRay(down, at, n));
  EXPECT_FLOAT_EQ(at, 3.f);
  BitArray del(grid.getNumFaces());
  del.SetAll();
  grid.DeleteFaceSet(del);
  EXPECT_FALSE(grid.IntersectRay(down, at, n));
}

TEST(RayTree, ConcurrentQueriesAgree) {
  Mesh sphere;
  BuildSphereMesh(sphere, 1.f, 48);
  const std::vector<Ray> rays = RandomRays(400, 3.f, 5);
  std::vector<std::vector<float>> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (const Ray& r : rays) {
        float at = -1;
        Point3 n;
        results[size_t(t)].push_back(sphere.IntersectRay(r, at, n) ? at : -1.f);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(results[size_t(t)], results[0]);
}

}  // namespace
