/*
 * Plays a whole toolbar drag in one call, on selected sub-objects or on a node. For sub-objects it
 * finds the command mode and the nodes involved, derives pivot and axes from what the object
 * reports, then runs start, one transform, and finish or cancel inside a hold. The checks that can
 * fail come before the hold opens, so a false return leaves no undo step behind. Nodes skip the
 * callbacks and get a new matrix directly.
 */
#include "host/core/xform.h"

#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/subobject.h"

namespace kv {
namespace {

// Returns false so that callers can report and leave in one statement; a null error drops the
// text.
bool Fail(std::wstring* error, const std::wstring& why) {
  if (error) *error = why;
  return false;
}

const wchar_t* ToolName(Tool t) { return t == Tool::Move ? L"Move" : t == Tool::Rotate ? L"Rotate" : L"Scale"; }

// Collects what the sub-object callbacks report.
class Collect : public SubObjAxisCallback {
 public:
  void Center(Point3 c, int) override {
    sum += c;
    ++centers;
  }
  void TM(Matrix3 tm, int) override {
    // Keeps the first matrix reported and ignores later ones, while Center adds up all it
    // receives.
    if (!haveTM) first = tm;
    haveTM = true;
  }
  Point3 sum{0, 0, 0};
  int centers = 0;
  Matrix3 first;
  bool haveTM = false;
};

struct Context {
  INode* node;
  ModContext* mc;
};

std::vector<Context> Contexts(Interface* ip, Animatable* obj) {
  std::vector<Context> out;
  if (dynamic_cast<Modifier*>(obj)) {
    ModContextList list;
    INodeTab nodes;
    // The two lists run in parallel: nodes[i] is the node that context list[i] belongs to.
    ip->GetModContexts(list, nodes);
    for (int i = 0; i < list.Count(); ++i) out.push_back({nodes[i], list[i]});
    return out;
  }
  for (INode* n : ip->AllNodes()) {
    Object* o = n->GetObjectRef();
    while (auto* d = dynamic_cast<IDerivedObject*>(o)) o = d->GetObjRef();
    // The loop above steps down through derived objects, so a node matches by the base object
    // under its modifiers. There is no modifier context in this case, hence the null.
    if (o == obj) out.push_back({n, nullptr});
  }
  return out;
}

}  // namespace

bool TransformSubObjects(Interface* ip, const TransformDrag& drag, TimeValue t, std::wstring* error) {
  auto* obj = dynamic_cast<BaseObject*>(ip->GetEditObject());
  if (!obj) return Fail(error, L"nothing is open in the modify panel");
  if (ip->GetSubObjectLevel() < 1) return Fail(error, L"no sub-object level is active");
  int cls = drag.tool == Tool::Move ? MOVE_COMMAND : drag.tool == Tool::Rotate ? ROTATE_COMMAND : SCALE_COMMAND;
  // A scale drags the non-uniform tool, else the uniform one, else squash.
  CommandMode* mode = ip->GetXFormMode(cls);
  if (!mode && drag.tool == Tool::Scale) mode = ip->GetXFormMode(USCALE_COMMAND);
  if (!mode && drag.tool == Tool::Scale) mode = ip->GetXFormMode(SQUASH_COMMAND);
  if (!mode)
    return Fail(error, std::wstring(L"sub-object level ") + std::to_wstring(ip->GetSubObjectLevel()) + L" offers no " +
                           ToolName(drag.tool));
  std::vector<Context> ctx = Contexts(ip, ip->GetEditObject());
  if (ctx.empty()) return Fail(error, L"the object edited is on no node");
  Collect c;
  for (const Context& k : ctx) obj->GetSubObjectCenters(&c, t, k.node, k.mc);
  if (c.centers == 0) return Fail(error, L"nothing is selected at this level");
  // Centres reported at (0,0,0) and (4,0,0) give the pivot (2,0,0). The count was checked above,
  // so this never divides by zero.
  Point3 pivot = c.sum / float(c.centers);
  Matrix3 axis = TransMatrix(pivot);
  if (drag.local) {
    Collect tms;
    for (const Context& k : ctx) obj->GetSubObjectTMs(&tms, t, k.node, k.mc);
    if (tms.haveTM) {
      axis = tms.first;
      // Only the directions of the reported matrix are wanted: its scale is removed and its
      // position replaced by the pivot. If no matrix was reported, the world axes stay.
      axis.NoScale();
      axis.SetTrans(pivot);
    }
  }
  const Context& k = ctx.front();
  Matrix3 partm = k.node->GetObjectTM(t);
  // Row vectors apply the left factor first: the context's transform is undone, then the node's
  // object transform follows.
  if (k.mc && k.mc->tm) partm = Inverse(*k.mc->tm) * partm;

  if (ip->GetCommandMode() != mode) ip->SetCommandMode(mode);  // the tool picked on the toolbar
  // Opened before TransformStart, so that whatever the object records from there on belongs to
  // this step.
  theHold.Begin();
  obj->TransformStart(t);
  Point3 v = drag.vector;
  Quat q = drag.rotation;
  switch (drag.tool) {
    case Tool::Move: obj->Move(t, partm, axis, v, FALSE); break;
    case Tool::Rotate: obj->Rotate(t, partm, axis, q, FALSE); break;
    case Tool::Scale: obj->Scale(t, partm, axis, v, FALSE); break;
  }
  if (drag.cancel) {
    // The hold is cancelled first, so the object's data is already back when TransformCancel runs.
    theHold.Cancel();
    obj->TransformCancel(t);
  } else {
    // Comes before Accept, so changes recorded while finishing join the same undo step.
    obj->TransformFinish(t);
    theHold.Accept(ToolName(drag.tool));
  }
  ip->RedrawViews(t);
  return true;
}

bool TransformNode(INode* node, const TransformDrag& drag, TimeValue t, std::wstring* error) {
  if (!node) return Fail(error, L"no node");
  if (drag.cancel) return true;  // nothing was committed
  Matrix3 tm = node->GetNodeTM(t);
  Point3 pivot = tm.GetTrans();
  Matrix3 change;
  switch (drag.tool) {
    case Tool::Move: change = TransMatrix(drag.vector); break;
    // Moves the pivot to the origin, turns, and moves it back. Scaling works alike: with the pivot
    // at x = 10 and factor 2, x = 12 goes to 2, 4, then 14.
    case Tool::Rotate: change = TransMatrix(-pivot) * drag.rotation.ToMatrix() * TransMatrix(pivot); break;
    case Tool::Scale: change = TransMatrix(-pivot) * ScaleMatrix(drag.vector) * TransMatrix(pivot); break;
  }
  theHold.Begin();
  // The change stands on the right, so it acts after the node's own transform, along world axes;
  // drag.local is not read here.
  node->SetNodeTM(t, tm * change);
  theHold.Accept(ToolName(drag.tool));
  return true;
}

}  // namespace kv
