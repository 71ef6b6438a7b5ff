#pragma once
// Small closed meshes for the physics tests, as flat vertex and index lists.
#include <cmath>
#include <numbers>
#include <vector>

#include "physics/engine/shape_builders.h"

namespace kvbp::test {

struct MeshData {
  std::vector<float> vertices;
  std::vector<int> indices;
};

// An axis-aligned box from lo to hi, outward-facing triangles.
inline MeshData BoxMesh(btVector3 lo = {0, 0, 0}, btVector3 hi = {1, 1, 1}) {
  MeshData m;
  for (int i = 0; i < 8; ++i) {
    m.vertices.push_back(i & 1 ? hi.x() : lo.x());
    m.vertices.push_back(i & 2 ? hi.y() : lo.y());
    m.vertices.push_back(i & 4 ? hi.z() : lo.z());
  }
  m.indices = {0, 2, 3, 0, 3, 1,   // -z
               4, 5, 7, 4, 7, 6,   // +z
               0, 1, 5, 0, 5, 4,   // -y
               2, 6, 7, 2, 7, 3,   // +y
               0, 4, 6, 0, 6, 2,   // -x
               1, 3, 7, 1, 7, 5};  // +x
  return m;
}

// A UV sphere of the given radius about the origin.
inline MeshData SphereMesh(float radius = 1, int segments = 24, int rings = 12) {
  MeshData m;
  const float pi = std::numbers::pi_v<float>;
  m.vertices = {0, 0, radius};
  for (int r = 1; r < rings; ++r) {
    float theta = pi * r / rings;
    for (int s = 0; s < segments; ++s) {
      float phi = 2 * pi * s / segments;
      m.vertices.push_back(radius * std::sin(theta) * std::cos(phi));
      m.vertices.push_back(radius * std::sin(theta) * std::sin(phi));
      m.vertices.push_back(radius * std::cos(theta));
    }
  }
  m.vertices.insert(m.vertices.end(), {0, 0, -radius});
  const int bottom = 1 + (rings - 1) * segments;
  auto at = [&](int ring, int s) { return 1 + (ring - 1) * segments + (s % segments); };
  for (int s = 0; s < segments; ++s) m.indices.insert(m.indices.end(), {0, at(1, s), at(1, s + 1)});
  for (int r = 1; r < rings - 1; ++r)
    for (int s = 0; s < segments; ++s)
      m.indices.insert(m.indices.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s),
                                         at(r + 1, s + 1), at(r, s + 1)});
  for (int s = 0; s < segments; ++s)
    m.indices.insert(m.indices.end(), {bottom, at(rings - 1, s + 1), at(rings - 1, s)});
  return m;
}

// A closed L-shaped prism: the profile (0,0)-(3,0)-(3,1)-(1,1)-(1,3)-(0,3)
// in x/y, extruded from z = 0 to 1. Not convex.
inline MeshData LMesh() {
  const float px[6] = {0, 3, 3, 1, 1, 0}, py[6] = {0, 0, 1, 1, 3, 3};
  MeshData m;
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 6; ++i) m.vertices.insert(m.vertices.end(), {px[i], py[i], float(z)});
  // Caps as two convex pieces: (0,1,2,3) and (0,3,4,5).
  m.indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4,          // bottom, facing -z
               6, 7, 8, 6, 8, 9, 6, 9, 10, 6, 10, 11};      // top, facing +z
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    m.indices.insert(m.indices.end(), {i, j, j + 6, i, j + 6, i + 6});
  }
  return m;
}

inline TMRows Translation(btVector3 t) {
  return {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1), t};
}

inline BodySource Source(Handle h, int32_t type, const MeshData& mesh, const TMRows& tm,
                         float masterScale = 1.0f / 0.254f) {
  BodySource s;
  s.handle = h;
  s.bodyType = type;
  s.creationTM = tm;
  s.vertices = mesh.vertices;
  s.indices = mesh.indices;
  s.masterScale = masterScale;
  btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
    btVector3 p(mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]);
    lo.setMin(p);
    hi.setMax(p);
  }
  s.min = lo;
  s.max = hi;
  return s;
}

}  // namespace kvbp::test
