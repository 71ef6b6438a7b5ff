/*
 * Turns small box, sphere and L meshes into rigid bodies and reads back the shape class, volume,
 * mass, density, type and pose that the world holds for them. A test wraps a mesh, a handle, a
 * body type and a pose with Source, passes that to a builder together with a BulletWorld, and then
 * looks the body up by the same handle. Worlds are local to a test or a loop pass, so handles can
 * be reused freely. A scale factor has to be set on the world before the build, because shape and
 * origin are computed with it.
 */
#include "physics/engine/shape_builders.h"
#include "physics/engine/shape_geometry.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <gtest/gtest.h>

#include <numbers>

#include "mesh_fixtures.h"

namespace kvbp {
namespace {

using namespace test;

// Pivot at the world origin with unit axes, so whatever offset or scale a test sees comes from the
// mesh or the world settings.
const TMRows kIdentity = Translation({0, 0, 0});

// Mesh volume of the UV sphere fixture, from its own triangles (it is
// slightly less than the true sphere's).
float SphereMeshVolume() {
  MeshData s = SphereMesh();
  return ComputeMeshVolume(s.vertices, s.indices);
}

// Mass follows from volume times density, and density starts at 1, so dynamic and sleeping rows
// repeat the volume as mass while static and kinematic rows keep the volume but have mass 0. A
// concave request on a mesh that is already convex yields one plain hull, not a compound. Original
// keeps the triangle mesh and records neither volume nor mass.
TEST(ShapeBuilders, ShapeVolumeAndMassTable) {
  // The sphere made for a unit cube has the mean half extent 0.5 as its radius, so its volume is
  // 0.125 * 4.18667, about 0.5233.
  const float sphereOfBox = 0.5f * 0.5f * 0.5f * 4.186666791439056f;
  struct Case {
    const char* name;
    MeshData mesh;
    ShapeKind kind;
    int32_t type;
    int shapeClass;
    float volume, mass;
  } cases[] = {
      {"box/sphere dyn", BoxMesh(), ShapeKind::Sphere, kBodyDynamic, SPHERE_SHAPE_PROXYTYPE, sphereOfBox, sphereOfBox},
      {"box/sphere static", BoxMesh(), ShapeKind::Sphere, kBodyStatic, SPHERE_SHAPE_PROXYTYPE, sphereOfBox, 0},
      {"box/box dyn", BoxMesh(), ShapeKind::Box, kBodyDynamic, BOX_SHAPE_PROXYTYPE, 1, 1},
      {"box/box sleeping", BoxMesh(), ShapeKind::Box, kBodySleeping, BOX_SHAPE_PROXYTYPE, 1, 1},
      {"box/box kinematic", BoxMesh(), ShapeKind::Box, kBodyKinematic, BOX_SHAPE_PROXYTYPE, 1, 0},
      {"box/convex dyn", BoxMesh(), ShapeKind::Convex, kBodyDynamic, CONVEX_HULL_SHAPE_PROXYTYPE, 1, 1},
      {"box/convex static", BoxMesh(), ShapeKind::Convex, kBodyStatic, CONVEX_HULL_SHAPE_PROXYTYPE, 1, 0},
      {"box/concave dyn", BoxMesh(), ShapeKind::Concave, kBodyDynamic, CONVEX_HULL_SHAPE_PROXYTYPE, 1, 1},
      {"box/original", BoxMesh(), ShapeKind::Original, kBodyDynamic, TRIANGLE_MESH_SHAPE_PROXYTYPE, 0, 0},
      {"sphere/sphere dyn", SphereMesh(), ShapeKind::Sphere, kBodyDynamic, SPHERE_SHAPE_PROXYTYPE, 4.186666791439056f, 4.186666791439056f},
      {"sphere/box dyn", SphereMesh(), ShapeKind::Box, kBodyDynamic, BOX_SHAPE_PROXYTYPE, 8, 8},
      {"sphere/box static", SphereMesh(), ShapeKind::Box, kBodyStatic, BOX_SHAPE_PROXYTYPE, 8, 0},
      {"sphere/convex dyn", SphereMesh(), ShapeKind::Convex, kBodyDynamic, CONVEX_HULL_SHAPE_PROXYTYPE, SphereMeshVolume(), SphereMeshVolume()},
      {"sphere/concave kinematic", SphereMesh(), ShapeKind::Concave, kBodyKinematic, CONVEX_HULL_SHAPE_PROXYTYPE, SphereMeshVolume(), 0},
      {"sphere/original static", SphereMesh(), ShapeKind::Original, kBodyStatic, TRIANGLE_MESH_SHAPE_PROXYTYPE, 0, 0},
  };
  // A new world per row lets handle 7 be used again, since a handle can hold one body at a time.
  for (const Case& c : cases) {
    BulletWorld w;
    ASSERT_TRUE(BuildBody(w, c.kind, Source(7, c.type, c.mesh, kIdentity))) << c.name;
    const BodyRecord* r = w.Find(7);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->shape->getShapeType(), c.shapeClass) << c.name;
    EXPECT_NEAR(r->volume, c.volume, 2e-4f) << c.name;
    EXPECT_NEAR(w.GetMass(7), c.mass, 2e-4f) << c.name;
    EXPECT_EQ(r->density, 1.0f) << c.name;
    // The requested type is stored as given, except that Original replaces it with its own type.
    EXPECT_EQ(r->type, c.kind == ShapeKind::Original ? kBodyOriginal : c.type) << c.name;
  }
  // The convex and concave sphere rows take their expected volume from ComputeMeshVolume, so these
  // two bounds tie that value to the analytic unit sphere: below 4.189, as flat facets cut inside
  // the surface, and above 95 percent of it, about 3.979.
  EXPECT_LT(SphereMeshVolume(), 4.0f / 3 * std::numbers::pi_v<float>);
  EXPECT_GT(SphereMeshVolume(), 0.95f * 4.0f / 3 * std::numbers::pi_v<float>);
}

// Half extents 1, 1 and 4 average to a radius of 2, so the sphere does not enclose the long side
// of the box. The volume then uses 2 cubed, which is 8.
TEST(ShapeBuilders, SphereRadiusIsMeanHalfExtent) {
  BulletWorld w;
  ASSERT_TRUE(BuildSphereBody(w, Source(1, kBodyDynamic, BoxMesh({0, 0, 0}, {2, 2, 8}), kIdentity)));
  const auto* sphere = static_cast<const btSphereShape*>(w.Find(1)->shape.get());
  EXPECT_FLOAT_EQ(sphere->getRadius(), 2.0f);
  EXPECT_NEAR(w.GetVolume(1), 8 * 4.186666791439056, 1e-4);
}

TEST(ShapeBuilders, VolumeUsesMasterScale) {
  // One inch per unit: a unit cube is 0.254^3 cubic decimetres.
  BulletWorld w;
  // The last argument is the master scale in inches per unit. An inch is 0.254 decimetres, which
  // makes the expected volume about 0.0164.
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyDynamic, BoxMesh(), kIdentity, 1.0f)));
  EXPECT_NEAR(w.GetVolume(1), 0.254 * 0.254 * 0.254, 1e-7);
}

// Bullet places a body by its centre, while callers know the object by its pivot. The box spans 0
// to (2, 4, 6), so the offset is (1, 2, 3), the body sits at (11, 22, 33), and GetGlobalPosition
// takes the offset off again to return the pivot.
TEST(ShapeBuilders, CornerPivotBoxIsCentredOnTheMesh) {
  BulletWorld w;
  const TMRows at = Translation({10, 20, 30});
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyStatic, BoxMesh({0, 0, 0}, {2, 4, 6}), at)));
  EXPECT_EQ(w.GetCenterOffset(1), btVector3(1, 2, 3));
  EXPECT_EQ(w.Find(1)->body->getWorldTransform().getOrigin(), btVector3(11, 22, 33));
  EXPECT_EQ(w.GetGlobalPosition(1), Point3(10, 20, 30));
}

// Both kinds must agree on the centre offset, although one makes a primitive and the other keeps
// the triangles. The object's own axis scale goes into the shape and the offset, since a Bullet
// transform carries rotation and translation only.
TEST(ShapeBuilders, ScaleFactorScalesShapeAndOrigin) {
  // Object rotated 90 degrees about z and scaled 3 along its x axis.
  const TMRows tm = {btVector3(0, 3, 0), btVector3(-1, 0, 0), btVector3(0, 0, 1), btVector3(1, 2, 3)};
  for (ShapeKind kind : {ShapeKind::Box, ShapeKind::Original}) {
    BulletWorld w;
    w.SetScaleFactor(2);
    ASSERT_TRUE(BuildBody(w, kind, Source(1, kBodyStatic, BoxMesh({0, 0, 0}, {1, 1, 1}), tm)));
    // Scaled centre offset (0.5 * 3 * 2, 0.5 * 2, 0.5 * 2) in object axes.
    EXPECT_EQ(w.GetCenterOffset(1), btVector3(3, 1, 1));
    const btTransform& tr = w.Find(1)->body->getWorldTransform();
    // origin = 2 * (1,2,3) + 3 * x-axis(0,1,0) + 1 * y-axis(-1,0,0) + 1 * z-axis.
    EXPECT_NEAR((tr.getOrigin() - btVector3(1, 7, 7)).length(), 0, 1e-5);
    btVector3 lo, hi;
    // Measuring with an identity transform gives the extents in object axes: 1 * 3 * 2 = 6 along x
    // and 1 * 1 * 2 = 2 along y. The body's own rotation would swap the two.
    w.Find(1)->shape->getAabb(btTransform::getIdentity(), lo, hi);
    EXPECT_NEAR(hi.x() - lo.x(), 6, 0.2);  // margins widen the box a little
    EXPECT_NEAR(hi.y() - lo.y(), 2, 0.2);
    // Reading the position back removes the rotated offset and divides by the scale factor, so the
    // caller's (1, 2) returns from the body origin (1, 7).
    EXPECT_NEAR(w.GetGlobalPosition(1).x, 1, 1e-5);
    EXPECT_NEAR(w.GetGlobalPosition(1).y, 2, 1e-5);
  }
}

TEST(ShapeBuilders, ConcaveLShapeIsDecomposed) {
  BulletWorld w;
  ASSERT_TRUE(BuildConcaveBody(w, Source(1, kBodyDynamic, LMesh(), kIdentity)));
  const BodyRecord* r = w.Find(1);
  ASSERT_EQ(r->shape->getShapeType(), COMPOUND_SHAPE_PROXYTYPE);
  const auto* compound = static_cast<const btCompoundShape*>(r->shape.get());
  EXPECT_GT(compound->getNumChildShapes(), 1);
  // The record keeps one part per child shape, so the two counts have to stay equal.
  EXPECT_EQ(size_t(compound->getNumChildShapes()), r->parts.size());
  // The margin sits on the children; a margin on the compound as well would count it twice.
  EXPECT_EQ(compound->getMargin(), 0);
  for (int i = 0; i < compound->getNumChildShapes(); ++i)
    EXPECT_FLOAT_EQ(compound->getChildShape(i)->getMargin(), -0.04f);  // the effective margin
  // The parts cover the L (volume 5) without much excess.
  EXPECT_GT(r->volume, 4.5f);
  // Hulls around the pieces may reach past the L or overlap, so the summed volume is bounded and
  // not compared with 5 exactly.
  EXPECT_LT(r->volume, 6.0f);
  EXPECT_NEAR(w.GetMass(1), r->volume, 1e-4);
}

TEST(ShapeBuilders, IsolatedGeometryDoesNotMoveTheConvexCentre) {
  // A zero-area sliver far away leaves centroid and volume as they were.
  MeshData box = BoxMesh(), withSliver = BoxMesh();
  // Vertices are flat x, y, z triples, so size / 3 is the index of the first vertex about to be
  // added. It has to be read before the insert.
  int base = int(withSliver.vertices.size() / 3);
  withSliver.vertices.insert(withSliver.vertices.end(), {0.5f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.7f, 0.5f, 0.5f});
  withSliver.indices.insert(withSliver.indices.end(), {base, base + 1, base + 2});
  BulletWorld w;
  ASSERT_TRUE(BuildConvexBody(w, Source(1, kBodyDynamic, box, kIdentity)));
  ASSERT_TRUE(BuildConvexBody(w, Source(2, kBodyDynamic, withSliver, kIdentity)));
  EXPECT_NEAR((w.GetCenterOffset(1) - w.GetCenterOffset(2)).length(), 0, 1e-5);
  EXPECT_NEAR(w.GetVolume(1), w.GetVolume(2), 1e-5);
}

// A refused build must leave no trace: the builder returns false, the handle stays unknown and
// Bullet's world holds no collision object. Four broken inputs run against three mesh-based kinds,
// and the box builder is tried with the NaN pose at the end.
TEST(ShapeBuilders, UnusableInputCreatesNothing) {
  MeshData box = BoxMesh();
  TMRows nanTM = kIdentity;
  // Row 3 is the translation, so here the axes are valid and the position alone is bad.
  nanTM[3].setZ(std::nanf(""));
  TMRows zeroScale = kIdentity;
  // A zero row flattens the object along y, leaving an axis that cannot be normalised.
  zeroScale[1] = btVector3(0, 0, 0);
  BodySource badIndex = Source(1, kBodyDynamic, box, kIdentity);
  badIndex.indices[4] = 99;
  BodySource noFaces = Source(1, kBodyDynamic, box, kIdentity);
  noFaces.indices.clear();
  struct Case {
    const char* name;
    BodySource src;
  } cases[] = {
      {"NaN transform", Source(1, kBodyDynamic, box, nanTM)},
      {"zero-scale axis", Source(1, kBodyDynamic, box, zeroScale)},
      {"index out of range", badIndex},
      {"no faces", noFaces},
  };
  for (const Case& c : cases) {
    for (ShapeKind kind : {ShapeKind::Convex, ShapeKind::Concave, ShapeKind::Original}) {
      BulletWorld w;
      EXPECT_FALSE(BuildBody(w, kind, c.src)) << c.name;
      EXPECT_FALSE(w.HasBody(1)) << c.name;
      EXPECT_EQ(w.Dynamics().getNumCollisionObjects(), 0) << c.name;
    }
  }
  BulletWorld w;
  EXPECT_FALSE(BuildBoxBody(w, Source(1, kBodyDynamic, box, nanTM)));
  EXPECT_EQ(w.Dynamics().getNumCollisionObjects(), 0);
}

TEST(ShapeBuilders, SecondBodyForAHandleIsRefused) {
  BulletWorld w;
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyStatic, BoxMesh(), kIdentity)));
  // The refusal must not replace or disturb the first body: its box shape stays and the world
  // still counts one object.
  EXPECT_FALSE(BuildSphereBody(w, Source(1, kBodyDynamic, BoxMesh(), kIdentity)));
  EXPECT_EQ(w.Find(1)->shape->getShapeType(), BOX_SHAPE_PROXYTYPE);
  EXPECT_EQ(w.Dynamics().getNumCollisionObjects(), 1);
}

TEST(ShapeBuilders, OriginalIsStaticWhateverTheType) {
  // Static is left out of the list because the interesting cases are the types that would
  // otherwise move or be driven. Even a kinematic request must not leave Bullet's kinematic flag
  // set.
  for (int32_t type : {kBodyKinematic, kBodySleeping, kBodyDynamic}) {
    BulletWorld w;
    ASSERT_TRUE(BuildOriginalBody(w, Source(1, type, BoxMesh(), kIdentity)));
    const BodyRecord* r = w.Find(1);
    EXPECT_EQ(r->type, kBodyOriginal);
    EXPECT_TRUE(r->body->isStaticObject());
    EXPECT_FALSE(r->body->isKinematicObject());
    EXPECT_EQ(w.GetMass(1), 0.0f);
  }
}

}  // namespace
}  // namespace kvbp
