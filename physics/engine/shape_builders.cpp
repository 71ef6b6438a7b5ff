/*
 * Turns a node's geometry into a Bullet shape with its centre offset, volume and mass, and hands
 * it to the world for assembly. BuildBody picks the builder by shape kind. Each builder checks its
 * source, scales it to physics units, moves the geometry so that its centre lies at the body's
 * origin, and passes the removed centre on as centerOffset, from which assembly places the body.
 * The concave builder falls back to the convex one when the mesh is already convex or the
 * decomposition yields nothing.
 */
#include "physics/engine/shape_builders.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <cmath>

#include "physics/engine/hacd_decomposition.h"
#include "physics/engine/shape_geometry.h"

namespace kvbp {
namespace {

// 4/3 times 3.14 in single precision; the sphere volume uses it as it stands.
constexpr double kSphereVolumeFactor = 4.186666791439056;
constexpr double kDecimetresPerInch = 0.254;
constexpr float kConvexTolerance = 0.001f;

// Static and kinematic bodies get mass 0, which Bullet treats as immovable by forces.
bool HasMass(int32_t bodyType) { return bodyType == kBodyDynamic || bodyType == kBodySleeping; }

// Joins the node's own scale with the world's factor, so points scaled by it are in physics units,
// still relative to the pivot.
btMatrix3x3 PhysicsScale(const BulletWorld& world, const TMRows& tm) {
  return ScaleMatrixFromTM(tm) * world.ScaleFactor();
}

bool UsableBox(const BodySource& src) {
  return IsUsableTM(src.creationTM) && IsFinite(src.min) && IsFinite(src.max) &&
         std::isfinite(src.masterScale);
}

// Both arrays must hold whole triples, so 7 indices are refused. The range check matters because
// BuildOriginalBody later reads vertices by index without checking.
bool UsableMesh(const BodySource& src) {
  return UsableBox(src) && !src.vertices.empty() && src.vertices.size() % 3 == 0 &&
         src.indices.size() >= 3 && src.indices.size() % 3 == 0 &&
         IndicesInRange(src.vertices, src.indices);
}

bool Assemble(BulletWorld& world, const BodySource& src, BuiltShape shape, int32_t type,
              const btVector3& ownGravity) {
  return world.AssembleRigidBody(src.handle, std::move(shape), src.creationTM, type, ownGravity);
}

// Box and sphere share the scaled box, its centre and half extents.
struct ScaledBox {
  btVector3 centre, half;
};
// A box from (-1, -1, 0) to (1, 1, 4) at scale 0.5 gives centre (0, 0, 1) and half extents (0.5,
// 0.5, 1): a pivot at the base ends up as a centre offset of 1 in z.
ScaledBox ScaleBox(const BulletWorld& world, const BodySource& src) {
  const btMatrix3x3 kS = PhysicsScale(world, src.creationTM);
  const btVector3 lo = ScalePoint(src.min, kS), hi = ScalePoint(src.max, kS);
  return {(lo + hi) / 2, (hi - lo) / 2};
}

// The reduced hull of a point cloud; the full hull when the reduction
// yields nothing (flat or tiny meshes).
std::unique_ptr<btConvexHullShape> ReducedHull(const std::vector<float>& points, float margin) {
  const int n = int(points.size() / 3);
  btConvexHullShape first(points.data(), n, 3 * sizeof(float));
  // The reduction refers to the first hull, which must outlive it. The final hull copies its
  // points, so both may go when the function returns.
  btShapeHull reduction(&first);
  std::unique_ptr<btConvexHullShape> hull;
  if (reduction.buildHull(first.getMargin()) && reduction.numVertices() > 0)
    hull = std::make_unique<btConvexHullShape>(&reduction.getVertexPointer()->x(),
                                               reduction.numVertices(), sizeof(btVector3));
  else
    hull = std::make_unique<btConvexHullShape>(points.data(), n, 3 * sizeof(float));
  hull->setMargin(margin);
  return hull;
}

// Works on a copy, so the source stays unscaled and BuildConcaveBody can still hand it to
// BuildConvexBody, which scales it itself.
std::vector<float> ScaledVertices(const BulletWorld& world, const BodySource& src) {
  std::vector<float> v = src.vertices;
  ScalePoints(v, PhysicsScale(world, src.creationTM));
  return v;
}

}  // namespace

// The length factor is cubed: master scale 1 gives about 0.0164 cubic decimetres per cubic unit,
// and master scale 2 gives eight times that.
double VolumeUnit(float masterScale) {
  const double u = kDecimetresPerInch * double(masterScale);
  return u * u * u;
}

bool BuildBoxBody(BulletWorld& world, const BodySource& src) {
  if (!UsableBox(src)) return false;
  const btVector3 gravity = world.Dynamics().getGravity();
  const ScaledBox box = ScaleBox(world, src);
  BuiltShape shape;
  shape.shape = std::make_unique<btBoxShape>(box.half);
  shape.centerOffset = box.centre;
  // The 2 turns half extents into full edges: half extents of 1 at master scale 1 give 0.508
  // cubed, about 0.131. The extents already contain scaleFactor, so volume and mass grow with its
  // cube.
  const double d = 2 * kDecimetresPerInch;
  const double m = src.masterScale;
  const double V = std::fabs(d * box.half.x() * d * box.half.y() * d * box.half.z() * m * m * m);
  shape.volume = float(V);
  shape.mass = HasMass(src.bodyType) ? float(V) : 0.0f;
  return Assemble(world, src, std::move(shape), src.bodyType, gravity);
}

bool BuildSphereBody(BulletWorld& world, const BodySource& src) {
  if (!UsableBox(src)) return false;
  const btVector3 gravity = world.Dynamics().getGravity();
  const ScaledBox box = ScaleBox(world, src);
  // The radius is the mean half extent: 1, 2 and 3 give 2, so the sphere sticks out of a long box
  // on its short axis and falls short on its long one.
  const float r = (box.half.x() + box.half.y() + box.half.z()) / 3;
  BuiltShape shape;
  shape.shape = std::make_unique<btSphereShape>(r);
  shape.centerOffset = box.centre;
  const double V = double(r) * r * r * kSphereVolumeFactor * VolumeUnit(src.masterScale);
  shape.volume = float(V);
  shape.mass = HasMass(src.bodyType) ? float(V) : 0.0f;
  return Assemble(world, src, std::move(shape), src.bodyType, gravity);
}

bool BuildConvexBody(BulletWorld& world, const BodySource& src) {
  if (!UsableMesh(src)) return false;
  const btVector3 gravity = world.Dynamics().getGravity();
  std::vector<float> points = ScaledVertices(world, src);
  // Bullet takes a body's origin as its centre of mass, so the points are moved to put the
  // centroid there.
  const btVector3 c = ComputeMeshCentroid(points, src.indices);
  for (size_t i = 0; i < points.size(); i += 3)
    for (int k = 0; k < 3; ++k) points[i + k] -= c[k];
  const double V = double(ComputeMeshVolume(points, src.indices)) * VolumeUnit(src.masterScale);

  BuiltShape shape;
  shape.shape = ReducedHull(points, world.GetEffectiveMargin());
  shape.centerOffset = c;
  // The volume is kept for every body type, so a later conversion to a
  // dynamic body gets its mass from it.
  shape.volume = float(V);
  shape.mass = HasMass(src.bodyType) ? float(V) : 0.0f;
  return Assemble(world, src, std::move(shape), src.bodyType, gravity);
}

bool BuildConcaveBody(BulletWorld& world, const BodySource& src) {
  if (!UsableMesh(src)) return false;
  // Tested on the unscaled vertices, so the tolerance is in object units whatever the node or
  // world scale.
  if (IsConvexMesh(src.vertices, src.indices, kConvexTolerance)) return BuildConvexBody(world, src);
  const btVector3 gravity = world.Dynamics().getGravity();
  const std::vector<float> points = ScaledVertices(world, src);
  const HullList hulls = DecomposeConvexHACD(points, src.indices, world.Settings());
  // Without a usable part the body would have no collision geometry.
  if (hulls.empty()) return BuildConvexBody(world, src);

  std::vector<float> partVolumes;
  const double V = double(ComputePartsVolume(hulls, partVolumes)) * VolumeUnit(src.masterScale);
  const btVector3 c = ComputeCompoundCentroid(hulls, partVolumes);
  // The hull points stay relative to the pivot and the child transform does the shift: with the
  // centroid at z = 2, a point at z = 3 lies at 1 in the compound.
  const btTransform child(btMatrix3x3::getIdentity(), -c);

  BuiltShape shape;
  auto compound = std::make_unique<btCompoundShape>(true, 0);
  const float margin = world.GetEffectiveMargin();
  for (const HullPart& part : hulls) {
    auto hull = std::make_unique<btConvexHullShape>(part.points.data(), int(part.points.size() / 3),
                                                    3 * sizeof(float));
    hull->setMargin(margin);
    // The compound stores a bare pointer. Ownership goes to shape.parts, which travels on into the
    // body record and keeps the hull alive as long as the compound.
    compound->addChildShape(child, hull.get());
    shape.parts.push_back(std::move(hull));
  }
  compound->setMargin(0);
  shape.shape = std::move(compound);
  shape.centerOffset = c;
  shape.volume = float(V);
  shape.mass = HasMass(src.bodyType) ? float(V) : 0.0f;
  return Assemble(world, src, std::move(shape), src.bodyType, gravity);
}

bool BuildOriginalBody(BulletWorld& world, const BodySource& src) {
  if (!UsableMesh(src)) return false;
  const std::vector<float> points = ScaledVertices(world, src);
  const btMatrix3x3 kS = PhysicsScale(world, src.creationTM);
  // The centre is that of the bounding box, not a centroid; volume and mass stay 0, as this body
  // never moves by forces.
  const btVector3 c = (ScalePoint(src.min, kS) + ScalePoint(src.max, kS)) / 2;

  BuiltShape shape;
  shape.triangleMesh = std::make_unique<btTriangleMesh>(true, true);
  auto corner = [&](int i) {
    return btVector3(points[3 * i], points[3 * i + 1], points[3 * i + 2]) - c;
  };
  for (size_t t = 0; t < src.indices.size(); t += 3)
    shape.triangleMesh->addTriangle(corner(src.indices[t]), corner(src.indices[t + 1]),
                                    corner(src.indices[t + 2]), false);
  // Built after the last triangle is added, because the constructor builds its search tree from
  // the mesh as it stands. It keeps a pointer to the mesh, which the record therefore owns as
  // well.
  shape.shape = std::make_unique<btBvhTriangleMeshShape>(shape.triangleMesh.get(), true, true);
  shape.centerOffset = c;
  // The source's body type is ignored here: the result is an original body whatever was asked for.
  return Assemble(world, src, std::move(shape), kBodyOriginal, btVector3(0, 0, 0));
}

bool BuildBody(BulletWorld& world, ShapeKind kind, const BodySource& src) {
  switch (kind) {
    case ShapeKind::Sphere: return BuildSphereBody(world, src);
    case ShapeKind::Box: return BuildBoxBody(world, src);
    case ShapeKind::Convex: return BuildConvexBody(world, src);
    case ShapeKind::Concave: return BuildConcaveBody(world, src);
    case ShapeKind::Original: return BuildOriginalBody(world, src);
  }
  // Reached when kind holds a value outside the enumerators; nothing is added to the world.
  return false;
}

}  // namespace kvbp
