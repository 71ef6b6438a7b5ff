#pragma once
// Scene nodes. A node has a name, a 32-bit handle unique in the scene, a
// parent and children, a transform controller (reference 0, the node TM
// relative to the parent), the object reference (reference 1, possibly a
// derived object with a modifier stack), the visibility controller
// (reference 2), the material (reference 3) and an object offset (position,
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
class NodeNameIndex;

class INode : public ReferenceTarget {
 public:
  INode();
  ~INode() override;
  Class_ID ClassID() override { return Class_ID(BASENODE_CLASS_ID, 0); }
  SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
  void GetClassName(MSTR& s) override { s = L"Node"; }

  const MCHAR* GetName() { return props_.name.data(); }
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
  Point3 GetObjOffsetPos() { return props_.offPos; }
  void SetObjOffsetPos(Point3 p);
  Quat GetObjOffsetRot() { return props_.offRot; }
  void SetObjOffsetRot(Quat q);
  ScaleValue GetObjOffsetScale() { return props_.offScale; }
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

  DWORD GetWireColor() { return props_.wire; }
  void SetWireColor(DWORD c);
  // The visibility controller (a float controller, none until one is set);
  // setting it is held for undo.
  Control* GetVisController() { return visControl_; }
  void SetVisController(Control* c) { ReplaceReference(2, c); }
  // Visibility track value at t (1 visible, 0 invisible), and the hide flag.
  float GetVisibility(TimeValue t, Interval* valid = nullptr);
  void SetVisibility(TimeValue t, float vis);
  float GetLocalVisibility(TimeValue t, Interval* valid = nullptr) { return GetVisibility(t, valid); }
  BOOL GetInheritVisibility() { return props_.inheritVis ? TRUE : FALSE; }
  void SetInheritVisibility(BOOL on) { props_.inheritVis = on != 0; }
  int IsHidden(DWORD = 0, BOOL = FALSE) { return props_.hidden ? 1 : 0; }
  void Hide(BOOL onOff);
  int IsFrozen() { return props_.frozen ? 1 : 0; }
  void Freeze(BOOL onOff) { props_.frozen = onOff != 0; }
  int Selected() { return selected_ ? 1 : 0; }
  // Whether the node is shown as depending on the edited object; this host
  // has no such display mode, so never.
  int Dependent() { return 0; }
  void SetSelected(bool s) { selected_ = s; }
  int Renderable() { return props_.renderable ? 1 : 0; }
  void SetRenderable(BOOL b) { props_.renderable = b != 0; }
  void FlagForeground(TimeValue, BOOL = TRUE) {}
  BOOL GetCVertMode() { return props_.cvertMode; }
  void SetCVertMode(int m) { props_.cvertMode = m; }
  BOOL GetShadeCVerts() { return props_.shadeCVerts; }
  void SetShadeCVerts(int m) { props_.shadeCVerts = m; }
  int GetVertexColorType() { return props_.vcType; }
  void SetVertexColorType(int t) { props_.vcType = t; }
  // The node's material (reference 3): the node keeps it alive; replacing it
  // is held for undo, and a material nobody else uses is deleted with it.
  Mtl* GetMtl() { return mtl_; }
  void SetMtl(Mtl* m);

  // The node's own settings, as one value (undo records and scene files).
  struct Props {
    MSTR name;
    Point3 offPos;
    Quat offRot;
    ScaleValue offScale;
    DWORD wire = 0x00999999;
    bool hidden = false, frozen = false, renderable = true, inheritVis = true;
    int cvertMode = 0, shadeCVerts = 0, vcType = 0;
  };
  const Props& GetProps() const { return props_; }
  // Sets every setting at once, held for undo.
  void SetProps(const Props& p);
  // Copies display and render properties (wire colour, visibility, flags, material).
  void CopyProperties(INode* from);
  // Marked when the node was deleted from the scene (kept alive by undo).
  BOOL IsNodeDeleted() { return TestAFlag(A_IS_DELETED); }

  int NumRefs() override { return 4; }
  RefTargetHandle GetReference(int i) override;
  // 0 a transform controller, 1 an object, 2 a float controller, 3 a material.
  bool AcceptsReference(int which, RefTargetHandle t) override;
  int NumSubs() override { return 4; }
  Animatable* SubAnim(int i) override { return GetReference(i); }
  MSTR SubAnimName(int i) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override;

  // Raw hierarchy links, used by the scene and undo. A child linked under
  // a node of the scene enters the scene's name index with its subtree and
  // leaves it when unlinked.
  void LinkChild(INode* c, int at = -1);
  void UnlinkChild(INode* c);
  int ChildIndex(INode* c);
  // Makes this node the root of a scene whose names are kept in names.
  void SetSceneNames(NodeNameIndex* names) { sceneNames_ = names; }

 protected:
  void SetReference(int i, RefTargetHandle t) override;

 private:
  void SetPropsRaw(const Props& p);
  void EnterScene(NodeNameIndex* names);
  void LeaveScene();
  friend class NodePropsRestore;
  NodeNameIndex* sceneNames_ = nullptr;  // set while the node is in a scene
  Props props_;
  ULONG handle_ = 0;
  INode* parent_ = nullptr;
  std::vector<INode*> children_;
  Control* tmControl_ = nullptr;   // ref 0
  Object* obj_ = nullptr;          // ref 1
  Control* visControl_ = nullptr;  // ref 2 (float, 1 when missing)
  Mtl* mtl_ = nullptr;              // ref 3
  bool selected_ = false;
  ObjectState wsCache_;
};
