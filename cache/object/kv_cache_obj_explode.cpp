// Explode to objects: one new node per chosen cache element with TCB keys
// that reproduce the element's cached motion over a range and a visibility
// track that follows its appearance and removal; then, optionally, key
// reduction of those keys.
#include <algorithm>

#include "cache/engine/mesh_convert.h"
#include "cache/object/cache_explode.h"
#include "cache/object/cache_strings.h"
#include "cache/object/key_reduction.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/core/point_helper.h"
#include "host/geom/decomp.h"
#include "host/mesh/triobject.h"
#include "host/mnmath/polyobj.h"

namespace kvcache {

using namespace KestrovTools;

// Samples start at the range start and sit a whole step apart; the last is the latest one not past
// the end, so the end itself is left out when the step does not divide the range. For 0 to 1000
// with step 300, (1000 + 300) / 300 - 1 is 3, which gives 0, 300, 600 and 900. A step below 1
// counts as 1, and the sums run in 64 bits so that long ranges do not overflow.
std::vector<TimeValue> ExplodeSampleTimes(Interval range, int step) {
  const int64_t s = std::max(step, 1), a = range.Start(), b = range.End();
  const int64_t last = a + s * ((b - a + s) / s - 1);
  std::vector<TimeValue> times;
  for (int64_t t = a; t < last; t += s) times.push_back(TimeValue(t));
  times.push_back(TimeValue(last));
  return times;
}

// Auto-key is off while the node is placed, so the transform is set as a plain value and not as a
// key. The result is null when either the object or the node cannot be made.
INode* CreateTriObjectNode(Mesh& mesh, const Matrix3& tm, const MCHAR* name, bool deepCopy) {
  SuspendAnimate();
  AnimateOff();
  INode* node = nullptr;
  if (TriObject* obj = CreateNewTriObject()) {
    // Without deepCopy the caller's mesh is moved from and must not be read afterwards.
    if (deepCopy) obj->mesh = mesh;
    else obj->mesh = std::move(mesh);
    Interface* ip = GetCOREInterface();
    MSTR unique(name ? name : L"");
    // An empty name or one already in the scene is made unique; a free name is used as given.
    if (unique.isNull() || ip->GetINodeByName(unique)) ip->MakeNameUnique(unique);
    node = ip->CreateObjectNode(obj, unique);
    if (node) node->SetNodeTM(0, tm);
    else obj->MaybeAutoDelete();
  }
  ResumeAnimate();
  return node;
}

namespace {

void AppendVisibilityKey(IKeyControl* keys, TimeValue t, float value) {
  IBezFloatKey k;
  k.time = t;
  k.val = value;
  // Step tangents make visibility jump at the key; smooth ones would fade the object between two
  // samples.
  SetInTanType(k.flags, BEZKEY_STEP);
  SetOutTanType(k.flags, BEZKEY_STEP);
  keys->AppendKey(&k);
}

}  // namespace

// Adds a key only when the track's value at t disagrees with the wanted state, so calling it at
// every sample leaves keys just at the changes. A value of 0 or less counts as hidden. A node
// without a keyable float track gets a new one.
void SetVisibilityKey(INode* node, TimeValue t, bool hidden) {
  if (!node) return;
  Control* vis = node->GetVisController();
  IKeyControl* keys = vis && vis->SuperClassID() == CTRL_FLOAT_CLASS_ID ? GetKeyControlInterface(vis) : nullptr;
  if (keys) {
    float v = 1;
    Interval iv = FOREVER;
    vis->GetValue(t, &v, iv, CTRL_ABSOLUTE);
    if ((v <= 0) == hidden) return;
  }
  const bool created = !keys;
  if (created) {
    vis = static_cast<Control*>(GetCOREInterface()->CreateInstance(CTRL_FLOAT_CLASS_ID, HYBRIDINTERP_FLOAT_CLASS_ID));
    keys = GetKeyControlInterface(vis);
    if (!keys) {
      if (vis) vis->MaybeAutoDelete();
      return;
    }
  }
  AppendVisibilityKey(keys, t, hidden ? 0.f : 1.f);
  // A track that starts visible after the animation start hides the object
  // until then.
  const TimeValue animStart = GetCOREInterface()->GetAnimRange().Start();
  // For an animation starting at 0 and a first key that is visible at 800, this adds a 0 at time
  // 0. It is appended after the later key, which is why the keys are sorted next.
  if (keys->GetNumKeys() == 1 && !hidden && animStart < t) AppendVisibilityKey(keys, animStart, 0.f);
  keys->SortKeys();
  if (created) node->SetVisController(vis);
}

ITCBPoint3Key MakeTCBPositionKey(TimeValue t, const Point3& p) {
  ITCBPoint3Key k;
  k.time = t;
  k.val = p;
  return k;
}

// The key holds an angle and axis. The explode passes the turn since the previous sample here, not
// the absolute orientation.
ITCBRotKey MakeTCBRotationKey(TimeValue t, const Quat& q) {
  ITCBRotKey k;
  k.time = t;
  k.val = AngAxis(q);
  return k;
}

ITCBScaleKey MakeTCBScaleKey(TimeValue t, const Point3& s) {
  ITCBScaleKey k;
  k.time = t;
  k.val = ScaleValue(s, Quat());
  return k;
}

namespace {

// One exploded element while the explode runs.
struct Piece {
  int element = 0;
  INode* node = nullptr;
  // Whether the node gets a visibility track.
  bool visibility = false;
  Control* ctrl[3] = {nullptr, nullptr, nullptr};  // position, rotation, scale
  IKeyControl* keys[3] = {nullptr, nullptr, nullptr};
  // Orientation at the last sample, from which the next relative rotation key is worked out.
  Quat previous;
  // Set once the element is removed for good; its keys are then cut short and later samples skip
  // it.
  bool ended = false;
};

// Indexed like Piece::ctrl: position, rotation, scale. Both tables must keep that order.
constexpr Class_ID kTCBClasses[3] = {TCBINTERP_POSITION_CLASS_ID, TCBINTERP_ROTATION_CLASS_ID,
                                     TCBINTERP_SCALE_CLASS_ID};
constexpr SClass_ID kTCBSupers[3] = {CTRL_POSITION_CLASS_ID, CTRL_ROTATION_CLASS_ID, CTRL_SCALE_CLASS_ID};

bool IsMeshObject(Object* o) {
  return o && (o->IsSubClassOf(triObjectClassID) || o->CanConvertToType(triObjectClassID) ||
               o->IsSubClassOf(polyObjectClassID) || o->CanConvertToType(polyObjectClassID));
}

}  // namespace

// The switches every evaluation of the explode runs with.
static EvaluationSwitches ExplodeSwitches(int explodeTo) {
  EvaluationSwitches s;
  s.boxMode = explodeTo == 1;
  s.interpolate = true;
  // Invisible elements are marked hidden and not deleted, because the explode reads deletion as
  // the end of an element's motion.
  s.hideInvisible = true;
  s.deleteInvisible = false;
  s.applyMatID = false;
  s.matID = -1;
  s.invalidateGeometry = true;
  s.isViewport = false;
  return s;
}

// Leaves state_ describing time t, which the explode then reads for its hidden and deleted flags.
// Success also means one transform per element, so callers may index tms by element.
bool kvCache_obj::EvaluateForExplode(TimeValue t, kvCacheReader& reader, int explodeTo, std::vector<Matrix3>& tms) {
  // Emptied first so that a validity left from another time cannot stand for this one.
  elementTimeValidity_.SetEmpty();
  UpdateElementTimes(t, reader, true);
  ApplySwitches(state_, ExplodeSwitches(explodeTo));
  if (!reader.SampleElements(state_)) return false;
  reader.GetElementTMs(tms, state_);
  return int(tms.size()) == reader.GetNumElements();
}

bool kvCache_obj::ExplodeToObjects(Interval range, int step, INodeTab& out, INode* source, bool selectedOnly,
                                   bool reduce, int reduceStep, float threshold, bool fromScript) {
  out.SetCount(0);
  Interface* ip = GetCOREInterface();
  if (!source) source = GetFirstReferencingNode(this);
  const MSTR path = CacheFilePath();
  if (path.isNull()) return false;
  kvCacheReader reader(path.str());
  if (reader.HasError() || !reader.IsLoaded()) return false;

  // Preparation: the elements at the range start.
  const int explodeTo = ReadInt(pb_explodeTo);
  std::vector<Matrix3> tms;
  if (!EvaluateForExplode(range.Start(), reader, explodeTo, tms)) return false;
  const int n = reader.GetNumElements();
  std::vector<Piece> pieces;
  for (int i = 0; i < n; ++i) {
    if (selectedOnly && !selection_.count(i)) continue;
    // An element whose time lies before its range may still appear later, so only the other
    // deleted ones are left out.
    if (state_.deleted[i] && !state_.elements[size_t(i)].beforeRange) continue;
    Piece p;
    p.element = i;
    pieces.push_back(p);
  }
  if (pieces.empty()) return false;
  std::vector<std::wstring> names;
  if (!reader.GetElementNames(names) || int(names.size()) < n) return false;
  INode* custom = nullptr;
  std::vector<CacheMesh> meshes;
  if (explodeTo == 3) {
    custom = pblock2->GetINode(pb_explodeToNode, 0);
    if (!custom || custom->IsNodeDeleted() || !custom->GetObjectRef()) return false;
    // From here the chosen node supplies the transform, material and properties in place of the
    // caller's source.
    source = custom;
  } else if (explodeTo == 0 || explodeTo == 1) {
    // Geometry is taken once, at the range start; after that only transforms and visibility are
    // animated.
    if (!reader.GetElementMeshes(meshes, state_) || int(meshes.size()) < n) return false;
  }
  const std::vector<TimeValue> times = ExplodeSampleTimes(range, step);
  const int N = int(times.size());
  const float scale = ReadFloat(pb_scaleUnits);
  // Reads state_, so the answer belongs to the time evaluated last.
  auto isHidden = [&](int i) {
    return (state_.elements[size_t(i)].beforeRange && state_.ortBefore == kOrtHide) || state_.hidden[i] ||
           state_.deleted[i];
  };

  // Creating the nodes, in one hold with the animation.
  theHold.Begin();
  bool cancelled = false;
  Object* helper = nullptr;
  if (explodeTo == 2) {
    helper = static_cast<Object*>(ip->CreateInstance(HELPER_CLASS_ID, kPointHelperClassID));
    // All the nodes share this one helper object, and the pin keeps it alive until the work is
    // done.
    if (helper) helper->Pin();
  }
  const bool customHasVisibility = custom && IsMeshObject(custom->EvalWorldState(range.Start()).obj);
  SetProgressFormat(L"Creating Objects (%i %%) ...");
  UpdateStatus(L"Creating Objects ...");
  {
    EscapeScope esc(escape_);
    int made = 0;
    for (Piece& p : pieces) {
      const int e = p.element;
      if (explodeTo == 0 || explodeTo == 1) {
        Mesh m;
        ToHostMesh(meshes[size_t(e)], m);
        p.node = CreateTriObjectNode(m, Matrix3(), names[size_t(e)].c_str(), true);
        p.visibility = true;
      } else {
        Object* obj = explodeTo == 2 ? helper : custom->GetObjectRef();
        MSTR name(names[size_t(e)]);
        if (name.isNull() || ip->GetINodeByName(name)) ip->MakeNameUnique(name);
        p.node = obj ? ip->CreateObjectNode(obj, name) : nullptr;
        p.visibility = explodeTo == 3 && customHasVisibility;
      }
      if (!p.node) {
        cancelled = true;
        break;
      }
      out.Append(1, &p.node);
      // state_ still holds the range start here, so this is the right moment for the opening
      // visibility key.
      if (p.visibility) SetVisibilityKey(p.node, range.Start(), isHidden(e));
      for (int c = 0; c < 3; ++c) {
        p.ctrl[c] = static_cast<Control*>(ip->CreateInstance(kTCBSupers[c], kTCBClasses[c]));
        p.keys[c] = GetKeyControlInterface(p.ctrl[c]);
        if (!p.keys[c]) {
          cancelled = true;
          break;
        }
        p.ctrl[c]->Pin();  // alive until the node takes it, whatever a cancel drops
        // Sized up front so that the sampling loop can fill key i in place.
        p.keys[c]->SetNumKeys(N);
      }
      // The break above leaves only the controller loop; this test also stops the loop over the
      // pieces.
      if (cancelled || !SetProgress(++made, int(pieces.size()))) {
        cancelled = true;
        break;
      }
    }
  }
  EndProgress();
  ip->RemoveTempPrompt();

  // Animating: one key per sample time.
  bool aborted = false;
  if (!cancelled) {
    SetProgressFormat(L"Creating Animation (%i %%) ...");
    UpdateStatus(L"Creating Animation ...");
    EscapeScope esc(escape_);
    const int total = N * int(pieces.size());
    for (int i = 0; i < N && !cancelled; ++i) {
      const TimeValue t = times[size_t(i)];
      const Matrix3 sourceTM = source ? source->GetObjTMAfterWSM(t) : Matrix3();
      // The first sample is the range start, which the preparation has already evaluated into tms
      // and state_.
      if (i > 0 && !EvaluateForExplode(t, reader, explodeTo, tms)) {
        aborted = true;
        break;
      }
      for (Piece& p : pieces) {
        if (p.ended) continue;
        const int e = p.element;
        AffineParts ap;
        // The element's transform is scaled to scene units first and then carried into the
        // source's space.
        decomp_affine(tms[size_t(e)] * scale * sourceTM, &ap);
        ITCBPoint3Key pk = MakeTCBPositionKey(t, ap.t);
        p.keys[0]->SetKey(i, &pk);
        // The key stores only the turn since the last sample: orientations of 10 and then 30
        // degrees about one axis make the second key 20 degrees.
        ITCBRotKey rk = MakeTCBRotationKey(t, p.previous.Inverse() * ap.q);
        p.keys[1]->SetKey(i, &rk);
        p.previous = ap.q;
        // A mirrored transform has a negative sign in ap.f, which is folded into the scale because
        // no other key carries it.
        ITCBScaleKey sk = MakeTCBScaleKey(t, ap.f < 0 ? -ap.k : ap.k);
        p.keys[2]->SetKey(i, &sk);
        if (p.visibility) SetVisibilityKey(p.node, t, isHidden(e));
        // The removal sample is the last key kept: if the element goes at i = 3, keys 0 to 3 stay.
        // The visibility key is set before this, so the node also hides at that time.
        if (!state_.elements[size_t(e)].beforeRange && state_.deleted[e]) {
          for (IKeyControl* k : p.keys) k->SetNumKeys(i + 1);
          p.ended = true;
        }
      }
      if (!SetProgress((i + 1) * int(pieces.size()), total)) cancelled = true;
    }
  }
  EndProgress();
  ip->RemoveTempPrompt();

  if (!cancelled && !aborted) {
    Mtl* material = source ? source->GetMtl() : nullptr;
    for (Piece& p : pieces) {
      for (IKeyControl* k : p.keys) k->SortKeys();
      if (source) {
        if (material) p.node->SetMtl(material);
        p.node->CopyProperties(source);
      }
      Control* prs = CreatePRSControl();
      prs->SetPositionController(p.ctrl[0]);
      prs->SetRotationController(p.ctrl[1]);
      prs->SetScaleController(p.ctrl[2]);
      p.node->SetTMController(prs);
      p.node->InvalidateTreeTM();
    }
    // Scripts keep the user's selection; the interactive command selects the new nodes.
    if (!fromScript) {
      ip->HoldNodeSelection();
      ip->ClearNodeSelection(FALSE);
      ip->SelectNodeTab(out, TRUE, TRUE);
    }
    theHold.Accept(kUndoExplode);
    ip->RedrawViews(ip->GetTime());
  } else {
    theHold.Cancel();
    // Cancelling the hold takes the created nodes back, so the caller must not receive pointers to
    // them.
    out.SetCount(0);
  }
  for (Piece& p : pieces)
    for (Control* c : p.ctrl)
      if (c) c->Unpin();
  if (helper) helper->Unpin();
  if (cancelled || aborted) return false;

  // The nodes are already accepted as their own undo step, so a cancelled reduction returns false
  // but leaves them in the scene.
  if (!reduce) return true;
  std::vector<Control*> controllers;
  for (INode* node : out) {
    Control* tm = node->GetTMController();
    // A controller found twice is listed once, so it is not reduced twice.
    for (Control* c : {tm->GetPositionController(), tm->GetRotationController(), tm->GetScaleController()})
      if (c && std::find(controllers.begin(), controllers.end(), c) == controllers.end()) controllers.push_back(c);
  }
  // The interval ends at the last sample and not at the range end, and a reduceStep below 1 falls
  // back to the sampling step.
  return ReduceKeys(controllers, Interval(range.Start(), times.back()), reduceStep < 1 ? std::max(step, 1) : reduceStep,
                    threshold);
}

// Works as its own undo step, so Escape brings back all the keys removed so far. An empty list
// succeeds without opening a hold.
bool kvCache_obj::ReduceKeys(const std::vector<Control*>& controllers, Interval iv, int step, float threshold) {
  if (controllers.empty()) return true;
  Interface* ip = GetCOREInterface();
  SetProgressFormat(L"Reducing Keys (%i %%) ...");
  UpdateStatus(L"Reducing Keys ...");
  bool cancelled = false;
  theHold.Begin();
  {
    EscapeScope esc(escape_);
    const int count = int(controllers.size());
    for (int i = 0; i < count; ++i) {
      ReduceControllerKeys(controllers[size_t(i)], iv, threshold, step);
      // Progress, and with it the chance to cancel, comes once per 100 controllers; a shorter list
      // runs through without a stop.
      if ((i + 1) % 100 == 0 && !SetProgress(i + 1, count)) {
        cancelled = true;
        break;
      }
    }
  }
  EndProgress();
  ip->RemoveTempPrompt();
  if (cancelled) {
    theHold.Cancel();
    return false;
  }
  theHold.Accept(kUndoReduceKeys);
  return true;
}

}  // namespace kvcache
