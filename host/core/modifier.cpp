/*
 * Evaluates a base object through a stack of modifiers, handing each stage a copy of the result
 * below it and caching what comes out together with its validity. Slots are stored bottom first
 * while callers count modifiers from the top, and slot b is reference b + 1. A change to the base
 * or to a modifier frees the cached results from that stage up, and the next Eval rebuilds them.
 * Inside a hold, adding and deleting leave an undo record that moves the modifier and its context
 * in and out of the same slot.
 */
#include "host/core/modifier.h"

#include <algorithm>

#include "host/core/hold.h"
#include "host/core/inode.h"

ModContext::ModContext(const ModContext& mc)
    : tm(mc.tm ? new Matrix3(*mc.tm) : nullptr),
      box(mc.box ? new Box3(*mc.box) : nullptr),
      localData(mc.localData ? mc.localData->Clone() : nullptr) {}

ModContext::~ModContext() {
  delete tm;
  delete box;
  delete localData;
}

void Modifier::GetIDerivedObjects(Tab<IDerivedObject*>& out) {
  for (ReferenceMaker* m : Dependents())
    if (auto* d = dynamic_cast<IDerivedObject*>(m)) out.Append(d);
}

void Modifier::EnumModContexts(ModContextEnumProc* proc) {
  Tab<IDerivedObject*> dobjs;
  GetIDerivedObjects(dobjs);
  // The stacks are collected before the first callback runs. A callback that returns FALSE ends
  // the whole walk, not just the current stack.
  for (IDerivedObject* d : dobjs)
    for (int i = 0; i < d->NumModifiers(); ++i)
      if (d->GetModifier(i) == this && d->GetModContext(i))
        if (!proc->proc(d->GetModContext(i))) return;
}

// Undo record of a modifier added to (or, inverted, removed from) a stack.
class ModAddRestore : public RestoreObj {
 public:
  // Reads the modifier from its slot, so the record must be made after an insertion but before a
  // removal. Both pins last as long as the record, which may have to put the modifier back.
  ModAddRestore(IDerivedObject* d, int bottomIndex, bool added)
      : d_(d), index_(bottomIndex), added_(added), mod_(d->mods_[size_t(bottomIndex)].mod) {
    d_->Pin();
    mod_->Pin();
  }
  ~ModAddRestore() override {
    delete mc_;
    mod_->Unpin();
    d_->Unpin();
  }
  void Restore(int) override { added_ ? Remove() : Insert(); }
  void Redo() override { added_ ? Insert() : Remove(); }
  int Size() override { return int(sizeof(*this)); }
  MSTR Description() override { return MSTR(added_ ? L"Add Modifier" : L"Delete Modifier"); }

 private:
  void Remove() {
    auto& slot = d_->mods_[size_t(index_)];
    d_->FreeStage(slot);
    // The context passes to the record before the slot goes, so undo returns the same local data.
    // The reference is cleared while the slot still exists, because reference index_ + 1 is found
    // through it.
    mc_ = slot.mc;
    slot.mc = nullptr;
    d_->RelinkReference(index_ + 1, nullptr);
    d_->mods_.erase(d_->mods_.begin() + index_);
    d_->InvalidateFrom(index_);
    d_->NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    d_->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  void Insert() {
    // The slot must exist before the link is made: SetReference ignores an index that has no slot.
    d_->mods_.insert(d_->mods_.begin() + index_, IDerivedObject::Slot());
    d_->mods_[size_t(index_)].mc = mc_;
    mc_ = nullptr;
    d_->RelinkReference(index_ + 1, mod_);
    d_->InvalidateFrom(index_);
    d_->NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    d_->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  IDerivedObject* d_;
  int index_;
  bool added_;
  Modifier* mod_;
  ModContext* mc_ = nullptr;  // owned while the modifier is out of the stack
};

IDerivedObject::IDerivedObject() = default;

IDerivedObject::~IDerivedObject() {
  for (Slot& s : mods_) {
    // Each call clears the slot's output, so an output held by two slots is freed with the second
    // one.
    FreeStage(s);
    delete s.mc;
    s.mc = nullptr;
  }
}

IDerivedObject* CreateDerivedObject(Object* obj) {
  auto* d = new IDerivedObject();
  if (obj) d->ReferenceObject(obj);
  return d;
}

void IDerivedObject::ReferenceObject(Object* obj) { ReplaceReference(0, obj); }

// Takes ownership of the contexts. Old slots go from the top down, so the last slot's reference
// number is the current slot count each time round.
void IDerivedObject::SetLoadedContexts(std::vector<ModContext*> contexts) {
  while (!mods_.empty()) {
    RelinkReference(int(mods_.size()), nullptr);
    FreeStage(mods_.back());
    delete mods_.back().mc;
    mods_.pop_back();
  }
  for (ModContext* mc : contexts) {
    mods_.push_back(Slot());
    mods_.back().mc = mc;
  }
}

RefTargetHandle IDerivedObject::GetReference(int i) {
  if (i == 0) return base_;
  if (i >= 1 && i <= int(mods_.size())) return mods_[size_t(i - 1)].mod;
  return nullptr;
}

bool IDerivedObject::AcceptsReference(int which, RefTargetHandle t) {
  // The base may be null, a modifier may not. Refusing a derived object as base keeps stacks from
  // nesting.
  if (which == 0) return !t || (dynamic_cast<Object*>(t) && !dynamic_cast<IDerivedObject*>(t));
  return which >= 1 && which < NumRefs() && dynamic_cast<Modifier*>(t) != nullptr;
}

void IDerivedObject::SetReference(int i, RefTargetHandle t) {
  if (i == 0) {
    base_ = static_cast<Object*>(t);
    InvalidateFrom(0);
  } else if (i >= 1 && i <= int(mods_.size())) {
    mods_[size_t(i - 1)].mod = static_cast<Modifier*>(t);
    InvalidateFrom(i - 1);
  }
}

Modifier* IDerivedObject::GetModifier(int i) {
  // Turns a top-based index into a slot: with three modifiers, 0 gives slot 2 and 2 gives slot 0;
  // 3 gives -1 and is answered with null.
  int b = int(mods_.size()) - 1 - i;
  return b >= 0 && b < int(mods_.size()) ? mods_[size_t(b)].mod : nullptr;
}

ModContext* IDerivedObject::GetModContext(int i) {
  int b = int(mods_.size()) - 1 - i;
  return b >= 0 && b < int(mods_.size()) ? mods_[size_t(b)].mc : nullptr;
}

int IDerivedObject::EvalCount(int i) {
  int b = int(mods_.size()) - 1 - i;
  return b >= 0 && b < int(mods_.size()) ? mods_[size_t(b)].evals : 0;
}

void IDerivedObject::AddModifier(Modifier* mod, ModContext* mc, int before) {
  if (!mod) return;
  int n = int(mods_.size());
  // With three modifiers, before = 0 or -1 inserts at slot 3, the new top; 1 inserts at slot 2,
  // just under the old top; 3 or more inserts at slot 0.
  int at = before < 0 ? n : std::max(0, n - std::min(before, n));  // bottom-based insert position
  mods_.insert(mods_.begin() + at, Slot());
  mods_[size_t(at)].mc = mc ? mc : new ModContext(new Matrix3(), new Box3(), nullptr);
  RelinkReference(at + 1, mod);
  if (theHold.Holding()) theHold.Put(new ModAddRestore(this, at, true));
  InvalidateFrom(at);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void IDerivedObject::DeleteModifier(int index) {
  int b = int(mods_.size()) - 1 - index;
  if (b < 0 || b >= int(mods_.size())) return;
  Modifier* mod = mods_[size_t(b)].mod;
  if (theHold.Holding()) {
    // The record is made while the slot is still filled, then its own Redo does the removal, so
    // deleting and redoing a delete take the same path.
    auto* rec = new ModAddRestore(this, b, false);
    rec->Redo();  // performs the removal, keeping the modifier for undo
    theHold.Put(rec);
    return;
  }
  FreeStage(mods_[size_t(b)]);
  delete mods_[size_t(b)].mc;
  mods_[size_t(b)].mc = nullptr;
  RelinkReference(b + 1, nullptr);
  mods_.erase(mods_.begin() + b);
  // Asked only after the stack has let go of the modifier, so that this stack no longer counts as
  // a user of it.
  if (mod) mod->MaybeAutoDelete();
  InvalidateFrom(b);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

namespace {
// The stages' copies are the pipeline's own, never part of an undo step:
// made or freed inside a hold they would record reference changes of
// objects the stack frees itself. (What a modifier does in ModifyObject is
// held as usual.)
struct HoldOff {
  HoldOff() { theHold.Suspend(); }
  ~HoldOff() { theHold.Resume(); }
};
}  // namespace

void IDerivedObject::FreeStage(Slot& s) {
  HoldOff off;
  // The base object is not the stack's to delete, and an output another slot still points to is
  // only forgotten here. NEVER then makes Eval treat the stage as uncached.
  if (s.out && s.out != base_) {
    bool sharedAbove = false;
    for (Slot& o : mods_)
      if (&o != &s && o.out == s.out) sharedAbove = true;
    if (!sharedAbove) {
      s.out->DeleteAllRefsFromMe();
      s.out->DeleteThis();
    }
  }
  s.out = nullptr;
  s.valid = NEVER;
}

void IDerivedObject::InvalidateFrom(int bottomIndex) {
  // Top down, so a shared output is freed by its last holder only.
  for (int i = int(mods_.size()) - 1; i >= std::max(bottomIndex, 0); --i) FreeStage(mods_[size_t(i)]);
}

// Walks from the bottom, with cur and curValid as the result so far and its validity. Cached
// stages are reused until the first one that has no output or does not cover t; from there on
// dirty forces every higher stage to run again, since its input may be a new object.
ObjectState IDerivedObject::Eval(TimeValue t) {
  if (!base_) return ObjectState();
  ObjectState os = base_->Eval(t);
  Object* cur = os.obj ? os.obj : base_;
  Interval curValid = cur->ObjectValidity(t);
  bool dirty = false;
  for (int i = 0; i < int(mods_.size()); ++i) {
    Slot& s = mods_[size_t(i)];
    if (!dirty && s.out && s.valid.InInterval(t)) {
      cur = s.out;
      curValid = s.valid;
      continue;
    }
    dirty = true;
    Object* work = nullptr;
    {
      HoldOff off;
      FreeStage(s);
      // Skipping a stage leaves cur and curValid alone, so the next modifier sees this one's
      // input.
      if (!s.mod || !s.mod->IsEnabled()) continue;  // passes its input on
      Class_ID want = s.mod->InputType();
      if (want != defObjectClassID && !cur->IsSubClassOf(want)) {
        if (!cur->CanConvertToType(want)) continue;  // cannot apply: input passes through
        work = cur->ConvertToType(t, want);
        // A conversion may hand back the input itself. That object belongs to the base or to a
        // lower stage's cache, so a copy is made for the modifier to change.
        if (work == cur) work = nullptr;
      }
      if (!work) work = cur->MakeShallowCopy(ALL_CHANNELS);
    }
    if (!work) continue;
    work->UnlockObject();
    // The copy starts with the validity of its input on every channel, which the modifier may then
    // alter.
    for (int c = 0; c < NUM_OBJ_CHANS; ++c) work->SetChannelValidity(c, curValid);
    // Done before the modifier runs, so it finds the bounds of its input. Once filled, the box is
    // no longer empty and later evaluations keep it.
    if (s.mc && s.mc->box && s.mc->box->IsEmpty()) work->GetDeformBBox(t, *s.mc->box, s.mc->tm);
    ObjectState wos(work);
    ModContext fallback;
    s.mod->ModifyObject(t, s.mc ? *s.mc : fallback, &wos, node_);
    ++s.evals;
    // The modifier put another object, or none, in the state; the copy it was given has no owner
    // left but the stack.
    if (wos.obj != work) {
      HoldOff off;
      work->DeleteAllRefsFromMe();
      work->DeleteThis();
    }
    if (!wos.obj) continue;
    s.out = wos.obj;
    // An input valid over 0 to 100 and a modifier effect valid over 20 to 50 give at most 20 to
    // 50, and the stages above inherit that limit.
    s.valid = s.out->ValidityOfChannels(t) & s.mod->LocalValidity(t) & curValid;
    cur = s.out;
    curValid = s.valid;
  }
  return ObjectState(cur);
}

Interval IDerivedObject::ObjectValidity(TimeValue t) {
  // The highest cached stage answers; with nothing cached the base does.
  for (int i = int(mods_.size()) - 1; i >= 0; --i)
    if (mods_[size_t(i)].out) return mods_[size_t(i)].valid;
  return base_ ? base_->ObjectValidity(t) : NEVER;
}

RefResult IDerivedObject::NotifyRefChanged(const Interval& changeInt, RefTargetHandle h, PartID& partID,
                                           RefMessage msg, BOOL) {
  if (msg != REFMSG_CHANGE && msg != REFMSG_TARGET_DELETED) return REF_SUCCEED;
  int changed = -1;  // the stage whose output changed: -1 the base object
  if (h != base_) {
    // The slot count stands for "not found". The search stops at the lowest slot holding the
    // modifier, so invalidating from there covers a second use further up as well.
    changed = int(mods_.size());
    for (int i = 0; i < int(mods_.size()); ++i)
      if (mods_[size_t(i)].mod == h) {
        changed = i;
        break;
      }
    if (changed == int(mods_.size())) return REF_SUCCEED;
  }
  InvalidateFrom(std::max(changed, 0));
  if (msg != REFMSG_CHANGE) return REF_SUCCEED;
  // The modifiers above hear which channels of their input changed: all the
  // parts of a change to the base, those a modifier changes of its own.
  PartID parts = partID;
  // A modifier that changes only some channels passes on only those; when none are left, the
  // modifiers above are not told.
  if (changed >= 0 && mods_[size_t(changed)].mod) parts &= mods_[size_t(changed)].mod->ChannelsChanged();
  for (int i = changed + 1; i < int(mods_.size()) && parts; ++i)
    if (Modifier* mod = mods_[size_t(i)].mod) mod->NotifyInputChanged(changeInt, parts, msg, mods_[size_t(i)].mc);
  return REF_SUCCEED;
}

ReferenceTarget* IDerivedObject::Clone(RemapDir& remap) {
  auto* d = new IDerivedObject();
  d->ReplaceReference(0, remap.CloneRef(base_));
  for (Slot& s : mods_) {
    // The slot is added first, so its reference number equals the new slot count. Contexts are
    // deep copies, which lets each stack keep its own gizmo and local data.
    d->mods_.push_back(Slot());
    d->mods_.back().mc = s.mc ? new ModContext(*s.mc) : nullptr;
    d->RelinkReference(int(d->mods_.size()), s.mod);  // modifiers are instanced
  }
  BaseClone(this, d, remap);
  return d;
}
