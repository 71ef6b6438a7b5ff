// The modifier's side of its rollouts: opening and closing them with their
// dialog procedures and the gizmos' command modes, the statistics fields,
// the vertex-colour preview of the clusters on the nodes, and the showing
// and enabling of controls by the parameters.
#include <cstdio>

#include "host/core/inode.h"
#include "host/core/subobject.h"
#include "host/win/custcont.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_classdesc.h"
#include "shatter/modifier/shatter_controls.h"
#include "shatter/modifier/shatter_pblock.h"
#include "shatter/modifier/shatter_rollouts.h"

namespace shatter {

namespace {

// The numbers double as dialog control ids where a control edits the parameter directly: 1058 is
// also the id of the Preview Color check box.
constexpr ParamID kFragmentGo = 1001, kClustersGo = 1022, kPreviewColor = 1058, kFragmentType = 1188;
// The values serve as parameter map ids and as indices into rollouts, so the order must stay in
// step with the maps of the parameter block.
enum RolloutIndex { kLatticeRollout = 0, kDamageRollout, kClustersRollout, kMeshRollout, kExplodeRollout };

// The modifier's contexts with their nodes, through the interface.
struct Contexts {
  ModContextList list;
  INodeTab nodes;
  // Entry i of nodes belongs to entry i of list. Without an interface both stay empty, and loops
  // over them do nothing.
  explicit Contexts(Interface* ip) {
    if (ip) ip->GetModContexts(list, nodes);
  }
};

// Saves the node's own display of vertex colours once.
void SaveVertexColorDisplay(ShatterModData& d, INode* node) {
  // A negative entry means not saved yet. Once all three are set they are kept, so a later call
  // during the preview cannot store the preview's own settings as the node's.
  if (d.vertexColorDisplay[0] >= 0 && d.vertexColorDisplay[1] >= 0 && d.vertexColorDisplay[2] >= 0) return;
  d.vertexColorDisplay = {node->GetCVertMode(), node->GetShadeCVerts(), node->GetVertexColorType()};
}

// A control the dialog lacks is passed over, here and in EnableControl, so callers can run through
// a whole range of ids.
void ShowControl(HWND dlg, int id, bool show) {
  if (HWND c = GetDlgItem(dlg, id)) ShowWindow(c, show ? SW_SHOW : SW_HIDE);
}
void EnableControl(HWND dlg, int id, bool on) {
  if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on);
}

}  // namespace

// The order matters: the descriptor opens the parameter maps, their window handles go into
// rollouts, and only then can UpdateStatistics write its fields. The six command modes made here
// live until EndEditParams deletes them.
void KestrovShatter::BeginEditParams(IObjParam* objParam, ULONG flags, Animatable* prev) {
  ip = objParam;
  const TimeValue t = objParam->GetTime();
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_BEGIN_EDIT);
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_ON);
  SetAFlag(A_MOD_BEING_EDITED);
  KestrovShatterClassDesc* desc = GetKestrovShatterDesc();
  desc->BeginEditParams(objParam, this, flags, prev);
  for (size_t i = 0; i < rollouts.size(); ++i)
    if (IParamMap2* map = desc->GetParamMap(GetShatterBlockDesc(), MapID(i))) rollouts[i] = map->GetHWnd();
  ParamBlockDesc2* block = GetShatterBlockDesc();
  block->SetUserDlgProc(kLatticeRollout, new ModDlgProcMain(this));
  block->SetUserDlgProc(kDamageRollout, new ModDlgProcDamage(this));
  block->SetUserDlgProc(kClustersRollout, new ModDlgProcClusters(this));
  block->SetUserDlgProc(kMeshRollout, new ModDlgProcMesh(this));
  block->SetUserDlgProc(kExplodeRollout, new ModDlgProcExplode(this));
  gizmoModes = {new MoveModBoxCMode(this, objParam),    new RotateModBoxCMode(this, objParam),
                new NUScaleModBoxCMode(this, objParam), new UScaleModBoxCMode(this, objParam),
                new SquashModBoxCMode(this, objParam),  new SelectModBoxCMode(this, objParam)};
  UpdateStatistics(t);
  UpdateRolloutState(t, PeekIntParam(kPreviewColor, t), nullptr);
}

void KestrovShatter::EndEditParams(IObjParam* objParam, ULONG flags, Animatable* next) {
  // Cleared before the rollouts close, so an UpdateStatistics call arriving meanwhile returns at
  // once.
  ip = nullptr;
  GetKestrovShatterDesc()->EndEditParams(objParam, this, flags, next);
  const TimeValue t = objParam ? objParam->GetTime() : 0;
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_END_EDIT);
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_OFF);
  ClearAFlag(A_MOD_BEING_EDITED);
  // The dialogs are gone by now; with null handles the field and control methods below return
  // early instead of using dead windows.
  rollouts.fill(nullptr);
  for (CommandMode*& mode : gizmoModes) {
    // The host must drop the mode from its command stack before the object is deleted, or it would
    // keep a dangling pointer.
    if (objParam) objParam->DeleteMode(mode);
    delete mode;
    mode = nullptr;
  }
  // Preview 0 gives the nodes back their saved display. ip is already null, so the interface has
  // to be passed in.
  UpdateRolloutState(t, 0, objParam);
}

// Switches each node between the preview display and its saved one. The modifier's own ip wins
// over ipArg, which serves when no rollout is open. Returns true if at least one context had both
// its data and a node.
bool KestrovShatter::UpdateRolloutState(TimeValue t, int preview, Interface* ipArg) {
  Interface* face = ip ? ip : ipArg;
  if (!face) return false;
  const bool shown = preview > 0 && !TestAFlag(A_WORK2) && !TestAFlag(A_MOD_DISABLED) &&
                     PeekIntParam(kFragmentGo, t) != 0 && PeekIntParam(kClustersGo, t) != 0;
  Contexts ctx(face);
  bool handled = false;
  for (int i = 0; i < ctx.list.Count(); ++i) {
    ShatterModData* d = ShatterDataOf(ctx.list[i]);
    INode* node = i < ctx.nodes.Count() ? ctx.nodes[i] : nullptr;
    if (!d || !node) continue;
    // Must come before the setters below, which overwrite what is saved here.
    SaveVertexColorDisplay(*d, node);
    if (shown) {
      node->SetCVertMode(1);
      node->SetShadeCVerts(1);
      node->SetVertexColorType(0);
    } else {
      node->SetCVertMode(d->vertexColorDisplay[0]);
      node->SetShadeCVerts(d->vertexColorDisplay[1]);
      node->SetVertexColorType(d->vertexColorDisplay[2]);
    }
    handled = true;
  }
  face->RedrawViews(t, 8, nullptr);
  return handled;
}

void KestrovShatter::UpdateStatistics(TimeValue t) {
  if (!ip) return;
  Contexts ctx(ip);
  // Counted afresh over the contexts there are now: a deleted context no
  // longer counts, and a new record at a reused address starts from nothing.
  meshTetStats.clear();
  debrisStats.clear();
  // Sums are 64-bit because many contexts can pass the int range together; clampInt cuts them only
  // for display. 500,000,000 cells at 5 tets make 2,500,000,000, shown as 2147483647.
  int64_t cells = 0, meshTets = 0, debris = 0;
  int multiplier = 0;
  const bool fragmentGo = PeekIntParam(kFragmentGo, t) != 0;
  for (int i = 0; i < ctx.list.Count(); ++i) {
    ShatterModData* d = ShatterDataOf(ctx.list[i]);
    if (!d) continue;
    cells += int64_t(d->lattice.CellCount());
    // Tets per lattice cell: 1000 cells of type 0 show as 5000, of type 1 as 12000.
    multiplier = d->lattice.fragmentType == 0 ? 5 : d->lattice.fragmentType == 1 ? 12 : 0;
    const int32_t tets = fragmentGo ? d->fragmentCount : 0;
    meshTetStats[d] = tets;
    meshTets += tets;
    const int32_t gone = DebrisCount(*d);
    debrisStats[d] = gone;
    debris += gone;
    if (INode* node = i < ctx.nodes.Count() ? ctx.nodes[i] : nullptr) SaveVertexColorDisplay(*d, node);
  }
  const auto clampInt = [](int64_t v) { return int(std::min<int64_t>(v, INT32_MAX)); };
  SetStatisticsField(clampInt(cells * multiplier), IDC_STAT_LATTICE_TETS);
  SetStatisticsField(clampInt(meshTets), IDC_STAT_MESH_TETS);
  SetStatisticsField(clampInt(debris), IDC_STAT_DEBRIS);
}

// Crumbs take precedence: with that bit set only the crumbs made are returned. Otherwise debris
// and black texture-map pieces add up, so 30 made and a blackCount of 12 give 42.
int32_t KestrovShatter::DebrisCount(ShatterModData& d) const {
  constexpr uint32_t kDebrisBits = CLUSTER_METHOD_TEXMAP | CLUSTER_METHOD_DEBRIS | CLUSTER_METHOD_CRUMBS;
  if (!(levelMask & kDebrisBits)) return 0;
  // A level the walk did not reach (not built) counts nothing.
  const auto params = [&](uint32_t mask, int32_t method) -> const ClusterParams* {
    // Checking the method as well rejects a level of another kind; the null then passes through
    // dynamic_cast as null and counts as 0.
    const ClusterLevel* level = d.clusters.root.FindLevel(mask, false);
    return level && level->GetMethod() == method ? level->GetParams() : nullptr;
  };
  if (levelMask & CLUSTER_METHOD_CRUMBS) {
    const auto* crumbs = dynamic_cast<const ByCrumbParams*>(params(levelMask, CLUSTER_METHOD_CRUMBS));
    return crumbs ? crumbs->made : 0;
  }
  int32_t count = 0;
  if (levelMask & CLUSTER_METHOD_DEBRIS)
    if (const auto* debris = dynamic_cast<const ByDebrisParams*>(params(levelMask, CLUSTER_METHOD_DEBRIS)))
      count += debris->made;
  if (levelMask & CLUSTER_METHOD_TEXMAP) {
    // Drops the debris bit, so that the lookup asks for the texture-map level and not for the
    // debris level looked up above.
    const uint32_t upToTexmap = levelMask & (CLUSTER_METHOD_FRAGMENT | CLUSTER_METHOD_DAMAGE | CLUSTER_METHOD_TEXMAP);
    if (const auto* texmap = dynamic_cast<const ByTxtMapParams*>(params(upToTexmap, CLUSTER_METHOD_TEXMAP)))
      count += texmap->blackCount;
  }
  return count;
}

void KestrovShatter::SetStatisticsField(int value, int controlId) {
  HWND lattice = rollouts[kLatticeRollout];
  if (!lattice) return;
  ICustStatus* status = GetICustStatus(GetDlgItem(lattice, controlId));
  if (!status) return;
  // Sixteen characters hold any 32-bit int: the longest, -2147483648, takes 11 and the terminator.
  wchar_t text[16];
  std::swprintf(text, 16, L"%d", value);
  status->SetText(text);
  ReleaseICustStatus(status);
}

// Type 0 shows the count controls, other types the density ones. Both loops rely on the edit and
// spinner ids of a set forming one run from the X edit to the Z spinner.
void KestrovShatter::UpdateLatticeControls(TimeValue t) {
  HWND lattice = rollouts[kLatticeRollout];
  if (!lattice || !kHasFragmentTypes) return;
  const bool cubes = PeekIntParam(kFragmentType, t) == 0;
  for (int id = IDC_COUNT_X_EDIT; id <= IDC_COUNT_Z; ++id) ShowControl(lattice, id, cubes);
  for (int id = IDC_DENSITY_X_EDIT; id <= IDC_DENSITY_Z; ++id) ShowControl(lattice, id, !cubes);
}

// Type 0 greys everything, types 1 to 3 enable everything, and higher types leave only the
// roughness controls grey.
void KestrovShatter::EnableNoiseControls(int noiseType) {
  HWND damage = rollouts[kDamageRollout];
  if (!damage) return;
  for (int id = IDC_NOISE_FREQUENCY_LABEL; id <= IDC_NOISE_HIGH_EDIT; ++id) EnableControl(damage, id, noiseType >= 1);
  for (int id = IDC_NOISE_ROUGHNESS_LABEL; id <= IDC_NOISE_ROUGHNESS; ++id)
    EnableControl(damage, id, noiseType >= 1 && noiseType <= 3);
}

void KestrovShatter::EnablePreShatterControls(bool on) {
  HWND mesh = rollouts[kMeshRollout];
  if (!mesh) return;
  for (int id = IDC_PRE_WELD; id <= IDC_PRE_CAP; ++id) EnableControl(mesh, id, on);
}

// Stores each axis as a ratio to the axis of the given spinner: counts 10, 20, 40 with the Y
// spinner give 0.5, 1, 2. Spinner ids are used as parameter ids, so X, Y and Z must stay
// consecutive in both.
void KestrovShatter::RecordLockRatios(TimeValue t, int spinnerId) {
  const int first = spinnerId <= IDC_COUNT_Z ? IDC_COUNT_X : IDC_DENSITY_X;
  const int axis = spinnerId - first;
  if (axis < 0 || axis > 2) return;
  float value[3];
  for (int a = 0; a < 3; ++a) value[a] = float(PeekIntParam(ParamID(first + a), t));
  for (int a = 0; a < 3; ++a) lockRatios[size_t(a)] = a == axis ? 1.0f : value[a] / value[axis];
}

// The flag is up only while the change message is being sent, which lets code reached by that
// message tell a spinner release from other changes.
void KestrovShatter::NotifySpinnerRelease() {
  if (!pblock) return;
  spinnerRelease_ = true;
  pblock->NotifyDependents(FOREVER, PART_TOPO | PART_GEOM, REFMSG_CHANGE);
  spinnerRelease_ = false;
}

}  // namespace shatter
