// One simulation step: kinematic poses in, Bullet's step, sleeping bodies
// woken by contact, every body's pose out in scene space.
#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/engine/bullet_world.h"
#include "physics/engine/shape_geometry.h"

namespace kvbp {

KinematicSample BulletWorld::MakeKinematicSample(Handle h, const TMRows& objectTM) const {
  KinematicSample s{h, OrthonormalizeTM(objectTM)};
  const btVector3 c = GetCenterOffset(h);
  s.rows[3] = objectTM[3] * settings_.scaleFactor + c.x() * s.rows[0] + c.y() * s.rows[1] +
              c.z() * s.rows[2];
  return s;
}

void BulletWorld::SetKinematicTransforms(const std::vector<KinematicSample>& samples) {
  for (const KinematicSample& s : samples) {
    BodyRecord* r = FindMutable(s.handle);
    if (!r || !IsUsableTM(s.rows)) continue;
    // Each stored axis row becomes a column of the basis.
    r->motionState->setWorldTransform(btTransform(ToBtMatrix(s.rows).transpose(), s.rows[3]));
  }
}

void BulletWorld::WakeSleepingBodiesInContact() {
  if (sleepingBodies_ == 0) return;
  const int n = dispatcher_->getNumManifolds();
  for (int m = 0; m < n; ++m) {
    const btPersistentManifold* pm = dispatcher_->getManifoldByIndexInternal(m);
    if (pm->getNumContacts() == 0) continue;
    for (const btCollisionObject* object : {pm->getBody0(), pm->getBody1()}) {
      auto* r = static_cast<BodyRecord*>(object->getUserPointer());
      if (r && r->type == kBodySleeping) {
        r->body->setGravity(r->ownGravity);
        SetType(*r, kBodyDynamic);
      }
    }
  }
}

// Bullet's stepSimulation with the sub-steps of one call bounded. Bullet
// counts sub-steps as int(localTime / fixed) before it clamps them, so a step
// that asks for more than the bound is handed only the time of the bound
// (the time carried over is dropped with the rest).
StepReport BulletWorld::StepWorld(float val) {
  StepReport rep;
  const int maxSubSteps = settings_.maxSubSteps;
  if (maxSubSteps <= 0) {
    rep.subStepsAsked = rep.subStepsRun = btFuzzyZero(val) ? 0 : 1;
    dynamicsWorld_->stepSimulation(val, 0, val);
    // A variable step leaves motion states a step ahead of the bodies (the
    // pose extrapolated by the step's length): put them on the pose reached.
    for (auto& [h, r] : bodies_)
      if (!r.body->isStaticOrKinematicObject()) r.motionState->setWorldTransform(r.body->getWorldTransform());
    return rep;
  }
  const float fixed = val / settings_.timeStepDivisor;
  if (val > 0 && !(fixed >= std::numeric_limits<float>::min())) {
    rep.tooShort = true;
    return rep;
  }
  const double asked = val > 0 ? std::floor((double(dynamicsWorld_->LocalTime()) + val) / fixed) : 0;
  rep.subStepsAsked = asked;
  if (maxSubSteps > kMaxSubStepsPerCall && asked > kMaxSubStepsPerCall) {
    rep.cut = true;
    dynamicsWorld_->SetLocalTime(0);
    dynamicsWorld_->stepSimulation((kMaxSubStepsPerCall + 0.5f) * fixed, kMaxSubStepsPerCall, fixed);
    rep.subStepsRun = kMaxSubStepsPerCall;
    return rep;
  }
  rep.subStepsRun = std::min(dynamicsWorld_->stepSimulation(val, maxSubSteps, fixed), maxSubSteps);
  return rep;
}

StepReport BulletWorld::StepSimulation(SteppedTransforms& out, float val) {
  out.clear();
  if (!std::isfinite(val)) return {};
  StepReport rep = StepWorld(val);
  WakeSleepingBodiesInContact();

  const float k = settings_.scaleFactor;
  out.reserve(bodies_.size());
  for (const auto& [h, r] : bodies_) {
    btTransform tr;
    r.motionState->getWorldTransform(tr);
    const btMatrix3x3 axes = tr.getBasis().transpose();  // unit axis rows, host convention
    const btVector3 d = axes.solve33(r.centerOffset);
    const btVector3 t = (tr.getOrigin() - d) / k;
    Matrix3 m;
    for (int i = 0; i < 3; ++i) m.SetRow(i, ToPoint3(axes.getRow(i) * r.creationTM[i].length()));
    m.SetRow(3, ToPoint3(t));
    if (!::IsFinite(m)) {
      ++rep.nonFinite;
      continue;
    }
    out.emplace_back(h, m);
  }
  return rep;
}

}  // namespace kvbp
