#pragma once
// Scene nodes. A node has a name, a 32-bit handle unique in the scene, a
// parent and children, a transform controller (reference 0, the node TM
// relative to the parent), the object reference (reference 1, possibly a
// derived object with a modifier stack) and an object offset (position,
// rotation, scale) applied to the object only:
//   node TM   = local value of the controller * parent node TM
//   object TM = offset scale * offset rotation * offset position * node TM
#include <string>
#include <vector>

#include "host/core/control.h"
#include "host/core/modifier.h"
#include "host/geom/color.h"

class Mtl;
class IDerivedObject;

class INode : public ReferenceTarget {
 public:
  INode();
  ~INode() override;
  Class_ID ClassID() override { return Class_ID(BASENODE_CLASS_ID, 0); }
  SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
  void GetClassName(MSTR& s) override { s = L"Node"; }

  const MCHAR* GetName() { return name_.data(); }
  void SetName(const MCHAR* s);
  ULONG GetHandle() const { return handle_; }
  void SetHandle(ULONG h) { handle_ = h; }

  // Hierarchy. The scene root has no parent; AttachChild detaches the child
  // from its old parent first. keepTM keeps the child's world transform.
  INode* GetParentNode() { return parent_; }
  int NumberOfChildren() { return int(children_.size()); }
  INode* GetChildNode(int i) { return i >= 0 && i < NumberOfChildren() ? children_[size_t(i)] : nullptr; }
  void AttachChild(INode* child, int keepTM = 1);
  void Detach(TimeValue t, int keepTM = 1);
  BOOL IsRootNode() { return parent_ == nullptr ? TRUE : FALSE; }

  // Transforms at t.
  Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
  void SetNodeTM(TimeValue t, const Matrix3& tm);
  Matrix3 GetParentTM(TimeValue t);
  Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
  Matrix3 GetObjTMBeforeWSM(TimeValue t, Interval* valid = nullptr) { return GetObjectTM(t, valid); }
  Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr) { return GetObjectTM(t, valid); }
  void InvalidateTreeTM() {}
  void InvalidateTM() {}
  void InvalidateWS() {}

  // Object offset.
  Point3 GetObjOffsetPos() { return offPos_; }
  void SetObjOffsetPos(Point3 p);
  Quat GetObjOffsetRot() { return offRot_; }
  void SetObjOffsetRot(Quat q);
  ScaleValue GetObjOffsetScale() { return offScale_; }
  void SetObjOffsetScale(ScaleValue sv);
  Matrix3 GetObjOffsetTM();

  Control* GetTMController() { return tmControl_; }
  BOOL SetTMController(Control* m3cont);

  // The object reference (the derived object when a stack exists).
  Object* GetObjectRef() { return obj_; }
  void SetObjectRef(Object* o);
  // The base object under the stack.
  Object* GetObjOrWSMRef() { return obj_; }
  // Evaluates the whole pipeline at t.
  const ObjectState& EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

  DWORD GetWireColor() { return wire_; }
  void SetWireColor(DWORD c);
  // Visibility track value at t (1 visible, 0 invisible), and the hide flag.
  float GetVisibility(TimeValue t, Interval* valid = nullptr);
  void SetVisibility(TimeValue t, float vis);
  float GetLocalVisibility(TimeValue t, Interval* valid = nullptr) { return GetVisibility(t, valid); }
  BOOL GetInheritVisibility() { return inheritVis_ ? TRUE : FALSE; }
  void SetInheritVisibility(BOOL on) { inheritVis_ = on != 0; }
  int IsHidden(DWORD = 0, BOOL = FALSE) { return hidden_ ? 1 : 0; }
  void Hide(BOOL onOff);
  int IsFrozen() { return frozen_ ? 1 : 0; }
  void Freeze(BOOL onOff) { frozen_ = onOff != 0; }
  int Selected() { return selected_ ? 1 : 0; }
  void SetSelected(bool s) { selected_ = s; }
  int Renderable() { return renderable_ ? 1 : 0; }
  void SetRenderable(BOOL b) { renderable_ = b != 0; }
  void FlagForeground(TimeValue, BOOL = TRUE) {}
  BOOL GetCVertMode() { return cvertMode_; }
  void SetCVertMode(int m) { cvertMode_ = m; }
  BOOL GetShadeCVerts() { return shadeCVerts_; }
  void SetShadeCVerts(int m) { shadeCVerts_ = m; }
  int GetVertexColorType() { return vcType_; }
  void SetVertexColorType(int t) { vcType_ = t; }
  Mtl* GetMtl() { return mtl_; }
  void SetMtl(Mtl* m) { mtl_ = m; }
  // Copies display and render properties (wire colour, visibility, flags, material).
  void CopyProperties(INode* from);
  // Marked when the node was deleted from the scene (kept alive by undo).
  BOOL IsNodeDeleted() { return TestAFlag(A_IS_DELETED); }

  int NumRefs() override { return 3; }
  RefTargetHandle GetReference(int i) override;
  int NumSubs() override { return 3; }
  Animatable* SubAnim(int i) override { return GetReference(i); }
  MSTR SubAnimName(int i) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

  // Raw hierarchy links, used by the scene and undo.
  void LinkChild(INode* c, int at = -1);
  void UnlinkChild(INode* c);
  int ChildIndex(INode* c);

 protected:
  void SetReference(int i, RefTargetHandle t) override;

 private:
  MSTR name_;
  ULONG handle_ = 0;
  INode* parent_ = nullptr;
  std::vector<INode*> children_;
  Control* tmControl_ = nullptr;   // ref 0
  Object* obj_ = nullptr;          // ref 1
  Control* visControl_ = nullptr;  // ref 2 (float, 1 when missing)
  Point3 offPos_;
  Quat offRot_;
  ScaleValue offScale_;
  DWORD wire_ = 0x00999999;
  bool hidden_ = false, frozen_ = false, selected_ = false, renderable_ = true, inheritVis_ = true;
  int cvertMode_ = 0, shadeCVerts_ = 0, vcType_ = 0;
  Mtl* mtl_ = nullptr;
  ObjectState wsCache_;
};
