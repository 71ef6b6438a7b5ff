#pragma once
// The cutting surfaces of the radial and by-half clustering: a rectangular
// grid of triangles, displaced by the host's noise, turned and moved into
// place and clipped to the region where it can meet the object. A point's
// side is told by rays along and against the plane's normal.
#include <cstdint>

#include "host/geom/box3.h"
#include "host/geom/matrix3.h"
#include "host/geom/point.h"
#include "host/mesh/mesh.h"

// The displacement of a grid by noise. Each axis moves by noise sampled in
// the plane of the other two axes, at the third coordinate `phase`.
struct PlaneNoiseParams {
  int32_t seed = 0;      // the seed `phase` was made from (the displacement does not read it)
  float phase = 0.0f;    // (float) Perm(seed)
  float frequency = 1.0f;
  Point3 strength;       // amplitude per axis
  bool fractal = true;   // fBm1 when set, plain noise3 otherwise
  float roughness = 1.0f;
  float octaves = 6.0f;
};

// The clustering's displacement record: phase from the seed, fractal noise
// of roughness 1 over 6 octaves.
PlaneNoiseParams MakePlaneNoise(int32_t seed, float frequency, const Point3& strength);

Point3 NoiseDisplacePoint(const PlaneNoiseParams& noise, const Point3& p);
// Every vertex of the mesh displaced, or transformed, in place (in parallel;
// each index written by one task). A mesh without vertices is left alone.
void NoisePoints(Mesh& mesh, const PlaneNoiseParams& noise);
void TransformPoints(Mesh& mesh, const Matrix3& tm);

class SplitPlane {
 public:
  // Grids are never larger than this many cells per side: a larger size
  // takes larger cells.
  static constexpr uint32_t kMaxCellsPerSide = 256;
  // Width and height below this (or not finite) are raised to it.
  static constexpr float kMinSize = 1e-3f;

  SplitPlane() = default;
  // A flat grid in the local xy plane, centred on the origin, facing +z.
  // Sizes are rounded up to whole cells; a cell larger than a side is
  // reduced to the smaller side.
  SplitPlane(float width, float height, float cell);
  // Rebuilds this plane as a grid displaced by the noise, facing `normal`.
  void BuildNoisy(float width, float height, float cell, const PlaneNoiseParams& noise, const Point3& normal);
  // A copy of the source displaced by the noise, transformed by tm and
  // clipped to the faces with a vertex inside the clip box.
  static SplitPlane Place(const SplitPlane& source, const Box3& clip, const PlaneNoiseParams& noise,
                          const Matrix3& tm);

  // The mean local z of the vertices (0 without vertices).
  float MeanHeight() const;
  // +1 when the ray from p along the normal meets the plane's mesh, else -1.
  int HitAlongNormal(const Point3& p) const;
  // +1 when the ray from p against the normal meets `other`, else -1.
  int HitAgainstNormal(const Point3& p, const Mesh& other) const;

  float cell = 0.0f;
  float width = 0.0f, height = 0.0f;
  uint32_t cellsX = 0, cellsY = 0;
  Mesh mesh;
  Box3 bbox;
  Point3 normal{0.0f, 0.0f, 1.0f};

 private:
  void BuildGrid(float width, float height, float cell, const PlaneNoiseParams* noise);
};
