#pragma once
// Checks on the meshes the trace stages make: elements (faces joined by
// shared vertices), closed shells (every edge used once each way) and
// coordinates that are all finite.
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "host/mesh/mesh.h"

namespace kvtest {

// The element of each face (faces sharing a vertex are in one element),
// numbered in order of first face; *count receives the number.
inline std::vector<int> ElementOfFaces(const Mesh& m, int* count = nullptr) {
  std::vector<int> parent(size_t(m.getNumVerts()));
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int v) {
    while (parent[size_t(v)] != v) v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
    return v;
  };
  for (const Face& f : m.faces)
    for (int k = 1; k < 3; ++k) parent[size_t(root(int(f.v[k])))] = root(int(f.v[0]));
  std::map<int, int> number;
  std::vector<int> out;
  for (const Face& f : m.faces) out.push_back(number.try_emplace(root(int(f.v[0])), int(number.size())).first->second);
  if (count) *count = int(number.size());
  return out;
}

inline int CountElements(const Mesh& m) {
  int n = 0;
  ElementOfFaces(m, &n);
  return n;
}

// Every directed edge of the faces (a subset when given) is used as often
// the other way: the surface is closed. Pieces touching at a corner share
// that corner's wall edge, which four faces then use, two each way.
inline bool IsClosedShell(const Mesh& m, const std::vector<int>* faces = nullptr) {
  std::map<std::pair<DWORD, DWORD>, int> directed;
  auto add = [&](int f) {
    const Face& fc = m.faces[size_t(f)];
    for (int k = 0; k < 3; ++k) ++directed[{fc.v[k], fc.v[(k + 1) % 3]}];
  };
  if (faces) {
    for (int f : *faces) add(f);
  } else {
    for (int f = 0; f < m.getNumFaces(); ++f) add(f);
  }
  for (const auto& [e, n] : directed) {
    auto back = directed.find({e.second, e.first});
    if (back == directed.end() || back->second != n) return false;
  }
  return !directed.empty();
}

inline bool AllFinite(const Mesh& m) {
  auto finite = [](const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  for (const Point3& p : m.verts)
    if (!finite(p)) return false;
  for (int ch = 0; ch < m.getNumMaps(); ++ch)
    if (m.mapSupport(ch))
      for (const UVVert& uv : m.Map(ch).tv)
        if (!finite(uv)) return false;
  return true;
}

// The sum of the faces' signed areas seen from +Z (faces of material id
// mat only, when given).
inline double SignedAreaXY(const Mesh& m, int mat = -1) {
  double a = 0;
  for (const Face& f : m.faces) {
    if (mat >= 0 && f.getMatID() != mat) continue;
    const Point3 &p = m.verts[f.v[0]], &q = m.verts[f.v[1]], &r = m.verts[f.v[2]];
    a += 0.5 * ((double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x));
  }
  return a;
}

}  // namespace kvtest
