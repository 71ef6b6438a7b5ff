// Ray queries against a Mesh. Small meshes are tested face by face; larger
// ones through a face tree built on the first query and shared by every
// thread that queries the same unchanged mesh.
#include <cmath>

#include "host/mesh/mesh.h"
#include "host/mesh/ray_bvh.h"

namespace {
// Below this many faces a tree costs more than it saves.
constexpr size_t kTreeMinFaces = 64;
}  // namespace

std::shared_ptr<const MeshRayBVH> Mesh::RayTree() const {
  std::lock_guard<std::mutex> lock(rayMutex_);
  // Counts and storage are checked too, for a mesh resized without going
  // through the invalidation calls.
  if (!rayTree_ || rayTree_->vertCount != verts.size() || rayTree_->faceCount != faces.size() ||
      rayTree_->vertData != verts.data() || rayTree_->faceData != faces.data())
    rayTree_ = std::make_shared<const MeshRayBVH>(*this);
  return rayTree_;
}

BOOL Mesh::IntersectRay(const Ray& ray, float& at, Point3& norm) const {
  DWORD fi;
  Point3 bary;
  return IntersectRay(ray, at, norm, fi, bary);
}

BOOL Mesh::IntersectRay(const Ray& ray, float& at, Point3& norm, DWORD& fi, Point3& bary) const {
  const double len2 = double(ray.dir.x) * ray.dir.x + double(ray.dir.y) * ray.dir.y + double(ray.dir.z) * ray.dir.z;
  if (!std::isfinite(len2) || len2 == 0) return FALSE;
  RayHit best{INFINITY, UNDEFINED, 0, 0};
  bool hit = false;
  if (faces.size() < kTreeMinFaces) {
    for (DWORD f = 0; f < DWORD(faces.size()); ++f) {
      RayHit h;
      if (IntersectFace(*this, f, ray, h) && h.t < best.t) {
        best = h;
        hit = true;
      }
    }
  } else {
    hit = RayTree()->Intersect(*this, ray, best);
  }
  if (!hit) return FALSE;
  at = float(best.t);
  fi = best.face;
  bary = Point3(float(1 - best.u - best.v), float(best.u), float(best.v));
  norm = FaceNormal(int(best.face));
  return TRUE;
}
