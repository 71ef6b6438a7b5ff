/*
 * Keeps Bullet's world and the map of body records in agreement. Scene-unit gravity is multiplied
 * by scaleFactor on its way into Bullet and divided by it on the way out. A built shape enters
 * through AssembleRigidBody, which checks everything before it stores a record, then creates the
 * body and adds it to the world. Removal runs the other way: the body leaves the world before its
 * record is freed. SetType keeps the count of sleeping bodies in step with the records.
 */
#include "physics/engine/bullet_world.h"

#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "physics/engine/shape_geometry.h"

namespace kvbp {

// The binary search needs the list sorted by handle. It stops at the first handle not below h,
// hence the equality test: with 2, 5 and 9 stored, 6 stops at 9 and gives null.
const Matrix3* FindStepped(const SteppedTransforms& stepped, Handle h) {
  auto it = std::lower_bound(stepped.begin(), stepped.end(), h,
                             [](const auto& e, Handle key) { return e.first < key; });
  return it != stepped.end() && it->first == h ? &it->second : nullptr;
}

BulletWorld::BulletWorld()
    : broadphase_(std::make_unique<btDbvtBroadphase>()),
      collisionConfiguration_(
          std::make_unique<btDefaultCollisionConfiguration>(btDefaultCollisionConstructionInfo())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(collisionConfiguration_.get())),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamicsWorld_(std::make_unique<SteppedDynamicsWorld>(
          dispatcher_.get(), broadphase_.get(), solver_.get(), collisionConfiguration_.get())) {
  dynamicsWorld_->setGravity(btVector3(0, 0, -98.0f * settings_.scaleFactor));
  // Motion states then hold the pose the step reached, not the one before it,
  // so a simulate call writes back the state its contacts describe.
  dynamicsWorld_->setLatencyMotionStateInterpolation(false);
  btGImpactCollisionAlgorithm::registerAlgorithm(dispatcher_.get());
}

// bodies_ is declared after the world and so would be destroyed first, leaving the world with
// pointers to freed bodies; RemoveAll takes them out beforehand.
BulletWorld::~BulletWorld() { RemoveAll(); }

void BulletWorld::SetMaxSubSteps(int count) {
  if (count >= 0) settings_.maxSubSteps = count;
}
void BulletWorld::SetHACDVolumeWeight(float v) {
  if (std::isfinite(v)) settings_.hacdVolumeWeight = v;
}
void BulletWorld::SetHACDClusters(int n) {
  if (n >= 1) settings_.hacdClusters = n;
}
void BulletWorld::SetHACDVerticesPerCH(int n) {
  if (n >= 4) settings_.hacdVerticesPerCH = n;
}
void BulletWorld::SetHACDConcavity(float v) {
  if (std::isfinite(v)) settings_.hacdConcavity = v;
}
void BulletWorld::SetHACDCompacityWeight(float v) {
  if (std::isfinite(v)) settings_.hacdCompacityWeight = v;
}
void BulletWorld::SetMargin(float v) {
  if (std::isfinite(v)) settings_.margin = v;
}
void BulletWorld::SetContactFilter(float v) {
  if (std::isfinite(v)) settings_.contactFilter = v;
}
void BulletWorld::SetSolverIterations(float v) {
  if (std::isfinite(v) && v > 0) settings_.timeStepDivisor = v;
}

// Gravity is divided by the old factor before the new one is stored, so the scene value survives:
// -98 at factor 1 becomes -9.8 at 0.1, and GetGravity still answers -98. Bodies already in the
// world keep their size and position.
void BulletWorld::SetScaleFactor(float k) {
  if (!std::isfinite(k) || !(k > 0)) return;
  const btVector3 g = dynamicsWorld_->getGravity() / settings_.scaleFactor * k;
  if (!IsFinite(g)) return;
  settings_.scaleFactor = k;
  SetWorldGravity(g);
}

// Bullet hands a new world gravity to every active body; a sleeping body
// keeps zero gravity until its first contact.
void BulletWorld::SetWorldGravity(const btVector3& g) {
  dynamicsWorld_->setGravity(g);
  for (auto& [h, r] : bodies_)
    if (r.type == kBodySleeping) r.body->setGravity(btVector3(0, 0, 0));
}

// With margin 0.5 and scaleFactor 0.05 the product 0.025 is raised to 0.04; -0.025 becomes -0.04,
// and zero counts as positive.
float BulletWorld::GetEffectiveMargin() const {
  float m = settings_.margin * settings_.scaleFactor;
  if (m < 0 && m > -0.04f) return -0.04f;
  if (m >= 0 && m < 0.04f) return 0.04f;
  return m;
}

void BulletWorld::SetGravity(const Point3& g) {
  const btVector3 scaled = ToBt(g) * settings_.scaleFactor;
  if (!IsFinite(scaled)) return;
  SetWorldGravity(scaled);
}

Point3 BulletWorld::GetGravity() const {
  return ToPoint3(dynamicsWorld_->getGravity() / settings_.scaleFactor);
}

const BodyRecord* BulletWorld::Find(Handle h) const {
  auto it = bodies_.find(h);
  return it == bodies_.end() ? nullptr : &it->second;
}

BodyRecord* BulletWorld::FindMutable(Handle h) {
  auto it = bodies_.find(h);
  return it == bodies_.end() ? nullptr : &it->second;
}

btVector3 BulletWorld::GetCenterOffset(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? r->centerOffset : btVector3(0, 0, 0);
}

bool BulletWorld::AssembleRigidBody(Handle h, BuiltShape built, const TMRows& creationTM,
                                    int32_t type, const btVector3& ownGravity) {
  if (HasBody(h) || !built.shape || !IsUsableTM(creationTM) || !IsFinite(built.centerOffset) ||
      !std::isfinite(built.mass))
    return false;
  const TMRows R = OrthonormalizeTM(creationTM);
  const btMatrix3x3 axes = ToBtMatrix(R);
  // The axes are rows, so solving against them turns the offset from object into world directions.
  // With the x axis along world y and the y axis along world -x, offset (1, 0, 0) becomes (0, 1,
  // 0).
  const btVector3 origin = creationTM[3] * settings_.scaleFactor + axes.solve33(built.centerOffset);
  if (!IsFinite(origin) || !std::isfinite(built.volume)) return false;
  // Each axis row of the object transform becomes a column of the basis.
  const btTransform start(axes.transpose(), origin);

  // No refusal comes after this point, so a failed call leaves no empty record behind. The record
  // is filled in place because the body's user pointer keeps its address, which a std::map does
  // not change.
  BodyRecord& r = bodies_[h];
  r.handle = h;
  r.triangleMesh = std::move(built.triangleMesh);
  r.parts = std::move(built.parts);
  r.shape = std::move(built.shape);
  r.motionState = std::make_unique<btDefaultMotionState>(start);
  btVector3 inertia(0, 0, 0);
  if (built.mass != 0) r.shape->calculateLocalInertia(built.mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(built.mass, r.motionState.get(), r.shape.get(),
                                                inertia);
  r.body = std::make_unique<btRigidBody>(info);
  r.centerOffset = built.centerOffset;
  r.creationTM = creationTM;
  r.volume = built.volume;
  r.density = 1.0f;
  r.type = kBodyStatic;
  SetType(r, type);
  r.ownGravity = ownGravity;
  // The flag must be set before addRigidBody, which picks the collision filter group by whether
  // the body is static or kinematic.
  if (type == kBodyKinematic) {
    r.body->setCollisionFlags(r.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    r.body->setActivationState(DISABLE_DEACTIVATION);
  }
  dynamicsWorld_->addRigidBody(r.body.get());
  // This has to follow addRigidBody, which gives a body with mass the world gravity and would
  // overwrite the zero.
  if (type == kBodySleeping) {
    r.body->setActivationState(WANTS_DEACTIVATION);
    r.body->setGravity(btVector3(0, 0, 0));
  }
  r.body->setUserPointer(&r);
  return true;
}

// Counts by difference: static to sleeping adds 1, sleeping to dynamic takes 1 off, sleeping to
// sleeping changes nothing. The record's old type must therefore be valid on entry.
void BulletWorld::SetType(BodyRecord& r, int32_t type) {
  sleepingBodies_ += (type == kBodySleeping) - (r.type == kBodySleeping);
  r.type = type;
}

void BulletWorld::RemoveBody(Handle h) {
  auto it = bodies_.find(h);
  if (it == bodies_.end()) return;
  // Takes a sleeping body out of the count before its record disappears.
  SetType(it->second, kBodyStatic);
  if (it->second.body) dynamicsWorld_->removeRigidBody(it->second.body.get());
  bodies_.erase(it);
  ResetWhenEmpty();
}

void BulletWorld::RemoveAll() {
  for (auto& [h, r] : bodies_)
    if (r.body) dynamicsWorld_->removeRigidBody(r.body.get());
  bodies_.clear();
  sleepingBodies_ = 0;
  ResetWhenEmpty();
}

// The test asks the world rather than bodies_, so an object added directly through Dynamics() also
// holds the reset back.
void BulletWorld::ResetWhenEmpty() {
  // An empty world forgets the broadphase's and the solver's inner state, so
  // bodies added again move as they would in a new world.
  if (dynamicsWorld_->getNumCollisionObjects() != 0) return;
  broadphase_->resetPool(dispatcher_.get());
  solver_->reset();
}

}  // namespace kvbp
