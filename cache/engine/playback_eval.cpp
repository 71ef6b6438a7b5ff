/*
 * Turns a scene time into an output mesh in three steps. SceneTimeToCacheTime maps the scene time
 * to cache ticks, SetElementTimes takes that value as in.cacheTime and bends it per element by
 * activation and groups, and BuildCacheMesh samples the elements and writes them transformed into
 * the mesh. PlaybackState carries the results between the steps, so ApplySwitches has to run
 * before the other two that take it. The mesh is reused from build to build, which lets
 * BuildCacheMesh skip the topology copy when the layout still fits.
 */
#include "cache/engine/playback_eval.h"

#include <algorithm>
#include <cmath>

#include "cache/engine/mesh_convert.h"

namespace KestrovTools {
namespace {

// 1, 2, 4 or 8 sub-steps per frame for the switch values 0, 1, 2, 3.
int SubStepsPerFrame(int steps) { return steps <= 0 ? 1 : steps == 1 ? 2 : steps == 2 ? 4 : 8; }

float CacheFrameRate(const kvCacheReader& reader, const SceneClock& clock) {
  return reader.GetFrameRate() > 0 ? float(reader.GetFrameRate()) : float(std::max(1, clock.fps));
}

void EmptyMesh(Mesh& m) {
  if (m.getNumVerts() == 0 && m.getNumFaces() == 0) return;
  m.FreeAll();
  m.ClearSpecifiedNormals();
  m.InvalidateTopologyCache();
}

// A delete-by-distance check, put off until the groups are done because it needs the elements'
// final cache times; the distance is kept squared, so no root is taken.
struct DistanceTest {
  int element;
  float distanceSquared;
};

}  // namespace

float LastCacheTime(const kvCacheReader& reader) {
  const int samples = reader.GetNumSamples();
  return samples > 0 ? float(int64_t(reader.GetStep()) * (samples - 1)) : 0.f;
}

float SceneTimeToCacheTime(TimeValue t, const PlaybackTiming& timing, const SceneClock& clock,
                           const kvCacheReader& reader) {
  const float sceneFps = float(std::max(1, clock.fps));
  if (timing.useGraph) {
    const float frame = timing.frame ? timing.frame(t) : 0.f;
    // Frame 10 at 160 ticks, with a 30 fps scene and a 15 fps cache, gives 3200; start, speed and
    // reverse play no part here.
    return frame * float(clock.tpf) * (sceneFps / CacheFrameRate(reader, clock));
  }
  const float start = float(timing.playStart) * float(clock.tpf);
  float result = 0;
  if (float(t) > start && timing.speedAnimated && timing.speed) {
    // Left sums of the speed over sub-steps; the last one ends exactly at t.
    const int n = SubStepsPerFrame(timing.speedSteps);
    // At least one tick, so the loop advances. With 160 ticks per frame and half-frame steps, 200
    // ticks after the start are summed as 80, 80 and 40.
    const int64_t step = std::max<int64_t>(1, n < clock.tpf ? clock.tpf / n : clock.tpf);
    double sum = 0;
    for (int64_t at = int64_t(start); at < t;) {
      const int64_t len = std::min<int64_t>(step, int64_t(t) - at);
      sum += double(len) * double(timing.speed(TimeValue(at)));
      at += len;
    }
    result = float(sum);
  } else {
    // Before the start the speed counts as 1, giving a plain negative run-up. A 30 fps scene
    // played at 15 runs at double rate: 160 ticks after the start give 320 at speed 1.
    const float speed = float(t) < start ? 1.f : (timing.speed ? timing.speed(t) : 1.f);
    result = (sceneFps / std::max(1.f, timing.playFPS)) * speed * (float(t) - start);
  }
  // Reverse mirrors the time about the last sample, so the start shows the last sample and earlier
  // times lie beyond it.
  return timing.reverse ? LastCacheTime(reader) - result : result;
}

void ApplySwitches(PlaybackState& state, const EvaluationSwitches& s) {
  state.boxMode = s.boxMode;
  state.isViewport = s.isViewport;
  state.deleteInvisible = s.deleteInvisible;
  state.hideInvisible = s.hideInvisible;
  state.interpolate = s.interpolate;
  state.invalidateGeometry = s.invalidateGeometry;
  state.applyMatID = s.applyMatID;
  state.matID = s.matID;
}

bool SetElementTimes(PlaybackState& state, kvCacheReader& reader, const ElementTimeInputs& in) {
  const int n = reader.GetNumElements();
  if (int(state.elements.size()) != n) state.ResetElements(n);
  for (ElementState& e : state.elements) {
    e.cacheTime = in.cacheTime;
    e.matIDOverride = -1;
    e.hasMatIDOverride = false;
    e.groupDeleted = false;
  }
  if (n == 0) return true;

  const bool reverse = !in.useGraph && in.playReverse;
  // Reverse play begins beyond the last sample, so the in mode moves to the far end of the cache.
  state.ortBefore = reverse ? in.outORT : in.inORT;
  state.ortAfter = reverse ? in.inORT : in.outORT;
  state.reverse = reverse;

  // Sample indices become cache times by the file's own step.
  const float step = float(reader.GetStep());
  const float last = LastCacheTime(reader);
  const float held = reverse ? float(reader.GetNumSamples() - 1) : 0.f;
  const float tpf = float(in.clock.tpf);
  const bool groups = state.groups.Count() > 0;
  std::vector<float> unadjusted, adjusted;
  if (groups) unadjusted.assign(size_t(n), in.cacheTime);

  if (in.activationDone) {
    const float startTicks = float(in.playStart) * tpf;
    for (ElementState& e : state.elements) {
      if (!e.activated) {
        e.cacheTime = held * step;
      } else if (in.t < e.activationTime) {
        // Outside the cache on the side where playback has not begun.
        const float wait = float(int64_t(e.activationTime) - in.t);
        // With 11 samples of step 160 and 10 ticks to wait, forward gives -170 and reverse 1770,
        // at least a whole step outside the range 0 to 1600.
        e.cacheTime = reverse ? (held + 1) * step + wait : (held - 1) * step - wait;
      } else if (!in.useGraph) {
        const float d = float(e.activationTime) - startTicks;
        e.cacheTime += reverse ? d : -d;
      }
    }
  }
  if (!groups) return true;
  // Offsets start from these values, not from what an earlier group left, so two offset groups on
  // one element do not add up; the later one wins.
  adjusted.resize(size_t(n));
  for (int i = 0; i < n; ++i) adjusted[size_t(i)] = state.elements[size_t(i)].cacheTime;

  const float r = float(std::max(1, in.clock.fps)) / CacheFrameRate(reader, in.clock);
  std::vector<DistanceTest> byDistance;
  // Groups act in list order and a later time overwrites an earlier one, but an element deleted by
  // age is passed over from then on.
  for (int g = 0; g < state.groups.Count(); ++g) {
    const CacheGroup& group = state.groups.GetGroup(g);
    if (!group.GetEnabled()) continue;
    for (int32_t m : group.Members()) {
      if (m < 0 || m >= n) continue;
      ElementState& e = state.elements[size_t(m)];
      if (e.groupDeleted) continue;
      if (in.activationDone && group.GetRespectActivation() && (!e.activated || e.activationTime > in.t)) continue;
      switch (group.GetMode()) {
        case kGroupDelete: {
          bool deleted = false;
          if (group.GetDeleteByAge()) {
            float h = group.GetRespectActivation() || !in.activationDone ? e.cacheTime : unadjusted[size_t(m)];
            if (reverse) h = last - h;
            const float threshold = group.GetAge() * tpf * r;
            // Age 0 deletes at every time, including the negative ones before the start; reverse
            // play has already turned h into time since its beginning.
            deleted = threshold <= h || (threshold == 0 && h < 0);
            if (deleted) e.groupDeleted = true;
          }
          if (!deleted && group.GetDeleteByDistance())
            byDistance.push_back({m, group.GetDistance() * group.GetDistance()});
          break;
        }
        case kGroupHoldIn: e.cacheTime = 0; break;
        case kGroupHoldOut: e.cacheTime = last; break;
        case kGroupOffset: {
          const float delay = group.GetDelay() * tpf;
          e.cacheTime = reverse ? adjusted[size_t(m)] + delay : adjusted[size_t(m)] - delay;
          break;
        }
        case kGroupSetFrame:
          e.cacheTime = (in.groupFrame ? in.groupFrame(g, in.t) : 0.f) * tpf * r;
          break;
        case kGroupSetMatID: state.SetMatIDOverride(m, group.GetMatID()); break;
        default: break;
      }
    }
  }
  if (byDistance.empty()) return true;
  const Point3 gizmo = in.gizmoPosition ? in.gizmoPosition(in.t) : Point3();
  if (!reader.LoadSamplesForElements(state, -1)) return false;
  std::vector<Matrix3> tms;
  reader.GetElementTMs(tms, state);
  if (int(tms.size()) != n) return false;
  // An element exactly at the distance goes too: for distance 5, a squared length of 25 deletes
  // and 24 stays.
  for (const DistanceTest& d : byDistance)
    if (LengthSquared(tms[size_t(d.element)].GetTrans() - gizmo) >= d.distanceSquared)
      state.elements[size_t(d.element)].groupDeleted = true;
  return true;
}

bool BuildCacheMesh(kvCacheReader& reader, Mesh& out, std::vector<Matrix3>& markerTMs, PlaybackState& state,
                    EvaluationRecord& record, bool rebuild) {
  if (!reader.SampleElements(state)) {
    EmptyMesh(out);
    return false;
  }
  NodeData& d = *reader.GetNodeData();
  const bool hidBefore = state.lastHideInvisible;
  state.lastHideInvisible = state.hideInvisible;
  const bool box = state.boxMode;
  const CacheMesh& src = box ? reader.BoxMesh() : reader.MergedMesh();
  const int n = reader.GetNumElements();

  // Deformed vertices replace the first source vertices, in element order.
  std::vector<float> deformed;
  if (!box && reader.GetVersion() == 3) {
    record.frameTimes.clear();
    for (const ElementState& e : state.elements) record.frameTimes.push_back(float(e.sampleIndex) + e.fraction);
    reader.ReadDeformation(record.frameTimes, record.loadType, deformed);
    // More values than source vertices cannot fit this mesh, so none are used and the recorded
    // vertices stand.
    if (deformed.size() > 3 * src.verts.size()) deformed.clear();
  }

  const int64_t srcVerts = int64_t(src.verts.size()), srcFaces = int64_t(src.faces.size());
  if (d.removedFaces >= srcFaces) {
    EmptyMesh(out);
    return true;
  }
  // The short path writes into the mesh of the last build, so it is open only while the deleted
  // elements and both counts still match.
  const bool full = rebuild || d.changedDeleted.AnyBitSet() || out.getNumVerts() != srcVerts - d.removedVertices ||
                    out.getNumFaces() != srcFaces - d.removedFaces;
  if (full) {
    ToHostMesh(src, out);
  } else if (!state.hideInvisible && hidBefore) {
    for (Face& f : out.faces) f.Show();
  }

  std::vector<Matrix3> tms;
  reader.GetElementTMs(tms, state);
  if (int(tms.size()) != n) {
    EmptyMesh(out);
    return false;
  }
  MeshNormalSpec* normals = box ? nullptr : out.GetSpecifiedNormals();
  if (normals && normals->GetNumFaces() != out.getNumFaces()) normals = nullptr;
  BitArray doomed(full ? out.getNumFaces() : 0);
  bool anyChange = false;
  // sv and sf walk the source, ov and of the output. A full copy still holds deleted elements, so
  // both pairs move on; otherwise the output lacks them and only the source pair does. With
  // element 0 of 8 vertices deleted, element 1 then reads from 8 and writes from 0.
  size_t sv = 0, sf = 0, ov = 0, of = 0;
  for (int i = 0; i < n; ++i) {
    const CacheNode& node = d.nodes[size_t(i)];
    const size_t nv = box ? 8 : size_t(node.vertexCount), nf = box ? 12 : size_t(node.faceCount);
    if (state.deleted[i]) {
      if (full) {
        for (size_t f = 0; f < nf; ++f) doomed.Set(int(of + f));
        ov += nv;
        of += nf;
      }
      sv += nv;
      sf += nf;
      continue;
    }
    const Matrix3 tm = tms[size_t(i)] * record.scaleUnits;
    const bool hidden = state.hidden[i];
    if (state.isViewport && hidden) markerTMs.push_back(tm);
    for (size_t k = 0; k < nv; ++k) {
      const size_t s = sv + k;
      // 30 floats cover vertices 0 to 9; vertex 10 comes from the source mesh.
      const Point3 p = 3 * s + 2 < deformed.size() ? Point3(deformed[3 * s], deformed[3 * s + 1], deformed[3 * s + 2])
                                                    : src.verts[s];
      out.verts[ov + k] = p * tm;
    }
    if (normals && src.HasNormals()) {
      for (size_t f = 0; f < nf; ++f) {
        if (!src.normalSpecified.empty() && !src.normalSpecified[sf + f]) continue;
        for (int c = 0; c < 3; ++c) {
          // Taken from the recorded normal, as the output may hold one already transformed by the
          // last build.
          const Point3 v = tm.VectorTransform(src.normals[sf + f][size_t(c)]);
          const int id = normals->Face(int(of + f)).GetNormalID(c);
          if (id >= 0 && id < normals->GetNumNormals()) normals->Normal(id) = v;
          else normals->SetNormal(int(of + f), c, v);
        }
      }
    }
    const bool hideChanged = full || d.changedHidden[i];
    const bool mtlChanged = full || d.changedMaterial[i];
    anyChange = anyChange || d.changedHidden[i] || d.changedMaterial[i];
    if (hideChanged || mtlChanged) {
      const ElementState& e = state.elements[size_t(i)];
      // A box has one id for all its faces, that of the element's first recorded face.
      const uint16_t boxID = node.faceMaterialIDs.empty() ? 0 : node.faceMaterialIDs[0];
      for (size_t f = 0; f < nf; ++f) {
        Face& face = out.faces[of + f];
        if (hideChanged) face.SetHide(hidden);
        if (mtlChanged)
          face.setMatID(MtlID(e.hasEffectiveMatID ? e.effectiveMatID : box ? boxID : src.faces[sf + f].materialID));
      }
    }
    sv += nv;
    sf += nf;
    ov += nv;
    of += nf;
  }
  // Deleting waits until the loop is over, since it would shift the offsets of the elements still
  // to come.
  if (full && doomed.AnyBitSet()) {
    BitArray isolated;
    out.DeleteFaceSet(doomed, &isolated);
    out.DeleteVertSet(isolated);
  }
  if (full) {
    out.BuildStripsAndEdges();
    out.buildNormals();
    out.InvalidateTopologyCache();
  } else if (anyChange) {
    out.InvalidateTopologyCache();
  } else if (state.invalidateGeometry) {
    out.InvalidateGeomCache();
  }
  return true;
}

}  // namespace KestrovTools
