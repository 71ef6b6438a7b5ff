/*
 * Turns object transforms and flat triangle lists into the scales, rotations, volumes, centroids
 * and convexity answers that shape building needs. Volumes add up signed tetrahedra that share the
 * origin, mesh centroids weight triangles by area, and the compound centroid weights parts by the
 * signed volumes that the parts pass wrote out. The functions keep no state between calls. Points
 * are read through unchecked indices, so indices must be in range before a mesh gets here, and a
 * transform must have passed the usability test before its axes are normalised.
 */
#include "physics/engine/shape_geometry.h"

#include <cmath>

namespace kvbp {
namespace {

btVector3 PointAt(std::span<const float> points, int i) {
  return btVector3(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
}

btVector3 MeanOfPoints(std::span<const float> points) {
  size_t n = points.size() / 3;
  if (n == 0) return btVector3(0, 0, 0);
  double s[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) s[k] += points[3 * i + k];
  return btVector3(float(s[0] / n), float(s[1] / n), float(s[2] / n));
}

// Uses side lengths only, so winding has no effect. Sides 3, 4 and 5 give s = 6 and q = 6 * 3 * 2
// * 1 = 36, an area of 6.
float HeronArea(const btVector3& A, const btVector3& B, const btVector3& C) {
  float a = (B - A).length(), b = (C - B).length(), c = (A - C).length();
  float s = (a + b + c) * 0.5f;
  float q = s * (s - a) * (s - b) * (s - c);
  return q > 0 ? std::sqrt(q) : 0.0f;  // rounding can push a sliver below zero
}

// The sign follows the winding as seen from the origin: (1,0,0), (0,1,0), (0,0,1) gives 1/6, and
// swapping two corners gives -1/6.
float SignedTetVolume(const btVector3& A, const btVector3& B, const btVector3& C) {
  return A.dot(B.cross(C)) / 6.0f;
}

}  // namespace

btMatrix3x3 ScaleMatrixFromTM(const TMRows& tm) {
  return btMatrix3x3(tm[0].length(), 0, 0, 0, tm[1].length(), 0, 0, 0, tm[2].length());
}

TMRows OrthonormalizeTM(const TMRows& tm) {
  // The copy carries the translation row through unchanged; only the three axis rows are divided.
  TMRows r = tm;
  for (int i = 0; i < 3; ++i) r[i] = tm[i] / tm[i].length();
  return r;
}

btMatrix3x3 ToBtMatrix(const TMRows& tm) {
  return btMatrix3x3(tm[0].x(), tm[0].y(), tm[0].z(), tm[1].x(), tm[1].y(), tm[1].z(), tm[2].x(),
                     tm[2].y(), tm[2].z());
}

bool IsUsableTM(const TMRows& tm) {
  for (const btVector3& row : tm)
    if (!IsFinite(row)) return false;
  // An axis so short that its squared length underflows to zero is refused as well.
  for (int i = 0; i < 3; ++i)
    if (!(tm[i].length2() > 0)) return false;
  return true;
}

btVector3 ScalePoint(const btVector3& p, const btMatrix3x3& kS) { return p * kS; }

void ScalePoints(std::span<float> points, const btMatrix3x3& kS) {
  for (size_t i = 0; i + 2 < points.size(); i += 3) {
    btVector3 p = ScalePoint(btVector3(points[i], points[i + 1], points[i + 2]), kS);
    points[i] = p.x();
    points[i + 1] = p.y();
    points[i + 2] = p.z();
  }
}

float ComputeMeshVolume(std::span<const float> points, std::span<const int> indices) {
  double sum = 0;
  // Tetrahedra on the far side of the origin count negative and cancel, so the origin may lie
  // outside the mesh. This needs one consistent winding; the absolute value then makes inward and
  // outward winding equal.
  for (size_t t = 0; t + 2 < indices.size(); t += 3)
    sum += SignedTetVolume(PointAt(points, indices[t]), PointAt(points, indices[t + 1]),
                           PointAt(points, indices[t + 2]));
  return float(std::fabs(sum));
}

float ComputePartsVolume(const HullList& hulls, std::vector<float>& partVolumes) {
  partVolumes.clear();
  double total = 0;
  for (const HullPart& part : hulls) {
    float partSum = 0;
    for (size_t t = 0; t + 2 < part.triangles.size(); t += 3) {
      float term = SignedTetVolume(PointAt(part.points, part.triangles[t]),
                                   PointAt(part.points, part.triangles[t + 1]),
                                   PointAt(part.points, part.triangles[t + 2]));
      partSum += term;
      total += term;
    }
    // The sign is kept because ComputeCompoundCentroid divides by the signed sum: -2 and -6 over
    // -8 give the weights 0.25 and 0.75.
    partVolumes.push_back(partSum);
  }
  return float(std::fabs(total));
}

btVector3 ComputeMeshCentroid(std::span<const float> points, std::span<const int> indices) {
  if (indices.size() < 3) return btVector3(0, 0, 0);
  float total = 0;
  btVector3 weighted(0, 0, 0);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    btVector3 A = PointAt(points, indices[t]), B = PointAt(points, indices[t + 1]),
              C = PointAt(points, indices[t + 2]);
    float area = HeronArea(A, B, C);
    total += area;
    weighted += area * (A + B + C) / 3.0f;
  }
  // Written as a negation so that a NaN total also falls back to the mean instead of dividing.
  if (!(total > 0)) return MeanOfPoints(points);
  return weighted / total;
}

btVector3 ComputePartCentroid(std::span<const float> points, std::span<const int> indices) {
  return ComputeMeshCentroid(points, indices);
}

btVector3 ComputeCompoundCentroid(const HullList& hulls, std::span<const float> partVolumes) {
  double sum = 0;
  for (float v : partVolumes) sum += v;
  // Signed volumes can cancel, as 2 and -2 do, which leaves nothing to divide by.
  if (sum == 0 || !std::isfinite(sum)) {
    std::vector<float> all;
    for (const HullPart& part : hulls) all.insert(all.end(), part.points.begin(), part.points.end());
    return MeanOfPoints(all);
  }
  btVector3 c(0, 0, 0);
  for (size_t i = 0; i < hulls.size() && i < partVolumes.size(); ++i)
    c += ComputePartCentroid(hulls[i].points, hulls[i].triangles) * float(partVolumes[i] / sum);
  return c;
}

bool IsConvexMesh(std::span<const float> points, std::span<const int> indices, float tolerance) {
  if (indices.size() < 3 || points.size() < 3) return true;
  btVector3 P = PointAt(points, 0);
  size_t n = points.size() / 3;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    btVector3 A = PointAt(points, indices[t]), B = PointAt(points, indices[t + 1]),
              C = PointAt(points, indices[t + 2]);
    btVector3 normal = (B - A).cross(C - A);
    float len = normal.length();
    if (!(len > 0)) continue;  // a zero-area triangle has no plane to test
    normal /= len;
    // The first vertex sets the reference side of the plane, so the test works for either winding.
    float d0 = normal.dot(P - A);
    if (std::fabs(d0) <= tolerance) continue;
    for (size_t v = 0; v < n; ++v) {
      float d = normal.dot(PointAt(points, int(v)) - A);
      // With tolerance 0.01 and d0 = -2, a vertex at d = 0.5 lies across the plane and ends the
      // test, while one at 0.005 counts as on it.
      if (std::fabs(d) > tolerance && (d > 0) != (d0 > 0)) return false;
    }
  }
  return true;
}

bool IndicesInRange(std::span<const float> points, std::span<const int> indices) {
  const long long n = static_cast<long long>(points.size() / 3);
  for (int i : indices)
    if (i < 0 || i >= n) return false;
  return true;
}

}  // namespace kvbp
