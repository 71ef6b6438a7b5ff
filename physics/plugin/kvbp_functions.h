#pragma once
// The workers behind the kvbp functions that take nodes or touch the node
// lists. A null node (a script's undefined) does nothing and yields zero,
// (0, 0, 0) or no node; so does a node without a body.
#include <optional>

#include "host/core/inode.h"
#include "host/geom/point.h"
#include "physics/engine/bullet_world.h"

namespace kvbp {

// The handle of the node's own body: the node is registered under the handle
// it has now and the world holds that body. A node that only shares a
// handle with a body it never made has none.
std::optional<Handle> OwnBodyHandle(INode* node);

void SetLinearVelocity(INode* node, const Point3& v);
void SetAngularVelocity(INode* node, const Point3& v);
Point3 GetLinearVelocity(INode* node);
Point3 GetAngularVelocity(INode* node);
void SetMass(INode* node, float m);
float GetMass(INode* node);
void SetNodeGravity(INode* node, const Point3& g);
Point3 GetNodeGravity(INode* node);
Point3 GetGlobalPosition(INode* node);
void SetRestitution(INode* node, float v);
void SetFriction(INode* node, float v);
void SetHitFraction(INode* node, float v);
void SetRollingFriction(INode* node, float v);
float GetRestitution(INode* node);
float GetFriction(INode* node);
float GetHitFraction(INode* node);
float GetRollingFriction(INode* node);
void SetDensity(INode* node, float d);
float GetDensity(INode* node);
// The body's volume; for a node without a body, the volume a dynamic
// concave body of it would have (nothing of that body remains), or 0.
float GetVolume(INode* node);

void SetAsDynamic(INode* node);
void SetAsKinematic(INode* node);
void SetAsStatic(INode* node);
void SetSleep(INode* node);
void RemoveRigidBody(INode* node);
void RemoveAll();

// The node of body 0 or 1 of the indexed contact, or null.
INode* GetContactNode(int index, int which);

}  // namespace kvbp
