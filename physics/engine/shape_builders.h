#pragma once
// The five shape builders: each scales the node's geometry into physics
// space (axis scale times scaleFactor), finds the shape's centre relative
// to the pivot, builds the Bullet shape, computes the volume in cubic
// decimetres and the mass, and assembles the body in the world. Each
// returns false and creates nothing when the input is unusable (empty or
// malformed mesh, degenerate or non-finite transform, handle already used).
#include <span>
#include <vector>

#include "physics/engine/bullet_world.h"

namespace kvbp {

enum class ShapeKind { Sphere, Box, Concave, Original, Convex };

// What body creation hands to a builder: the object transform at creation,
// the object-space bounding box, the mesh (flat x, y, z per vertex; three
// indices per triangle) and the master scale m (inches per system unit).
struct BodySource {
  Handle handle = 0;
  int32_t bodyType = kBodyDynamic;
  TMRows creationTM{};
  btVector3 min{0, 0, 0}, max{0, 0, 0};
  std::vector<float> vertices;
  std::vector<int> indices;
  float masterScale = 1.0f;
};

// Cubic decimetres per cubic scene unit of scaled geometry: (0.254 m)^3.
double VolumeUnit(float masterScale);

bool BuildSphereBody(BulletWorld& world, const BodySource& src);
bool BuildBoxBody(BulletWorld& world, const BodySource& src);
bool BuildConvexBody(BulletWorld& world, const BodySource& src);
bool BuildConcaveBody(BulletWorld& world, const BodySource& src);
bool BuildOriginalBody(BulletWorld& world, const BodySource& src);
bool BuildBody(BulletWorld& world, ShapeKind kind, const BodySource& src);

}  // namespace kvbp
