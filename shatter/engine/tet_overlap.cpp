/*
 * Decides whether a mesh triangle reaches into a tetrahedron, by projecting both on candidate
 * separating axes. The grid bins the triangles by bounding box at construction; a query visits the
 * cells under the tetrahedron's box and stops at the first overlap. Binning and querying use the
 * same cell range, so boxes that overlap share a cell. Queries write no members.
 */
#include "shatter/engine/tet_overlap.h"

#include <algorithm>
#include <cmath>

namespace {

template <size_t N>
void Project(const std::array<Point3, N>& pts, const Point3& axis, float& lo, float& hi) {
  lo = hi = pts[0] % axis;
  for (size_t i = 1; i < N; ++i) {
    const float d = pts[i] % axis;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
}

}  // namespace

// One axis with disjoint projections proves the shapes apart. The candidates are 4 face normals,
// the triangle's normal and 6 x 3 edge cross products, 23 in all.
bool TriangleOverlapsTetra(const std::array<Point3, 3>& tri, const std::array<Point3, 4>& tet, float eps) {
  static constexpr int kTetEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  static constexpr int kTetFaces[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
  Point3 axes[4 + 1 + 18];
  int n = 0;
  for (const auto& f : kTetFaces) axes[n++] = (tet[size_t(f[1])] - tet[size_t(f[0])]) ^ (tet[size_t(f[2])] - tet[size_t(f[0])]);
  const Point3 te[3] = {tri[1] - tri[0], tri[2] - tri[1], tri[0] - tri[2]};
  axes[n++] = te[0] ^ te[1];
  for (const auto& e : kTetEdges)
    for (const Point3& t : te) axes[n++] = (tet[size_t(e[1])] - tet[size_t(e[0])]) ^ t;
  for (int i = 0; i < n; ++i) {
    const float len = axes[i].Length();
    // Parallel edges give a zero cross product, which names no direction.
    if (!(len > 1e-20f)) continue;
    const Point3 a = axes[i] / len;
    float t0, t1, s0, s1;
    Project(tri, a, t0, t1);
    Project(tet, a, s0, s1);
    // The axis has unit length, so eps is a distance: intervals 0..1 and 1..2 count as apart.
    if (t1 <= s0 + eps || s1 <= t0 + eps) return false;
  }
  return true;
}

TriangleGrid::TriangleGrid(const std::vector<Point3>& verts, const std::vector<std::array<int, 3>>& tris) {
  for (const auto& t : tris) {
    // The cast turns a negative index into a huge one, so one comparison rejects both kinds.
    if (size_t(t[0]) >= verts.size() || size_t(t[1]) >= verts.size() || size_t(t[2]) >= verts.size()) continue;
    tris_.push_back({verts[size_t(t[0])], verts[size_t(t[1])], verts[size_t(t[2])]});
    for (const Point3& p : tris_.back()) box_ += p;
  }
  if (tris_.empty()) return;
  const Point3 w = box_.Width();
  const float size = std::max({w.x, w.y, w.z, 1e-20f});
  eps_ = size * 1e-6f;
  const int per = std::clamp(int(std::cbrt(double(tris_.size()))) + 1, 1, 64);
  for (int a = 0; a < 3; ++a) {
    // Cells stay roughly cubic: 500 triangles give per = 8, and widths 100, 50, 10 then give 8, 4
    // and 1 cells.
    n_[a] = std::max(1, int(float(per) * w[a] / size));
    cell_[a] = std::max(w[a], 1e-20f) / float(n_[a]);
  }
  cells_.resize(size_t(n_[0] * n_[1] * n_[2]));
  for (size_t i = 0; i < tris_.size(); ++i) {
    Box3 b;
    for (const Point3& p : tris_[i]) b += p;
    int lo[3], hi[3];
    CellRange(b, lo, hi);
    for (int x = lo[0]; x <= hi[0]; ++x)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int z = lo[2]; z <= hi[2]; ++z) cells_[size_t((x * n_[1] + y) * n_[2] + z)].push_back(int(i));
  }
}

void TriangleGrid::CellRange(const Box3& b, int lo[3], int hi[3]) const {
  for (int a = 0; a < 3; ++a) {
    // A coordinate on the box's upper side lands one past the end, such as 100 / 12.5 = 8 of 8
    // cells; clamping puts it in cell 7.
    lo[a] = std::clamp(int(std::floor((b.pmin[a] - box_.pmin[a]) / cell_[a])), 0, n_[a] - 1);
    hi[a] = std::clamp(int(std::floor((b.pmax[a] - box_.pmin[a]) / cell_[a])), 0, n_[a] - 1);
  }
}

bool TriangleGrid::OverlapsTetra(const std::array<Point3, 4>& tet) const {
  Box3 b;
  for (const Point3& p : tet) b += p;
  if (tris_.empty() || !b.Intersects(box_)) return false;
  int lo[3], hi[3];
  CellRange(b, lo, hi);
  for (int x = lo[0]; x <= hi[0]; ++x)
    for (int y = lo[1]; y <= hi[1]; ++y)
      for (int z = lo[2]; z <= hi[2]; ++z)
        for (int i : cells_[size_t((x * n_[1] + y) * n_[2] + z)])
          if (TriangleOverlapsTetra(tris_[size_t(i)], tet, eps_)) return true;
  return false;
}
