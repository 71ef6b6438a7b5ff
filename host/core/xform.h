#pragma once
// The main toolbar's transform tools as a user drags them, in world
// coordinates (or the sub-object's own axes with local):
// - On sub-objects (the edited object's sub-object level is above 0): the
//   level must offer the tool's mode (Interface::GetXFormMode). The pivot
//   is the centre of the selection (the mean of the object's
//   GetSubObjectCenters over the contexts), the axis system the world's at
//   that centre (with local, the first of GetSubObjectTMs). The host calls
//   TransformStart, then Move / Rotate / Scale once, with the parent
//   matrix of the first context (the context's transform inverted, times
//   the node's object transform; the node's object transform for an
//   object) and the value, then TransformFinish, all inside one hold that
//   is accepted as one undo step ("Move", "Rotate", "Scale"). A cancelled
//   drag (right click or Esc) cancels the hold, which puts everything back,
//   and calls TransformCancel.
// - On nodes (object level): the node's transform is moved, rotated about
//   or scaled from its pivot, one undo step; a cancelled drag changes
//   nothing.
// Values: a move is a vector, a rotation a quaternion, a scale a factor
// per axis (1 keeps the size).
#include <string>

#include "host/core/interface.h"
#include "host/geom/quat.h"

namespace kv {
enum class Tool { Move, Rotate, Scale };
struct TransformDrag {
  Tool tool = Tool::Move;
  Point3 vector{0, 0, 0};     // a move, or a scale's factors
  Quat rotation;              // a rotation
  bool local = false;         // the sub-object's own axes instead of the world's
  bool cancel = false;        // the drag is cancelled before it ends
};
// Transforms the selected sub-objects of the edited object at t; false with
// the reason (no sub-object level, the level offers no such mode, nothing
// selected).
bool TransformSubObjects(Interface* ip, const TransformDrag& drag, TimeValue t, std::wstring* error = nullptr);
// Transforms a node at the object level.
bool TransformNode(INode* node, const TransformDrag& drag, TimeValue t, std::wstring* error = nullptr);
}  // namespace kv
