/*
 * Keeps the links between makers and targets in step on both sides and deletes targets that
 * nothing holds any more. Slot edits go through ReplaceReference, which checks the target, records
 * undo while the hold is on, relinks, and then lets the old target delete itself. Undo records pin
 * the targets they name, so a target can outlive its last reference until the record is freed.
 * Change messages climb from a target through its dependents, and cloning goes through a RemapDir
 * so that shared targets stay shared.
 */
#include "host/core/reference.h"

#include <algorithm>
#include <unordered_set>

#include "host/core/classdirectory.h"
#include "host/core/hold.h"

namespace {
// A nesting count: messages flow only at 0, so after two DisableRefMsgs calls it takes two
// EnableRefMsgs calls to restore them.
int g_refMsgsOff = 0;

// Undo record of one reference change: the maker's slot went from old to new.
class RefChangeRestore : public RestoreObj {
 public:
  RefChangeRestore(ReferenceMaker* maker, int which, ReferenceTarget* oldT, ReferenceTarget* newT)
      : maker_(maker), which_(which), old_(oldT), new_(newT) {
    // The pins keep these objects alive while undo or redo may still need them. A maker that is no
    // target cannot be pinned, so it must outlive the record.
    if (old_) old_->Pin();
    if (new_) new_->Pin();
    if (maker_->IsRefTarget()) static_cast<ReferenceTarget*>(maker_)->Pin();
  }
  ~RefChangeRestore() override {
    ReferenceTarget* self = maker_->IsRefTarget() ? static_cast<ReferenceTarget*>(maker_) : nullptr;
    // Each Unpin may delete its object, so a target dropped from its last slot can finally go when
    // the undo record is freed.
    if (old_) old_->Unpin();
    if (new_) new_->Unpin();
    if (self) self->Unpin();
  }
  void Restore(int) override { Swap(old_); }
  void Redo() override { Swap(new_); }
  int Size() override { return int(sizeof(*this)); }
  MSTR Description() override { return MSTR(L"Reference change"); }

 private:
  void Swap(ReferenceTarget* to) {
    // RelinkReference, unlike ReplaceReference, records no further undo and deletes nothing; the
    // pins hold whichever target leaves the slot.
    maker_->RelinkReference(which_, to);
    if (maker_->IsRefTarget()) static_cast<ReferenceTarget*>(maker_)->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  ReferenceMaker* maker_;
  int which_;
  ReferenceTarget *old_, *new_;
};
}  // namespace

void DisableRefMsgs() { ++g_refMsgsOff; }
void EnableRefMsgs() { if (g_refMsgsOff > 0) --g_refMsgsOff; }
bool RefMsgsEnabled() { return g_refMsgsOff == 0; }

ReferenceMaker::~ReferenceMaker() {
  // A maker freed without dropping its references leaves no dangling
  // dependent behind (the slots themselves died with the derived class).
  for (ReferenceTarget* t : targets_) t->RemoveDependent(this);
  targets_.clear();
}

void ReferenceMaker::LinkTarget(RefTargetHandle t) {
  if (!t) return;
  t->AddDependent(this);
  targets_.push_back(t);
}

void ReferenceMaker::UnlinkTarget(RefTargetHandle t) {
  if (!t) return;
  t->RemoveDependent(this);
  // targets_ has one entry per link, so a target held in two slots is listed twice and only one
  // entry goes here.
  auto it = std::find(targets_.begin(), targets_.end(), t);
  if (it != targets_.end()) targets_.erase(it);
}

void ReferenceMaker::RelinkReference(int which, RefTargetHandle t) {
  // Read before SetReference overwrites the slot, or the old target could not be unlinked.
  ReferenceTarget* old = GetReference(which);
  if (old == t) return;
  SetReference(which, t);
  LinkTarget(t);
  UnlinkTarget(old);
}

bool ReferenceMaker::AcceptsReference(int which, RefTargetHandle t) {
  ClassDesc* cd = ClassDirectory::Instance().Find(SuperClassID(), ClassID());
  // A class without a directory entry accepts any target.
  return !cd || cd->AcceptsReference(this, which, t);
}

// On REF_FAIL the slot is unchanged and newtarg has gained no reference, so a newly made target is
// still the caller's to free.
RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld) {
  if (which < 0 || which >= NumRefs()) return REF_FAIL;
  if (newtarg && !AcceptsReference(which, newtarg)) return REF_FAIL;
  ReferenceTarget* old = GetReference(which);
  if (old == newtarg) return REF_SUCCEED;
  // Recorded before the relink. The record's pin on old also makes MaybeAutoDelete below leave it
  // alive for undo.
  if (theHold.Holding()) theHold.Put(new RefChangeRestore(this, which, old, newtarg));
  RelinkReference(which, newtarg);
  if (old && delOld) old->MaybeAutoDelete();
  return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteReference(int which) { return ReplaceReference(which, nullptr, TRUE); }

RefResult ReferenceMaker::DeleteAllRefsFromMe() {
  // Runs backwards, so a maker that shortens its slot list as references go does not shift the
  // slots still to be visited.
  for (int i = NumRefs() - 1; i >= 0; --i)
    if (GetReference(i)) DeleteReference(i);
  return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteAllRefs() { return DeleteAllRefsFromMe(); }

int ReferenceMaker::FindRef(RefTargetHandle target) {
  for (int i = 0; i < NumRefs(); ++i)
    if (GetReference(i) == target) return i;
  return -1;
}

void ReferenceMaker::DeleteMe() {
  if (IsRefTarget()) {
    auto* t = static_cast<ReferenceTarget*>(this);
    if (t->IsDying()) return;
    // Once the makers have let go and the root mark is off, only pins can delay the deletion; the
    // last Unpin then completes it.
    t->DeleteAllRefsToMe();
    t->SetRefRoot(false);
    t->MaybeAutoDelete();
    return;
  }
  DeleteAllRefsFromMe();
  DeleteThis();
}

ReferenceTarget::~ReferenceTarget() {
  // Makers still pointing here (a target freed behind the reference
  // system's back) forget it rather than dangle in their lists.
  for (ReferenceMaker* m : dependents_) {
    auto it = std::find(m->targets_.begin(), m->targets_.end(), this);
    if (it != m->targets_.end()) m->targets_.erase(it);
  }
}

RefResult ReferenceTarget::DeleteAllRefs() {
  DeleteAllRefsToMe();
  return DeleteAllRefsFromMe();
}

RefResult ReferenceTarget::DeleteAllRefsToMe() {
  // Each pass must take an entry off dependents_, or the loop would not end; both branches below
  // do so.
  while (!dependents_.empty()) {
    ReferenceMaker* m = dependents_.back();
    PartID part = PART_ALL;
    // Sent while the link still stands. The maker may clear its slot in response, so the slot is
    // looked up only afterwards.
    m->NotifyRefChanged(FOREVER, this, part, REFMSG_TARGET_DELETED, TRUE);
    int i = m->FindRef(this);
    if (i >= 0 && (i = m->FindRef(this)) >= 0) {
      if (theHold.Holding()) theHold.Put(new RefChangeRestore(m, i, this, nullptr));
      m->RelinkReference(i, nullptr);
    } else {
      RemoveDependent(m);  // the maker dropped the slot itself
      auto it = std::find(m->targets_.begin(), m->targets_.end(), this);
      if (it != m->targets_.end()) m->targets_.erase(it);
    }
  }
  return REF_SUCCEED;
}

bool ReferenceTarget::RemoveDependent(ReferenceMaker* m) {
  auto it = std::find(dependents_.begin(), dependents_.end(), m);
  if (it == dependents_.end()) return false;
  dependents_.erase(it);
  return true;
}

void ReferenceTarget::Unpin() {
  if (pins_ > 0) --pins_;
  MaybeAutoDelete();
}

void ReferenceTarget::MaybeAutoDelete() {
  if (dying_ || root_ || pins_ > 0 || !dependents_.empty()) return;
  // Set before the references are dropped, so that a nested call returns at once instead of
  // deleting twice. Dropping them cascades: a target held only by this one is deleted in turn.
  dying_ = true;
  DeleteAllRefsFromMe();
  DeleteThis();
}

RefResult ReferenceTarget::NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                                            SClass_ID sclass, BOOL propagate, RefTargetHandle hTarg) {
  if (!RefMsgsEnabled() || TestAFlag(A_NOTIFYDEP)) return REF_SUCCEED;
  SetAFlag(A_NOTIFYDEP);  // a loop back to this target stops here
  // A copy, because a handler may add or remove dependents during the walk.
  std::vector<ReferenceMaker*> deps = dependents_;
  for (ReferenceMaker* dep : deps) {
    if (std::find(dependents_.begin(), dependents_.end(), dep) == dependents_.end()) continue;  // gone meanwhile
    // A dependent of another class is passed over together with everything above it.
    if (sclass != NOTIFY_ALL && dep->SuperClassID() != sclass) continue;
    // NotifyRefChanged may alter its part argument; a fresh copy confines the change to this
    // dependent and those above it.
    PartID part = partID;
    RefResult r = dep->NotifyRefChanged(changeInt, hTarg ? hTarg : this, part, message, propagate);
    if (r == REF_SUCCEED && propagate && dep->IsRefTarget())
      static_cast<ReferenceTarget*>(dep)->NotifyDependents(changeInt, part, message, sclass, propagate, nullptr);
  }
  // Clearing the flag on the way out means it stops loops, not repeats: a dependent reached by two
  // paths is notified twice.
  ClearAFlag(A_NOTIFYDEP);
  return REF_SUCCEED;
}

namespace {
// Depth first, returning 1 once proc asks to halt. The seen test comes on descent, so a dependent
// reached by two paths goes to proc twice, but its own dependents are walked once.
int EnumDeps(ReferenceTarget* t, DependentEnumProc* proc, std::vector<ReferenceTarget*>& seen) {
  if (std::find(seen.begin(), seen.end(), t) != seen.end()) return 0;
  seen.push_back(t);
  std::vector<ReferenceMaker*> deps = t->Dependents();
  for (ReferenceMaker* d : deps) {
    int r = proc->proc(d);
    if (r == DependentEnumProc::DEP_ENUM_HALT) return 1;
    if (r == DependentEnumProc::DEP_ENUM_SKIP || !d->IsRefTarget()) continue;
    if (EnumDeps(static_cast<ReferenceTarget*>(d), proc, seen)) return 1;
  }
  return 0;
}
}  // namespace

int ReferenceTarget::DoEnumDependents(DependentEnumProc* dep) {
  std::vector<ReferenceTarget*> seen;
  return EnumDeps(this, dep, seen);
}

ReferenceTarget* ReferenceTarget::Clone(RemapDir&) { return nullptr; }

void ReferenceTarget::BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap) {
  if (from && to) remap.AddEntry(from, to);
}

RefTargetHandle RemapDir::FindMapping(RefTargetHandle from) {
  for (auto& [a, b] : map_)
    if (a == from) return b;
  return nullptr;
}

void RemapDir::AddEntry(RefTargetHandle hfrom, RefTargetHandle hto) {
  // The first mapping of a target wins; later ones are ignored.
  if (!FindMapping(hfrom)) map_.emplace_back(hfrom, hto);
}

RefTargetHandle RemapDir::CloneRef(RefTargetHandle from) {
  if (!from) return nullptr;
  if (RefTargetHandle m = FindMapping(from)) return m;
  RefTargetHandle c = from->Clone(*this);
  // Does nothing when Clone has already recorded the pair through BaseClone.
  if (c) AddEntry(from, c);
  return c;
}

RemapDir& NewRemapDir(BOOL) { return *new RemapDir(); }

RefTargetHandle CloneRefHierarchy(RefTargetHandle target) {
  RemapDir remap;
  return remap.CloneRef(target);
}

SingleRefMaker::~SingleRefMaker() { SetRef(nullptr); }

void SingleRefMaker::SetRef(RefTargetHandle t) {
  // With the hold suspended no undo record is made, so none keeps a pointer to this maker after
  // its destructor has run.
  theHold.Suspend();
  ReplaceReference(0, t);
  theHold.Resume();
}

// Searches downwards from this maker through its references, itself included. REF_FAIL means
// hmaker was found, so a reference from hmaker to this one would close a loop.
RefResult ReferenceMaker::TestForLoop(const Interval&, RefMakerHandle hmaker) {
  std::vector<ReferenceMaker*> todo{this};
  std::unordered_set<ReferenceMaker*> seen;
  while (!todo.empty()) {
    ReferenceMaker* m = todo.back();
    todo.pop_back();
    // Empty slots are pushed as null and dropped here; a target shared by several makers is
    // expanded once.
    if (!m || !seen.insert(m).second) continue;
    if (m == hmaker) return REF_FAIL;
    for (int i = 0; i < m->NumRefs(); ++i) todo.push_back(m->GetReference(i));
  }
  return REF_SUCCEED;
}
