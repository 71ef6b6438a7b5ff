/*
 * Carries the script functions that name a node through to the physics world, which addresses
 * bodies by handle. The plain setters and getters go through OnNode, which asks OwnBodyHandle for
 * the body and otherwise does nothing or answers zero. The conversions between dynamic, kinematic
 * and static also move the node between the registry's two lists where needed, so that registry
 * and world change together. Removal and contact lookup work from the handle recorded at listing,
 * not from the node's present one.
 */
#include "physics/plugin/kvbp_functions.h"

#include "physics/plugin/body_creation.h"
#include "physics/plugin/extension_state.h"

namespace kvbp {
namespace {

// Runs f(world, handle) for a node's own body, or answers zero without one.
template <typename R, typename F>
R OnNode(INode* node, R zero, F f) {
  const auto h = OwnBodyHandle(node);
  return h ? f(GetWorld(), *h) : zero;
}

// Overload for calls without an answer; leaving out the zero argument selects it.
template <typename F>
void OnNode(INode* node, F f) {
  if (const auto h = OwnBodyHandle(node)) f(GetWorld(), *h);
}

}  // namespace

// Listed under 12 but now holding handle 40, a node gets nullopt even if the world has a body 40,
// so a setter cannot reach a body made for another node.
std::optional<Handle> OwnBodyHandle(INode* node) {
  if (!node) return std::nullopt;
  const Handle h = node->GetHandle();
  ULONG listed = 0;
  if (!GetRegistry().HandleOf(node, listed) || listed != h || !GetWorld().HasBody(h)) return std::nullopt;
  return h;
}

void SetLinearVelocity(INode* node, const Point3& v) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetLinearVelocity(h, v); });
}
void SetAngularVelocity(INode* node, const Point3& v) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetAngularVelocity(h, v); });
}
Point3 GetLinearVelocity(INode* node) {
  return OnNode(node, Point3(), [](BulletWorld& w, Handle h) { return w.GetLinearVelocity(h); });
}
Point3 GetAngularVelocity(INode* node) {
  return OnNode(node, Point3(), [](BulletWorld& w, Handle h) { return w.GetAngularVelocity(h); });
}
void SetMass(INode* node, float m) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetMass(h, m); });
}
float GetMass(INode* node) {
  return OnNode(node, 0.0f, [](BulletWorld& w, Handle h) { return w.GetMass(h); });
}
void SetNodeGravity(INode* node, const Point3& g) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetNodeGravity(h, g); });
}
Point3 GetNodeGravity(INode* node) {
  return OnNode(node, Point3(), [](BulletWorld& w, Handle h) { return w.GetNodeGravity(h); });
}
Point3 GetGlobalPosition(INode* node) {
  return OnNode(node, Point3(), [](BulletWorld& w, Handle h) { return w.GetGlobalPosition(h); });
}
void SetRestitution(INode* node, float v) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetRestitution(h, v); });
}
void SetFriction(INode* node, float v) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetFriction(h, v); });
}
void SetHitFraction(INode* node, float v) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetHitFraction(h, v); });
}
void SetRollingFriction(INode* node, float v) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetRollingFriction(h, v); });
}
float GetRestitution(INode* node) {
  return OnNode(node, 0.0f, [](BulletWorld& w, Handle h) { return w.GetRestitution(h); });
}
float GetFriction(INode* node) {
  return OnNode(node, 0.0f, [](BulletWorld& w, Handle h) { return w.GetFriction(h); });
}
float GetHitFraction(INode* node) {
  return OnNode(node, 0.0f, [](BulletWorld& w, Handle h) { return w.GetHitFraction(h); });
}
float GetRollingFriction(INode* node) {
  return OnNode(node, 0.0f, [](BulletWorld& w, Handle h) { return w.GetRollingFriction(h); });
}
void SetDensity(INode* node, float d) {
  OnNode(node, [&](BulletWorld& w, Handle h) { w.SetDensity(h, d); });
}
float GetDensity(INode* node) {
  return OnNode(node, 0.0f, [](BulletWorld& w, Handle h) { return w.GetDensity(h); });
}

// A node without a body gets a temporary one that is measured and removed again, so this query can
// briefly change both the world and the registry.
float GetVolume(INode* node) {
  if (!node) return 0.0f;
  if (const auto h = OwnBodyHandle(node)) return GetWorld().GetVolume(*h);
  if (!CreateRigidBody(node, kBodyDynamic, ShapeKind::Concave)) return 0.0f;
  const float volume = GetWorld().GetVolume(node->GetHandle());
  // Must follow the volume read, since it takes the body out of the world.
  RemoveRigidBody(node);
  return volume;
}

// Acts only on a node in the kinematic list. One in the simulated list, where SetAsStatic also
// keeps its nodes, returns unchanged.
void SetAsDynamic(INode* node) {
  NodeRegistry& reg = GetRegistry();
  const auto h = OwnBodyHandle(node);
  if (!h || !ListHolds(reg.KinematicNodes, node)) return;
  // List also renews the recorded handle, which ListRemove leaves alone, so the node stays
  // registered throughout the move.
  reg.List(reg.SimulatedNodes, node);
  ListRemove(reg.KinematicNodes, node);
  GetWorld().ConvertToDynamic(*h);
}

// Once moved to the kinematic list, the node drives its body: Simulate samples its transform and
// no longer writes one back.
void SetAsKinematic(INode* node) {
  NodeRegistry& reg = GetRegistry();
  const auto h = OwnBodyHandle(node);
  if (!h || !ListHolds(reg.SimulatedNodes, node)) return;
  reg.List(reg.KinematicNodes, node);
  ListRemove(reg.SimulatedNodes, node);
  GetWorld().ConvertToKinematic(*h);
}

// Static bodies share the simulated list, so a kinematic node changes lists first, while a
// simulated one stays where it is and only its body is converted.
void SetAsStatic(INode* node) {
  NodeRegistry& reg = GetRegistry();
  const auto h = OwnBodyHandle(node);
  if (!h) return;
  if (ListHolds(reg.KinematicNodes, node)) {
    reg.List(reg.SimulatedNodes, node);
    ListRemove(reg.KinematicNodes, node);
  } else if (!ListHolds(reg.SimulatedNodes, node)) {
    return;
  }
  GetWorld().ConvertToStatic(*h);
}

void SetSleep(INode* node) {
  OnNode(node, [](BulletWorld& w, Handle h) { w.SetSleep(h); });
}

// The body removed is the one the node was listed with, never another
// node's body that happens to hold the node's handle.
void RemoveRigidBody(INode* node) {
  // Read before Forget erases the record; the zero is never used, because a failed lookup ends the
  // call.
  ULONG h = 0;
  if (!node || !GetRegistry().HandleOf(node, h)) return;
  GetWorld().RemoveBody(h);
  GetRegistry().Forget(node, h);
}

// Both sides are emptied together, or listed nodes would be left without bodies.
void RemoveAll() {
  GetWorld().RemoveAll();
  GetRegistry().Clear();
}

// The world answers with a handle, which is matched against the recorded handles, simulated nodes
// first. No listed node is dereferenced on the way, so one deleted since does no harm.
INode* GetContactNode(int index, int which) {
  const auto handle = GetWorld().GetContactBody(index, which);
  if (!handle) return nullptr;
  const NodeRegistry& reg = GetRegistry();
  for (const Tab<INode*>* list : {&reg.SimulatedNodes, &reg.KinematicNodes})
    for (INode* node : *list) {
      ULONG h = 0;
      // The scene snapshot is built only for the match, and the first match ends the search even
      // when Check finds it no longer live and gives null.
      if (reg.HandleOf(node, h) && h == *handle) return LiveNodes(reg).Check(node);
    }
  return nullptr;
}

}  // namespace kvbp
