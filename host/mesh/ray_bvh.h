#pragma once
// A bounding volume hierarchy over a Mesh's faces for ray queries. It
// answers exactly what the brute-force query answers (same hit test, same
// tie rule) in logarithmic time. Built from a snapshot of the mesh: the
// mesh's own cache drops it whenever geometry or topology is invalidated.
#include <cstdint>
#include <vector>

#include "host/geom/ray.h"
#include "host/mesh/face.h"

class Mesh;

struct RayHit {
  double t = 0;
  DWORD face = UNDEFINED;
  double u = 0, v = 0;  // barycentrics of corners 1 and 2
};

// The hit test of one face: front-facing only, t >= 0, edges included.
bool IntersectFace(const Mesh& m, DWORD f, const Ray& ray, RayHit& hit);

class MeshRayBVH {
 public:
  explicit MeshRayBVH(const Mesh& m);
  // Nearest front hit (ties to the lower face index); false when none.
  bool Intersect(const Mesh& m, const Ray& ray, RayHit& hit) const;
  // What the tree was built from, to detect a mesh that changed under it.
  size_t vertCount = 0, faceCount = 0;
  const void* vertData = nullptr;
  const void* faceData = nullptr;

 private:
  struct Node {
    float lo[3], hi[3];
    uint32_t first, count;  // leaf: faces [first, first+count); inner: count 0, children first, first+1
    // Cone holding every face normal below: axis and the sine of its half
    // angle (above 1: no cone). A ray within 90 degrees of every normal can
    // only see the faces from behind, so the node is skipped.
    float axis[3], sinSpread;
  };
  std::vector<Node> nodes_;
  std::vector<DWORD> faces_;
};
