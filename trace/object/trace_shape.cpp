// Create Shape: a spline shape node from the outlines of the traced
// interior, placed over the trace object, as one undo step.
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/splshape.h"
#include "host/win/keys.h"
#include "trace/engine/trace_outline.h"
#include "trace/engine/trace_param_ids.h"
#include "trace/object/kv_trace.h"
#include "trace/object/trace_strings.h"

namespace trace {

namespace {

// Halts at the first scene node among the dependents.
class DependentNodeCollector : public DependentEnumProc {
 public:
  int proc(ReferenceMaker* rmaker) override {
    if (rmaker->SuperClassID() != BASENODE_CLASS_ID) return DEP_ENUM_CONTINUE;
    node = static_cast<INode*>(rmaker);
    return DEP_ENUM_HALT;
  }
  INode* node = nullptr;
};

}  // namespace

void kvTrace_obj::CreateShapeFromInterior() {
  const bool smooth = GetAsyncKeyState(VK_SHIFT) != 0;
  if (!pblock2) return;
  Interface* ip = GetCOREInterface();
  const TimeValue t = ip->GetTime();
  // The outlines of the mesh as the viewports show it at t (built now when
  // nothing has asked for it since the last change).
  UpdateMesh(t);
  if (!workData_.optimizeMesh) return;
  const std::vector<std::vector<OutlineKnot>> outlines = InteriorOutlines(
      *workData_.optimizeMesh, pblock2->GetFloat(kWidth, t), pblock2->GetFloat(kLength, t), smooth);
  if (outlines.empty()) return;

  SuspendAnimate();
  AnimateOff();
  theHold.Begin();
  void* made = ip->CreateInstance(SHAPE_CLASS_ID, splineShapeClassID);
  auto* shape = made ? dynamic_cast<SplineShape*>(static_cast<Animatable*>(made)) : nullptr;
  if (!shape) {
    theHold.Cancel();
    ResumeAnimate();
    ip->DisplayTempPrompt(L"KV Trace: the host made no spline shape", 5000);
    return;
  }
  for (const std::vector<OutlineKnot>& outline : outlines) {
    Spline3D* spline = shape->shape.NewSpline(KTYPE_CORNER, KTYPE_BEZIER, PARM_UNIFORM);
    spline->SetClosed();
    for (const OutlineKnot& k : outline)
      spline->AddKnot(SplineKnot(smooth ? KTYPE_BEZIER : KTYPE_CORNER, smooth ? LTYPE_CURVE : LTYPE_LINE, k.p, k.in,
                                 k.out, -1, -1, -1, -1, -1));
    spline->ComputeBezPoints();
  }
  shape->shape.UpdateSels();
  shape->shape.InvalidateGeomCache();
  INode* node = ip->CreateObjectNode(shape);

  DependentNodeCollector owner;
  DoEnumDependents(&owner);
  if (owner.node && node) {
    node->SetNodeTM(t, owner.node->GetNodeTM(t));
    node->CopyProperties(owner.node);
    node->SetMtl(owner.node->GetMtl());
    node->SetObjOffsetPos(owner.node->GetObjOffsetPos());
    node->SetObjOffsetRot(owner.node->GetObjOffsetRot());
    node->SetObjOffsetScale(owner.node->GetObjOffsetScale());
  }
  if (node) {
    ip->HoldNodeSelection();
    ip->SelectNode(node, 1);
  }
  ResumeAnimate();
  ip->RedrawViews(t);
  const MCHAR* name = GetString(IDS_UNDO_CREATE_SHAPE);
  theHold.Accept(name ? name : L"");
}

}  // namespace trace
