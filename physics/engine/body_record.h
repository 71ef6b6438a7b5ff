#pragma once
// One registered node's rigid body: its Bullet objects (owned), where its
// shape sits relative to the node's pivot, and its mass bookkeeping.
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/engine/bt_convert.h"

namespace kvbp {

enum BodyType : int32_t {
  kBodyOriginal = -1,  // static triangle-mesh body of the node's own mesh; never converted
  kBodyStatic = 0,
  kBodyDynamic = 1,
  kBodyKinematic = 2,
  kBodySleeping = 3,  // dynamic mass, no gravity until its first contact
};

// The collision geometry a shape builder hands to body assembly.
struct BuiltShape {
  std::unique_ptr<btTriangleMesh> triangleMesh;                // "original" shapes only
  std::vector<std::unique_ptr<btCollisionShape>> parts;        // children of a compound
  std::unique_ptr<btCollisionShape> shape;
  btVector3 centerOffset{0, 0, 0};  // shape centre from the pivot, scaled object space
  float mass = 0;
  float volume = 0;  // cubic decimetres
};

struct alignas(16) BodyRecord {
  uint32_t handle = 0;
  // Declared so that destruction frees the body before the shapes it uses.
  std::unique_ptr<btTriangleMesh> triangleMesh;
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btDefaultMotionState> motionState;
  std::unique_ptr<btRigidBody> body;
  btVector3 centerOffset{0, 0, 0};
  TMRows creationTM{};
  float volume = 0;
  float density = 1.0f;
  int32_t type = kBodyStatic;
  btVector3 ownGravity{0, 0, 0};

  bool IsMassless() const { return type == kBodyStatic || type == kBodyOriginal; }
};

}  // namespace kvbp
