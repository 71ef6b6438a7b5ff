/*
 * Builds rectangular triangle grids, displaces them with noise, and tells which side of a surface
 * a point is on by casting rays. BuildGrid does the work for both the flat constructor and
 * BuildNoisy; Place starts from a finished plane, copies its mesh and applies noise, transform and
 * clipping in that order. The vertex passes write straight into the mesh's array, so they drop its
 * cached geometry themselves. The normal is a separate field and is not measured from the
 * displaced faces.
 */
#include "shatter/damage/split_plane.h"

#include <algorithm>
#include <cmath>

#include "host/bmm/noise.h"
#include "shatter/engine/buckets.h"

namespace {

// A side below the minimum (or not finite) is raised to it.
float SaneSize(float s) { return std::isfinite(s) && s >= SplitPlane::kMinSize ? s : SplitPlane::kMinSize; }

// Whole cells along a side of the given size; the size grows to fill them.
uint32_t CellsAlong(float& size, float cell) {
  // Rounds the quotient up: size 10 with cell 3 gives 3.33, so 4 cells and a new size of 12, while
  // size 10 with cell 5 gives exactly 2 and keeps its size.
  const float q = size / cell;
  double whole = std::max(1.0, std::trunc(double(q)));
  if (double(q) > whole) whole += 1.0;
  whole = std::min(whole, double(SplitPlane::kMaxCellsPerSide));
  if (double(q) != whole) size = float(whole) * cell;
  return uint32_t(whole);
}

}  // namespace

PlaneNoiseParams MakePlaneNoise(int32_t seed, float frequency, const Point3& strength) {
  PlaneNoiseParams n;
  n.seed = seed;
  n.phase = float(Perm(seed));
  n.frequency = frequency;
  n.strength = strength;
  n.fractal = true;
  n.roughness = 1.0f;
  n.octaves = 6.0f;
  return n;
}

Point3 NoiseDisplacePoint(const PlaneNoiseParams& noise, const Point3& p) {
  // On a flat grid z is 0, so q.z is 0.5 at every point and the x and y shifts each vary along one
  // axis only. All three shifts read the undisplaced q, so none feeds into another.
  const Point3 q = p * noise.frequency + Point3(0.5f, 0.5f, 0.5f);
  const auto N = [&](float a, float b) {
    const Point3 s(a, b, noise.phase);
    return noise.fractal ? fBm1(s, noise.roughness, 2.0f, noise.octaves) : noise3(s);
  };
  return {p.x + N(q.y, q.z) * noise.strength.x, p.y + N(q.x, q.z) * noise.strength.y,
          p.z + N(q.x, q.y) * noise.strength.z};
}

void NoisePoints(Mesh& mesh, const PlaneNoiseParams& noise) {
  if (mesh.verts.empty()) return;
  Point3* v = mesh.verts.data();
  ParallelOverLarge(mesh.verts.size(), [&](size_t i) { v[i] = NoiseDisplacePoint(noise, v[i]); });
  mesh.InvalidateGeomCache();
}

void TransformPoints(Mesh& mesh, const Matrix3& tm) {
  if (mesh.verts.empty()) return;
  Point3* v = mesh.verts.data();
  ParallelOverLarge(mesh.verts.size(), [&](size_t i) { v[i] = tm.PointTransform(v[i]); });
  mesh.InvalidateGeomCache();
}

SplitPlane::SplitPlane(float w, float h, float c) { BuildGrid(w, h, c, nullptr); }

void SplitPlane::BuildNoisy(float w, float h, float c, const PlaneNoiseParams& noise, const Point3& n) {
  BuildGrid(w, h, c, &noise);
  // Must follow BuildGrid, which ends by resetting the normal to +z.
  normal = n;
}

void SplitPlane::BuildGrid(float w, float h, float c, const PlaneNoiseParams* noise) {
  width = SaneSize(w);
  height = SaneSize(h);
  cell = std::isfinite(c) && c > 0.0f ? c : std::min(width, height);
  if (cell > width || cell > height) cell = std::min(width, height);
  // Bounds the grid for sizes far above the cell.
  cell = std::max(cell, std::max(width, height) / float(kMaxCellsPerSide));
  // The floor on the cell can leave it larger than the short side again, and that side then grows
  // to one cell. A 1000 by 1 plane with cell 0.5 gets cell 3.90625, 256 by 1 cells and a height of
  // 3.90625.
  cellsX = CellsAlong(width, cell);
  cellsY = CellsAlong(height, cell);

  mesh = Mesh();
  const uint32_t rowLength = cellsX + 1;
  mesh.setNumVerts(int(rowLength * (cellsY + 1)));
  mesh.setNumFaces(int(2 * cellsX * cellsY));
  for (uint32_t j = 0; j <= cellsY; ++j)
    for (uint32_t i = 0; i <= cellsX; ++i)
      mesh.verts[j * rowLength + i] =
          Point3(float(i) * cell - width / 2.0f, float(j) * cell - height / 2.0f, 0.0f);
  for (uint32_t j = 0; j < cellsY; ++j)
    for (uint32_t i = 0; i < cellsX; ++i) {
      // The corners go round the cell from its low corner, +y first; both ways of splitting it
      // keep the same winding.
      const int a = int(j * rowLength + i), b = int((j + 1) * rowLength + i), cc = b + 1, d = a + 1;
      Face* f = &mesh.faces[2 * (j * cellsX + i)];
      // Diagonals alternate like a chequerboard.
      if ((i + j) % 2 == 0) {
        f[0].setVerts(a, b, cc);
        f[1].setVerts(a, cc, d);
      } else {
        f[0].setVerts(d, a, b);
        f[1].setVerts(d, b, cc);
      }
    }
  mesh.InvalidateGeomCache();
  if (noise) NoisePoints(mesh, *noise);
  // Taken after the noise, so the box covers the displaced vertices.
  bbox = mesh.getBoundingBox();
  normal = Point3(0.0f, 0.0f, 1.0f);
}

SplitPlane SplitPlane::Place(const SplitPlane& source, const Box3& clip, const PlaneNoiseParams& noise,
                             const Matrix3& tm) {
  SplitPlane p;
  p.mesh = source.mesh;
  // The noise works in the source's local frame, on top of any displacement its mesh already has.
  // Transforming first would sample it at the placed positions and shift along the wrong axes.
  NoisePoints(p.mesh, noise);
  TransformPoints(p.mesh, tm);
  p.normal = VectorTransform(tm, source.normal).Normalize();
  // A face stays when its box reaches into the clip box: a face larger than
  // the box can cross it with every corner outside.
  BitArray outside(p.mesh.getNumFaces());
  for (int f = 0; f < p.mesh.getNumFaces(); ++f) {
    const Face& face = p.mesh.faces[size_t(f)];
    Box3 box;
    for (DWORD v : face.v) box += p.mesh.verts[v];
    if (!box.Intersects(clip)) outside.Set(f);
  }
  if (outside.NumberSet() > 0) {
    BitArray unused;
    // Deleting faces leaves vertices that no face uses; they are collected here and removed next.
    p.mesh.DeleteFaceSet(outside, &unused);
    p.mesh.DeleteVertSet(unused);
  }
  return p;
}

float SplitPlane::MeanHeight() const {
  if (mesh.verts.empty()) return 0.0f;
  double sum = 0;
  for (const Point3& v : mesh.verts) sum += v.z;
  return float(sum / double(mesh.verts.size()));
}

int SplitPlane::HitAlongNormal(const Point3& p) const {
  float at;
  Point3 n;
  return mesh.IntersectRay(Ray{p, normal}, at, n) ? 1 : -1;
}

int SplitPlane::HitAgainstNormal(const Point3& p, const Mesh& other) const {
  float at;
  Point3 n;
  return other.IntersectRay(Ray{p, -normal}, at, n) ? 1 : -1;
}
