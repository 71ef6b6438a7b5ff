#pragma once
// The cracks modifier: its two references (the parameter block and the
// position controller of the centre gizmo), the "Center" sub-object level
// with its move mode, validity, loading and cloning. ModifyObject
// (kv_cracks_modify.cpp) runs the engine's work per modifier context,
// keeping the context's kvCracksData.
#include "host/core/control.h"
#include "host/core/interface.h"
#include "host/core/modifier.h"
#include "host/core/subobject.h"
#include "host/paramblk2/paramblock2.h"

namespace cracks {

class kvCracks_mod : public Modifier {
 public:
  kvCracks_mod();
  ~kvCracks_mod() override;

  void DeleteThis() override { delete this; }
  void GetClassName(MSTR& s) override;
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
  Class_ID ClassID() override;
  const MCHAR* GetObjectName() override;

  void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
  void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

  // Sub-animatables: 0 the block, 1 the centre ("Center").
  int NumSubs() override { return 2; }
  Animatable* SubAnim(int i) override { return GetReference(i); }
  MSTR SubAnimName(int i) override;
  BOOL AssignController(Animatable* control, int subAnim) override;
  int SubNumToRefNum(int subNum) override { return subNum == 1 ? 1 : -1; }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int) override { return pblock; }
  IParamBlock2* GetParamBlockByID(BlockID id) override;
  int NumRefs() override { return 2; }
  RefTargetHandle GetReference(int i) override;
  // 0 the block (as its descriptor says), 1 a position controller, never empty.
  bool AcceptsReference(int which, RefTargetHandle t) override;

  IOResult Load(ILoad* iload) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID, RefMessage message,
                             BOOL propagate) override;
  ReferenceTarget* Clone(RemapDir& remap) override;

  // The centre gizmo in the viewports (kv_cracks_gizmo.cpp): its circles
  // (and, drawn, a centre mark) in the gizmo's space.
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags, ModContext* mc) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt,
              ModContext* mc) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box, ModContext* mc) override;

  // The centre gizmo's sub-object level.
  void Move(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL localOrigin = FALSE) override;
  void ActivateSubobjSel(int level, XFormModes& modes) override;
  void GetSubObjectCenters(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) override;
  void GetSubObjectTMs(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) override;
  int NumSubObjTypes() override { return 1; }
  ISubObjType* GetSubObjType(int i) override;

  // The stack.
  Interval LocalValidity(TimeValue t) override;
  ChannelMask ChannelsUsed() override { return kCracksChannels; }
  ChannelMask ChannelsChanged() override { return kCracksChannels; }
  Class_ID InputType() override { return defObjectClassID; }
  void NotifyInputChanged(const Interval& changeInt, PartID partID, RefMessage message, ModContext* mc) override;
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;

  // How long the modifier's parameters and centre stay as they are at t.
  Interval GetValidity(TimeValue t);
  // The centre gizmo's transform at t: the centre controller's position,
  // into the context's space when mc has a transform, then into world
  // space with the node's object transform when a node is given.
  Matrix3 GetGizmoTM(TimeValue t, INode* node, ModContext* mc);
  // Enables the controls of the "Parameters" rollout from their switches
  // (only while the modifier is edited).
  void UpdateControlEnables();
  // The gizmo's radius at t as drawn (brought into its range).
  float GizmoRadius(TimeValue t);

  // Topology, geometry, texture map, selection, sub-object selection type
  // and vertex colour.
  static constexpr ChannelMask kCracksChannels = 0xB7;

  IParamBlock2* pblock = nullptr;  // null while reference 0 holds an older block
  Control* center = nullptr;
  HWND rolloutWnd = nullptr;

 protected:
  void SetReference(int i, RefTargetHandle target) override;

 private:
  // What reference 0 holds: the block, or an older block until it is converted.
  ReferenceTarget* blockRef_ = nullptr;
};

// The host interface while a cracks modifier is edited in the command panel
// (there is at most one at a time), else null.
IObjParam* EditedCracksInterface();

}  // namespace cracks
