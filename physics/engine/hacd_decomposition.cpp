/*
 * Splits a triangle mesh into convex hulls with the HACD library. The flat arrays are copied into
 * HACD's vector types, the world settings are applied, and each resulting cluster is copied back
 * into a flat HullPart. A refused mesh and a failed computation both end in an empty list, which
 * BuildConcaveBody answers by building a single convex body.
 */
#include "physics/engine/hacd_decomposition.h"

#include <hacdHACD.h>

#include <vector>

namespace kvbp {

HullList DecomposeConvexHACD(std::span<const float> points, std::span<const int> indices,
                             const WorldSettings& settings) {
  HullList hulls;
  const size_t nPoints = points.size() / 3, nTriangles = indices.size() / 3;
  if (nPoints == 0 || nTriangles == 0 || !IndicesInRange(points, indices)) return hulls;

  std::vector<HACD::Vec3<HACD::Real>> hacdPoints(nPoints);
  for (size_t i = 0; i < nPoints; ++i)
    hacdPoints[i] = HACD::Vec3<HACD::Real>(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
  std::vector<HACD::Vec3<long>> hacdTriangles(nTriangles);
  for (size_t t = 0; t < nTriangles; ++t)
    hacdTriangles[t] = HACD::Vec3<long>(indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]);

  HACD::HACD hacd;
  // HACD keeps these pointers instead of copying the arrays, so both vectors must stay alive and
  // unresized until the hulls have been read.
  hacd.SetPoints(hacdPoints.data());
  hacd.SetNPoints(nPoints);
  hacd.SetTriangles(hacdTriangles.data());
  hacd.SetNTriangles(nTriangles);
  hacd.SetCompacityWeight(settings.hacdCompacityWeight);
  hacd.SetVolumeWeight(settings.hacdVolumeWeight);
  hacd.SetNClusters(size_t(settings.hacdClusters));
  hacd.SetNVerticesPerCH(size_t(settings.hacdVerticesPerCH));
  hacd.SetConcavity(settings.hacdConcavity);
  hacd.SetAddExtraDistPoints(settings.hacdAddExtraDistPoints);
  hacd.SetAddNeighboursDistPoints(settings.hacdAddNeighboursDistPoints);
  hacd.SetAddFacesPoints(settings.hacdAddFacesPoints);
  if (!hacd.Compute(false, false)) return hulls;
  // HACD works on normalised coordinates; this returns to the scale and position of the input
  // before the hulls are read.
  hacd.DenormalizeData();

  for (size_t c = 0; c < hacd.GetNClusters(); ++c) {
    const size_t np = hacd.GetNPointsCH(c), nt = hacd.GetNTrianglesCH(c);
    // Skipped clusters leave no gap: if cluster 1 of three is empty, clusters 0 and 2 become parts
    // 0 and 1.
    if (np == 0) continue;
    std::vector<HACD::Vec3<HACD::Real>> chPoints(np);
    std::vector<HACD::Vec3<long>> chTriangles(nt);
    if (!hacd.GetCH(c, chPoints.data(), chTriangles.data())) continue;
    HullPart part;
    part.points.reserve(3 * np);
    for (const auto& p : chPoints) {
      part.points.push_back(float(p.X()));
      part.points.push_back(float(p.Y()));
      part.points.push_back(float(p.Z()));
    }
    part.triangles.reserve(3 * nt);
    for (const auto& t : chTriangles) {
      part.triangles.push_back(int(t.X()));
      part.triangles.push_back(int(t.Y()));
      part.triangles.push_back(int(t.Z()));
    }
    hulls.push_back(std::move(part));
  }
  return hulls;
}

}  // namespace kvbp
