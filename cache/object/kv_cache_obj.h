#pragma once
// The cache object: a geometry object that plays a .kvc cache file as one
// mesh. It owns its PlaybackState (the element groups, the display switches
// and one state per element; also its key in the shared-reader registry),
// its element selection and the Esc checker of its long operations, keeps
// the parameter block "params" (reference 0) and the gizmo controller
// (reference 1), records nodes into cache files, and publishes KV_Cache_Fns.
#include <array>
#include <memory>
#include <vector>

#include "cache/engine/cache_registry.h"
#include "cache/engine/element_set.h"
#include "cache/engine/escape_checker.h"
#include "cache/engine/playback_eval.h"
#include "cache/engine/trigger_activation.h"
#include "cache/object/cache_ids.h"
#include "cache/object/cache_mxs.h"
#include "host/core/interface.h"
#include "host/core/mouse.h"
#include "host/core/simpobj.h"

namespace kvcache {

using KestrovTools::CacheGroupList;
using KestrovTools::ElementSet;
using KestrovTools::kvCacheReader;
using KestrovTools::PlaybackState;

// The process-wide registry: one shared reader per cache file path.
KestrovTools::CacheRegistry& Registry();

// The nodes that reference target (its dependents that are nodes; the
// dependents of a node are not searched further).
std::vector<INode*> GetReferencingNodes(ReferenceTarget* target, bool firstOnly = false);
INode* GetFirstReferencingNode(ReferenceTarget* target);

class kvCache_obj;
// The Per-Element Control rollout's dialog procedure for obj.
class ParamMap2UserDlgProc* NewGroupsDlgProc(kvCache_obj* obj);
// The Explode to Objects and Cache File rollouts' dialog procedures for obj.
ParamMap2UserDlgProc* NewExplodeDlgProc(kvCache_obj* obj);
ParamMap2UserDlgProc* NewCacheFileDlgProc(kvCache_obj* obj);
ParamMap2UserDlgProc* NewRecordDlgProc(kvCache_obj* obj);
ParamMap2UserDlgProc* NewPlaybackDlgProc(kvCache_obj* obj);

// The shared node test of recording, the pick mode and the validators: a
// node that is alive, makes no reference loop with the object, does not
// depend on it, (with checkList) is not in `nodes` yet, and whose object is
// a triangle mesh or converts to one.
bool IsValidCacheNode(kvCache_obj* obj, INode* node, bool checkList);

class kvCache_obj : public SimpleObject2, public kvCache_mxs, public TimeChangeCallback {
 public:
  explicit kvCache_obj(BOOL loading = FALSE);
  ~kvCache_obj() override;

  // Host operations.
  void GetClassName(MSTR& s) override;
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
  Class_ID ClassID() override { return kCacheClassID; }
  void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
  void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;
  int NumSubs() override { return 2; }
  Animatable* SubAnim(int i) override { return GetReference(i); }
  MSTR SubAnimName(int i) override;
  BOOL AssignController(Animatable* control, int subAnim) override;
  BOOL CanAssignController(int subAnim) { return subAnim == kRefGizmo ? TRUE : FALSE; }
  int RenderBegin(TimeValue t, ULONG flags = 0) override;
  int RenderEnd(TimeValue t) override;
  IParamBlock2* GetParamBlock(int) override { return pblock2; }
  IParamBlock2* GetParamBlockByID(BlockID id) override { return id == kCacheBlockID ? pblock2 : nullptr; }
  int NumRefs() override { return 2; }
  RefTargetHandle GetReference(int i) override;
  // Reference 0 takes the block, reference 1 a Matrix3 controller or nothing.
  bool AcceptsReference(int which, RefTargetHandle t) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID, RefMessage message,
                             BOOL propagate) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  CreateMouseCallBack* GetCreateMouseCallBack() override;
  const MCHAR* GetObjectName() override;
  void InitNodeName(MSTR& s) override;
  Interval ObjectValidity(TimeValue t) override;
  void BuildMesh(TimeValue t) override;
  void InvalidateUI() override;
  BaseInterface* GetInterface(Interface_ID id) override;
  // The time slider moved: the Set Frame spinner follows elementFrames.
  void TimeChanged(TimeValue t) override;

  // Display, hit testing and sub-object selection: the icon and markers at
  // the object level, the element boxes at level 1 ("Elements"), the
  // gizmo's circles at level 2 ("Gizmo"), the cache mesh at every level.
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt,
              ModContext* mc) override;
  void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
  int NumSubObjTypes() override { return 2; }
  ISubObjType* GetSubObjType(int i) override;
  void ActivateSubobjSel(int level, XFormModes& modes) override;
  void SelectSubComponent(HitRecord* hits, BOOL selected, BOOL all, BOOL invert = FALSE) override;
  int SubObjectIndex(HitRecord* hit) override;
  void ClearSelection(int level) override;
  void SelectAll(int level) override;
  void InvertSelection(int level) override;
  void GetSubObjectCenters(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) override;
  void GetSubObjectTMs(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) override;
  void Move(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL localOrigin = FALSE) override;
  void Rotate(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Quat& val, BOOL localOrigin = FALSE) override;
  void Scale(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL localOrigin = FALSE) override;
  int SelectionLevel() const { return selLevel_; }
  // The icon's node transform: the node's pivot, without its object offset.
  Matrix3 GetIconTM(TimeValue t, INode* node);
  const Mesh& IconMesh() { return icon_; }
  void UpdateIconMesh(TimeValue t);

  // KV_Cache_Fns.
  BOOL record(const MCHAR* fileName) override;
  kvCache_obj* CacheObject() override { return this; }

  // Recording: the nodes of `nodes` over the record range into fileName (or
  // the object's file, or a file chosen in the save dialog), then plays it.
  // quiet shows no message box.
  bool Record(const MCHAR* fileName, bool quiet);

  // Explode to objects: one new node per element (all, or the selected ones)
  // with TCB keys at the sample times of range (every step ticks) that give
  // its cached world transform, and a visibility track; the nodes follow
  // source (none: the first node of this object). With reduce the keys are
  // reduced after (reduceStep below 1: the explode step). True when the
  // explode and the reduction ran to the end; out holds the nodes made (none
  // when the explode failed or was cancelled: nothing is left in the scene).
  bool ExplodeToObjects(Interval range, int step, INodeTab& out, INode* source, bool selectedOnly, bool reduce,
                        int reduceStep, float threshold, bool fromScript);
  // Key reduction of every controller of the set over iv, as one undo step
  // "Reduce Keys", with progress and Esc every 100 controllers: false when
  // Esc cancelled it (every controller is then as before).
  bool ReduceKeys(const std::vector<Control*>& controllers, Interval iv, int step, float threshold);
  // The Explode button: the rollout's range (frames), steps and switches.
  bool ExplodeFromRollout();
  // The Cache File commands. New.. proposes the file's own path, or the
  // first node's name (or "KV_Cache") with "_" by the default-name rule,
  // and only sets fileName (the recording writes the file); Reload closes
  // the shared reader so every object on the file reads it again.
  bool NewCacheFile();
  void LoadCacheFile();
  void UnloadCacheFile();
  void ReloadCacheFile();
  void SetFileName(const MSTR& path, UINT undoName);
  // The Record rollout's node list: Remove (all: SHIFT, the whole list as
  // "Empty node list"; else the selected entries as "Remove node(s)") and
  // Add.. through the host's select-by-name dialog ("Select Multiple").
  void RemoveListedNodes(bool all);
  void AddNodesByName();

  // Playback.
  float SceneTimeToCacheTime(TimeValue t, kvCacheReader& reader);
  void UpdateElementTimes(TimeValue t, kvCacheReader& reader, bool forRender);
  void UpdateActivation(TimeValue t, kvCacheReader& reader);
  // The gizmo trigger at t: the gizmo controller's value, radius 40.
  KestrovTools::TriggerState GizmoTrigger(TimeValue t);
  // The omni trigger at t: the light's transform in the cache node's object
  // space, radius its far attenuation end; false when omniNode is no omni light.
  bool OmniTrigger(TimeValue t, INode* cacheNode, INode* omniNode, KestrovTools::TriggerState& out);

  // Invalidation and edits of this object.
  void InvalidateAndNotify(TimeValue t, bool activation, bool elementTimes, bool updateMesh, bool redraw);
  void CreateGizmoController();
  void DeleteAllGroups(bool withUndo);
  // Group edits: each looks the group up by its exact name (false when no
  // group has it), records nothing when the change is empty, otherwise puts
  // a snapshot into the hold and accepts it under the edit's undo name, and
  // invalidates the element times when the change can alter the playback.
  // A refused change (an empty or taken name) cancels the hold: false.
  // AddGroup with an empty name and addDefault false asks for a name in the
  // Group Name dialog; addDefault adds it under the next free default name.
  bool AddGroup(const MSTR& name, bool addDefault, bool addSelected);
  bool DeleteGroup(const MSTR& name);
  // An empty newName asks for the name in the Group Name dialog.
  bool RenameGroup(const MSTR& name, const MSTR& newName);
  // Moves the group one place up (direction < 0) or down, with its
  // elementFrames entry.
  bool MoveGroup(const MSTR& name, int direction);
  bool MakeGroupElementsUnique(const MSTR& name);
  bool SetGroupElements(const MSTR& name, const ElementSet& elements, bool add, bool removeFromOthers);
  bool RemoveGroupElements(const MSTR& name, const ElementSet& elements);
  // The element selection becomes the group's members ("Select Group Nodes").
  bool SelectGroupElements(const MSTR& name);
  // Group selection (never recorded for undo).
  bool SelectGroupByIndex(int i);
  bool SetSelectedGroup(const MSTR& name);
  bool DeselectGroup();
  // Field setters; with undo false the caller manages the hold (spinner drags).
  bool SetGroupDelay(const MSTR& name, float v, bool undo);
  bool SetGroupDeleteAge(const MSTR& name, float v, bool undo);
  bool SetGroupDeleteByAge(const MSTR& name, bool v, bool undo);
  bool SetGroupDeleteByDistance(const MSTR& name, bool v, bool undo);
  bool SetGroupDeleteDistance(const MSTR& name, float v, bool undo);
  bool SetGroupEnabled(const MSTR& name, bool v, bool undo);
  // id is 0-based.
  bool SetGroupMatID(const MSTR& name, int id, bool undo);
  bool SetGroupMode(const MSTR& name, int mode, bool undo);
  bool SetGroupRespectActivation(const MSTR& name, bool v, bool undo);
  bool ToggleGroupEnabled(const MSTR& name, bool undo);
  // The element selection, as a script or a dialog sets it: one undo step
  // (when holding), then the mesh and the display follow.
  bool ReplaceElementSelection(const ElementSet& s);
  // The element selection dialog: the whole selection ("Group Nodes"), or a
  // group's members with the filter remembered for the next time.
  void SelectElementsByName();
  bool SelectGroupElementsByName(const MSTR& name);
  bool AddSelectedNodes();
  INode* GetNode(TimeValue t, int i);
  void UpdateScaleUnits();
  // Puts a snapshot of the selection / groups into an open hold.
  void HoldSelection();
  void HoldGroups();
  void SetElementSelection(const ElementSet& s) { selection_ = s; }
  void SetGroupsFromUndo(std::vector<KestrovTools::CacheGroup> groups, int selected);
  void SelectionChanged();

  // Services.
  // The full path of fileName, empty when it is not set.
  MSTR CacheFilePath();
  // The shared reader of this object's state, or none.
  kvCacheReader* Reader();
  void UpdateStatus(const MCHAR* text = nullptr);
  // The text the status field shows when no operation reports progress.
  MSTR StatusText();
  void UpdateFileInfo();
  // The seven File Info texts (empty without a usable reader).
  std::array<MSTR, 7> FileInfoTexts();
  void SetProgressFormat(const MCHAR* format) { progressFormat_ = format; }
  bool SetProgress(int current, int total);
  void EndProgress();
  static bool ProgressCallback(void* user, int current, int total);
  int ReloadMaterial(bool replaceOwn, bool includeOthers, bool replaceOthers, bool selectedOnly, bool undo);
  // The window message boxes of this object appear on (a rollout while edited).
  HWND RollupWindow();
  // The dialog window of rollout `map` while edited, else none.
  HWND RolloutWindow(int map);
  bool IsEdited() const;
  // The pick mode of the Record rollout's Pick button, bound to this object.
  PickModeCallback* PickMode();
  // Changes of `nodes` refresh nothing while suspended (many nodes deleted at once).
  void BeginNodeListSuspend() { nodeListSuspended_ = true; }
  void EndNodeListSuspend() { nodeListSuspended_ = false; }

  // State.
  PlaybackState& State() { return state_; }
  CacheGroupList& Groups() { return state_.groups; }
  const ElementSet& Selection() const { return selection_; }
  KestrovTools::EscapeChecker& Escape() { return escape_; }
  const std::vector<Matrix3>& MarkerTMs() const { return markerTMs_; }
  bool MeshValid() const { return meshValid_; }
  bool ActivationDone() const { return activationDone_; }
  void MarkActivationDirty() { activationDirty_ = true; }
  bool ActivationDirty() const { return activationDirty_; }
  Control* Gizmo() { return gizmo_; }
  std::pair<int, int> Progress() const { return {progressCurrent_, progressTotal_}; }

  // Rollout refreshes; each does nothing while the object is not edited.
  void UpdateRollouts(bool firstTime);
  void UpdateNodeList();
  void UpdateGroupList();
  void UpdateGroupControls(TimeValue t);

  // Range drags of the Record and Explode rollouts: 1 start spinner, 2 end spinner.
  void BeginRangeDrag(bool record, int which);
  void EndRangeDrag(bool record);

 protected:
  void SetReference(int i, RefTargetHandle t) override;

 private:
  friend class kvCache_objCreateCallBack;
  void ResetTimes();  // element times, last build and mesh validity
  void SetRendering(bool on);
  void KeepRangeOrdered(ParamID changed);
  KestrovTools::EvaluationSwitches Switches(TimeValue t, bool forRender);
  // The element times and transforms at t with the explode's reader.
  bool EvaluateForExplode(TimeValue t, kvCacheReader& reader, int explodeTo, std::vector<Matrix3>& tms);
  void ShowMessage(UINT textId, UINT captionId, UINT icon, bool quiet);
  int ReadInt(ParamID id, TimeValue t = 0);
  float ReadFloat(ParamID id, TimeValue t = 0, int tab = 0);
  bool ReadBool(ParamID id, TimeValue t = 0) { return ReadInt(id, t) != 0; }
  // The common frame of the group edits (see AddGroup ...).
  template <typename Apply>
  bool EditGroups(UINT undoName, bool undo, bool invalidate, Apply apply);
  template <typename Field, typename Set>
  bool SetGroupField(const MSTR& name, Field value, Field (KestrovTools::CacheGroup::*get)() const, Set set,
                     UINT undoName, bool undo, bool (*invalidates)(const KestrovTools::CacheGroup&));
  // The selected elements' centre (object space) at t; false without one.
  bool SelectionCentre(TimeValue t, Point3& centre);
  // The element boxes at t, refilled; false without a usable reader.
  bool UpdateElementBoxes(TimeValue t);
  // Announces a changed element selection (undo records, scripts, levels).
  void AnnounceSelection(PartID parts);
  Matrix3 GizmoTM(TimeValue t);
  // Swaps two elementFrames entries with their controllers.
  void SwapElementFrames(int a, int b);

  Control* gizmo_ = nullptr;
  PlaybackState state_{this};
  ElementSet selection_;
  std::vector<Matrix3> markerTMs_;
  bool meshValid_ = false;
  bool deferGeomInvalidate_ = true;
  Interval elementTimeValidity_ = NEVER;
  TimeValue lastBuildTime_ = -1;
  bool activationDirty_ = true;
  bool activationDone_ = false;
  bool nodeListSuspended_ = false;
  int progressCurrent_ = -1, progressTotal_ = -1;
  MSTR progressFormat_;
  MSTR elementFilter_;
  MSTR resolvedName_, resolvedPath_;  // fileName and its full path
  int shownGroupMode_ = -2;
  int selLevel_ = 0;
  Mesh icon_;
  float iconBuiltFor_ = -1;
  bool iconBuilt_ = false;
  std::vector<Mesh> elementBoxes_;
  std::vector<bool> boxValid_;
  struct RangeDrag {
    int state = 0;
    int saved = 0;
  } recordDrag_, explodeDrag_;
  bool rebuildTopology_ = false;  // a new recording: the next build copies the topology
  KestrovTools::EscapeChecker escape_;
};

}  // namespace kvcache
