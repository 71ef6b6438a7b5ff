#pragma once
// The host's Point helper, Class_ID(0x2013, 0) (scripts: Point size:20): a
// helper object drawn as three axis lines of its `size` through the node's
// pivot, in the wire colour (the selection colour when selected). It holds
// no geometry and renders nothing; many nodes may instance one Point.
#include "host/core/object.h"
#include "host/paramblk2/paramblock2.h"

extern const Class_ID kPointHelperClassID;  // (0x2013, 0)

class PointHelpObject : public HelperObject {
 public:
  PointHelpObject();
  Class_ID ClassID() override { return kPointHelperClassID; }
  void GetClassName(MSTR& s) override { s = L"Point"; }
  void InitNodeName(MSTR& s) override { s = L"Point"; }
  const MCHAR* GetObjectName() override { return L"Point"; }
  float Size(TimeValue t);

  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt) override;
  void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;

  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock_ : nullptr; }
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override { return i == 0 ? pblock_ : nullptr; }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock_ : nullptr; }
  IParamBlock2* GetParamBlockByID(BlockID id) override { return pblock_ && pblock_->ID() == id ? pblock_ : nullptr; }
  ReferenceTarget* Clone(RemapDir& remap) override;

 protected:
  void SetReference(int i, RefTargetHandle t) override {
    if (i == 0) pblock_ = static_cast<IParamBlock2*>(t);
  }

 private:
  void Draw(TimeValue t, INode* node, ViewExp* vpt);
  IParamBlock2* pblock_ = nullptr;
};

// Adds the helper classes to the class directory (once).
void RegisterHelperClasses();
