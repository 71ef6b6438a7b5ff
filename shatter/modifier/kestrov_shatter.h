#pragma once
// The shatter modifier: its references (the parameter block and six gizmo
// controllers), the parameter reads of every stage, cloning, saving and
// loading, and the lattice stage with its gizmo fitting. Work is kept per
// modifier context in ShatterModData.
#include <array>
#include <optional>
#include <unordered_map>

#include "host/core/control.h"
#include "host/core/interface.h"
#include "host/core/modifier.h"
#include "host/paramblk2/paramblock2.h"
#include "shatter/engine/finish_chain.h"
#include "shatter/engine/lattice_fit.h"
#include "shatter/modifier/shatter_gizmo_figures.h"
#include "shatter/modifier/shatter_ids.h"
#include "shatter/modifier/shatter_lattice_dump.h"
#include "shatter/modifier/shatter_moddata.h"

namespace shatter {

// Reference numbers.
enum ShatterRef { kRefBlock = 0, kRefLattice, kRefMapping, kRefDamage, kRefClusters, kRefCenter, kRefMap };

class KestrovShatter : public Modifier, public IShatterLatticeDump {
 public:
  KestrovShatter();
  ~KestrovShatter() override;

  // Names and ids.
  void GetClassName(MSTR& s) override;
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
  Class_ID ClassID() override { return kShatterClassID; }
  const MCHAR* GetObjectName() override;

  // The rollouts: the block's parameter maps with the modifier's own dialog
  // procedures, and the gizmos' command modes, while the modifier is edited.
  void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
  void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

  // The nodes' display of the cluster preview colours: shown (vertex
  // colours on) when preview > 0, the modifier is enabled and Fragment and
  // Cluster are pressed, else each node's own display put back (saved the
  // first time it is needed). Uses the modifier's interface, else ipArg;
  // false when there is neither or no node was handled.
  bool UpdateRolloutState(TimeValue t, int preview, Interface* ipArg);
  // The Lattice rollout's statistics: lattice tetrahedra (cells x 5 or 12),
  // tetrahedra with faces (while Fragment is pressed) and debris, summed over
  // the contexts that exist now.
  void UpdateStatistics(TimeValue t);
  // The cube-count or the density controls of the Lattice rollout, by fragment type.
  void UpdateLatticeControls(TimeValue t);
  // The Damage rollout's frequency, low and high controls (types 1 to 4)
  // and roughness controls (types 1 to 3).
  void EnableNoiseControls(int noiseType);
  // The Mesh rollout's weld and cap controls, by mesh_pre_shatter.
  void EnablePreShatterControls(bool on);
  // Writes value as "%d" into a status field of the Lattice rollout.
  void SetStatisticsField(int value, int controlId);
  // lockRatios from the count (or density) triple of the spinner's axis:
  // 1 for that axis, each other value divided by that axis's value.
  void RecordLockRatios(TimeValue t, int spinnerId);
  // Called by the block before it stores count or density id: a change the
  // Lattice rollout did not record ratios for (a script's, the listener's)
  // keeps the proportions the triple has just before it.
  void KeepLockRatiosFor(int id, TimeValue t);
  // The block reports the value a released spinner left (all time, topology
  // and geometry) as a change of lastParamId.
  void NotifySpinnerRelease();

  // Sub-animatables and references: the block (0) and the gizmos (1..6).
  int NumSubs() override { return kNumReferences; }
  Animatable* SubAnim(int i) override { return GetReference(i); }
  MSTR SubAnimName(int i) override;
  int SubNumToRefNum(int i) override;
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int) override { return pblock; }
  IParamBlock2* GetParamBlockByID(BlockID id) override;
  int NumRefs() override { return kNumReferences; }
  RefTargetHandle GetReference(int i) override;
  // The block slot takes the shatter's block; each gizmo slot a Matrix3
  // controller, never nothing.
  bool AcceptsReference(int which, RefTargetHandle t) override;
  // Scenes of the other version: version 1.1 opens a scene of version 1.00
  // (which has no Map gizmo: that one starts on the Clusters gizmo, where a
  // fitting puts it); version 1.00 refuses a scene of version 1.1, naming both.
  bool TakesSavedReferences(int savedCount, std::string* why) override;

  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID, RefMessage message,
                             BOOL propagate) override;
  ReferenceTarget* Clone(RemapDir& remap) override;

  // The stack.
  Interval LocalValidity(TimeValue) override { return NEVER; }
  ChannelMask ChannelsUsed() override { return kShatterChannels; }
  ChannelMask ChannelsChanged() override { return kShatterChannels; }
  Class_ID InputType() override { return triObjectClassID; }
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
  void NotifyInputChanged(const Interval& changeInt, PartID partID, RefMessage message, ModContext* mc) override;

  // Parameter reads at t; the first two narrow `valid` by the value's validity.
  int GetIntParam(ParamID id, TimeValue t, Interval& valid, int tabIndex = 0);
  float GetFloatParam(ParamID id, TimeValue t, Interval& valid, int tabIndex = 0);
  int PeekIntParam(ParamID id, TimeValue t, int tabIndex = 0);
  // Narrows valid by the parameter's validity at t, read as its own type.
  void NarrowByParam(ParamID id, TimeValue t, Interval& valid);

  // Presses (or releases) a go button of a rollout the way the rollout's own
  // code does: two WM_COMMANDs with the private code, notifications off so
  // the button's parameter change re-evaluates nothing.
  void RefreshRolloutButton(HWND rollout, int controlId, bool press);

  // The input step on the incoming mesh, whose topology and geometry stay
  // valid over `candidate`: keeps a repaired copy in the context's record.
  // False when the mesh is refused (or its validity does not cover t).
  bool PreShatter(TimeValue t, Mesh& incoming, const Interval& candidate, ShatterModData* data);

  // The lattice stage of one context (also fits the gizmos when due).
  void BuildLattice(TimeValue t, ShatterModData* data);
  // The fragment stage of one context: true when its fragment mesh is valid at t.
  bool Fragment(TimeValue t, ModContext& mc);
  // The damage stage of one context: true when its result mesh is valid at t.
  bool Damage(TimeValue t, ObjectState* os, ModContext& mc);
  // The clustering stage of one context: true when its result mesh is valid
  // at t; false without fragments or when Esc cancelled it.
  bool Clustering(TimeValue t, ObjectState* os, ModContext& mc);
  // The clustering settings and gizmos at t; every value the cluster tree
  // depends on narrows `clustering`.
  ClusteringSettings ReadClusteringSettings(TimeValue t, const ModContext& mc, Interval& clustering);
  // Deletes the debris faces of the final level from a mesh, with the
  // failure text when it has no face data channel.
  bool RemoveSingleTets(TimeValue t, uint32_t mask, Mesh& mesh, ShatterModData& data);

  // The finishing chain's settings at t; tesselate, mesh_relax, mesh_map_scale
  // and the Mapping gizmo narrow strValid.
  FinishSettings ReadFinishSettings(TimeValue t, const ModContext& mc, Interval& strValid, bool glue);
  // What the chain needs of the context: its tetrahedra, its relax cache, the
  // normal transfer after an optimisation and the optimisation's failure text.
  FinishContext MakeFinishContext(TimeValue t, ShatterModData& data);
  // The input's specified normals onto the mesh (with its prompt) when the
  // input copy is valid at t.
  void PreserveNormals(TimeValue t, Mesh& mesh, ShatterModData* data);
  // PreserveNormals unless the mesh already carries transferred normals; then
  // releases the normal record's link to its mesh. Whether the mesh has one.
  bool ApplyPreserveNormals(TimeValue t, Mesh& mesh, ShatterModData* data);
  // One scene node per piece of every cluster on the last level built (or
  // per face-connected part of each), placed where the piece was; the
  // counts on the prompt line. Nothing while the rollouts are closed.
  void Explode(TimeValue t);
  // One scene node per context with a copy of its output mesh, placed as
  // the source node. Nothing while the rollouts are closed.
  void Snapshot(TimeValue t);
  // The matrix a gizmo is drawn and edited with.
  Matrix3& GizmoMatrix(Matrix3& result, TimeValue t, INode* node, ModContext* mc, Control* gizmo);

  // Gizmos as sub-object levels (1 Lattice, 2 Mapping, 3 Damage, 4 Clusters,
  // 5 Center, 6 Map; level 0 shows the lattice box): each level's controller
  // is moved, rotated and scaled (the Center never scaled), reported, drawn,
  // hit-tested and bounded while the rollouts are open.
  int NumSubObjTypes() override { return kNumGizmoLevels; }
  ISubObjType* GetSubObjType(int i) override;
  void ActivateSubobjSel(int level, XFormModes& modes) override;
  void Move(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL localOrigin = FALSE) override;
  void Rotate(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Quat& val, BOOL localOrigin = FALSE) override;
  void Scale(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL localOrigin = FALSE) override;
  void TransformStart(TimeValue t) override;
  void TransformFinish(TimeValue t) override;
  void TransformCancel(TimeValue t) override;
  void GetSubObjectCenters(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) override;
  void GetSubObjectTMs(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) override;
  int Display(TimeValue t, INode* node, ViewExp* vpt, int flags, ModContext* mc) override;
  int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt,
              ModContext* mc) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box, ModContext* mc) override;
  // The node's own vertex-colour display back (or off) before a collapse.
  void NotifyPreCollapse(INode* node, IDerivedObject* derObj, int index) override;
  BOOL HasUVW() override { return TRUE; }
  void SetGenUVW(BOOL) override {}
  void SetGenUVW(int, BOOL) override {}
  // The figure of a level in its gizmo's frame, and its point-cloud markers.
  Figure LevelFigure(TimeValue t, ShatterModData& d, int level, std::vector<Point3>* markers);
  // The gizmo a level draws with: the Lattice gizmo for levels 0 and 1.
  Control* LevelGizmo(int level) const;

  // The lattice dump for the host program (kShatterLatticeDumpID).
  using Modifier::GetInterface;
  void* GetInterface(ULONG id) override;
  bool WriteLattice(ModContext* mc, const char* tablePath, const char* objPath) override;
  int FaceClusters(ModContext* mc, int* out, int count) override;

  Control* Gizmo(int ref) const { return ref >= 1 && ref <= 6 ? gizmos_[size_t(ref - 1)] : nullptr; }

  // Channels: topology to vertex colour, graphics data, display approximation, extension.
  static constexpr ChannelMask kShatterChannels = 0x23FF;

  IObjParam* ip = nullptr;
  IParamBlock2* pblock = nullptr;
  std::array<HWND, 5> rollouts{};  // Lattice, Damage, Clusters, Mesh, Explode
  short lastParamId = 0;
  bool transforming = false;
  LatticeFitState fit;  // resetPending, redoReset, loadedFromScene, latticeBuilt
  std::unordered_map<ShatterModData*, int32_t> meshTetStats, debrisStats;
  int32_t subObjectLevel = 0;
  int32_t stageReached = 0;
  uint32_t levelMask = 0;
  float sliceTolerance = 0.001f;
  Box3 objectBox, gizmoBox, latticeBox;
  Point3 latticeSize, cellSize;
  std::array<float, 3> lockRatios{0, 0, 0};
  // The gizmo levels' command modes while the rollouts are open: move,
  // rotate, non-uniform scale, uniform scale, squash, select.
  std::array<CommandMode*, 6> gizmoModes{};

 protected:
  void SetReference(int i, RefTargetHandle target) override;

 private:
  // Stage invalidation (kestrov_shatter_notify.cpp).
  struct Switches;
  Switches ReadSwitches(TimeValue t);
  RefResult NotifyGizmoChange(Control* gizmo, const Switches& s, TimeValue t);
  std::optional<RefResult> NotifyCodedChange(int id, const Switches& s, TimeValue t);
  // The other two counts (or densities) of the triple in proportion to id's.
  void LockCounts(int id, TimeValue t);
  // The noise band and the crumb sizes keep their order.
  void KeepOrder(int id, TimeValue t);
  bool HasTexmapClusters(TimeValue t);
  // Removes the single-tetrahedron debris from the cluster stage's result.
  void RemoveDebris(TimeValue t);
  // Debris of a context's last clustering, for the statistics.
  int32_t DebrisCount(ShatterModData& d) const;
  // The points of the context's point-cloud clustering, in the Clusters gizmo's space.
  std::vector<Point3> PointCloudMarkers(ShatterModData& d) const;
  friend class ResetRestore;
  friend class ShatterLatticeHost;
  void RefreshObjectBox();
  bool FitGizmos(TimeValue t, int32_t fragmentType, const LatticeFrame& frame, LatticeData& grid);
  void RevalidateLattice(TimeValue t, ShatterModData* data);
  // Sets a gizmo controller at t to m (committed, absolute).
  void SetGizmoValue(int ref, TimeValue t, const Matrix3& m);
  Matrix3 GizmoValue(int ref, TimeValue t);

  std::array<Control*, 6> gizmos_{};  // by reference number 1..6
  bool lockingCounts_ = false;        // LockCounts is setting the triple's other values
  bool spinnerRelease_ = false;       // the block's report of a released spinner is on its way
  bool mapFromClusters_ = false;      // a scene of version 1.00 was loaded: place the Map gizmo
};

// The object of the pipeline slot as a triangle object: itself, a converted
// copy put in the slot (unlocked), or null when it cannot be one.
TriObject* ConvertToTriObject(Object** slot, TimeValue t);

// Runs proc over every context of the modifier.
void ForEachShatterData(KestrovShatter* mod, void (*action)(ShatterModData&));
// Lattice, tetrahedra, fragment and fragment-material work to NEVER.
void InvalidateFrVertices(ShatterModData& d);
void InvalidateFrSlice(ShatterModData& d);
void InvalidateInput(ShatterModData& d);

}  // namespace shatter
