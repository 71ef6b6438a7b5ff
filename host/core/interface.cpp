/*
 * Holds the state of the running host that plug-ins share: the scene tree with its name index,
 * selection, edited object, command and pick modes, prompts, time and units. Nodes enter and leave
 * the tree together with NodeCreateRestore records, whose pins keep a deleted node in memory while
 * undo can bring it back. Node queries walk the tree from the root on each call. The edited object
 * supplies sub-object modes, which go onto a stack where the top mode is the active one.
 * ClearScene takes all this down in a fixed order, and notifications use a separate table for the
 * whole process.
 */
#include "host/core/interface.h"

#include <algorithm>
#include <tuple>

#include "host/core/classdirectory.h"
#include "host/core/coreclasses.h"
#include "host/core/hold.h"
#include "host/core/subobject.h"
#include "host/gfx/viewexp.h"
#include "host/win/rollup.h"

namespace {
struct Registration { NOTIFYPROC proc; void* param; int code; };
// Never destroyed, so a plug-in that unregisters from a static destructor at
// exit finds the table still there.
std::vector<Registration>& Registrations() {
  static auto* r = new std::vector<Registration>;
  return *r;
}

// Frees a node that left the scene for good, with everything only it used.
void FreeNode(INode* n) {
  // Takes back the mark that INode's constructor set, before the node is asked to delete itself.
  n->SetRefRoot(false);
  n->DeleteMe();
}

// Lists a parent before its children and leaves out n itself, so AllNodes does not contain the
// root. ClearScene relies on this order.
void CollectTree(INode* n, std::vector<INode*>& out) {
  for (int i = 0; i < n->NumberOfChildren(); ++i) {
    INode* c = n->GetChildNode(i);
    out.push_back(c);
    CollectTree(c, out);
  }
}

// Indexed directly by unit type, so the entries must follow the order of the constants from
// UNITS_INCHES to UNITS_KILOMETERS.
constexpr double kInchesPerUnit[] = {1.0, 12.0, 63360.0, 0.0393701, 0.393701, 39.3701, 39370.1};
}  // namespace

// Undo record of a node entering (created) or leaving (deleted) the scene.
struct NodeCreateRestore : public RestoreObj {
  // The parent must not be null. It is pinned too, because undo links the node back under it.
  NodeCreateRestore(INode* n, INode* parent, int index, bool created)
      : node(n), parent(parent), index(index), created(created) {
    node->Pin();
    parent->Pin();
  }
  ~NodeCreateRestore() override {
    INode* n = node;
    INode* p = parent;
    // A node still in the scene is left alone when its record goes; only one marked deleted may be
    // freed here.
    bool gone = n->IsNodeDeleted();
    n->Unpin();
    // A node created and deleted within the undo history has two records;
    // the last one to go frees it.
    if (gone && !n->IsPinned()) FreeNode(n);
    p->Unpin();
  }
  // Undoing a creation and redoing a deletion are the same step, so one record type serves both.
  void Restore(int) override { created ? Remove() : Insert(); }
  void Redo() override { created ? Insert() : Remove(); }
  MSTR Description() override { return MSTR(created ? L"Create" : L"Delete"); }
  void Remove() {
    // Listeners are told while the node still has its parent and place in the tree.
    BroadcastNotification(NOTIFY_SCENE_PRE_DELETED_NODE, node);
    parent->UnlinkChild(node);
    node->SetAFlag(A_IS_DELETED);
    // A removed node loses its selection, and Insert does not give it back.
    node->SetSelected(false);
  }
  void Insert() {
    parent->LinkChild(node, index);
    node->ClearAFlag(A_IS_DELETED);
  }
  INode* node;
  INode* parent;
  int index;
  bool created;
};

Interface::Interface() {
  RegisterCoreClasses();
  root_ = new INode();
  root_->SetName(L"Scene Root");
  // The root gets the index pointer but has no parent, so its own name is not entered in the
  // index.
  root_->SetSceneNames(&names_);
  animRange_ = Interval(0, 100 * GetTicksPerFrame());
}

Interface::~Interface() {
  // The scene goes first, because its undo records may pin the root and have to release it before
  // it is freed.
  ClearScene();
  FreeNode(root_);
  delete rollup_;
}

IRollupWindow* Interface::GetCommandPanelRollup() {
  if (!rollup_) rollup_ = new IRollupWindow();
  return rollup_;
}

HWND Interface::AddRollupPage(HINSTANCE inst, const MCHAR* dlgTemplate, DLGPROC proc, const MCHAR* title,
                              LPARAM param, DWORD flags, int) {
  IRollupWindow* r = GetCommandPanelRollup();
  // AppendRollup gives an index, while callers work with the dialog's window handle;
  // DeleteRollupPage converts the other way.
  return r->GetPanelDlg(r->AppendRollup(inst, dlgTemplate, proc, title, param, flags));
}

void Interface::DeleteRollupPage(HWND rollup) {
  IRollupWindow* r = GetCommandPanelRollup();
  r->DeleteRollup(r->GetPanelIndex(rollup));
}

Interface* GetCOREInterface() { return GetIObjParam(); }
IObjParam* GetIObjParam() {
  // Built on the first call; GetCOREInterface and GetIObjParam hand out this same object.
  static IObjParam ip;
  return &ip;
}

void Interface::SetTime(TimeValue t, BOOL redraw) {
  if (t == time_) return;
  time_ = t;
  // The new time is stored before the callbacks run. They are called from a copy of the list, so
  // one may register or unregister meanwhile without disturbing the loop.
  std::vector<TimeChangeCallback*> cbs = timeCbs_;
  for (TimeChangeCallback* cb : cbs) cb->TimeChanged(t);
  if (redraw) RedrawViews(t);
}

void Interface::RegisterTimeChangeCallback(TimeChangeCallback* tc) {
  // A callback registered twice is kept once, so it is called once per time change.
  if (tc && std::find(timeCbs_.begin(), timeCbs_.end(), tc) == timeCbs_.end()) timeCbs_.push_back(tc);
}
void Interface::UnRegisterTimeChangeCallback(TimeChangeCallback* tc) { std::erase(timeCbs_, tc); }

void Interface::GetMasterUnitInfo(int* type, float* scale) {
  if (type) *type = unitType_;
  if (scale) *scale = unitScale_;
}

void Interface::SetMasterUnitInfo(int type, float scale) {
  // Writing the test as !(scale > 0) also turns away NaN. Invalid input leaves both settings
  // unchanged.
  if (type < UNITS_INCHES || type > UNITS_KILOMETERS || !(scale > 0)) return;
  unitType_ = type;
  unitScale_ = scale;
}

double Interface::GetMasterScale(int type) {
  if (type < UNITS_INCHES || type > UNITS_KILOMETERS) type = UNITS_INCHES;
  // Goes through inches: with a unit of 12 inches and a scale of 2, one system unit is 24 inches,
  // which gives 24 in inches and 2 in feet. An unknown type is answered in inches.
  double inchesPerSystemUnit = kInchesPerUnit[unitType_] * double(unitScale_);
  return inchesPerSystemUnit / kInchesPerUnit[type];
}

void Interface::PushPrompt(const MCHAR* s) {
  prompts_.emplace_back(s ? s : L"");
  promptHistory_.push_back({PromptEvent::Push, prompts_.back()});
  // The history gets the pushed text, but the observer gets what is visible, which is the
  // temporary prompt while one is set.
  if (statusObserver_) statusObserver_->PromptShown(CurrentPrompt(), PromptEvent::Push);
}

void Interface::PopPrompt() {
  if (!prompts_.empty()) prompts_.pop_back();
  // A pop is logged even when the stack was already empty, with the prompt that shows afterwards.
  promptHistory_.push_back({PromptEvent::Pop, CurrentPrompt()});
  if (statusObserver_) statusObserver_->PromptShown(CurrentPrompt(), PromptEvent::Pop);
}

void Interface::ReplacePrompt(const MCHAR* s) {
  // On an empty stack this works like a push, though it is still logged as a replacement.
  if (prompts_.empty()) prompts_.emplace_back();
  prompts_.back() = s ? s : L"";
  promptHistory_.push_back({PromptEvent::Replace, prompts_.back()});
  if (statusObserver_) statusObserver_->PromptShown(CurrentPrompt(), PromptEvent::Replace);
}

void Interface::DisplayTempPrompt(const MCHAR* s, int msec) {
  tempPrompt_ = s ? s : L"";
  // The duration is only noted in the history; the text stays current until it is removed,
  // replaced or the scene is cleared.
  promptHistory_.push_back({PromptEvent::Temp, tempPrompt_, msec});
  if (statusObserver_) statusObserver_->PromptShown(CurrentPrompt(), PromptEvent::Temp);
}

void Interface::RemoveTempPrompt() {
  tempPrompt_.clear();
  promptHistory_.push_back({PromptEvent::RemoveTemp, L""});
  if (statusObserver_) statusObserver_->PromptShown(CurrentPrompt(), PromptEvent::RemoveTemp);
}

void Interface::SetStatusText(const MCHAR* s) { promptHistory_.push_back({PromptEvent::Status, s ? s : L""}); }

void Interface::ProgressStart(const MCHAR* title) {
  progressOpen_ = true;
  progressTitle_ = title ? title : L"";
  progressPercent_ = 0;
  if (statusObserver_) statusObserver_->ProgressShown(progressTitle_, 0, true);
}

void Interface::ProgressUpdate(int pct, BOOL /*showPct*/, const MCHAR* title) {
  // Updates outside ProgressStart and ProgressEnd are ignored. A null title keeps the previous
  // one, and a percentage of 150 is shown as 100.
  if (!progressOpen_) return;
  if (title) progressTitle_ = title;
  progressPercent_ = std::clamp(pct, 0, 100);
  if (statusObserver_) statusObserver_->ProgressShown(progressTitle_, progressPercent_, true);
}

void Interface::ProgressEnd() {
  // Ending twice is harmless, which lets ClearScene call this without asking whether a bar is
  // open.
  if (!progressOpen_) return;
  progressOpen_ = false;
  if (statusObserver_) statusObserver_->ProgressShown(progressTitle_, progressPercent_, false);
}

std::wstring Interface::CurrentPrompt() const {
  if (!tempPrompt_.empty()) return tempPrompt_;
  return prompts_.empty() ? std::wstring() : prompts_.back();
}

std::vector<INode*> Interface::AllNodes() {
  std::vector<INode*> out;
  CollectTree(root_, out);
  return out;
}

INode* Interface::GetINodeByName(const MCHAR* name) {
  // The index is asked first, so an unused name costs no tree walk. Among nodes of equal name the
  // first in tree order is returned.
  if (!name || !names_.InUse(name)) return nullptr;
  for (INode* n : AllNodes())
    if (std::wstring_view(n->GetName()) == name) return n;
  return nullptr;
}

INode* Interface::GetINodeByHandle(ULONG handle) {
  for (INode* n : AllNodes())
    if (n->GetHandle() == handle) return n;
  return nullptr;
}

void Interface::MakeNameUnique(MSTR& name) {
  // A free name is kept as it is; a taken one is reduced to its base and given the next free
  // number.
  if (!names_.InUse(name.str())) return;
  name = MSTR(names_.NextFree(NodeNameIndex::BaseOf(name.str())));
}

INode* Interface::CreateObjectNode(Object* obj) {
  MSTR name;
  if (obj) obj->InitNodeName(name);
  if (name.isNull()) name = L"Object";
  // New nodes always carry a number, the way the host names them.
  return CreateObjectNode(obj, MSTR(names_.NextFree(NodeNameIndex::BaseOf(name.str()))));
}

INode* Interface::CreateObjectNode(Object* obj, const MCHAR* name) {
  auto* n = new INode();
  n->SetHandle(NextHandle());
  // Naming and linking are kept out of undo, and one record then stands for the whole creation. It
  // needs the index of the linked node, so it comes after LinkChild.
  theHold.Suspend();
  n->SetName(name);
  if (obj) n->SetObjectRef(obj);
  root_->LinkChild(n);
  theHold.Resume();
  if (theHold.Holding()) theHold.Put(new NodeCreateRestore(n, root_, root_->ChildIndex(n), true));
  return n;
}

void Interface::DeleteNode(INode* node, BOOL redraw, BOOL) {
  if (!node || node == root_ || node->IsNodeDeleted()) return;
  INode* parent = node->GetParentNode();
  if (!parent) return;
  // Children move up to the node's parent, keeping where they are.
  while (node->NumberOfChildren() > 0) parent->AttachChild(node->GetChildNode(0), 1);
  int index = parent->ChildIndex(node);
  if (pickMode_ && picked_ == node) picked_ = nullptr;
  if (theHold.Holding()) {
    auto* rec = new NodeCreateRestore(node, parent, index, false);
    // The deletion itself runs through the record, so it takes the same steps as a later redo.
    rec->Remove();
    theHold.Put(rec);
  } else {
    BroadcastNotification(NOTIFY_SCENE_PRE_DELETED_NODE, node);
    parent->UnlinkChild(node);
    node->SetAFlag(A_IS_DELETED);
    // Undo records still pointing at the node free it when they go.
    if (!node->IsPinned()) FreeNode(node);
  }
  if (redraw) RedrawViews(time_);
}

void* Interface::CreateInstance(SClass_ID superID, Class_ID classID) {
  ClassDesc* cd = ClassDirectory::Instance().Find(superID, classID);
  return cd ? cd->Create(FALSE) : nullptr;
}

int Interface::GetSelNodeCount() {
  int n = 0;
  for (INode* node : AllNodes()) n += node->Selected();
  return n;
}

INode* Interface::GetSelNode(int i) {
  for (INode* node : AllNodes())
    if (node->Selected() && i-- == 0) return node;
  return nullptr;
}

// Puts no undo record; HoldNodeSelection has to be called beforehand where undo is wanted. A null
// node with clearSel just empties the selection.
void Interface::SelectNode(INode* node, int clearSel) {
  if (clearSel)
    for (INode* n : AllNodes()) n->SetSelected(false);
  if (node) node->SetSelected(true);
}

void Interface::SelectNodeTab(INodeTab& nodes, BOOL sel, BOOL redraw) {
  for (INode* n : nodes)
    if (n) n->SetSelected(sel != 0);
  if (redraw) RedrawViews(time_);
}

namespace {
// Undo record of the node selection: which nodes were selected.
class SelectionRestore : public RestoreObj {
 public:
  explicit SelectionRestore(const std::vector<INode*>& all) {
    // Unselected nodes are recorded as well, so that undo also deselects those selected
    // afterwards.
    for (INode* n : all) {
      n->Pin();
      nodes_.push_back({n, n->Selected() != 0, false});
    }
  }
  ~SelectionRestore() override {
    for (Entry& e : nodes_) e.node->Unpin();
  }
  void Restore(int isUndo) override {
    for (Entry& e : nodes_) {
      // The state to redo is known only once the change has been made, so it is collected on undo.
      if (isUndo) e.redo = e.node->Selected() != 0;
      e.node->SetSelected(e.undo);
    }
  }
  void Redo() override {
    for (Entry& e : nodes_) e.node->SetSelected(e.redo);
  }
  MSTR Description() override { return MSTR(L"Select"); }

 private:
  struct Entry {
    INode* node;
    bool undo, redo;
  };
  std::vector<Entry> nodes_;
};
}  // namespace

// Must run before the selection changes, since the record reads the flags as they are now.
void Interface::HoldNodeSelection() {
  if (theHold.Holding()) theHold.Put(new SelectionRestore(AllNodes()));
}

void Interface::ClearNodeSelection(BOOL redraw) {
  for (INode* n : AllNodes()) n->SetSelected(false);
  if (redraw) RedrawViews(time_);
}

void Interface::GetModContexts(ModContextList& list, INodeTab& nodes) {
  // Only a modifier has contexts, so with anything else being edited both lists stay as they came.
  auto* mod = dynamic_cast<Modifier*>(editObject_);
  if (!mod) return;
  std::vector<std::pair<INode*, ModContext*>> all, selected;
  for (INode* n : AllNodes()) {
    auto* d = dynamic_cast<IDerivedObject*>(n->GetObjectRef());
    if (!d) continue;
    for (int i = 0; i < d->NumModifiers(); ++i)
      if (d->GetModifier(i) == mod) {
        all.emplace_back(n, d->GetModContext(i));
        if (n->Selected()) selected.emplace_back(n, d->GetModContext(i));
      }
  }
  // The modifier's contexts on the selected nodes, or on every node when
  // none of them is selected (a script editing an unselected node).
  for (auto& [n, mc] : selected.empty() ? all : selected) {
    // Both lists grow together, so entry i of one belongs to entry i of the other. With the
    // modifier on A and B and only B selected, just B's pair is added.
    list.Append(mc);
    nodes.Append(n);
  }
}

void Interface::BeginEditing(Animatable* obj, ULONG flags) {
  if (editObject_ == obj) return;
  // Read before EndEditing clears it, so the new object can be told what was edited before.
  Animatable* prev = editObject_;
  EndEditing();
  editObject_ = obj;
  if (obj) obj->BeginEditParams(GetIObjParam(), flags, prev);
}

void Interface::EndEditing() {
  Animatable* obj = editObject_;
  if (!obj) return;
  // Leaving the panel returns to the object level first.
  if (subObjLevel_ != 0) SetSubObjectLevel(0, TRUE);
  obj->EndEditParams(GetIObjParam(), END_EDIT_REMOVEUI, nullptr);
  editObject_ = nullptr;
  subObjLevel_ = 0;
  // These modes came from the object being left, so they must not be offered for the next one.
  for (CommandMode*& m : xform_) m = nullptr;
}

BOOL Interface::SetSubObjectLevel(int level, BOOL force) {
  auto* obj = dynamic_cast<BaseObject*>(editObject_);
  // Level 0 is the object itself and sub-object levels start at 1, so NumSubObjTypes is itself a
  // valid level.
  if (!obj || level < 0 || level > obj->NumSubObjTypes()) return FALSE;
  if (level == subObjLevel_ && !force) return TRUE;
  XFormModes modes;
  // Stored before the object is activated, so that code called from there already sees the new
  // level.
  subObjLevel_ = level;
  obj->ActivateSubobjSel(level, modes);
  // The order is shared with GetXFormMode, which indexes by command class, and with the tool index
  // below, so all three must change together.
  CommandMode* offered[6] = {modes.move, modes.rotate, modes.scale, modes.uscale, modes.squash, modes.select};
  for (int i = 0; i < 6; ++i) xform_[i] = level > 0 ? offered[i] : nullptr;
  if (level == 0) {
    while (!cmdModes_.empty()) PopCommandMode();  // the tool stays, on objects
  } else {
    // Keeps the user's current tool on the new level: CID_OBJMOVE gives slot 0, and a mode outside
    // the range gives 5, select. If that slot is empty, select and then move are tried; if those
    // are empty too, the running mode stays.
    int tool = stdMode_ >= CID_OBJMOVE && stdMode_ <= CID_OBJSELECT ? stdMode_ - CID_OBJMOVE : 5;
    CommandMode* m = xform_[tool] ? xform_[tool] : xform_[5] ? xform_[5] : xform_[0];
    if (m) SetCommandMode(m);
  }
  PipeSelLevelChanged();
  return TRUE;
}

CommandMode* Interface::GetXFormMode(int cls) {
  int i = cls - MOVE_COMMAND;
  return i >= 0 && i < 6 ? xform_[i] : nullptr;
}

void Interface::RedrawViews(TimeValue, DWORD, ReferenceTarget*) { ++redraws_; }

void Interface::PushCommandMode(CommandMode* m) {
  if (!m) return;
  // Only the top mode is active, so the one below is exited before the new one is entered.
  if (!cmdModes_.empty()) cmdModes_.back()->ExitMode();
  cmdModes_.push_back(m);
  m->EnterMode();
}

void Interface::PopCommandMode() {
  if (cmdModes_.empty()) return;
  CommandMode* m = cmdModes_.back();
  // Taken off the stack before ExitMode runs, so a DeleteMode call from inside it does not exit
  // the mode a second time.
  cmdModes_.pop_back();
  m->ExitMode();
  if (!cmdModes_.empty()) cmdModes_.back()->EnterMode();
}

void Interface::SetCommandMode(CommandMode* m) {
  while (!cmdModes_.empty()) PopCommandMode();
  // A null mode is ignored by the push, which leaves the stack empty.
  PushCommandMode(m);
}

void Interface::SetStdCommandMode(int cid) {
  while (!cmdModes_.empty()) PopCommandMode();
  // Remembered after the stack is emptied, because SetSubObjectLevel picks the matching sub-object
  // tool from it.
  stdMode_ = cid;
}

void Interface::DeleteMode(CommandMode* m) {
  for (CommandMode*& x : xform_)
    if (x == m) x = nullptr;
  auto it = std::find(cmdModes_.begin(), cmdModes_.end(), m);
  if (it == cmdModes_.end()) return;
  // A mode lower in the stack was already exited when another was pushed over it, so only the top
  // one gets ExitMode here.
  bool top = it + 1 == cmdModes_.end();
  cmdModes_.erase(it);
  if (top) {
    m->ExitMode();
    if (!cmdModes_.empty()) cmdModes_.back()->EnterMode();
  }
}

void Interface::SetPickMode(PickModeCallback* pc) {
  ClearPickMode();
  pickMode_ = pc;
  picked_ = nullptr;
  if (pc) pc->EnterMode(GetIObjParam());
}

void Interface::ClearPickMode() {
  PickModeCallback* pc = pickMode_;
  // Cleared before ExitMode, so a nested ClearPickMode finds nothing and the mode is not exited
  // twice.
  pickMode_ = nullptr;
  if (pc) pc->ExitMode(GetIObjParam());
}

// As a click on the node in the active viewport: the mode's HitTest (which
// may ask PickNode) must accept the point, then Pick reads the viewport's
// closest hit, the node.
BOOL Interface::SimulatePick(INode* node) {
  if (!pickMode_ || !node) return FALSE;
  if (PickNodeCallback* f = pickMode_->GetFilter())
    if (!f->Filter(node)) return FALSE;
  // HitTest or Pick may install another pick mode, so the one being tested is remembered and ended
  // below only if it is still current.
  PickModeCallback* mode = pickMode_;
  picked_ = node;
  ViewExp& vpt = GetActiveViewExp();
  vpt.ClearHitList();
  vpt.LogHit(node, nullptr, 0, 0);
  // The click lands where the node's origin projects at the current time.
  IPoint2 m = vpt.ToScreen(node->GetNodeTM(time_).GetTrans());
  BOOL ok = FALSE;
  // Pick runs only once HitTest has accepted the point. If either refuses, the pick mode stays
  // active for another try.
  if (mode->HitTest(GetIObjParam(), nullptr, &vpt, m, 0) && mode->Pick(GetIObjParam(), &vpt)) {
    if (pickMode_ == mode) ClearPickMode();
    ok = TRUE;
  }
  vpt.ClearHitList();
  return ok;
}

INode* Interface::PickNode(HWND, IPoint2, PickNodeCallback* filter) {
  // Window and point are not used; the answer is the node that SimulatePick set.
  if (!picked_ || picked_->IsNodeDeleted()) return nullptr;
  if (filter && !filter->Filter(picked_)) return nullptr;
  return picked_;
}

void Interface::ResetScene() {
  BroadcastNotification(NOTIFY_SYSTEM_PRE_RESET);
  ClearScene();
  BroadcastNotification(NOTIFY_SYSTEM_POST_RESET);
}

void Interface::ClearScene() {
  // Editing and modes end first, while the objects they work on still exist. The undo records go
  // next, since they pin nodes and may free deleted ones themselves.
  EndEditing();
  ClearPickMode();
  while (!cmdModes_.empty()) PopCommandMode();
  theHold.Reset();
  // The top nodes are copied out first, because unlinking changes the list being read.
  std::vector<INode*> top;
  for (int i = 0; i < root_->NumberOfChildren(); ++i) top.push_back(root_->GetChildNode(i));
  for (INode* n : top) {
    std::vector<INode*> tree{n};
    CollectTree(n, tree);
    // Going backwards through a parent-first list frees children before their parents: A with
    // children B and C is freed as C, B, A.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      INode* c = *it;
      if (c->GetParentNode()) c->GetParentNode()->UnlinkChild(c);
      c->SetAFlag(A_IS_DELETED);
      FreeNode(c);
    }
  }
  time_ = 0;
  // The frame rate is set before the range, which is computed from the ticks per frame.
  SetFrameRate(30);
  animRange_ = Interval(0, 100 * GetTicksPerFrame());
  unitType_ = UNITS_INCHES;
  unitScale_ = 1.f;
  prompts_.clear();
  tempPrompt_.clear();
  promptHistory_.clear();
  ProgressEnd();
  picked_ = nullptr;
  subObjLevel_ = 0;
  stdMode_ = CID_OBJSELECT;
}

int RegisterNotification(NOTIFYPROC proc, void* param, int code) {
  if (!proc) return 0;
  auto& r = Registrations();
  const bool known = std::any_of(r.begin(), r.end(), [&](const Registration& x) {
    return x.proc == proc && x.param == param && x.code == code;
  });
  // A repeated registration also reports success but is stored once, so the procedure runs once
  // per broadcast.
  if (!known) r.push_back({proc, param, code});
  return 1;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param, int code) {
  auto& r = Registrations();
  auto it = std::find_if(r.begin(), r.end(), [&](const Registration& x) {
    // All three values must match, as the same procedure may be registered with other parameters
    // or codes.
    return x.proc == proc && x.param == param && x.code == code;
  });
  if (it == r.end()) return 0;
  r.erase(it);
  return 1;
}

void BroadcastNotification(int code, void* callParam) {
  // A copy is walked, so procedures may register or unregister during the broadcast; such changes
  // count from the next one.
  std::vector<Registration> r = Registrations();
  for (const Registration& x : r)
    if (x.code == code) {
      // The info lives on the stack for this one call, so a procedure must not keep its address.
      NotifyInfo info{code, callParam};
      x.proc(x.param, &info);
    }
}
