#pragma once
// The host interface (GetCOREInterface): the one scene with its nodes, time
// slider, animation range, units, selection, prompt line, redraw requests,
// command and pick modes. Everything here is main-thread only.
#include <functional>
#include <string>
#include <vector>

#include "host/core/inode.h"
#include "host/core/modifier.h"
#include "host/core/node_names.h"
#include "host/geom/point.h"
#include "host/util/time.h"
#include "host/win/window.h"

class ViewExp;
class IRollupWindow;
class MouseCallBack;
class Texmap;
class Bitmap;
class PickModeCallback;
class ClassDesc;

// A command mode of the viewports (the active tool).
class CommandMode {
 public:
  virtual ~CommandMode() = default;
  virtual int Class() = 0;
  virtual int ID() { return 0; }
  virtual MouseCallBack* MouseProc(int* numPoints) { if (numPoints) *numPoints = 1; return nullptr; }
  virtual BOOL ChangeFG(CommandMode*) { return FALSE; }
  virtual void EnterMode() {}
  virtual void ExitMode() {}
};
// Command mode classes and standard ids.
constexpr int SELECT_COMMAND = 0x10;
constexpr int MOVE_COMMAND = 0x11;
constexpr int ROTATE_COMMAND = 0x12;
constexpr int SCALE_COMMAND = 0x13;
constexpr int USCALE_COMMAND = 0x14;
constexpr int SQUASH_COMMAND = 0x15;
constexpr int PICK_COMMAND = 0x19;
constexpr int CREATE_COMMAND = 0x1A;
constexpr int CID_OBJMOVE = 1;
constexpr int CID_OBJROTATE = 2;
constexpr int CID_OBJSCALE = 3;
constexpr int CID_OBJUSCALE = 4;
constexpr int CID_OBJSQUASH = 5;
constexpr int CID_OBJSELECT = 6;

// Node picking while a pick mode is active.
class PickNodeCallback {
 public:
  virtual ~PickNodeCallback() = default;
  virtual BOOL Filter(INode* node) = 0;
};
class PickModeCallback {
 public:
  virtual ~PickModeCallback() = default;
  virtual BOOL HitTest(class IObjParam* ip, HWND hWnd, ViewExp* vpt, struct IPoint2 m, int flags) = 0;
  // Returns TRUE to end the pick mode.
  virtual BOOL Pick(class IObjParam* ip, ViewExp* vpt) = 0;
  virtual BOOL PickAnimatable(Animatable*) { return TRUE; }
  virtual BOOL RightClick(class IObjParam*, ViewExp*) { return FALSE; }
  virtual void EnterMode(class IObjParam*) {}
  virtual void ExitMode(class IObjParam*) {}
  virtual PickNodeCallback* GetFilter() { return nullptr; }
  virtual BOOL AllowMultiSelect() { return FALSE; }
};

// The select-by-name dialog's callback: its title and button, a filter of
// the nodes listed, and what to do with the chosen ones (proc, or select
// them). The dialog is modal, answered like every headless dialog: its list
// of node names is control 1000 (one selection with singleSelect, else
// several), OK is 1, Cancel 2.
class HitByNameDlgCallback {
 public:
  virtual ~HitByNameDlgCallback() = default;
  virtual const MCHAR* dialogTitle() { return L"Select From Scene"; }
  virtual const MCHAR* buttonText() { return L"Select"; }
  virtual BOOL singleSelect() { return FALSE; }
  virtual BOOL useFilter() { return FALSE; }
  virtual int filter(INode*) { return TRUE; }
  virtual BOOL useProc() { return FALSE; }
  virtual void proc(INodeTab&) {}
  // With doCustomHilite, doHilite tells which nodes start selected;
  // otherwise the selected nodes of the scene do.
  virtual BOOL doCustomHilite() { return FALSE; }
  virtual BOOL doHilite(INode*) { return FALSE; }
  virtual BOOL showHiddenAndFrozen() { return FALSE; }
};
constexpr int kHitByNameList = 1000;

// Called when the time slider moves.
class TimeChangeCallback {
 public:
  virtual ~TimeChangeCallback() = default;
  virtual void TimeChanged(TimeValue t) = 0;
};

// Units.
enum { UNITS_INCHES, UNITS_FEET, UNITS_MILES, UNITS_MILLIMETERS, UNITS_CENTIMETERS, UNITS_METERS, UNITS_KILOMETERS };
// Redraw flags.
constexpr DWORD REDRAW_BEGIN = 1 << 0;
constexpr DWORD REDRAW_INTERACTIVE = 1 << 1;
constexpr DWORD REDRAW_END = 1 << 2;
constexpr DWORD REDRAW_NORMAL = 1 << 3;
constexpr DWORD VP_DONT_SIMPLIFY = 1 << 3;

// One line of the prompt area as the host showed it, for tests and the
// listener transcript.
struct PromptEvent {
  enum Kind { Push, Replace, Pop, Temp, RemoveTemp, Status } kind;
  std::wstring text;
  int msec = 0;
};

// What the status panel shows, for a host program that displays it (the
// stand-in has no window to draw it in). Main thread only.
class StatusPanelObserver {
 public:
  virtual ~StatusPanelObserver() = default;
  // After every prompt-line call (kind): the text the line shows now (a
  // temporary prompt over the pushed ones).
  virtual void PromptShown(const std::wstring& text, PromptEvent::Kind kind) = 0;
  // The progress bar: open with its caption and percentage, then closed
  // (open false, with the percentage it reached).
  virtual void ProgressShown(const std::wstring& title, int percent, bool open) = 0;
};

class Interface {
 public:
  Interface();
  virtual ~Interface();
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  // Time.
  TimeValue GetTime() { return time_; }
  // Moves the time slider (time-change callbacks run); redraw requests a redraw.
  void SetTime(TimeValue t, BOOL redraw = TRUE);
  Interval GetAnimRange() { return animRange_; }
  void SetAnimRange(Interval range) { animRange_ = range; }
  int GetFrameRate() { return ::GetFrameRate(); }
  void RegisterTimeChangeCallback(TimeChangeCallback* tc);
  void UnRegisterTimeChangeCallback(TimeChangeCallback* tc);

  // Units: the system unit is one inch unless set otherwise.
  void GetMasterUnitInfo(int* type, float* scale);
  void SetMasterUnitInfo(int type, float scale);
  // Inches per system unit when type is UNITS_INCHES; otherwise the size of
  // one system unit in the given unit.
  double GetMasterScale(int type);

  // Prompt line. The current text is the top of the pushed stack; a
  // temporary prompt is shown over it for msec milliseconds (recorded only).
  void PushPrompt(const MCHAR* s);
  void PopPrompt();
  void ReplacePrompt(const MCHAR* s);
  void DisplayTempPrompt(const MCHAR* s, int msec = 1000);
  void RemoveTempPrompt();
  void SetStatusText(const MCHAR* s);
  std::wstring CurrentPrompt() const;
  const std::vector<PromptEvent>& PromptHistory() const { return promptHistory_; }
  void ClearPromptHistory() { promptHistory_.clear(); }
  // The status panel's progress bar for a long operation: ProgressStart
  // shows it with its caption at 0%, ProgressUpdate moves it to pct (clamped
  // to 0..100; a new caption when title is given), ProgressEnd takes it
  // down. An update or end without a start does nothing.
  void ProgressStart(const MCHAR* title);
  void ProgressUpdate(int pct, BOOL showPct = TRUE, const MCHAR* title = nullptr);
  void ProgressEnd();
  bool ProgressShowing() const { return progressOpen_; }
  // The one observer of the prompt line and the progress bar (null: none).
  void SetStatusPanelObserver(StatusPanelObserver* o) { statusObserver_ = o; }

  // Nodes. The scene root owns every top-level node.
  INode* GetRootNode() { return root_; }
  // A new node for obj (ref 1), a default PRS controller, a unique handle
  // and a unique name (the object's node name, numbered: NodeNameIndex).
  // Held for undo.
  INode* CreateObjectNode(Object* obj);
  INode* CreateObjectNode(Object* obj, const MCHAR* name);
  // Removes a node from the scene (children go to its parent); held for undo.
  // NOTIFY_SCENE_PRE_DELETED_NODE goes out with the node while it is still in
  // the scene, here and whenever undo or redo takes a node out again.
  void DeleteNode(INode* node, BOOL redraw = TRUE, BOOL overrideSlaves = FALSE);
  INode* GetINodeByName(const MCHAR* name);
  INode* GetINodeByHandle(ULONG handle);
  // Every node of the scene but the root, depth first in child order.
  std::vector<INode*> AllNodes();
  // The next free numbered form of name ("Box" → "Box001").
  void MakeNameUnique(MSTR& name);
  // A handle no node of this run has had: handles are never reused, not
  // even after a scene reset or load.
  ULONG NextHandle() { return nextHandle_++; }
  // An object of a loaded class (null when unknown).
  void* CreateInstance(SClass_ID superID, Class_ID classID);

  // Selection.
  int GetSelNodeCount();
  INode* GetSelNode(int i);
  void SelectNode(INode* node, int clearSel = 1);
  void SelectNodeTab(INodeTab& nodes, BOOL sel, BOOL redraw = TRUE);
  void ClearNodeSelection(BOOL redraw = TRUE);
  // Puts the node selection as it is into the hold, so undo puts it back
  // (the select tools call it before they change the selection).
  void HoldNodeSelection();

  // The contexts of the modifier being edited, with their nodes.
  void GetModContexts(ModContextList& list, INodeTab& nodes);
  // The modifier or object whose rollouts are open.
  Animatable* GetEditObject() { return editObject_; }
  // Opens and closes the edit panel of obj (BeginEditParams/EndEditParams).
  void BeginEditing(Animatable* obj, ULONG flags = 0);
  void EndEditing();
  // The sub-object level of the edited object: setting it calls the
  // object's ActivateSubobjSel with the transform modes to fill in, makes
  // the offered mode of the current tool the command mode (the select mode,
  // else move, when the tool is not offered; back at level 0 the tool acts
  // on objects again) and tells the pipeline. FALSE (nothing changes) for a level the
  // object does not have or with nothing edited.
  int GetSubObjectLevel() { return subObjLevel_; }
  BOOL SetSubObjectLevel(int level, BOOL force = FALSE);
  // The mode the edited object offers at its level for a command class
  // (MOVE_COMMAND ... SELECT_COMMAND), or null.
  CommandMode* GetXFormMode(int commandClass);
  void PipeSelLevelChanged() {}

  // The command panel's rollout pages. AddRollupPage makes a page from a
  // module's dialog template (flags: APPENDROLL_CLOSED starts it rolled up)
  // and returns its dialog; DeleteRollupPage removes it (WM_DESTROY).
  IRollupWindow* GetCommandPanelRollup();
  HWND AddRollupPage(HINSTANCE inst, const MCHAR* dlgTemplate, DLGPROC proc, const MCHAR* title, LPARAM param = 0,
                     DWORD flags = 0, int category = 4000);
  void DeleteRollupPage(HWND rollup);

  // Viewports. The active viewport: the one the host program set for what
  // it runs now (a picture, a scripted click), else a perspective view.
  ViewExp& GetActiveViewExp();
  void SetActiveViewExp(ViewExp* v);
  // The node a pick lands on: the one being picked (SimulatePick) when the
  // filter accepts it, else none.
  INode* PickNode(HWND hWnd, IPoint2 pt, PickNodeCallback* filter = nullptr);
  void RedrawViews(TimeValue t, DWORD vpFlags = REDRAW_NORMAL, ReferenceTarget* change = nullptr);
  void ForceCompleteRedraw(BOOL = TRUE) { ++redraws_; }
  int RedrawCount() const { return redraws_; }

  // Command and pick modes.
  void PushCommandMode(CommandMode* m);
  void PopCommandMode();
  void SetCommandMode(CommandMode* m);
  void SetStdCommandMode(int cid);
  CommandMode* GetCommandMode() { return cmdModes_.empty() ? nullptr : cmdModes_.back(); }
  int GetStdCommandMode() { return stdMode_; }
  void DeleteMode(CommandMode* m);
  void AddMode(CommandMode* m) { PushCommandMode(m); }
  void SetPickMode(PickModeCallback* pc);
  void ClearPickMode();
  PickModeCallback* GetCurPickMode() { return pickMode_; }
  // Runs the active pick mode on node as if the user clicked it; returns
  // TRUE when the mode accepted (and so ended).
  BOOL SimulatePick(INode* node);
  INode* PickedNode() { return picked_; }
  // Runs the select-by-name dialog; TRUE when it was closed with OK.
  BOOL DoHitByNameDialog(HitByNameDlgCallback* hbn = nullptr);
  void DisableAccelerators() { ++accelOff_; }
  void EnableAccelerators() { if (accelOff_ > 0) --accelOff_; }
  BOOL GetAcceleratorsEnabled() { return accelOff_ == 0 ? TRUE : FALSE; }

  // Renders tex into bm over a square of side scale3d in the XY plane at
  // height z, centred on the origin: pixel (x, y), top row first, samples map
  // coordinates u = (x + 0.5) / width, v = 1 - (y + 0.5) / height, w = 0, at
  // the point ((u - 0.5) scale3d, (v - 0.5) scale3d, z) facing +Z, at time t
  // (the slider's time when t is TIME_NegInfinity). The map first loads its
  // files. filter: the map filters its samples and each pixel averages four;
  // display: bm is shown in its frame-buffer window. Colours are written as
  // they come (the stand-in applies no gamma).
  void RenderTexmap(Texmap* tex, Bitmap* bm, float scale3d = 1.f, BOOL filter = FALSE, BOOL display = FALSE,
                    float z = 0.f, TimeValue t = TIME_NegInfinity, bool gammaCorrect = false);

  // Empties the scene and resets time, range, units and selection, between
  // NOTIFY_SYSTEM_PRE_RESET and NOTIFY_SYSTEM_POST_RESET (handles go on
  // counting).
  void ResetScene();
  // The same emptying without the reset notifications: for a scene file
  // that replaces this scene (its loader sends the file-open notifications)
  // and for the host's own shutdown.
  void ClearScene();

  // True when the host runs as a network rendering server; the stand-in is
  // one only when told so.
  BOOL IsNetServer() { return netServer_ ? TRUE : FALSE; }
  void SetNetServer(bool on) { netServer_ = on; }

 private:
  friend struct NodeCreateRestore;
  TimeValue time_ = 0;
  Interval animRange_;
  int unitType_ = UNITS_INCHES;
  float unitScale_ = 1.f;
  std::vector<std::wstring> prompts_;
  std::wstring tempPrompt_;
  std::vector<PromptEvent> promptHistory_;
  bool progressOpen_ = false;
  std::wstring progressTitle_;
  int progressPercent_ = 0;
  StatusPanelObserver* statusObserver_ = nullptr;
  INode* root_ = nullptr;
  NodeNameIndex names_;
  ULONG nextHandle_ = 1;
  std::vector<TimeChangeCallback*> timeCbs_;
  std::vector<CommandMode*> cmdModes_;
  int stdMode_ = CID_OBJSELECT;
  CommandMode* xform_[6] = {};  // move, rotate, scale, uniform scale, squash, select
  PickModeCallback* pickMode_ = nullptr;
  INode* picked_ = nullptr;
  Animatable* editObject_ = nullptr;
  int subObjLevel_ = 0;
  int redraws_ = 0;
  int accelOff_ = 0;
  bool netServer_ = false;
  IRollupWindow* rollup_ = nullptr;
};

class IObjParam : public Interface {};

// Flags of BeginEditParams and EndEditParams.
constexpr ULONG BEGIN_EDIT_CREATE = 1 << 0;
constexpr ULONG BEGIN_EDIT_MOTION = 1 << 1;
constexpr ULONG BEGIN_EDIT_HIERARCHY = 1 << 2;
constexpr ULONG END_EDIT_REMOVEUI = 1 << 0;
using IObjCreate = IObjParam;

Interface* GetCOREInterface();
IObjParam* GetIObjParam();

// Notification codes (RegisterNotification).
constexpr int NOTIFY_SYSTEM_PRE_RESET = 0x3;
constexpr int NOTIFY_SYSTEM_POST_RESET = 0x4;
constexpr int NOTIFY_FILE_PRE_OPEN = 0x7;
constexpr int NOTIFY_FILE_POST_OPEN = 0x8;
constexpr int NOTIFY_FILE_PRE_SAVE = 0x9;
constexpr int NOTIFY_FILE_POST_SAVE = 0xA;
constexpr int NOTIFY_SEL_NODES_PRE_DELETE = 0x46;
constexpr int NOTIFY_SEL_NODES_POST_DELETE = 0x47;
// callParam: the INode about to leave the scene.
constexpr int NOTIFY_SCENE_PRE_DELETED_NODE = 0x49;
constexpr int NOTIFY_SCENE_UNDO = 0x61;
constexpr int NOTIFY_SCENE_REDO = 0x62;
struct NotifyInfo {
  int intcode = 0;
  void* callParam = nullptr;
};
using NOTIFYPROC = void (*)(void* param, NotifyInfo* info);
// A registration is called for every broadcast of its code, in the order
// registrations were made; one registered during a broadcast is first called
// by the next one. Registering the same (proc, param, code) twice is one
// registration.
int RegisterNotification(NOTIFYPROC proc, void* param, int code);
int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
void BroadcastNotification(int code, void* callParam = nullptr);
