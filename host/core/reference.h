#pragma once
// The reference system. A ReferenceMaker holds numbered references to
// ReferenceTargets; each target knows its dependents and tells them of
// changes through NotifyRefChanged. A target is deleted (DeleteThis) when
// its last reference is removed, unless it is held by the undo system or
// marked as a root (nodes are deleted explicitly).
//
// Propagation: NotifyDependents calls each dependent's NotifyRefChanged;
// only a REF_SUCCEED answer (with propagate set) passes the message on to
// that dependent's own dependents. REF_DONTCARE and REF_STOP end it there.
#include <string>
#include <vector>

#include "host/core/animatable.h"
#include "host/core/refmsg.h"
#include "host/geom/interval.h"
#include "host/util/storage.h"

class ReferenceTarget;
class RemapDir;
using RefTargetHandle = ReferenceTarget*;
using RefMakerHandle = class ReferenceMaker*;

class ReferenceMaker : public Animatable {
 public:
  ReferenceMaker() = default;
  ~ReferenceMaker() override;

  virtual int NumRefs() { return 0; }
  virtual RefTargetHandle GetReference(int) { return nullptr; }

  // Points reference `which` at newtarg, registering this maker as a
  // dependent and holding the change for undo when a hold is open. The old
  // target loses this dependent and, when delOld and nobody else refers to
  // it, is deleted. REF_FAIL for a slot out of range or a target of the
  // wrong kind (AcceptsReference).
  RefResult ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld = TRUE);
  RefResult DeleteReference(int which);
  // Drops every reference this maker holds.
  RefResult DeleteAllRefsFromMe();
  // Drops this maker's references and, for a target, every reference to it.
  virtual RefResult DeleteAllRefs();
  // Deletes this object through the reference system: its dependents get
  // REFMSG_TARGET_DELETED and drop their references, then it frees itself.
  void DeleteMe();

  virtual RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                                     RefMessage message, BOOL propagate) = 0;
  // Whether reference `which` may point at t: each slot takes only its own
  // kind of object. For t null: whether the slot may be empty once an
  // object is built (a scene file that leaves a needed slot empty is
  // refused). ReplaceReference refuses a target this answers false for, and
  // so does loading a scene. Classes whose slots hold fixed kinds answer
  // for them; the default asks the class descriptor (ClassDesc2: the slots
  // of its auto-constructed parameter blocks), else takes anything.
  virtual bool AcceptsReference(int which, RefTargetHandle t);
  // Scene loading of a file saved by another build of the class, whose
  // reference count differs from NumRefs(): whether this class takes the
  // file's `savedCount` references (when it does not, `why` may say why for
  // the loader's refusal; the default takes only its own count), and which
  // slot the file's reference `iref` goes to (-1: a slot the class no longer
  // has, where the file must hold nothing). Slots the file does not fill
  // keep what the class made.
  virtual bool TakesSavedReferences(int savedCount, std::string* why) { return savedCount == NumRefs(); }
  virtual int RemapRefOnLoad(int iref) { return iref; }
  virtual BOOL IsRealDependency(ReferenceTarget*) { return TRUE; }
  // Called around a render of the scene: an object may evaluate for the
  // render between them. Both answer 0.
  virtual int RenderBegin(TimeValue, ULONG /*flags*/ = 0) { return 0; }
  virtual int RenderEnd(TimeValue) { return 0; }
  virtual BOOL CanTransferReference(int) { return TRUE; }
  virtual void RescaleWorldUnits(float) {}

  // Scene-file chunks of this object (the references themselves are saved
  // by the host).
  virtual IOResult Save(ISave*) { return IO_OK; }
  virtual IOResult Load(ILoad*) { return IO_OK; }

  virtual BOOL IsRefTarget() { return FALSE; }
  // REF_FAIL when hmaker is this maker or is reached from it through its
  // references (directly or through what they refer to), so that hmaker
  // referring to this would close a loop; REF_SUCCEED otherwise. The stand-in
  // keeps no time-dependent references, so the interval does not matter.
  RefResult TestForLoop(const Interval& refInterval, RefMakerHandle hmaker);
  // Index of target among this maker's references, or -1.
  int FindRef(RefTargetHandle target);

  // Sets a reference without any bookkeeping; called by the reference
  // system only. Plug-ins override it to store the pointer.
  void SetReferenceRaw(int which, RefTargetHandle t) { SetReference(which, t); }
  // Points reference which at t, keeping the dependent lists in step; no
  // undo record, no deletion of the old target.
  void RelinkReference(int which, RefTargetHandle t);

 protected:
  // Registers / unregisters this maker with t for a slot the subclass
  // manages itself (slots that move, such as tables).
  void LinkTarget(RefTargetHandle t);
  void UnlinkTarget(RefTargetHandle t);

  virtual void SetReference(int, RefTargetHandle) {}

 private:
  friend class ReferenceTarget;
  std::vector<ReferenceTarget*> targets_;  // what this maker is registered with (with repeats)
};

// Visits the dependents of a target (DoEnumDependents).
class DependentEnumProc {
 public:
  enum { DEP_ENUM_CONTINUE = 0, DEP_ENUM_HALT = 1, DEP_ENUM_SKIP = 2 };
  virtual ~DependentEnumProc() = default;
  virtual int proc(ReferenceMaker* rmaker) = 0;
};

class ReferenceTarget : public ReferenceMaker {
 public:
  ReferenceTarget() = default;
  ~ReferenceTarget() override;

  BOOL IsRefTarget() override { return TRUE; }
  RefResult DeleteAllRefs() override;
  // Drops every reference made to this target, telling each maker first.
  RefResult DeleteAllRefsToMe();

  RefResult NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                             SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE, RefTargetHandle hTarg = nullptr);
  // Calls proc for each dependent (and, unless it answers DEP_ENUM_SKIP,
  // for their dependents). Returns 1 when a proc halted.
  int DoEnumDependents(DependentEnumProc* dep);
  int EnumDependents(DependentEnumProc* dep) { return DoEnumDependents(dep); }
  const std::vector<ReferenceMaker*>& Dependents() const { return dependents_; }
  BOOL HasDependents() const { return dependents_.empty() ? FALSE : TRUE; }

  // Copies this target; the default makes no copy (returns null).
  virtual ReferenceTarget* Clone(RemapDir& remap);
  // Copies what every clone shares (references are cloned by the caller
  // through remap); registers the pair with remap.
  virtual void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap);

  // Keeps the target alive when its last reference goes (nodes, the scene
  // root, objects under construction).
  void SetRefRoot(bool root) { root_ = root; }
  bool IsRefRoot() const { return root_; }

  // Reference-system internals.
  void AddDependent(ReferenceMaker* m) { dependents_.push_back(m); }
  // Removes one registration of m; returns true when found.
  bool RemoveDependent(ReferenceMaker* m);
  // Deletes the target when nothing refers to it, it is not a root and no
  // restore object keeps it for undo.
  void MaybeAutoDelete();
  // Undo records that may bring the target back keep it alive.
  void Pin() { ++pins_; }
  bool IsPinned() const { return pins_ > 0; }
  void Unpin();
  bool IsDying() const { return dying_; }

 private:
  int pins_ = 0;
  bool dying_ = false;
  std::vector<ReferenceMaker*> dependents_;
  bool root_ = false;
};

// Maps originals to their copies during one clone operation, so shared
// targets are copied once and references inside the copied set point at the
// copies.
class RemapDir {
 public:
  RemapDir() = default;
  virtual ~RemapDir() = default;
  // The copy of from (cloning it the first time); null stays null.
  virtual RefTargetHandle CloneRef(RefTargetHandle from);
  virtual RefTargetHandle FindMapping(RefTargetHandle from);
  virtual void AddEntry(RefTargetHandle hfrom, RefTargetHandle hto);
  virtual void PatchPointer(RefTargetHandle*, RefTargetHandle) {}
  void DeleteThis() { delete this; }

 private:
  std::vector<std::pair<RefTargetHandle, RefTargetHandle>> map_;
};
RemapDir& NewRemapDir(BOOL use_A_WORK1 = FALSE);
// A deep copy of target with its references (a fresh RemapDir).
RefTargetHandle CloneRefHierarchy(RefTargetHandle target);

// Suspends change messages (NotifyDependents does nothing) while the count
// is positive.
void DisableRefMsgs();
void EnableRefMsgs();
bool RefMsgsEnabled();

// Holds one reference from outside the scene (a tool that keeps a target
// alive while it works). Its changes are not held for undo: an undo record
// could outlive the holder. Dropping the reference (SetRef(null) or the
// holder's end) deletes a target nobody else refers to.
class SingleRefMaker : public ReferenceMaker {
 public:
  SingleRefMaker() = default;
  ~SingleRefMaker() override;
  void SetRef(RefTargetHandle t);
  RefTargetHandle GetRef() const { return ref_; }

  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? ref_ : nullptr; }
  bool AcceptsReference(int, RefTargetHandle) override { return true; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_DONTCARE;
  }

 protected:
  void SetReference(int i, RefTargetHandle t) override {
    if (i == 0) ref_ = t;
  }

 private:
  RefTargetHandle ref_ = nullptr;
};
