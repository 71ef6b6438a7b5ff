/*
 * Moves the values of an older parameter block into a new block once a scene has loaded.
 * Constructing a callback enters its object and reference number in a shared list, which
 * AwaitsOlderBlock searches and the destructor clears again. proc reads the reference, lets
 * Convert choose a layout by version and build the new block, then swaps that block in. Convert
 * hands each parameter whose stored type agrees with the layout to CopyParam.
 */
#include "host/paramblk2/plcb.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kvpb {
bool IsIntType(int t);
bool IsFloatType(int t);
bool IsPointType(int t);
}  // namespace kvpb

namespace {

bool IsOldPoint(int t) { return t == TYPE_RGBA || t == TYPE_POINT3; }
bool IsOldInt(int t) { return t == TYPE_INT || t == TYPE_BOOL; }
// Newer parameters of three components (points and colours).
bool IsNewPoint(int t) { return kvpb::IsPointType(t) && base_type(t) != TYPE_POINT4 && base_type(t) != TYPE_FRGBA; }
bool IsNewNumber(int t) { return kvpb::IsIntType(t) || kvpb::IsFloatType(t); }

// The controller kind a newer parameter takes, 0 when it is not animatable
// or takes none.
SClass_ID NewControllerKind(const ParamDef& d) {
  if (!(d.flags & P_ANIMATABLE) || is_tab(d.type)) return 0;
  return IsNewPoint(d.type) ? CTRL_POINT3_CLASS_ID : IsNewNumber(d.type) ? CTRL_FLOAT_CLASS_ID : 0;
}

void CopyParam(IParamBlock* old, int i, IParamBlock2* pb, const ParamDef& d) {
  const int oldType = old->GetParameterType(i);
  const ParamID id = d.ID;
  const bool newPoint = IsNewPoint(d.type), newNumber = IsNewNumber(d.type);
  // Arrays and unlike pairs, such as a colour meeting a float parameter, are skipped, so the new
  // parameter keeps the value it already has.
  if (is_tab(d.type) || (IsOldPoint(oldType) ? !newPoint : !newNumber)) return;
  Control* c = old->GetController(i);
  if (c && NewControllerKind(d) == c->SuperClassID()) {
    pb->SetController(id, 0, c);
    return;
  }
  Interval ignored = FOREVER;
  if (IsOldPoint(oldType)) {
    Point3 p;
    old->GetValue(i, 0, p, ignored);
    if (base_type(d.type) == TYPE_POINT3) pb->SetValue(id, 0, p);
    else pb->SetValue(id, 0, Color(p));
    return;
  }
  float f = 0;
  if (IsOldInt(oldType)) {
    int v = 0;
    old->GetValue(i, 0, v, ignored);
    f = float(v);
    // Int to int bypasses the float, which holds whole numbers exactly only up to 2^24: 16777217
    // would arrive as 16777216.
    if (kvpb::IsIntType(d.type)) {
      pb->SetValue(id, 0, v);
      return;
    }
  } else {
    old->GetValue(i, 0, f, ignored);
  }
  // The cast drops the fraction toward zero: 2.7 becomes 2 and -2.7 becomes -2.
  if (kvpb::IsIntType(d.type)) pb->SetValue(id, 0, int(f));
  else pb->SetValue(id, 0, f);
}

// The slots conversions wait for (several objects may load at once).
std::vector<std::pair<ReferenceMaker*, int>>& Waiting() {
  static std::vector<std::pair<ReferenceMaker*, int>> w;
  return w;
}

}  // namespace

ParamBlock2PLCB::ParamBlock2PLCB(const ParamVersionDesc* versions, int count, ParamBlockDesc2* pbd,
                                 ReferenceTarget* targ, int refNum)
    : versions_(versions), count_(count), pbd_(pbd), targ_(targ), refNum_(refNum) {
  Waiting().emplace_back(targ, refNum);
}

ParamBlock2PLCB::~ParamBlock2PLCB() {
  auto& w = Waiting();
  auto it = std::find(w.begin(), w.end(), std::pair<ReferenceMaker*, int>(targ_, refNum_));
  // Only one matching entry goes, so a second callback registered for the same slot keeps its own.
  if (it != w.end()) w.erase(it);
}

bool ParamBlock2PLCB::AwaitsOlderBlock(ReferenceMaker* maker, int which, ReferenceTarget* t) {
  if (!dynamic_cast<IParamBlock*>(t)) return false;
  const auto& w = Waiting();
  return std::find(w.begin(), w.end(), std::pair<ReferenceMaker*, int>(maker, which)) != w.end();
}

IParamBlock2* ParamBlock2PLCB::Convert(IParamBlock* old, const ParamVersionDesc* versions, int count,
                                       ParamBlockDesc2* pbd, ReferenceMaker* owner) {
  if (!old || !pbd) return nullptr;
  const ParamVersionDesc* layout = nullptr;
  for (int v = 0; v < count; ++v)
    if (versions[v].version == old->GetVersion()) layout = &versions[v];
  // Leaving before CreateParameterBlock2 means an unmatched version creates no block.
  if (!layout) return nullptr;
  IParamBlock2* pb = CreateParameterBlock2(pbd, owner);
  // Index i addresses both the layout and the old block, so the shorter of the two bounds the
  // loop.
  const int n = std::min(layout->count, old->NumParams());
  for (int i = 0; i < n; ++i) {
    const ParamBlockDescID& entry = layout->desc[i];
    if (old->GetParameterType(i) != entry.type) continue;
    const ParamDef* d = pbd->FindParam(ParamID(entry.id));
    if (d) CopyParam(old, i, pb, *d);
  }
  return pb;
}

void ParamBlock2PLCB::proc(ILoad*) {
  if (!targ_) return;
  // The cast gives null for an empty reference or one that holds another kind of object; Convert
  // then returns null and nothing is replaced.
  auto* old = dynamic_cast<IParamBlock*>(targ_->GetReference(refNum_));
  if (IParamBlock2* pb = Convert(old, versions_, count_, pbd_, targ_)) targ_->ReplaceReference(refNum_, pb);
}
