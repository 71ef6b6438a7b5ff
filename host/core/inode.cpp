/*
 * Keeps a scene node's settings, hierarchy links and four references, and works out its
 * transforms. Setters of plain settings copy the Props, change one field and go through SetProps,
 * which records the old value while a hold is open; SetPropsRaw then updates the name index and
 * notifies dependents. Transforms are computed on request by climbing the parents. LinkChild and
 * UnlinkChild change the bare links and keep the name index in step, while AttachChild and Detach
 * add undo records and world-transform keeping on top of them.
 */
#include "host/core/inode.h"

#include "host/core/hold.h"
#include "host/core/mtl.h"
#include "host/core/node_names.h"

// Undo record of a node's own settings.
class NodePropsRestore : public RestoreObj {
 public:
  // The pin tells the code that deletes nodes to keep this one in memory, since the record may
  // still write to it.
  NodePropsRestore(INode* n, INode::Props before) : n_(n), undo_(std::move(before)) { n_->Pin(); }
  ~NodePropsRestore() override { n_->Unpin(); }
  void Restore(int isUndo) override {
    // The settings to redo are read at undo time, because the record is built before the change is
    // made. Both directions use SetPropsRaw, so replaying puts no new record.
    if (isUndo) redo_ = n_->GetProps();
    n_->SetPropsRaw(undo_);
  }
  void Redo() override { n_->SetPropsRaw(redo_); }
  MSTR Description() override { return MSTR(L"Node properties"); }

 private:
  INode* n_;
  INode::Props undo_, redo_;
};

INode::INode() {
  SetRefRoot(true);  // the scene deletes nodes explicitly
  theHold.Suspend();  // a new node's own parts need no undo: its creation is held as a whole
  ReplaceReference(0, NewDefaultMatrix3Controller());
  theHold.Resume();
}

INode::~INode() = default;

void INode::SetProps(const Props& p) {
  // The record copies props_, so it has to be built before SetPropsRaw overwrites them.
  if (theHold.Holding()) theHold.Put(new NodePropsRestore(this, props_));
  SetPropsRaw(p);
}

void INode::SetPropsRaw(const Props& p) {
  bool renamed = !(p.name == props_.name);
  bool moved = !(p.offPos == props_.offPos) || !(p.offRot == props_.offRot) || !(p.offScale.s == props_.offScale.s) ||
               !(p.offScale.q == props_.offScale.q);
  // A scene root has an index but no parent, so its name stays out of the index. The old name is
  // read from props_, which is why this comes before the assignment.
  if (renamed && sceneNames_ && parent_) {
    sceneNames_->Remove(props_.name.str());
    sceneNames_->Add(p.name.str());
  }
  props_ = p;
  if (renamed) NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
  // A changed offset alters where the object sits and is sent as an object change; anything else
  // counts as display. A rename alone therefore sends two messages, the name change and the
  // display one.
  if (moved) NotifyDependents(FOREVER, PART_OBJ, REFMSG_CHANGE);
  else NotifyDependents(FOREVER, PART_DISPLAY, REFMSG_NODE_DISPLAY_PROP_CHANGED);
}

void INode::SetName(const MCHAR* s) {
  Props p = props_;
  p.name = s;
  SetProps(p);
}

void INode::SetObjOffsetPos(Point3 v) {
  Props p = props_;
  p.offPos = v;
  SetProps(p);
}

void INode::SetObjOffsetRot(Quat q) {
  Props p = props_;
  p.offRot = q;
  SetProps(p);
}

void INode::SetObjOffsetScale(ScaleValue sv) {
  Props p = props_;
  p.offScale = sv;
  SetProps(p);
}

void INode::SetWireColor(DWORD c) {
  Props p = props_;
  p.wire = c;
  SetProps(p);
}

void INode::Hide(BOOL onOff) {
  Props p = props_;
  p.hidden = onOff != 0;
  SetProps(p);
}

Matrix3 INode::GetObjOffsetTM() {
  Matrix3 m = ScaleMatrix(props_.offScale.s);
  // The scale acts along the axes given by q: turn into them, scale, turn back. With a scale of
  // (2, 1, 1) and q a quarter turn about z, the object is stretched along y. An identity q would
  // give the same matrix, so it is skipped.
  if (!props_.offScale.q.IsIdentity()) {
    Matrix3 axes = props_.offScale.q.ToMatrix();
    m = Inverse(axes) * m * axes;
  }
  m = m * props_.offRot.ToMatrix();
  m.Translate(props_.offPos);
  return m;
}

Matrix3 INode::GetParentTM(TimeValue t) { return parent_ ? parent_->GetNodeTM(t) : Matrix3(); }

Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
  Interval iv = FOREVER;
  Matrix3 m = GetParentTM(t);
  // With CTRL_RELATIVE the controller applies its value on top of the parent matrix already in m.
  // The caller's interval is narrowed, not set, so it must be initialised before the call.
  if (tmControl_) tmControl_->GetValue(t, &m, iv, CTRL_RELATIVE);
  if (valid) *valid &= iv;
  return m;
}

void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
  if (!tmControl_) return;
  // The packet carries the wanted world matrix together with the parent's, so the controller can
  // derive its local value.
  SetXFormPacket pk(tm, GetParentTM(t));
  tmControl_->SetValue(t, &pk, 1, CTRL_ABSOLUTE);
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) { return GetObjOffsetTM() * GetNodeTM(t, valid); }

// Refuses null and controllers of another kind, so the node keeps the transform controller it has.
BOOL INode::SetTMController(Control* m3cont) {
  if (!m3cont || m3cont->SuperClassID() != CTRL_MATRIX3_CLASS_ID) return FALSE;
  return ReplaceReference(0, m3cont) == REF_SUCCEED;
}

void INode::SetObjectRef(Object* o) {
  ReplaceReference(1, o);
  if (auto* d = dynamic_cast<IDerivedObject*>(o)) d->SetOwnerNode(this);
}

const ObjectState& INode::EvalWorldState(TimeValue t, BOOL) {
  // The result lives in the node and the next evaluation overwrites it, so a caller that needs it
  // longer must copy it. A node without an object yields a default state.
  wsCache_ = obj_ ? obj_->Eval(t) : ObjectState();
  return wsCache_;
}

float INode::GetVisibility(TimeValue t, Interval* valid) {
  if (!visControl_) return 1.f;
  float v = 1.f;
  Interval iv = FOREVER;
  visControl_->GetValue(t, &v, iv, CTRL_ABSOLUTE);
  if (valid) *valid &= iv;
  return v;
}

void INode::SetVisibility(TimeValue t, float vis) {
  if (!visControl_) {
    // Without a track the node already counts as fully visible, so setting 1 outside animation
    // needs no controller.
    if (!Animating() && vis == 1.f) return;
    ReplaceReference(2, NewDefaultFloatController());
    float one = 1.f;
    // The new track first gets the value 1 that its absence stood for, with animation suspended so
    // that this is not taken as an animated change.
    SuspendAnimate();
    visControl_->SetValue(0, &one, 1, CTRL_ABSOLUTE);
    ResumeAnimate();
  }
  visControl_->SetValue(t, &vis, 1, CTRL_ABSOLUTE);
}

void INode::CopyProperties(INode* from) {
  if (!from || from == this) return;
  Props p = from->props_;
  // Name and offset identify and place this node, so they are put back before the one SetProps
  // call.
  p.name = props_.name;
  p.offPos = props_.offPos;
  p.offRot = props_.offRot;
  p.offScale = props_.offScale;
  SetProps(p);
  SetMtl(from->mtl_);
}

void INode::SetMtl(Mtl* m) {
  if (m == mtl_) return;
  ReplaceReference(3, m);
  NotifyDependents(FOREVER, PART_MTL, REFMSG_CHANGE);
}

RefTargetHandle INode::GetReference(int i) {
  switch (i) {
    case 0: return tmControl_;
    case 1: return obj_;
    case 2: return visControl_;
    case 3: return mtl_;
    default: return nullptr;
  }
}

bool INode::AcceptsReference(int which, RefTargetHandle t) {
  // Null is accepted for the four valid slots, which is how a reference is cleared. The type tests
  // below match the casts that SetReference makes unchecked.
  if (!t) return which >= 0 && which < 4;
  auto controlOf = [&](SClass_ID super) {
    auto* c = dynamic_cast<Control*>(t);
    return c && c->SuperClassID() == super;
  };
  switch (which) {
    case 0: return controlOf(CTRL_MATRIX3_CLASS_ID);
    case 1: return dynamic_cast<Object*>(t) != nullptr;
    case 2: return controlOf(CTRL_FLOAT_CLASS_ID);
    case 3: return dynamic_cast<Mtl*>(t) != nullptr;
    default: return false;
  }
}

void INode::SetReference(int i, RefTargetHandle t) {
  switch (i) {
    case 0: tmControl_ = static_cast<Control*>(t); break;
    case 1: obj_ = static_cast<Object*>(t); break;
    case 2: visControl_ = static_cast<Control*>(t); break;
    case 3: mtl_ = static_cast<Mtl*>(t); break;
    default: break;
  }
}

MSTR INode::SubAnimName(int i) {
  static const MCHAR* names[] = {L"Transform", L"Object", L"Visibility", L"Material"};
  return i >= 0 && i < 4 ? MSTR(names[i]) : MSTR();
}

// A dependency test that reaches a node marks it, so the sender can tell
// which nodes depend on it (the flag is cleared by whoever tests).
RefResult INode::NotifyRefChanged(const Interval&, RefTargetHandle, PartID& partID, RefMessage message, BOOL) {
  if (message == REFMSG_TEST_DEPENDENCY) SetAFlag(A_DEPENDENCY_TEST);
  // Here partID carries a pointer to a ULONG. A node fills it only while it is still zero, and
  // REF_STOP ends the message at this node.
  if (message == REFMSG_GET_NODE_HANDLE) {
    auto* handle = reinterpret_cast<ULONG*>(partID);
    if (handle && *handle == 0) *handle = GetHandle();
    return REF_STOP;
  }
  return REF_SUCCEED;
}

int INode::ChildIndex(INode* c) {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i] == c) return int(i);
  return -1;
}

// Does not look for loops, so c must not be an ancestor of this node; AttachChild checks that.
void INode::LinkChild(INode* c, int at) {
  if (!c || c == this) return;
  // Unlinking comes first, so at counts positions without c: with children A, B, C, LinkChild(A,
  // 2) gives B, C, A. A negative or too large position appends.
  if (c->parent_) c->parent_->UnlinkChild(c);
  if (at < 0 || at > int(children_.size())) at = int(children_.size());
  children_.insert(children_.begin() + at, c);
  c->parent_ = this;
  if (sceneNames_) c->EnterScene(sceneNames_);
}

void INode::UnlinkChild(INode* c) {
  int i = ChildIndex(c);
  if (i < 0) return;
  children_.erase(children_.begin() + i);
  // LeaveScene calls through the index pointer of each node in the subtree, so it may run only for
  // a subtree that is in a scene.
  if (c->sceneNames_) c->LeaveScene();
  c->parent_ = nullptr;
}

void INode::EnterScene(NodeNameIndex* names) {
  // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack. Add
  // runs once per node, even for equal names, and LeaveScene balances it with one Remove each.
  std::vector<INode*> todo{this};
  while (!todo.empty()) {
    INode* n = todo.back();
    todo.pop_back();
    n->sceneNames_ = names;
    names->Add(n->props_.name.str());
    todo.insert(todo.end(), n->children_.begin(), n->children_.end());
  }
}

void INode::LeaveScene() {
  std::vector<INode*> todo{this};
  while (!todo.empty()) {
    INode* n = todo.back();
    todo.pop_back();
    n->sceneNames_->Remove(n->props_.name.str());
    n->sceneNames_ = nullptr;
    todo.insert(todo.end(), n->children_.begin(), n->children_.end());
  }
}

namespace {
// Undo record of a link change.
class LinkRestore : public RestoreObj {
 public:
  LinkRestore(INode* child, INode* oldParent, int oldIndex, INode* newParent)
      : c_(child), oldP_(oldParent), newP_(newParent), oldIndex_(oldIndex) {
    for (INode* n : {c_, oldP_, newP_})
      if (n) n->Pin();
  }
  ~LinkRestore() override {
    for (INode* n : {c_, oldP_, newP_})
      if (n) n->Unpin();
  }
  void Restore(int) override {
    // The old index puts the child back among its siblings where it was. Redo appends instead, as
    // the first link did.
    if (oldP_) oldP_->LinkChild(c_, oldIndex_);
    else if (c_->GetParentNode()) c_->GetParentNode()->UnlinkChild(c_);
  }
  void Redo() override {
    if (newP_) newP_->LinkChild(c_);
    else if (c_->GetParentNode()) c_->GetParentNode()->UnlinkChild(c_);
  }

 private:
  INode *c_, *oldP_, *newP_;
  int oldIndex_;
};

// Keeps the world transform of a node whose parent changes.
void KeepWorldTM(INode* child, const Matrix3& world, TimeValue t) {
  // Animation is suspended so that the correction is not taken as an animated change at t.
  SuspendAnimate();
  child->SetNodeTM(t, world);
  ResumeAnimate();
}
}  // namespace

void INode::AttachChild(INode* child, int keepTM) {
  if (!child || child == this) return;
  for (INode* p = this; p; p = p->parent_)
    if (p == child) return;  // would make a loop
  TimeValue t = 0;
  // World matrix, old parent and old index are all read before LinkChild changes them.
  Matrix3 world = child->GetNodeTM(t);
  INode* old = child->parent_;
  int oldIndex = old ? old->ChildIndex(child) : -1;
  if (theHold.Holding()) theHold.Put(new LinkRestore(child, old, oldIndex, this));
  LinkChild(child);
  if (keepTM) KeepWorldTM(child, world, t);
  child->NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_LINK);
}

void INode::Detach(TimeValue t, int keepTM) {
  if (!parent_) return;
  INode* root = parent_;
  while (root->parent_) root = root->parent_;
  // Detaching moves the node to the end of the root's children, so it stays in the scene: in root
  // > A > B, B becomes a sibling of A.
  if (root == parent_) return;  // already top level
  Matrix3 world = GetNodeTM(t);
  if (theHold.Holding()) theHold.Put(new LinkRestore(this, parent_, parent_->ChildIndex(this), root));
  root->LinkChild(this);
  if (keepTM) KeepWorldTM(this, world, t);
}
