/*
 * Stores the typed values of one parameter block, a row of cells per parameter, and gives access
 * to them through typed getters and setters. Setters funnel into Store and getters into Fetch,
 * which convert between number types and call the descriptor's validators and accessors.
 * Controllers and referenced objects sit in the same cells and are also exposed as numbered
 * references of the block. Changes to links or table sizes replace a parameter's whole row through
 * SetCells, usually after a snapshot has gone to the undo system, and then Notify tells the maps
 * and dependents.
 */
#include "host/paramblk2/paramblock2.h"

#include <cmath>

#include "host/bmm/pbbitmap.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/paramblk2/classdesc2.h"
#include "host/win/resources.h"

namespace kvpb {
bool IsIntType(int t);
bool IsFloatType(int t);
bool IsPointType(int t);
bool IsStringType(int t);
bool IsRefType(int t);
}  // namespace kvpb
using namespace kvpb;

namespace {
// Says what form of value the caller hands over or asks for, as opposed to the declared type of
// the parameter; Accepts decides which pairs go together.
enum Kind { K_INT, K_FLOAT, K_POINT, K_COLOR, K_ACOLOR, K_STRING, K_REF, K_MATRIX, K_BITMAP };

// Four-component types are left out because cells take float or Point3 controllers, neither of
// which could carry the fourth component.
bool IsAnimParam(const ParamDef& d) {
  return (d.flags & P_ANIMATABLE) && (IsIntType(d.type) || IsFloatType(d.type) ||
                                       (IsPointType(d.type) && base_type(d.type) != TYPE_FRGBA &&
                                        base_type(d.type) != TYPE_POINT4));
}

// Integers and floats may be read and written as each other, and so may points and colours; the
// other kinds need a parameter of their own family.
bool Accepts(int type, int kind) {
  switch (kind) {
    case K_INT: case K_FLOAT: return IsIntType(type) || IsFloatType(type);
    case K_POINT: case K_COLOR: case K_ACOLOR: return IsPointType(type);
    case K_STRING: return IsStringType(type);
    case K_REF: return IsRefType(type);
    case K_MATRIX: return base_type(type) == TYPE_MATRIX3;
    case K_BITMAP: return base_type(type) == TYPE_BITMAP;
    default: return false;
  }
}

}  // namespace

// Undo record of one parameter's cells (values and table layout).
class PBlockRestore : public RestoreObj {
 public:
  // Must be created before the change it records, since it copies the cells as they stand. The
  // block and the targets in the snapshot are pinned because SetCells offers dropped targets for
  // deletion while this record still points at them.
  PBlockRestore(IParamBlock2* pb, int paramIdx) : pb_(pb), idx_(paramIdx), undo_(pb->params_[size_t(paramIdx)].cells) {
    pb_->Pin();
    Pin(undo_, true);
  }
  ~PBlockRestore() override {
    Pin(undo_, false);
    Pin(redo_, false);
    pb_->Unpin();
  }
  void Restore(int isUndo) override {
    // The state for redo is captured at the moment of undoing. The new snapshot is pinned before
    // the old one is released, so a target present in both does not lose its last pin in between.
    if (isUndo) {
      std::vector<IParamBlock2::Cell> now = pb_->params_[size_t(idx_)].cells;
      Pin(now, true);
      Pin(redo_, false);
      redo_ = std::move(now);
    }
    // Goes straight to SetCells rather than through a setter, so undoing puts no further record on
    // the undo system and asks no validator.
    pb_->SetCells(idx_, undo_);
    pb_->Notify(pb_->desc_->IndextoID(idx_), -1);
  }
  void Redo() override {
    pb_->SetCells(idx_, redo_);
    pb_->Notify(pb_->desc_->IndextoID(idx_), -1);
  }
  int Size() override { return int(sizeof(*this) + undo_.size() * sizeof(IParamBlock2::Cell)); }
  MSTR Description() override { return MSTR(L"Parameter change"); }

 private:
  // Pins once per cell, not once per target: an object held in two cells is pinned twice and must
  // be unpinned from an equal list of cells.
  static void Pin(std::vector<IParamBlock2::Cell>& cells, bool on) {
    for (auto& c : cells)
      for (ReferenceTarget* t : {c.ref, static_cast<ReferenceTarget*>(c.ctrl)})
        if (t) on ? t->Pin() : t->Unpin();
  }
  IParamBlock2* pb_;
  int idx_;
  std::vector<IParamBlock2::Cell> undo_, redo_;
};

IParamBlock2::IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) : desc_(desc), owner_(owner) {
  // A parameter that is not a table has exactly one cell, which the rest of the block relies on
  // when it turns a table index into 0; a table starts at its declared size, which may be zero.
  params_.resize(size_t(desc_->Count()));
  for (int i = 0; i < desc_->Count(); ++i) {
    const ParamDef& d = *desc_->GetParamDefByIndex(i);
    params_[size_t(i)].cells.resize(is_tab(d.type) ? size_t(d.tabSize) : 1);
    for (Cell& c : params_[size_t(i)].cells) InitCell(d, c);
  }
}

IParamBlock2::~IParamBlock2() {
  for (IParamMap2* m : maps_) delete m;
}

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) {
  return desc ? new IParamBlock2(desc, owner) : nullptr;
}

// Keeps the integer and float views of a number in step: an integer default of 3 is stored as i =
// 3 and f = 3.0. For four-component types the fourth component comes from the float default.
// Without a default the cell stays as Cell() makes it.
void IParamBlock2::InitCell(const ParamDef& d, Cell& c) {
  c = Cell();
  if (!d.hasDefault) return;
  c.i = d.def.i;
  c.f = IsIntType(d.type) ? float(d.def.i) : d.def.f;
  c.p = d.def.p;
  if (base_type(d.type) == TYPE_FRGBA || base_type(d.type) == TYPE_POINT4) c.w = d.def.f;
  c.s = d.defString;
}

const ParamDef* IParamBlock2::Def(ParamID id, int& idx) {
  idx = desc_->IDtoIndex(id);
  return idx >= 0 ? desc_->GetParamDefByIndex(idx) : nullptr;
}

// Outside a table the index is ignored and the single cell is returned. An index out of range
// gives null although def has been set, so callers test the cell and not def. The pointer goes
// stale once SetCells replaces the row.
IParamBlock2::Cell* IParamBlock2::CellAt(ParamID id, int tabIndex, const ParamDef*& def) {
  int idx;
  def = Def(id, idx);
  if (!def) return nullptr;
  auto& cells = params_[size_t(idx)].cells;
  if (!is_tab(def->type)) tabIndex = 0;
  if (tabIndex < 0 || tabIndex >= int(cells.size())) return nullptr;
  return &cells[size_t(tabIndex)];
}

// An animatable parameter has a slot even while it has no controller, so gaining or losing one
// does not shift the reference numbers that follow. Resizing a table with slots does shift them.
bool IParamBlock2::HasSlot(const ParamDef& d) const { return IsRefType(d.type) || IsAnimParam(d); }

// Steps over whole tables, so that walking every reference of a block with
// a long table (dropping them all) stays linear in its size.
bool IParamBlock2::RefSlot(int i, int& param, int& tab, bool& isCtrl) {
  // Take an animated float, a string and a node table of three cells: the float has number 0, the
  // string has none, and the table has 1 to 3. For i = 2 the walk reaches the table with first =
  // 1, giving tab = 1 and isCtrl = false.
  if (i < 0) return false;
  int first = 0;
  for (int p = 0; p < int(params_.size()); ++p) {
    const ParamDef& d = *desc_->GetParamDefByIndex(p);
    if (!HasSlot(d)) continue;
    const int n = int(params_[size_t(p)].cells.size());
    if (i < first + n) {
      param = p;
      tab = i - first;
      isCtrl = !IsRefType(d.type);
      return true;
    }
    first += n;
  }
  return false;
}

// Has to count by the same HasSlot rule as RefSlot; otherwise some numbers below this count would
// lead to no cell.
int IParamBlock2::NumRefs() {
  int n = 0;
  for (int p = 0; p < int(params_.size()); ++p)
    if (HasSlot(*desc_->GetParamDefByIndex(p))) n += int(params_[size_t(p)].cells.size());
  return n;
}

RefTargetHandle IParamBlock2::GetReference(int i) {
  int p, t;
  bool c;
  if (!RefSlot(i, p, t, c)) return nullptr;
  Cell& cell = params_[size_t(p)].cells[size_t(t)];
  return c ? cell.ctrl : cell.ref;
}

// Guards the static casts to Control made where a cell's controller is written. Null passes for
// any slot, because that is how a slot is cleared.
bool IParamBlock2::CellTakes(const ParamDef& d, bool ctrl, ReferenceTarget* t) {
  if (!t) return true;
  if (ctrl) {
    auto* c = dynamic_cast<Control*>(t);
    return c && c->SuperClassID() == (IsPointType(d.type) ? CTRL_POINT3_CLASS_ID : CTRL_FLOAT_CLASS_ID);
  }
  switch (base_type(d.type)) {
    case TYPE_INODE: return dynamic_cast<INode*>(t) != nullptr;
    case TYPE_TEXMAP: return t->SuperClassID() == TEXMAP_CLASS_ID;
    case TYPE_MTL: return t->SuperClassID() == MATERIAL_CLASS_ID;
    case TYPE_PBLOCK2: return dynamic_cast<IParamBlock2*>(t) != nullptr;
    default: return true;
  }
}

bool IParamBlock2::AcceptsReference(int which, RefTargetHandle t) {
  int p, tab;
  bool c;
  if (!RefSlot(which, p, tab, c)) return false;
  return CellTakes(*desc_->GetParamDefByIndex(p), c, t);
}

// Writes the bare pointer and nothing more: linking, undo and notification are not done here. A
// number that matches no slot is ignored.
void IParamBlock2::SetReference(int i, RefTargetHandle target) {
  int p, t;
  bool c;
  if (!RefSlot(i, p, t, c)) return;
  Cell& cell = params_[size_t(p)].cells[size_t(t)];
  if (c) cell.ctrl = static_cast<Control*>(target);
  else cell.ref = target;
}

int IParamBlock2::NumSubs() { return NumRefs(); }
Animatable* IParamBlock2::SubAnim(int i) { return GetReference(i); }

MSTR IParamBlock2::SubAnimName(int i) {
  int p, t;
  bool c;
  if (!RefSlot(i, p, t, c)) return MSTR();
  return GetLocalName(desc_->IndextoID(p), t);
}

// The order matters. Old targets are unlinked, the new row is put in place and linked, and only
// then are the old targets offered for deletion, so one that appears in both rows is linked again
// by that time. The row is taken by value, which lets an undo record pass its snapshot and still
// keep it.
void IParamBlock2::SetCells(int paramIdx, std::vector<Cell> cells) {
  auto& cur = params_[size_t(paramIdx)].cells;
  for (Cell& c : cur) {
    UnlinkTarget(c.ref);
    UnlinkTarget(c.ctrl);
  }
  std::vector<Cell> old = std::move(cur);
  cur = std::move(cells);
  for (Cell& c : cur) {
    LinkTarget(c.ref);
    LinkTarget(c.ctrl);
  }
  for (Cell& c : old) {
    if (c.ref) c.ref->MaybeAutoDelete();
    if (c.ctrl) c.ctrl->MaybeAutoDelete();
  }
}

// Changes of a cell's reference are held as a snapshot of the parameter's
// cells (not by reference number), so undo stays right when a table
// changes size in between.
bool IParamBlock2::RelinkSlot(int paramIdx, int tab, bool ctrl, ReferenceTarget* t) {
  // The record has to be made before SetCells, while the row still shows the state to return to.
  if (theHold.Holding()) theHold.Put(new PBlockRestore(this, paramIdx));
  std::vector<Cell> cells = params_[size_t(paramIdx)].cells;
  Cell& c = cells[size_t(tab)];
  if (ctrl) c.ctrl = static_cast<Control*>(t);
  else c.ref = t;
  SetCells(paramIdx, std::move(cells));
  return true;
}

// An unknown id yields TYPE_VOID, which makes the getters for nodes, maps and materials fail their
// type test before any cast.
ParamType2 IParamBlock2::GetParameterType(ParamID id) {
  int idx;
  const ParamDef* d = Def(id, idx);
  return d ? ParamType2(d->type) : ParamType2(TYPE_VOID);
}

// Tries the accessor's computed name first, then the string resource of the class, and falls back
// to the internal name when there is no class, no module or no such string.
MSTR IParamBlock2::GetLocalName(ParamID id, int tabIndex) {
  int idx;
  const ParamDef* d = Def(id, idx);
  if (!d) return MSTR();
  if ((d->flags & P_COMPUTED_NAME) && d->accessor) return d->accessor->GetLocalName(GetOwner(), id, tabIndex);
  if (d->local_name && desc_->cd && desc_->cd->HInstance()) {
    MCHAR buf[512];
    if (LoadStringW(desc_->cd->HInstance(), UINT(d->local_name), buf, 512) > 0) return MSTR(buf);
  }
  return MSTR(d->int_name);
}

// An id of -1 stands for the whole block and a tab index of -1 for a whole parameter. Switching
// notify_ off silences only the dependents; the last change is still recorded and open maps are
// still invalidated.
void IParamBlock2::Notify(ParamID id, int tabIndex) {
  lastNotify_ = id;
  lastNotifyTab_ = tabIndex;
  for (IParamMap2* m : maps_)
    if (m) m->Invalidate(id);
  if (notify_) NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

// Copies every field of the cell, whatever its type, then lets a controller and finally the
// accessor override the value. The string and matrix come back as pointers into the cell, so they
// hold only until the cell changes. The controller and the accessor are handed the caller's
// interval to narrow.
BOOL IParamBlock2::Fetch(ParamID id, TimeValue t, int tabIndex, PB2Value& v, Interval& valid, int kind) {
  const ParamDef* d;
  Cell* c = CellAt(id, tabIndex, d);
  if (!c || !Accepts(d->type, kind)) return FALSE;
  v.i = c->i;
  v.f = c->f;
  v.p = c->p;
  v.s = c->s.c_str();
  v.r = c->ref;
  v.m = &c->m;
  v.bm = c->bm.get();
  if (c->ctrl) {
    if (IsPointType(d->type)) {
      c->ctrl->GetValue(t, &v.p, valid, CTRL_ABSOLUTE);
    } else {
      c->ctrl->GetValue(t, &v.f, valid, CTRL_ABSOLUTE);
      // A controlled integer is rounded, not cut: a curve value of 2.6 reads as 3, and the float
      // view below then becomes 3.0 as well. For a float parameter the integer view of 2.6 is 2.
      if (IsIntType(d->type)) v.i = int(std::lround(v.f));
    }
  }
  if (IsIntType(d->type)) v.f = float(v.i);
  else if (IsFloatType(d->type)) v.i = int(v.f);
  // Runs last so that the accessor sees the converted value and has the final say over what the
  // getter returns.
  if (d->accessor) d->accessor->Get(v, GetOwner(), id, is_tab(d->type) ? tabIndex : 0, t, valid);
  return TRUE;
}

// Works in stages: type checks, number conversion, the validator, which may refuse, and the
// accessor, which may still alter the value. What is left goes to a reference slot, to a
// controller or into the cell itself, depending on the parameter.
BOOL IParamBlock2::Store(ParamID id, TimeValue t, int tabIndex, PB2Value& v, int kind) {
  const ParamDef* d;
  Cell* c = CellAt(id, tabIndex, d);
  if (!c || !Accepts(d->type, kind)) return FALSE;
  if (IsRefType(d->type) && !CellTakes(*d, false, v.r)) return FALSE;
  int tab = is_tab(d->type) ? tabIndex : 0;
  if (kind == K_INT) v.f = float(v.i);
  // Setting 2.6 on an integer parameter stores 3, while on a float parameter it stays 2.6 with an
  // integer view of 2.
  if (kind == K_FLOAT) v.i = IsIntType(d->type) ? int(std::lround(v.f)) : int(v.f);
  if (d->validator && !d->validator->Validate(v, GetOwner(), id, tab)) return FALSE;
  if (d->accessor) d->accessor->Set(v, GetOwner(), id, tab, t);
  int idx = desc_->IDtoIndex(id);

  if (IsRefType(d->type)) {
    // Setting the object already held succeeds without an undo record or a notification.
    if (c->ref == v.r) return TRUE;
    if (!RelinkSlot(idx, tab, false, v.r)) return FALSE;
    Notify(id, tab);
    return TRUE;
  }
  // A parameter that already has a controller is written through it even when animating is off;
  // without one, a controller is created only while animating. Otherwise the value goes into the
  // cell further down.
  if (IsAnimParam(*d) && (c->ctrl || ::Animating())) {
    if (!c->ctrl) {
      Control* ctrl = IsPointType(d->type) ? NewDefaultPoint3Controller() : NewDefaultFloatController();
      SuspendAnimate();  // the controller starts at the value held so far
      if (IsPointType(d->type)) ctrl->SetValue(0, &c->p, 1, CTRL_ABSOLUTE);
      else ctrl->SetValue(0, &c->f, 1, CTRL_ABSOLUTE);
      ResumeAnimate();
      // The snapshot taken in here lets undo remove the controller again.
      RelinkSlot(idx, tab, true, ctrl);
      // RelinkSlot replaced the whole row, so the earlier cell pointer is dangling and must be
      // looked up afresh.
      c = CellAt(id, tabIndex, d);
    }
    // The controller's own change message comes back through NotifyRefChanged, which stops it
    // while this flag is off. The former value is restored instead of true, in case the block was
    // already silent.
    bool wasOn = notify_;
    notify_ = false;  // the block reports the change once, below
    if (IsPointType(d->type)) c->ctrl->SetValue(t, &v.p, 1, CTRL_ABSOLUTE);
    else {
      // An integer parameter is driven by a float controller, so its already rounded value is
      // handed over as a float.
      float f = IsIntType(d->type) ? float(v.i) : v.f;
      c->ctrl->SetValue(t, &f, 1, CTRL_ABSOLUTE);
    }
    notify_ = wasOn;
    Notify(id, tab);
    return TRUE;
  }
  if (theHold.Holding()) theHold.Put(new PBlockRestore(this, idx));
  c = CellAt(id, tabIndex, d);
  switch (kind) {
    // The float view of an integer parameter is rebuilt from v.i because the accessor may have
    // changed that field after the first conversion.
    case K_INT: case K_FLOAT: c->i = v.i; c->f = IsIntType(d->type) ? float(v.i) : v.f; break;
    case K_POINT: case K_COLOR: c->p = v.p; break;
    // The fourth component is overwritten only when the caller supplied one; setting a plain point
    // or colour leaves it as it was.
    case K_ACOLOR: c->p = v.p; if (v.p4) c->w = v.p4->w; break;
    case K_STRING: c->s = v.s ? v.s : L""; break;
    case K_MATRIX: if (v.m) c->m = *v.m; break;
    // The cell gets its own copy, so the caller keeps its bitmap and later changes to it do not
    // reach the block.
    case K_BITMAP: c->bm = v.bm ? std::make_shared<PBBitmap>(*v.bm) : nullptr; break;
    default: break;
  }
  Notify(id, tab);
  return TRUE;
}

RefResult IParamBlock2::NotifyRefChanged(const Interval&, RefTargetHandle h, PartID&, RefMessage msg, BOOL) {
  // A controller or referenced object of a parameter changed: the owner
  // hears it as a change of that parameter.
  int found = -1, foundTab = -1;
  // The break leaves only the inner loop; the test on found ends the outer one. If several cells
  // hold the same object, the first in descriptor order is the one reported.
  for (int p = 0; p < int(params_.size()) && found < 0; ++p)
    for (int t = 0; t < int(params_[size_t(p)].cells.size()); ++t) {
      Cell& c = params_[size_t(p)].cells[size_t(t)];
      if (c.ref == h || c.ctrl == h) { found = p; foundTab = t; break; }
    }
  if (found < 0) return REF_DONTCARE;
  lastNotify_ = desc_->IndextoID(found);
  lastNotifyTab_ = foundTab;
  // Keys or the referenced object changed: the controls show it.
  if (msg == REFMSG_CHANGE)
    for (IParamMap2* m : maps_)
      if (m) m->Invalidate(lastNotify_);
  // Reached while Store is writing to a controller: stopping the message here leaves the single
  // notification to Store.
  if (msg == REFMSG_CHANGE && !notify_) return REF_STOP;
  return REF_SUCCEED;
}

// Typed setters.
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, float v, int tab) { PB2Value x; x.f = v; return Store(id, t, tab, x, K_FLOAT); }
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, int v, int tab) { PB2Value x; x.i = v; return Store(id, t, tab, x, K_INT); }
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Point3& v, int tab) { PB2Value x; x.p = v; return Store(id, t, tab, x, K_POINT); }
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Color& v, int tab) { PB2Value x; x.p = Point3(v.r, v.g, v.b); return Store(id, t, tab, x, K_COLOR); }
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const AColor& v, int tab) {
  // Lives on this stack frame, which is long enough because Store copies the fourth component
  // before it returns.
  Point4 p4(v.r, v.g, v.b, v.a);
  PB2Value x;
  x.p = Point3(v.r, v.g, v.b);
  x.p4 = &p4;
  return Store(id, t, tab, x, K_ACOLOR);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const MCHAR* v, int tab) { PB2Value x; x.s = v; return Store(id, t, tab, x, K_STRING); }
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tab) { PB2Value x; x.r = v; return Store(id, t, tab, x, K_REF); }
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Matrix3& v, int tab) {
  Matrix3 m = v;
  PB2Value x;
  x.m = &m;
  return Store(id, t, tab, x, K_MATRIX);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, PBBitmap* v, int tab) { PB2Value x; x.bm = v; return Store(id, t, tab, x, K_BITMAP); }

// Typed getters.
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_FLOAT)) return FALSE;
  const ParamDef* d;
  CellAt(id, tab, d);
  // The accessor may have changed just the field of the parameter's own type, so the result is
  // taken from that field and converted again.
  v = IsIntType(d->type) ? float(x.i) : x.f;
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_INT)) return FALSE;
  const ParamDef* d;
  CellAt(id, tab, d);
  v = IsIntType(d->type) ? x.i : int(x.f);
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_POINT)) return FALSE;
  v = x.p;
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Color& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_COLOR)) return FALSE;
  v = Color(x.p.x, x.p.y, x.p.z);
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, AColor& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_ACOLOR)) return FALSE;
  const ParamDef* d;
  Cell* c = CellAt(id, tab, d);
  // Types with three components have no stored alpha and read as fully opaque.
  float a = (base_type(d->type) == TYPE_FRGBA || base_type(d->type) == TYPE_POINT4) ? c->w : 1.f;
  v = AColor(x.p.x, x.p.y, x.p.z, a);
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, const MCHAR*& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_STRING)) return FALSE;
  // Points into the cell's own string unless an accessor replaced it, so a caller that keeps the
  // text should use the MSTR overload, which copies it.
  v = x.s;
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, MSTR& v, Interval& valid, int tab) {
  const MCHAR* s = nullptr;
  if (!GetValue(id, t, s, valid, tab)) return FALSE;
  v = s;
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_REF)) return FALSE;
  v = x.r;
  return TRUE;
}
// Nodes, maps and materials derive from ReferenceTarget alone, so their
// pointers are the reference pointers.
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tab) {
  ReferenceTarget* r = nullptr;
  if (GetParameterType(id) != TYPE_INODE && GetParameterType(id) != TYPE_INODE_TAB) return FALSE;
  if (!GetValue(id, t, r, valid, tab)) return FALSE;
  v = static_cast<INode*>(r);
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tab) {
  ReferenceTarget* r = nullptr;
  // Comparing the base type admits single maps and tables of maps alike, and must come before the
  // cast, since the generic getter accepts any reference type.
  if (base_type(GetParameterType(id)) != TYPE_TEXMAP) return FALSE;
  if (!GetValue(id, t, r, valid, tab)) return FALSE;
  v = reinterpret_cast<Texmap*>(r);
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Mtl*& v, Interval& valid, int tab) {
  ReferenceTarget* r = nullptr;
  if (base_type(GetParameterType(id)) != TYPE_MTL) return FALSE;
  if (!GetValue(id, t, r, valid, tab)) return FALSE;
  v = reinterpret_cast<Mtl*>(r);
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Matrix3& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_MATRIX)) return FALSE;
  if (x.m) v = *x.m;
  return TRUE;
}
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, PBBitmap*& v, Interval& valid, int tab) {
  PB2Value x;
  if (!Fetch(id, t, tab, x, valid, K_BITMAP)) return FALSE;
  v = x.bm;
  return TRUE;
}

// Generates the getters that return by value. They drop both the validity and the success flag, so
// an unknown id, a wrong type or a bad index simply gives the INIT value.
#define KV_GETTER(RET, NAME, INIT)                      \
  RET IParamBlock2::NAME(ParamID id, TimeValue t, int tab) { \
    RET v = INIT;                                        \
    Interval iv = FOREVER;                               \
    GetValue(id, t, v, iv, tab);                         \
    return v;                                            \
  }
KV_GETTER(int, GetInt, 0)
KV_GETTER(float, GetFloat, 0.f)
KV_GETTER(Point3, GetPoint3, Point3())
KV_GETTER(Color, GetColor, Color())
KV_GETTER(AColor, GetAColor, AColor())
KV_GETTER(INode*, GetINode, nullptr)
KV_GETTER(Texmap*, GetTexmap, nullptr)
KV_GETTER(Mtl*, GetMtl, nullptr)
KV_GETTER(ReferenceTarget*, GetReferenceTarget, nullptr)
KV_GETTER(Matrix3, GetMatrix3, Matrix3())
KV_GETTER(PBBitmap*, GetBitmap, nullptr)
#undef KV_GETTER

const MCHAR* IParamBlock2::GetStr(ParamID id, TimeValue t, int tab) {
  const MCHAR* v = nullptr;
  Interval iv = FOREVER;
  return GetValue(id, t, v, iv, tab) ? v : nullptr;
}

// Tables.
int IParamBlock2::Count(ParamID id) {
  // A known parameter that is not a table counts 1; an unknown id counts 0.
  int idx;
  const ParamDef* d = Def(id, idx);
  return d ? int(params_[size_t(idx)].cells.size()) : 0;
}

// Growing adds cells at their defaults, shrinking drops cells from the end together with their
// references and controllers. An unchanged size returns early, leaving no undo record and sending
// no notification.
void IParamBlock2::SetCount(ParamID id, int n) {
  int idx;
  const ParamDef* d = Def(id, idx);
  if (!d || !is_tab(d->type) || n < 0) return;
  std::vector<Cell> cells = params_[size_t(idx)].cells;
  if (n == int(cells.size())) return;
  size_t old = cells.size();
  cells.resize(size_t(n));
  for (size_t i = old; i < cells.size(); ++i) InitCell(*d, cells[i]);
  if (theHold.Holding()) theHold.Put(new PBlockRestore(this, idx));
  SetCells(idx, std::move(cells));
  Notify(id, -1);
}

int IParamBlock2::Delete(ParamID id, int start, int num) {
  int idx;
  const ParamDef* d = Def(id, idx);
  if (!d || !is_tab(d->type)) return 0;
  std::vector<Cell> cells = params_[size_t(idx)].cells;
  if (start < 0 || start >= int(cells.size()) || num <= 0) return int(cells.size());
  // Limits the range to the cells that exist: with five cells, start = 3 and num = 10, num becomes
  // 2 and three cells remain.
  num = std::min(num, int(cells.size()) - start);
  cells.erase(cells.begin() + start, cells.begin() + start + num);
  if (theHold.Holding()) theHold.Put(new PBlockRestore(this, idx));
  SetCells(idx, std::move(cells));
  Notify(id, -1);
  return Count(id);
}

int IParamBlock2::Insert(ParamID id, int start, int num, ReferenceTarget** el) {
  int idx;
  const ParamDef* d = Def(id, idx);
  if (!d || !is_tab(d->type) || num <= 0) return Count(id);
  std::vector<Cell> cells = params_[size_t(idx)].cells;
  // A position outside the table is moved to its nearer end instead of being refused.
  start = std::clamp(start, 0, int(cells.size()));
  std::vector<Cell> add(static_cast<size_t>(num));
  for (int i = 0; i < num; ++i) {
    InitCell(*d, add[size_t(i)]);
    if (el && IsRefType(d->type)) {
      // One element of the wrong type refuses the whole insertion; the row has not been touched
      // yet, so nothing needs undoing.
      if (!CellTakes(*d, false, el[i])) return Count(id);
      add[size_t(i)].ref = el[i];
    }
  }
  cells.insert(cells.begin() + start, add.begin(), add.end());
  if (theHold.Holding()) theHold.Put(new PBlockRestore(this, idx));
  SetCells(idx, std::move(cells));
  Notify(id, -1);
  return Count(id);
}

int IParamBlock2::Append(ParamID id, int num, ReferenceTarget** el) { return Insert(id, Count(id), num, el); }

// Adds default cells first and then sets each one at time 0, so that every value passes the
// validator and accessor. Appending three values to a table of two writes indices 2, 3 and 4. A
// refused value leaves its cell at the default.
int IParamBlock2::Append(ParamID id, int num, float* el) {
  int at = Count(id);
  Insert(id, at, num, nullptr);
  if (el)
    for (int i = 0; i < num; ++i) SetValue(id, 0, el[i], at + i);
  return Count(id);
}

int IParamBlock2::Append(ParamID id, int num, int* el) {
  int at = Count(id);
  Insert(id, at, num, nullptr);
  if (el)
    for (int i = 0; i < num; ++i) SetValue(id, 0, el[i], at + i);
  return Count(id);
}

Control* IParamBlock2::GetController(ParamID id, int tab) {
  const ParamDef* d;
  Cell* c = CellAt(id, tab, d);
  return c ? c->ctrl : nullptr;
}

// A null controller is accepted and removes the current one, after which the parameter reads the
// plain value still kept in its cell.
BOOL IParamBlock2::SetController(ParamID id, int tab, Control* ctrl, BOOL) {
  const ParamDef* d;
  Cell* c = CellAt(id, tab, d);
  if (!c || !IsAnimParam(*d) || !CellTakes(*d, true, ctrl)) return FALSE;
  int idx = desc_->IDtoIndex(id);
  int t = is_tab(d->type) ? tab : 0;
  if (!RelinkSlot(idx, t, true, ctrl)) return FALSE;
  Notify(id, t);
  return TRUE;
}

BOOL IParamBlock2::IsAnimated(ParamID id, int tab) {
  Control* c = GetController(id, tab);
  return c && c->IsAnimated() ? TRUE : FALSE;
}

BOOL IParamBlock2::KeyFrameAtTime(ParamID id, TimeValue t, int tab) {
  Control* c = GetController(id, tab);
  return c && c->IsKeyAtTime(t, 0) ? TRUE : FALSE;
}

namespace {
// Evaluates each controller only for the interval it reports. The scratch value is a Point3 so
// that it has room for a float or a point result. Each controller starts from FOREVER and is then
// intersected, and cells without one do not narrow anything.
void NarrowByControllers(std::vector<IParamBlock2::Cell>& cells, TimeValue t, Interval& valid) {
  for (IParamBlock2::Cell& c : cells)
    if (c.ctrl) {
      Point3 scratch;
      Interval iv = FOREVER;
      c.ctrl->GetValue(t, &scratch, iv, CTRL_ABSOLUTE);
      valid &= iv;
    }
}
}  // namespace

void IParamBlock2::GetValidity(TimeValue t, Interval& valid) {
  for (Param& p : params_) NarrowByControllers(p.cells, t, valid);
}

// Ids the descriptor does not know are passed over and leave the interval alone.
void IParamBlock2::GetValidity(TimeValue t, Interval& valid, std::span<const ParamID> ids) {
  for (ParamID id : ids) {
    int idx = -1;
    if (Def(id, idx)) NarrowByControllers(params_[size_t(idx)].cells, t, valid);
  }
}

// A negative index resets every cell of the parameter. Since each cell is built anew, its
// controller goes along with its value, and references become null. The two flags have no effect
// here.
void IParamBlock2::Reset(ParamID id, int tabIndex, BOOL, BOOL) {
  int idx;
  const ParamDef* d = Def(id, idx);
  if (!d) return;
  std::vector<Cell> cells = params_[size_t(idx)].cells;
  for (int i = 0; i < int(cells.size()); ++i)
    if (tabIndex < 0 || tabIndex == i) {
      Cell fresh;
      InitCell(*d, fresh);
      if (IsRefType(d->type)) fresh.ref = nullptr;
      cells[size_t(i)] = fresh;
    }
  if (theHold.Holding()) theHold.Put(new PBlockRestore(this, idx));
  SetCells(idx, std::move(cells));
  Notify(id, tabIndex);
}

void IParamBlock2::ResetAll(BOOL updateUI, BOOL callSet) {
  for (int i = 0; i < desc_->Count(); ++i) Reset(desc_->IndextoID(i), -1, updateUI, callSet);
}

void IParamBlock2::Assign(IParamBlock2* src) {
  // Rows are matched by position, which is valid only when both blocks have the same descriptor.
  if (!src || src->desc_ != desc_ || src == this) return;
  for (int i = 0; i < int(params_.size()); ++i) {
    if (theHold.Holding()) theHold.Put(new PBlockRestore(this, i));
    std::vector<Cell> cells = src->params_[size_t(i)].cells;
    for (Cell& c : cells)
      if (c.bm) c.bm = std::make_shared<PBBitmap>(*c.bm);  // bitmap values are never shared
    // Referenced objects and controllers are not copied: both blocks end up linked to the same
    // ones, unlike in Clone.
    SetCells(i, std::move(cells));
  }
  Notify(-1, -1);
}

ReferenceTarget* IParamBlock2::Clone(RemapDir& remap) {
  // The copy starts without an owner. Its constructor fills in the defaults, and each row is then
  // replaced by a remapped copy of this block's row.
  auto* pb = new IParamBlock2(desc_, nullptr);
  for (int i = 0; i < int(params_.size()); ++i) {
    const ParamDef& d = *desc_->GetParamDefByIndex(i);
    std::vector<Cell> cells = params_[size_t(i)].cells;
    for (Cell& c : cells) {
      // Nodes are shared by the copy; what the block owns is copied.
      if (c.ref && base_type(d.type) != TYPE_INODE) c.ref = remap.CloneRef(c.ref);
      // The same source controller met twice is left to the remap table to resolve, so copies have
      // to go through it and not be made directly.
      if (c.ctrl) c.ctrl = static_cast<Control*>(remap.CloneRef(c.ctrl));
      if (c.bm) c.bm = std::make_shared<PBBitmap>(*c.bm);
    }
    pb->SetCells(i, std::move(cells));
  }
  BaseClone(this, pb, remap);
  return pb;
}

IParamMap2* IParamBlock2::GetMap(MapID map) {
  for (IParamMap2* m : maps_)
    if (m && m->GetMapID() == map) return m;
  return nullptr;
}

// Registers one map per id. A previous map with that id is taken off the list but not deleted, and
// passing null only removes it.
void IParamBlock2::SetMap(IParamMap2* m, MapID map) {
  for (auto it = maps_.begin(); it != maps_.end(); ++it)
    if (*it && (*it)->GetMapID() == map) {
      maps_.erase(it);
      break;
    }
  if (m) maps_.push_back(m);
}


// Scene-file form: one chunk per parameter holding its id, type, count and
// the stored values of its cells (the references are saved by the scene as
// the block's references). Loading matches parameters by id and type; a
// parameter missing from the file keeps its default, one unknown to the
// descriptor is skipped.
namespace {
enum : USHORT { PB_CHUNK_PARAM = 0x2100, PB_CHUNK_SLOTS = 0x2101 };
constexpr uint32_t kMaxCells = 1u << 24;

// Has to mirror ReadCell field by field. Points write their fourth component even when the type
// has three, so both layouts are the same, and reference types write nothing.
void WriteCell(ISave* s, int type, const IParamBlock2::Cell& c) {
  if (IsIntType(type)) s->WriteValue(c.i);
  else if (IsFloatType(type)) s->WriteValue(c.f);
  else if (IsPointType(type)) { s->Write(&c.p, sizeof(Point3)); s->WriteValue(c.w); }
  else if (IsStringType(type)) s->WriteWString(c.s.c_str());
  else if (base_type(type) == TYPE_MATRIX3) s->Write(&c.m, sizeof(Matrix3));
  else if (base_type(type) == TYPE_BITMAP) s->WriteWString(c.bm ? c.bm->bi.Name() : L"");
}

IOResult ReadCell(ILoad* l, int type, IParamBlock2::Cell& c) {
  // Only one view of a number is in the file, so the other is rebuilt here to keep i and f in
  // step.
  if (IsIntType(type)) { if (l->ReadValue(c.i) != IO_OK) return IO_ERROR; c.f = float(c.i); return IO_OK; }
  if (IsFloatType(type)) { if (l->ReadValue(c.f) != IO_OK) return IO_ERROR; c.i = int(c.f); return IO_OK; }
  if (IsPointType(type)) return l->Read(&c.p, sizeof(Point3)) == IO_OK && l->ReadValue(c.w) == IO_OK ? IO_OK : IO_ERROR;
  if (IsStringType(type)) {
    MSTR s;
    if (l->ReadWStringChunk(s) != IO_OK) return IO_ERROR;
    c.s = s.str();
    return IO_OK;
  }
  if (base_type(type) == TYPE_MATRIX3) return l->Read(&c.m, sizeof(Matrix3));
  if (base_type(type) == TYPE_BITMAP) {
    // The file's name; the bitmap is loaded when its user asks for it.
    MSTR name;
    if (l->ReadWStringChunk(name) != IO_OK) return IO_ERROR;
    c.bm = name.isNull() ? nullptr : std::make_shared<PBBitmap>(BitmapInfo(name.data()));
    return IO_OK;
  }
  return IO_OK;
}
}  // namespace

IOResult IParamBlock2::Save(ISave* s) {
  for (int i = 0; i < int(params_.size()); ++i) {
    const ParamDef& d = *desc_->GetParamDefByIndex(i);
    // Transient parameters leave no values in the file, yet their references are still listed in
    // the slot table below, because NumRefs counts them.
    if (d.flags & P_TRANSIENT) continue;
    s->BeginChunk(PB_CHUNK_PARAM);
    s->WriteValue(int16_t(d.ID));
    s->WriteValue(int32_t(d.type));
    s->WriteValue(uint32_t(params_[size_t(i)].cells.size()));
    for (const Cell& c : params_[size_t(i)].cells) WriteCell(s, d.type, c);
    s->EndChunk();
  }
  // Records the parameter id and table index behind each reference number. If the descriptor later
  // orders or sizes its parameters differently, RemapRefOnLoad can still find where each saved
  // reference belongs.
  s->BeginChunk(PB_CHUNK_SLOTS);
  s->WriteValue(uint32_t(NumRefs()));
  for (int i = 0, n = NumRefs(); i < n; ++i) {
    int p = 0, tab = 0;
    bool ctrl = false;
    RefSlot(i, p, tab, ctrl);
    s->WriteValue(int16_t(desc_->IndextoID(p)));
    s->WriteValue(uint32_t(tab));
  }
  s->EndChunk();
  return IO_OK;
}

// Accepts a count that fits either the current layout or the slot table read from the file; with
// the latter, references are then renumbered one by one.
bool IParamBlock2::TakesSavedReferences(int savedCount, std::string* why) {
  if (savedCount == NumRefs() || (!savedSlots_.empty() && size_t(savedCount) == savedSlots_.size())) return true;
  if (why) *why = "a parameter block's references do not match its descriptor";
  return false;
}

// Suppose the file lists (5,0), (7,0), (7,1) and the descriptor now has parameter 7, with two
// cells, ahead of 5. Saved number 0 becomes 2 and saved number 2 becomes 1. The result is -1 when
// the parameter is gone, has no slots any more or has too few cells. Without a slot table the
// number is kept. Tables must have their loaded size by then, so this belongs after Load.
int IParamBlock2::RemapRefOnLoad(int iref) {
  if (savedSlots_.empty()) return iref;
  if (iref < 0 || size_t(iref) >= savedSlots_.size()) return -1;
  const auto [id, tab] = savedSlots_[size_t(iref)];
  int first = 0;
  for (int p = 0; p < int(params_.size()); ++p) {
    const ParamDef& d = *desc_->GetParamDefByIndex(p);
    if (!HasSlot(d)) continue;
    const size_t n = params_[size_t(p)].cells.size();
    if (d.ID == id) return tab < n ? first + int(tab) : -1;
    first += int(n);
  }
  return -1;
}

IOResult IParamBlock2::Load(ILoad* l) {
  IOResult r;
  // A table left from an earlier load would renumber the references of this one wrongly.
  savedSlots_.clear();
  while ((r = l->OpenChunk()) == IO_OK) {
    if (l->CurChunkID() == PB_CHUNK_SLOTS) {
      uint32_t n = 0;
      // Six bytes a reference: a count beyond the chunk is damage.
      if (l->ReadValue(n) != IO_OK || uint64_t(n) * 6 > l->Remaining()) return IO_ERROR;
      std::vector<std::pair<ParamID, uint32_t>> slots(n);
      for (auto& [id, tab] : slots) {
        int16_t raw = 0;
        if (l->ReadValue(raw) != IO_OK || l->ReadValue(tab) != IO_OK) return IO_ERROR;
        id = ParamID(raw);
      }
      // Taken over only when every entry has been read, so a failed read leaves the table empty
      // rather than half filled.
      savedSlots_ = std::move(slots);
    }
    if (l->CurChunkID() == PB_CHUNK_PARAM) {
      int16_t id = 0;
      int32_t type = 0;
      uint32_t count = 0;
      if (l->ReadValue(id) != IO_OK || l->ReadValue(type) != IO_OK || l->ReadValue(count) != IO_OK) return IO_ERROR;
      int idx;
      const ParamDef* d = Def(ParamID(id), idx);
      // A parameter whose id is unknown or whose type has changed is not read; closing the chunk
      // moves past its data.
      if (d && d->type == type) {
        // Every stored cell takes at least one byte: a count beyond the
        // chunk's size is damage, not an allocation request.
        if (count > kMaxCells || count > l->Remaining() + (IsRefType(type) ? kMaxCells : 0) ||
            (!is_tab(type) && count != 1))
          return IO_ERROR;
        // The row is built aside and installed once all its cells have been read, so a failure
        // part way leaves this parameter as it was, though parameters loaded before it stay
        // changed.
        std::vector<Cell> cells(count);
        for (Cell& c : cells) {
          // Gives fields the file does not hold their default values before the stored ones are
          // read over them.
          InitCell(*d, c);
          if (ReadCell(l, type, c) != IO_OK) return IO_ERROR;
        }
        // Loading bypasses undo, validators, accessors and notifications, and installs the row as
        // saved.
        SetCells(idx, std::move(cells));
      }
    }
    if (l->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // Only a regular end of the chunks counts as success; any other reason for leaving the loop is
  // an error.
  return r == IO_END ? IO_OK : IO_ERROR;
}
