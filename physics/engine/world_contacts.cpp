// Contact queries over the dispatcher's manifolds as the last step left them.
#include "physics/engine/bullet_world.h"

namespace kvbp {

// The index runs over qualifying points across all manifolds, with the same order and filter as
// GetContactsCount, so 0 to count - 1 are valid. The result points into Bullet's own contact
// storage and must not be kept across a step.
const btManifoldPoint* BulletWorld::QualifyingPoint(int index,
                                                    const btPersistentManifold** manifold) const {
  if (index < 0) return nullptr;
  int seen = 0;
  const int n = dispatcher_->getNumManifolds();
  for (int m = 0; m < n; ++m) {
    const btPersistentManifold* pm = dispatcher_->getManifoldByIndexInternal(m);
    for (int p = 0; p < pm->getNumContacts(); ++p) {
      const btManifoldPoint& point = pm->getContactPoint(p);
      if (!(point.getAppliedImpulse() >= settings_.contactFilter)) continue;
      // With filter 1 and impulses 0.5, 3 and 4, index 1 returns the point with 4, because 0.5 is
      // never counted.
      if (seen++ == index) {
        if (manifold) *manifold = pm;
        return &point;
      }
    }
  }
  return nullptr;
}

int BulletWorld::GetContactsCount() const {
  int count = 0;
  const int n = dispatcher_->getNumManifolds();
  for (int m = 0; m < n; ++m) {
    const btPersistentManifold* pm = dispatcher_->getManifoldByIndexInternal(m);
    for (int p = 0; p < pm->getNumContacts(); ++p)
      if (pm->getContactPoint(p).getAppliedImpulse() >= settings_.contactFilter) ++count;
  }
  return count;
}

float BulletWorld::GetContactForce(int index) const {
  const btManifoldPoint* p = QualifyingPoint(index, nullptr);
  return p ? float(p->getAppliedImpulse()) : 0.0f;
}

Point3 BulletWorld::GetContactPoint(int index) const {
  const btManifoldPoint* p = QualifyingPoint(index, nullptr);
  if (!p) return Point3();
  // The two surface points differ by the gap or overlap, so their midpoint stands for the contact.
  return ToPoint3((p->m_positionWorldOnA + p->m_positionWorldOnB) * 0.5f);
}

std::optional<Handle> BulletWorld::GetContactBody(int index, int which) const {
  const btPersistentManifold* pm = nullptr;
  // The manifold is written only when a point is found, so it must not be read before this test.
  if (!QualifyingPoint(index, &pm)) return std::nullopt;
  const btCollisionObject* object = which == 0 ? pm->getBody0() : pm->getBody1();
  // Matches by object address; a collision object with no record yields nullopt.
  for (const auto& [h, r] : bodies_)
    if (r.body.get() == object) return h;
  return std::nullopt;
}

}  // namespace kvbp
