// Per-body properties, mass bookkeeping and body type conversions.
#include <cmath>

#include "physics/engine/bullet_world.h"

namespace kvbp {
namespace {

bool Finite(float v) { return std::isfinite(v); }

// Removes a body from the world for a change Bullet only takes outside it,
// and adds it back afterwards. Adding gives a body the world gravity, so
// the body's own gravity is put back as it was unless told otherwise.
class OutOfWorld {
 public:
  OutOfWorld(btDiscreteDynamicsWorld& world, btRigidBody& body)
      : world_(world), body_(body), gravity_(body.getGravity()) {
    world_.removeRigidBody(&body_);
  }
  // Runs at the end of the caller's scope, after flags and mass have changed. Bullet picks the
  // default collision group from the static and kinematic flags at the moment of adding, and
  // setGravity turns the acceleration into a force using the current mass, so both must be final
  // by then.
  ~OutOfWorld() {
    world_.addRigidBody(&body_);
    body_.setGravity(gravity_);
  }
  void SetGravityAfter(const btVector3& g) { gravity_ = g; }
  OutOfWorld(const OutOfWorld&) = delete;
  OutOfWorld& operator=(const OutOfWorld&) = delete;

 private:
  btDiscreteDynamicsWorld& world_;
  btRigidBody& body_;
  btVector3 gravity_;
};

}  // namespace

void BulletWorld::SetNodeGravity(Handle h, const Point3& g) {
  BodyRecord* r = FindMutable(h);
  if (!r) return;
  const btVector3 scaled = ToBt(g) * settings_.scaleFactor;
  if (!IsFinite(scaled)) return;
  // Kept in the record even while the body sleeps, because its Bullet gravity must stay zero until
  // WakeSleepingBodiesInContact hands this value over.
  r->ownGravity = scaled;
  if (r->type != kBodySleeping) r->body->setGravity(r->ownGravity);
}

Point3 BulletWorld::GetNodeGravity(Handle h) const {
  const BodyRecord* r = Find(h);
  if (!r) return Point3();
  return ToPoint3(r->type == kBodySleeping ? r->ownGravity : r->body->getGravity());
}

void BulletWorld::SetLinearVelocity(Handle h, const Point3& v) {
  if (BodyRecord* r = FindMutable(h); r && ::IsFinite(v)) r->body->setLinearVelocity(ToBt(v));
}
void BulletWorld::SetAngularVelocity(Handle h, const Point3& v) {
  if (BodyRecord* r = FindMutable(h); r && ::IsFinite(v)) r->body->setAngularVelocity(ToBt(v));
}
Point3 BulletWorld::GetLinearVelocity(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? ToPoint3(r->body->getLinearVelocity()) : Point3();
}
Point3 BulletWorld::GetAngularVelocity(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? ToPoint3(r->body->getAngularVelocity()) : Point3();
}

Point3 BulletWorld::GetGlobalPosition(Handle h) const {
  const BodyRecord* r = Find(h);
  if (!r) return Point3();
  btTransform tr;
  r->motionState->getWorldTransform(tr);
  // The body's origin is its shape centre, so the pivot is found by taking the offset, turned into
  // world axes, back off. Unrotated, with origin x = 10, offset x = 2 and scale factor 2, the
  // pivot is at (10 - 2) / 2 = 4.
  const btVector3 offset = tr.getBasis().transpose().solve33(r->centerOffset);
  return ToPoint3((tr.getOrigin() - offset) / settings_.scaleFactor);
}

void BulletWorld::SetFriction(Handle h, float v) {
  if (BodyRecord* r = FindMutable(h); r && Finite(v)) r->body->setFriction(v);
}
void BulletWorld::SetRestitution(Handle h, float v) {
  if (BodyRecord* r = FindMutable(h); r && Finite(v)) r->body->setRestitution(v);
}
void BulletWorld::SetRollingFriction(Handle h, float v) {
  if (BodyRecord* r = FindMutable(h); r && Finite(v)) r->body->setRollingFriction(v);
}
void BulletWorld::SetHitFraction(Handle h, float v) {
  if (BodyRecord* r = FindMutable(h); r && Finite(v)) r->body->setHitFraction(v);
}
float BulletWorld::GetFriction(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? float(r->body->getFriction()) : 0.0f;
}
float BulletWorld::GetRestitution(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? float(r->body->getRestitution()) : 0.0f;
}
float BulletWorld::GetRollingFriction(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? float(r->body->getRollingFriction()) : 0.0f;
}
float BulletWorld::GetHitFraction(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? float(r->body->getHitFraction()) : 0.0f;
}

float BulletWorld::GetMass(Handle h) const {
  const BodyRecord* r = Find(h);
  // Bullet stores the inverse mass and uses 0 for bodies that forces cannot move; those report
  // mass 0 here rather than a division by zero.
  if (!r || r->body->getInvMass() == 0) return 0.0f;
  return float(1 / r->body->getInvMass());
}
float BulletWorld::GetDensity(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? r->density : 0.0f;
}
float BulletWorld::GetVolume(Handle h) const {
  const BodyRecord* r = Find(h);
  return r ? r->volume : 0.0f;
}

// setMassProps also sets Bullet's static flag for mass 0 and clears it for any other mass, so the
// conversions below depend on when this is called relative to their flag changes. Zero mass goes
// with zero inertia.
void BulletWorld::ApplyMass(BodyRecord& r, float mass) {
  btVector3 inertia(0, 0, 0);
  if (mass != 0) r.shape->calculateLocalInertia(mass, inertia);
  r.body->setMassProps(mass, inertia);
  r.body->updateInertiaTensor();
}

// Bodies whose mass follows density times volume; static, original and
// kinematic bodies keep mass 0.
BodyRecord* BulletWorld::FindMassive(Handle h) {
  BodyRecord* r = FindMutable(h);
  return r && !r->IsMassless() && r->type != kBodyKinematic ? r : nullptr;
}

void BulletWorld::SetDensity(Handle h, float d) {
  BodyRecord* r = FindMutable(h);
  // The product is tested as well, since a finite density times a large volume can overflow a
  // float.
  if (!r || !Finite(d) || !Finite(d * r->volume)) return;
  if (!FindMassive(h)) {
    // A body without mass only remembers the density. With volume 2 and density 3,
    // ConvertToDynamic later gives it mass 6.
    r->density = d;
    return;
  }
  OutOfWorld out(*dynamicsWorld_, *r->body);
  r->density = d;
  ApplyMass(*r, d * r->volume);
}

// The mass is stored as a density, which outlasts type conversions: 10 over a volume of 4 stores
// 2.5, and ConvertToDynamic gets 10 back. For volume 0 the quotient is infinite or NaN and the
// call changes nothing.
void BulletWorld::SetMass(Handle h, float m) {
  BodyRecord* r = FindMutable(h);
  // A body of volume 0 has no density that gives the mass.
  if (!r || !Finite(m) || !Finite(m / r->volume)) return;
  if (!FindMassive(h)) {
    r->density = m / r->volume;
    return;
  }
  OutOfWorld out(*dynamicsWorld_, *r->body);
  r->density = m / r->volume;
  ApplyMass(*r, m);
}

bool BulletWorld::ConvertToDynamic(Handle h) {
  BodyRecord* r = FindMutable(h);
  if (!r || r->type == kBodyDynamic || r->type == kBodyOriginal) return false;
  OutOfWorld out(*dynamicsWorld_, *r->body);
  // Assigning the whole flag word drops the kinematic flag; ApplyMass then clears the static flag
  // when the mass is not zero.
  r->body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // Forced: a kinematic body's DISABLE_DEACTIVATION would otherwise stay.
  r->body->forceActivationState(ACTIVE_TAG);
  ApplyMass(*r, r->volume * r->density);
  // Otherwise the gravity saved on entry would return, which is zero for a body that was sleeping.
  out.SetGravityAfter(dynamicsWorld_->getGravity());
  SetType(*r, kBodyDynamic);
  return true;
}

bool BulletWorld::ConvertToKinematic(Handle h) {
  BodyRecord* r = FindMutable(h);
  if (!r || r->type == kBodyKinematic || r->type == kBodyOriginal) return false;
  OutOfWorld out(*dynamicsWorld_, *r->body);
  r->body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  ApplyMass(*r, 0);
  // Added after ApplyMass, on top of the static flag that mass 0 sets.
  r->body->setCollisionFlags(r->body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  // Bullet skips the motion state of a kinematic body that has gone to sleep, so the poses written
  // by SetKinematicTransforms would stop arriving.
  r->body->setActivationState(DISABLE_DEACTIVATION);
  SetType(*r, kBodyKinematic);
  return true;
}

bool BulletWorld::ConvertToStatic(Handle h) {
  BodyRecord* r = FindMutable(h);
  if (!r || r->type == kBodyStatic || r->type == kBodyOriginal) return false;
  OutOfWorld out(*dynamicsWorld_, *r->body);
  r->body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  r->body->forceActivationState(ACTIVE_TAG);
  ApplyMass(*r, 0);
  SetType(*r, kBodyStatic);
  return true;
}

// Only dynamic bodies can sleep. Mass and collision flags stay as they are, so the body need not
// leave the world. Gravity is zeroed so that nothing pulls it down while it waits; the first
// contact found after a step restores ownGravity and makes it dynamic again.
bool BulletWorld::SetSleep(Handle h) {
  BodyRecord* r = FindMutable(h);
  if (!r || r->type != kBodyDynamic) return false;
  r->body->setActivationState(WANTS_DEACTIVATION);
  r->body->setGravity(btVector3(0, 0, 0));
  SetType(*r, kBodySleeping);
  return true;
}

}  // namespace kvbp
