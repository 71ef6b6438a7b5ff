#pragma once
// Geometry the shape builders share: scale and rotation out of a transform,
// enclosed volumes, area-weighted centroids and the convexity test. Points
// are flat float lists (x, y, z per point), triangles three ints each.
#include <span>
#include <vector>

#include "physics/engine/bt_convert.h"

namespace kvbp {

// One convex part of a decomposition.
struct HullPart {
  std::vector<float> points;
  std::vector<int> triangles;
};
using HullList = std::vector<HullPart>;

// diag(|R0|, |R1|, |R2|): the scale of the transform's axes.
btMatrix3x3 ScaleMatrixFromTM(const TMRows& tm);
// Each axis row divided by its own length (normalised, not re-orthogonalised).
TMRows OrthonormalizeTM(const TMRows& tm);
// The three axis rows as the rows of a Bullet matrix.
btMatrix3x3 ToBtMatrix(const TMRows& tm);
// True when the axes have non-zero, finite lengths and every row is finite.
bool IsUsableTM(const TMRows& tm);

// Applies p * kS in place to every point of a flat list.
void ScalePoints(std::span<float> points, const btMatrix3x3& kS);
btVector3 ScalePoint(const btVector3& p, const btMatrix3x3& kS);

// |sum of A.(BxC)/6| over the triangles: the enclosed volume of a closed mesh.
float ComputeMeshVolume(std::span<const float> points, std::span<const int> indices);
// Total enclosed volume of the parts; partVolumes receives each part's signed volume.
float ComputePartsVolume(const HullList& hulls, std::vector<float>& partVolumes);
// Area-weighted centroid of the triangles; (0,0,0) without triangles, the
// mean of the points when every triangle has zero area.
btVector3 ComputeMeshCentroid(std::span<const float> points, std::span<const int> indices);
btVector3 ComputePartCentroid(std::span<const float> points, std::span<const int> indices);
// Part centroids weighted by signed part volume; the mean of all points when
// the volumes sum to zero.
btVector3 ComputeCompoundCentroid(const HullList& hulls, std::span<const float> partVolumes);
// No triangle's plane separates the first vertex from any other vertex by
// more than the tolerance on both sides.
bool IsConvexMesh(std::span<const float> points, std::span<const int> indices, float tolerance);

// True when every index names a point of the list.
bool IndicesInRange(std::span<const float> points, std::span<const int> indices);

}  // namespace kvbp
