/*
 * Supplies the default behaviour of scene objects, chiefly the bookkeeping of one validity
 * interval per channel. Channels start out valid forever; setting replaces an interval, updating
 * can only narrow it and invalidating empties it. The total is intersected through the virtual
 * ChannelValidity, so a subclass that overrides it changes ObjectValidity as well.
 */
#include "host/core/object.h"

const Class_ID triObjectClassID(0x0009, 0);
const Class_ID defObjectClassID(0x0010, 0);
const Class_ID mapObjectClassID(0x0011, 0);
const Class_ID genericShapeClassID(0x0012, 0);
const Class_ID splineShapeClassID(0x000a, 0);
const Class_ID polyObjectClassID(0x5d21369a, 0x4d8a2a3e);
const Class_ID derivObjClassID(0x0013, 0);
const Class_ID dummyClassID(0x876234, 0);

Interval ObjectState::Validity(TimeValue t) const {
  Interval v = tmValid & mtlValid;
  if (obj) v &= obj->ObjectValidity(t);
  return v;
}

Object::Object() {
  for (Interval& v : chanValid_) v = FOREVER;
}

Interval Object::ObjectValidity(TimeValue t) { return ValidityOfChannels(t); }

void Object::GetCollapseTypes(Tab<Class_ID>& clist, Tab<MSTR*>&) { clist.Append(ClassID()); }

Interval Object::ChannelValidity(TimeValue, int nchan) {
  // An unknown channel reads as NEVER, whereas the setters ignore it.
  return nchan >= 0 && nchan < NUM_OBJ_CHANS ? chanValid_[nchan] : NEVER;
}

void Object::SetChannelValidity(int nchan, Interval v) {
  if (nchan >= 0 && nchan < NUM_OBJ_CHANS) chanValid_[nchan] = v;
}

void Object::UpdateValidity(int nchan, Interval v) {
  if (nchan >= 0 && nchan < NUM_OBJ_CHANS) chanValid_[nchan] &= v;
}

void Object::InvalidateChannels(ChannelMask channels) {
  for (int i = 0; i < NUM_OBJ_CHANS; ++i)
    if (channels & (1u << i)) chanValid_[i] = NEVER;
}

Interval Object::ValidityOfChannels(TimeValue t) {
  Interval v = FOREVER;
  for (int i = 0; i < NUM_OBJ_CHANS; ++i) v &= ChannelValidity(t, i);
  return v;
}

Object* Object::MakeShallowCopy(ChannelMask) {
  // A fresh RemapDir makes a new clone on each call; a class without its own Clone yields null.
  RemapDir remap;
  return static_cast<Object*>(remap.CloneRef(this));
}

void Object::GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm, BOOL) {
  Box3 local;
  for (int i = 0; i < NumPoints(); ++i) local += GetPoint(i);
  (void)t;
  // The finished local box is transformed, not the single points.
  box = tm ? local * *tm : local;
}

Mesh* GeomObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
  needDelete = FALSE;
  return nullptr;
}
