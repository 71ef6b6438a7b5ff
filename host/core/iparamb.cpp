/*
 * Keeps an ordered list of typed parameters, each either a constant held in its entry or driven by
 * a controller in the reference slot of the same index. Gets and sets check index and type first,
 * then go to the controller when there is one; a successful set also notifies dependents.
 * ControllerKind decides which controllers SetController and AcceptsReference let in. Save and
 * Load carry the layout and constants in one fixed field order, so the two must change together.
 */
#include "host/core/iparamb.h"

namespace {

// Bounds the count Load takes from the data before it allocates entries.
constexpr uint32_t kMaxOldParams = 4096;

bool KnownType(int t) {
  return t == TYPE_FLOAT || t == TYPE_INT || t == TYPE_BOOL || t == TYPE_RGBA || t == TYPE_POINT3;
}
bool IsPoint(int t) { return t == TYPE_RGBA || t == TYPE_POINT3; }
bool IsInt(int t) { return t == TYPE_INT || t == TYPE_BOOL; }

}  // namespace

IParamBlock::IParamBlock(const ParamBlockDescID* desc, int count, DWORD version) : version_(version) {
  // A null desc gives an empty block, whatever count says.
  for (int i = 0; desc && i < count; ++i) {
    Param p;
    p.desc = desc[i];
    // The caller's pointer is not kept, so the block never depends on its lifetime.
    p.desc.user = nullptr;
    params_.push_back(p);
  }
}

IParamBlock::~IParamBlock() = default;

SClass_ID IParamBlock::ControllerKind(int i) const {
  // 0 covers both a bad index and a parameter that cannot be animated; callers treat it as a
  // refusal.
  if (!Valid(i) || !params_[size_t(i)].desc.animatable) return 0;
  return IsPoint(params_[size_t(i)].desc.type) ? CTRL_POINT3_CLASS_ID : CTRL_FLOAT_CLASS_ID;
}

BOOL IParamBlock::SetValue(int i, TimeValue t, float v) {
  if (!Valid(i) || params_[size_t(i)].desc.type != TYPE_FLOAT) return FALSE;
  Param& p = params_[size_t(i)];
  // With a controller, the stored constant stays as it was and shows again if the slot is later
  // cleared.
  if (p.ctrl) p.ctrl->SetValue(t, &v);
  else p.f = v;
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return TRUE;
}

BOOL IParamBlock::SetValue(int i, TimeValue t, int v) {
  if (!Valid(i) || !IsInt(params_[size_t(i)].desc.type)) return FALSE;
  Param& p = params_[size_t(i)];
  if (p.ctrl) {
    // Ints and bools animate through a float controller, so large values round: 16777217 arrives
    // as 16777216.
    float f = float(v);
    p.ctrl->SetValue(t, &f);
  } else {
    p.i = v;
  }
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return TRUE;
}

BOOL IParamBlock::SetValue(int i, TimeValue t, const Point3& v) {
  if (!Valid(i) || !IsPoint(params_[size_t(i)].desc.type)) return FALSE;
  Param& p = params_[size_t(i)];
  if (p.ctrl) {
    // The controller gets the address of a copy, which keeps the caller's const value out of its
    // reach.
    Point3 copy = v;
    p.ctrl->SetValue(t, &copy);
  } else {
    p.p = v;
  }
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  return TRUE;
}

BOOL IParamBlock::GetValue(int i, TimeValue t, float& v, Interval& valid) {
  if (!Valid(i) || params_[size_t(i)].desc.type != TYPE_FLOAT) return FALSE;
  Param& p = params_[size_t(i)];
  // Without a controller this constant is the result, and valid stays as the caller passed it.
  v = p.f;
  if (p.ctrl) p.ctrl->GetValue(t, &v, valid);
  return TRUE;
}

BOOL IParamBlock::GetValue(int i, TimeValue t, int& v, Interval& valid) {
  if (!Valid(i) || !IsInt(params_[size_t(i)].desc.type)) return FALSE;
  Param& p = params_[size_t(i)];
  v = p.i;
  if (p.ctrl) {
    float f = float(p.i);
    p.ctrl->GetValue(t, &f, valid);
    // The cast drops the fraction towards zero: 2.9 reads as 2, -2.9 as -2.
    v = int(f);
  }
  return TRUE;
}

BOOL IParamBlock::GetValue(int i, TimeValue t, Point3& v, Interval& valid) {
  if (!Valid(i) || !IsPoint(params_[size_t(i)].desc.type)) return FALSE;
  Param& p = params_[size_t(i)];
  v = p.p;
  if (p.ctrl) p.ctrl->GetValue(t, &v, valid);
  return TRUE;
}

BOOL IParamBlock::GetValue(int i, TimeValue t, Color& v, Interval& valid) {
  Point3 p;
  if (!GetValue(i, t, p, valid)) return FALSE;
  v = Color(p);
  return TRUE;
}

BOOL IParamBlock::SetController(int i, Control* c) {
  if (!Valid(i)) return FALSE;
  // A null c skips this check and clears the slot, making the parameter constant again.
  if (c && (ControllerKind(i) == 0 || c->SuperClassID() != ControllerKind(i))) return FALSE;
  ReplaceReference(i, c);
  return TRUE;
}

bool IParamBlock::AcceptsReference(int which, RefTargetHandle t) {
  if (!t) return Valid(which);  // a constant parameter
  auto* c = dynamic_cast<Control*>(t);
  return c && ControllerKind(which) != 0 && c->SuperClassID() == ControllerKind(which);
}

void IParamBlock::SetReference(int i, RefTargetHandle t) {
  if (Valid(i)) params_[size_t(i)].ctrl = dynamic_cast<Control*>(t);
}

ReferenceTarget* IParamBlock::Clone(RemapDir& remap) {
  auto* c = new IParamBlock();
  c->version_ = version_;
  c->params_ = params_;
  // The copied entries still point at the source's controllers. They are cleared first so that
  // ReplaceReference fills empty slots with the clones.
  for (Param& p : c->params_) p.ctrl = nullptr;
  for (int i = 0; i < NumParams(); ++i)
    if (params_[size_t(i)].ctrl) c->ReplaceReference(i, remap.CloneRef(params_[size_t(i)].ctrl));
  BaseClone(this, c, remap);
  return c;
}

IOResult IParamBlock::Save(ISave* s) {
  s->WriteValue(uint32_t(version_));
  s->WriteValue(uint32_t(params_.size()));
  for (const Param& p : params_) {
    // A float or int entry takes 4 + 1 + 4 + 4 = 13 bytes, the minimum Load checks the count
    // against.
    s->WriteValue(int32_t(p.desc.type));
    s->WriteValue(uint8_t(p.desc.animatable ? 1 : 0));
    s->WriteValue(uint32_t(p.desc.id));
    if (IsPoint(p.desc.type)) s->Write(&p.p, sizeof(Point3));
    else if (IsInt(p.desc.type)) s->WriteValue(int32_t(p.i));
    else s->WriteValue(p.f);
  }
  return IO_OK;
}

IOResult IParamBlock::Load(ILoad* l) {
  uint32_t version = 0, count = 0;
  if (l->ReadValue(version) != IO_OK || l->ReadValue(count) != IO_OK) return IO_ERROR;
  // Each parameter takes at least 13 bytes: a count the data cannot hold is damage.
  if (count > kMaxOldParams || uint64_t(count) * 13 > l->Remaining()) return IO_ERROR;
  // Entries are read into a local list, so a failure halfway leaves the block unchanged.
  std::vector<Param> params(count);
  for (Param& p : params) {
    int32_t type = 0;
    uint8_t anim = 0;
    uint32_t id = 0;
    if (l->ReadValue(type) != IO_OK || l->ReadValue(anim) != IO_OK || l->ReadValue(id) != IO_OK) return IO_ERROR;
    // The type selects how the value is read, so it must be known before that; an unknown one
    // would be read as a float.
    if (!KnownType(type)) return IO_ERROR;
    p.desc = {type, nullptr, anim ? TRUE : FALSE, id};
    IOResult r = IsPoint(type) ? l->Read(&p.p, sizeof(Point3))
                 : IsInt(type) ? l->ReadValue(p.i)
                               : l->ReadValue(p.f);
    if (r != IO_OK) return IO_ERROR;
  }
  version_ = version;
  params_ = std::move(params);
  return IO_OK;
}

IParamBlock* CreateParameterBlock(const ParamBlockDescID* desc, int count, DWORD version) {
  return new IParamBlock(desc, count, version);
}
