#pragma once
// Modifiers and their per-application context. A modifier applied to a
// node's stack gets a ModContext holding the gizmo transform (tm), the box of
// the input in that space, and the modifier's own LocalModData, which the
// context owns and deletes.
#include "host/core/object.h"

class ModContext;
class IDerivedObject;
constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x2;

class LocalModData {
 public:
  virtual ~LocalModData() = default;
  virtual LocalModData* Clone() = 0;
  virtual void* GetInterface(ULONG) { return nullptr; }
};

class ModContext {
 public:
  Matrix3* tm = nullptr;             // owned; null means identity
  Box3* box = nullptr;               // owned
  LocalModData* localData = nullptr;  // owned
  ModContext() = default;
  ModContext(Matrix3* tm_, Box3* box_, LocalModData* ld) : tm(tm_), box(box_), localData(ld) {}
  // Deep copy: tm and box are copied, localData through Clone.
  ModContext(const ModContext& mc);
  ModContext& operator=(const ModContext&) = delete;
  ~ModContext();
};

class ModContextList : public Tab<ModContext*> {};
class INodeTab : public Tab<INode*> {
 public:
  void DisposeTemporary() {}
};

class ModContextEnumProc {
 public:
  virtual ~ModContextEnumProc() = default;
  // Returns TRUE to continue.
  virtual BOOL proc(ModContext* mc) = 0;
};

class Modifier : public BaseObject {
 public:
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }

  // What the stack needs of a modifier.
  virtual ChannelMask ChannelsUsed() = 0;
  virtual ChannelMask ChannelsChanged() = 0;
  virtual Class_ID InputType() { return defObjectClassID; }
  // Modifies os->obj, a copy owned by the stack that the modifier may change
  // or replace; a replaced object is deleted by the stack.
  virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
  // How long the modifier's own effect at t stays the same.
  virtual Interval LocalValidity(TimeValue) { return FOREVER; }
  // Called by the stack when something below this modifier changed: partID
  // holds the channels of its input the change concerns.
  virtual void NotifyInputChanged(const Interval&, PartID, RefMessage, ModContext*) {}
  virtual BOOL DependOnTopology(ModContext&) { return FALSE; }
  virtual BOOL ChangeTopology() { return TRUE; }
  virtual const MCHAR* GetObjectName() { return L"Modifier"; }
  virtual IOResult SaveLocalData(ISave*, LocalModData*) { return IO_OK; }
  virtual IOResult LoadLocalData(ILoad*, LocalModData**) { return IO_OK; }

  // The enabled switches of the stack.
  BOOL IsEnabled() { return TestAFlag(A_MOD_DISABLED) ? FALSE : TRUE; }
  void EnableMod() { ClearAFlag(A_MOD_DISABLED); NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }
  void DisableMod() { SetAFlag(A_MOD_DISABLED); NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }

  // Visits the context of every stack this modifier is applied to.
  void EnumModContexts(ModContextEnumProc* proc);
  // The contexts and their nodes.
  void GetIDerivedObjects(Tab<IDerivedObject*>& out);

  // Told before and after the stack under node is collapsed into one
  // object (the modifier at index of the derived object goes with it).
  virtual void NotifyPreCollapse(INode*, IDerivedObject*, int) {}
  virtual void NotifyPostCollapse(INode*, Object*, IDerivedObject*, int) {}

  virtual int Display(TimeValue, INode*, ViewExp*, int, ModContext*) { return 0; }
  int HitTest(TimeValue, INode*, int, int, int, IPoint2*, ViewExp*, ModContext*) override { return 0; }
  virtual void GetWorldBoundBox(TimeValue, INode*, ViewExp*, Box3& box, ModContext*) { box.Init(); }
};

// The host's object that holds a stack: a base object and modifiers applied
// bottom to top. Reference 0 is the base object, reference 1 + i modifier i
// (index 0 is the bottom of the stack). Each stage's result is cached with
// its validity; a stage is re-evaluated only when the time leaves that
// validity or something below it (or the modifier) changed.
class IDerivedObject : public Object {
 public:
  IDerivedObject();
  ~IDerivedObject() override;
  Class_ID ClassID() override { return derivObjClassID; }
  SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
  void GetClassName(MSTR& s) override { s = L"Derived Object"; }

  ObjectState Eval(TimeValue t) override;
  Interval ObjectValidity(TimeValue t) override;

  Object* GetObjRef() { return base_; }
  void ReferenceObject(Object* obj);
  int NumModifiers() { return int(mods_.size()); }
  // Modifier i counted from the top of the stack (0 = topmost), as the
  // host's stack lists them.
  Modifier* GetModifier(int i);
  ModContext* GetModContext(int i);
  // Adds mod above the modifier at index (from the top); -1 = top. The
  // context is created when mc is null. Held for undo.
  void AddModifier(Modifier* mod, ModContext* mc = nullptr, int before = 0);
  void DeleteModifier(int index = 0);
  void SetOwnerNode(INode* n) { node_ = n; }
  INode* GetOwnerNode() { return node_; }
  // How many times each modifier's ModifyObject ran (by stack index from
  // the top), for tests of the cache.
  int EvalCount(int i);

  int NumRefs() override { return 1 + int(mods_.size()); }
  RefTargetHandle GetReference(int i) override;
  // 0 the base object (never another derived object), then the modifiers;
  // a loaded stack has every modifier.
  bool AcceptsReference(int which, RefTargetHandle t) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  int NumSubs() override { return NumRefs(); }
  Animatable* SubAnim(int i) override { return GetReference(i); }
  void InvalidateFrom(int bottomIndex);
  // For loaders: empty modifier slots (bottom first) with their contexts,
  // filled by setting references 1..n afterwards.
  void SetLoadedContexts(std::vector<ModContext*> contexts);

 protected:
  void SetReference(int i, RefTargetHandle t) override;

 private:
  friend class ModAddRestore;
  struct Slot {
    Modifier* mod = nullptr;
    ModContext* mc = nullptr;
    Object* out = nullptr;   // cached result (owned unless it is the base)
    Interval valid;          // NEVER when not cached
    int evals = 0;
  };
  void FreeStage(Slot& s);
  Object* base_ = nullptr;
  std::vector<Slot> mods_;  // bottom to top
  INode* node_ = nullptr;
};
IDerivedObject* CreateDerivedObject(Object* obj = nullptr);
