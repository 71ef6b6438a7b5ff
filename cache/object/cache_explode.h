#pragma once
// Pieces of explode to objects that stand apart from the cache object: the
// sample times, the new mesh node, the visibility keys and the TCB keys.
#include <vector>

#include "host/core/inode.h"
#include "host/core/keys.h"
#include "host/mesh/mesh.h"

namespace kvcache {

// The times a range is sampled at, step s = max(step, 1): a, a + s, ...
// while below the last time of that grid not after b, then that last time
// (a range of one instant, or shorter than s, gives the last time alone).
std::vector<TimeValue> ExplodeSampleTimes(Interval range, int step);

// A new node of a new triangle-mesh object holding mesh (all channels copied
// with deepCopy, else moved in), at node transform tm at time 0, named name
// (made unique by the host when a node has it already); animate is off
// while it is made. None when the object or node cannot be made.
INode* CreateTriObjectNode(Mesh& mesh, const Matrix3& tm, const MCHAR* name, bool deepCopy);

// Gives node a visibility key at t: 0 when hidden, 1 when visible, with
// step tangents, unless its visibility track already says so there. A node
// without a float track with keys gets a new Bezier Float track. The first
// key of a new track, when it is visible and later than the animation
// start, gets a hidden key at the animation start before it: the object
// does not show before its element exists.
void SetVisibilityKey(INode* node, TimeValue t, bool hidden);

// TCB keys at t with tension, continuity, bias and ease 0 and flags 0: a
// position, a rotation (the quaternion as angle and axis) and scale factors
// with the identity scale axis.
ITCBPoint3Key MakeTCBPositionKey(TimeValue t, const Point3& p);
ITCBRotKey MakeTCBRotationKey(TimeValue t, const Quat& q);
ITCBScaleKey MakeTCBScaleKey(TimeValue t, const Point3& s);

}  // namespace kvcache
