#pragma once
// The classification's view of the input triangle mesh.
#include "host/mesh/mesh.h"
#include "shatter/engine/surface_query.h"
#include "shatter/engine/tet_overlap.h"

class MeshSurfaceQuery : public SurfaceQuery {
 public:
  explicit MeshSurfaceQuery(const Mesh& mesh) : mesh_(mesh), box_(mesh.getBoundingBox()), grid_(mesh.verts, Tris(mesh)) {}
  Box3 Bounds() const override { return box_; }
  bool FrontHit(const Ray& ray, float& at) const override {
    Point3 normal;
    return mesh_.IntersectRay(ray, at, normal) != FALSE;
  }
  // The host's ray query on a mesh nobody writes is safe from many threads.
  bool ConcurrentRays() const override { return true; }
  bool ReachesInto(const Point3 (&tet)[4]) const override {
    return grid_.OverlapsTetra({tet[0], tet[1], tet[2], tet[3]});
  }

 private:
  static std::vector<std::array<int, 3>> Tris(const Mesh& m) {
    std::vector<std::array<int, 3>> t;
    for (const Face& f : m.faces) t.push_back({int(f.v[0]), int(f.v[1]), int(f.v[2])});
    return t;
  }
  const Mesh& mesh_;
  Box3 box_;
  TriangleGrid grid_;
};
