// One simulation step: kinematic poses in, Bullet's step, sleeping bodies
// woken by contact, every body's pose out in scene space.
#include <cmath>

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

void BulletWorld::StepSimulation(SteppedTransforms& out, float val) {
  out.clear();
  if (!std::isfinite(val)) return;
  dynamicsWorld_->stepSimulation(val, settings_.maxSubSteps, val / settings_.timeStepDivisor);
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
    out.emplace_back(h, m);
  }
}

}  // namespace kvbp
