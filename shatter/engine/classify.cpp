/*
 * Tells on which side of the input mesh a tetrahedron lies, or that the surface cuts it. A
 * tetrahedron asks its edges, an edge asks its end points, and a point counts surface hits along
 * vertical rays. Results are cached in the shared points and edges, with atomic flags announcing
 * when they may be read without the lock.
 */
#include "shatter/engine/classify.h"

#include <algorithm>
#include <atomic>

#include "shatter/engine/lattice.h"

tbb::spin_mutex RayQueryMutex;

namespace {

bool FlagsSet(const uint32_t& flags, uint32_t bit) {
  return (std::atomic_ref<uint32_t>(const_cast<uint32_t&>(flags)).load(std::memory_order_acquire) & bit) != 0;
}
void SetFlagsRelease(uint32_t& flags, uint32_t bits) {
  std::atomic_ref<uint32_t>(flags).fetch_or(bits, std::memory_order_release);
}
void ClearFlagsRelaxed(uint32_t& flags, uint32_t bits) {
  std::atomic_ref<uint32_t>(flags).fetch_and(~bits, std::memory_order_relaxed);
}

// The flag is tested again under the lock, since another thread may have classified the point
// while this one waited.
bool EnsurePointClassified(LatticeVertex& p, const SurfaceQuery& mesh, float tolerance) {
  if (!FlagsSet(p.flags, POINT_TESTED)) {
    tbb::spin_mutex::scoped_lock lock(p.lock);
    if (!FlagsSet(p.flags, POINT_TESTED)) ClassifyLatticePoint(p, mesh, tolerance);
  }
  return FlagsSet(p.flags, POINT_INSIDE);
}

// RayQueryMutex held for queries that must not run concurrently.
class RayLock {
 public:
  explicit RayLock(const SurfaceQuery& q) {
    if (!q.ConcurrentRays()) lock_.acquire(RayQueryMutex);
  }

 private:
  tbb::spin_mutex::scoped_lock lock_;
};

}  // namespace

// The step is the larger of the tolerance and a millionth of the longest side: a mesh 200 wide
// with tolerance 0 steps 0.0002.
float RayWalkStep(const Box3& meshBox, float tolerance) {
  const Point3 w = meshBox.Width();
  const float size = std::max({w.x, w.y, w.z, 1.0f});
  return std::max(tolerance, size * 1e-6f);
}

// An odd total means inside. Within a single cube the upward walk counts the bottom face and the
// downward walk nothing, giving 1; above that cube but still in the box, both count one, giving 2,
// so outside.
bool ClassifyLatticePoint(LatticeVertex& p, const SurfaceQuery& mesh, float tolerance) {
  const Box3 box = mesh.Bounds();
  const Point3 P = p.worldPos;
  bool inside = false;
  if (box.Contains(P)) {
    const float eps = RayWalkStep(box, tolerance);
    int count = 0;
    RayLock lock(mesh);
    // Faces entered below P, walking up from under the box.
    Ray up{Point3(P.x, P.y, box.pmin.z - eps), Point3(0, 0, 1)};
    const float D = P.z - up.p.z;
    float travelled = 0, at = 0;
    while (mesh.FrontHit(up, at) && at > 0) {
      travelled += at;
      // A face at or above P ends the walk uncounted.
      if (travelled >= D) break;
      up.p += up.dir * (eps + at);
      travelled += eps;
      ++count;
    }
    // Faces left below P, walking down from P.
    Ray down{P, Point3(0, 0, -1)};
    while (mesh.FrontHit(down, at) && at > 0) {
      down.p += down.dir * (eps + at);
      ++count;
    }
    inside = (count & 1) != 0;
  }
  if (inside) SetFlagsRelease(p.flags, POINT_INSIDE);
  else ClearFlagsRelaxed(p.flags, POINT_INSIDE);
  // Set last, so a thread that sees the point as tested also sees its final inside bit.
  SetFlagsRelease(p.flags, POINT_TESTED);
  return inside;
}

int ClassifyEdge(TetEdge& e, const SurfaceQuery& mesh, float tolerance) {
  const bool in0 = EnsurePointClassified(*e.ends[0], mesh, tolerance);
  const bool in1 = EnsurePointClassified(*e.ends[1], mesh, tolerance);
  int side = 0;
  if (in0 == in1) {
    const Point3 a = e.ends[0]->worldPos, d = e.ends[1]->worldPos - a;
    const float L = d.Length();
    float at = 0;
    bool crosses = false;
    if (L > 0) {
      RayLock lock(mesh);
      // One direction is enough: a segment whose ends lie on the same side of a closed surface
      // must enter it somewhere if it crosses at all.
      crosses = mesh.FrontHit(Ray{a, d / L}, at) && at > 0 && at < L;
    }
    side = crosses ? 0 : in0 ? 1 : -1;
  }
  e.side = side;
  // The release store follows the write of side, which ClassifyTetrahedron reads without holding
  // the edge lock.
  SetFlagsRelease(e.flags, EDGE_CLASSIFIED);
  return side;
}

int ClassifyTetrahedron(Tetrahedron& t, const SurfaceQuery& mesh, float tolerance) {
  int previous = 0;
  for (size_t i = 0; i < 6; ++i) {
    TetEdge& e = *t.edges[i];
    if (!FlagsSet(e.flags, EDGE_CLASSIFIED)) {
      tbb::spin_mutex::scoped_lock lock(e.lock);
      if (!FlagsSet(e.flags, EDGE_CLASSIFIED)) ClassifyEdge(e, mesh, tolerance);
    }
    const int side = e.side;
    if (side == 0 || (i > 0 && side != previous)) return 0;
    previous = side;
  }
  // All six edges agree, yet a corner or edge of the mesh may still reach
  // into the tetrahedron between them: then it is cut like a crossing one.
  const Point3 corners[4] = {t.corners[0]->worldPos, t.corners[1]->worldPos, t.corners[2]->worldPos,
                             t.corners[3]->worldPos};
  return mesh.ReachesInto(corners) ? 0 : previous;
}
