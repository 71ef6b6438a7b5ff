/*
 * Implements a helper object drawn as three axis lines whose length comes from an animatable
 * parameter. One static descriptor defines the class and its parameter block, and each object
 * holds a block of its own in reference slot 0. Drawing and bounding boxes both take their extent
 * from Size. Hit testing repeats the drawing in pick mode, so what can be picked follows what is
 * shown.
 */
#include "host/core/point_helper.h"

#include "host/core/classdirectory.h"
#include "host/core/inode.h"
#include "host/gfx/graphics_window.h"
#include "host/gfx/viewexp.h"
#include "host/paramblk2/classdesc2.h"

const Class_ID kPointHelperClassID(0x2013, 0);

namespace {

constexpr ParamID kSize = 0;

class PointDesc : public ClassDesc2 {
 public:
  PointDesc() : block_(0, L"params", this, 0) {
    ParamDef d;
    d.ID = kSize;
    d.int_name = L"size";
    d.type = TYPE_WORLD;
    d.flags = P_ANIMATABLE;
    d.hasDefault = true;
    d.def.f = 20.f;
    d.hasRange = true;
    d.range_low.f = 0;
    d.range_high.f = 1e6f;
    block_.AddParam(d);
  }
  int IsPublic() override { return 1; }
  void* Create(BOOL) override { return new PointHelpObject(); }
  const MCHAR* ClassName() override { return L"Point"; }
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  Class_ID ClassID() override { return kPointHelperClassID; }
  const MCHAR* Category() override { return L"Standard"; }
  ParamBlockDesc2* Block() { return &block_; }

 private:
  ParamBlockDesc2 block_;
};

// Built on first use, so no static initialisation order matters to its callers.
PointDesc& Desc() {
  static PointDesc desc;
  return desc;
}

}  // namespace

PointHelpObject::PointHelpObject() { ReplaceReference(0, CreateParameterBlock2(Desc().Block(), this)); }

float PointHelpObject::Size(TimeValue t) {
  float v = 0;
  Interval iv = FOREVER;
  // Without a block the size is 0.
  if (pblock_) pblock_->GetValue(kSize, t, v, iv);
  return v;
}

void PointHelpObject::Draw(TimeValue t, INode* node, ViewExp* vpt) {
  GraphicsWindow* gw = vpt->getGW();
  gw->setTransform(node->GetObjectTM(t));
  gw->setColor(LINE_COLOR, node->Selected() ? GetUIColor(COLOR_SELECTION) : Point3(Color(node->GetWireColor())));
  // The size is the full length of a line: 20 runs from -10 to 10 on each axis.
  const float h = Size(t) / 2;
  for (int axis = 0; axis < 3; ++axis) {
    Point3 line[2];
    line[0][axis] = -h;
    line[1][axis] = h;
    gw->polyline(2, line, nullptr, FALSE);
  }
}

int PointHelpObject::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
  if (node && vpt) Draw(t, node, vpt);
  return 0;
}

int PointHelpObject::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p, ViewExp* vpt) {
  if (!node || !vpt || !p) return 0;
  HitRegion hr;
  MakeHitRegion(hr, type, crossing, 4, p);
  GraphicsWindow* gw = vpt->getGW();
  // Kept so that pick mode ends with this test and later drawing shows on screen again.
  const DWORD limits = gw->getRndLimits();
  gw->setRndLimits((limits | GW_PICK) & ~GW_ILLUM);
  gw->setHitRegion(&hr);
  // Cleared before drawing, so that a hit left from an earlier test is not reported.
  gw->clearHitCode();
  Draw(t, node, vpt);
  const int hit = gw->checkHitCode();
  gw->setRndLimits(limits);
  return hit;
}

void PointHelpObject::GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) {
  const float h = Size(t) / 2;
  box = Box3(Point3(-h, -h, -h), Point3(h, h, h));
}

void PointHelpObject::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
  Box3 local;
  GetLocalBoundBox(t, node, vpt, local);
  box = node ? local * node->GetObjectTM(t) : local;
}

ReferenceTarget* PointHelpObject::Clone(RemapDir& remap) {
  auto* copy = new PointHelpObject();
  // Takes the place of the default block the constructor made. Going through remap, a block
  // already cloned in the same operation is reused.
  copy->ReplaceReference(0, remap.CloneRef(pblock_));
  BaseClone(this, copy, remap);
  return copy;
}

void RegisterHelperClasses() {
  ClassDirectory& dir = ClassDirectory::Instance();
  // A repeated call finds the entry and adds nothing.
  if (!dir.Find(HELPER_CLASS_ID, kPointHelperClassID)) dir.Add(&Desc());
}
