#pragma once
// The bomb helper: a scene marker that draws its icon and range gizmo and
// keeps the blast settings (frame, strength, chaos, spin, shockwave) in its
// parameter block for scripts; nothing here acts on them. Reference 0 is
// the block. Drawing, hit testing and the boxes are in kv_bomb_display.cpp,
// creation by mouse in bomb_create.cpp.
#include "bomb/engine/bomb_gizmo.h"
#include "host/core/interface.h"
#include "host/core/object.h"
#include "host/paramblk2/paramblock2.h"

namespace bomb {

class kvBomb_obj : public HelperObject {
 public:
  kvBomb_obj();
  ~kvBomb_obj() override;

  void DeleteThis() override { delete this; }
  void GetClassName(MSTR& s) override;
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  Class_ID ClassID() override;

  void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
  void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

  int NumSubs() override { return 1; }
  Animatable* SubAnim(int) override { return pblock; }
  MSTR SubAnimName(int) override { return MSTR(L"Parameters"); }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int) override { return pblock; }
  IParamBlock2* GetParamBlockByID(BlockID) override { return pblock; }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }

  IOResult Load(ILoad* iload) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID, RefMessage message,
                             BOOL propagate) override;
  ReferenceTarget* Clone(RemapDir& remap) override;

  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt) override;
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  CreateMouseCallBack* GetCreateMouseCallBack() override;
  const MCHAR* GetObjectName() override;
  void InitNodeName(MSTR& s) override;
  Interval ObjectValidity(TimeValue t) override;

  // Draws the icon and range gizmo of the bomb at t into the viewport's
  // window in the node's colours (the hit test runs it in pick mode).
  void DrawGizmo(TimeValue t, INode* node, ViewExp* vpt);
  // Enables the angle spinner for the spherical range and the range spinner
  // for a limited range (only while this bomb is edited).
  void UpdateControlEnables();

  IParamBlock2* pblock = nullptr;
  HWND rolloutWnd = nullptr;

 protected:
  void SetReference(int i, RefTargetHandle target) override;

 private:
  // The drawing's parameters at t.
  BombShape Shape(TimeValue t);
  bool ConstantScreenSize(TimeValue t);
};

// The bomb being edited in the command panel, if any (one at a time).
kvBomb_obj* EditedBomb();

}  // namespace bomb
