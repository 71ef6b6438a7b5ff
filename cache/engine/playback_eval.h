#pragma once
// Playback evaluation: a scene time becomes a cache time (speed, start, frame
// rate, reverse, or an animated frame), every element gets its own cache time
// (activation shift, element-group actions), and the elements' samples are
// assembled into one output mesh with hidden, deleted and material-id rules.
// The cache object reads its parameters into the records below; everything
// here is plain evaluation on the reader and the object's PlaybackState.
#include <functional>
#include <vector>

#include "cache/engine/cache_reader.h"
#include "host/mesh/mesh.h"

namespace KestrovTools {

// The scene's frame clock.
struct SceneClock {
  int tpf = 160;  // ticks per frame
  int fps = 30;
};

// The time-mapping parameters of one evaluation.
struct PlaybackTiming {
  bool useGraph = false;  // playUseGraph: the cache frame is playFrame
  bool reverse = false;   // playReverse
  int playStart = 0;      // frames
  float playFPS = 30;
  int speedSteps = 0;     // 0 frame, 1 half, 2 quarter, 3 eighth
  bool speedAnimated = false;
  std::function<float(TimeValue)> speed;  // playSpeed at a time
  std::function<float(TimeValue)> frame;  // playFrame at a time
};

// The cache time of the last sample: (samples - 1) x the file's step.
float LastCacheTime(const kvCacheReader& reader);

// Cache ticks from the first sample for scene time t (negative before the
// play start). An animated speed is integrated from the start in sub-steps.
float SceneTimeToCacheTime(TimeValue t, const PlaybackTiming& timing, const SceneClock& clock,
                           const kvCacheReader& reader);

// The display switches of an evaluation (viewport or render).
struct EvaluationSwitches {
  bool boxMode = false;
  bool isViewport = true;
  bool deleteInvisible = false;
  bool hideInvisible = false;
  bool interpolate = true;
  bool invalidateGeometry = true;
  bool applyMatID = false;
  int matID = -1;  // 0-based, -1 none
};
void ApplySwitches(PlaybackState& state, const EvaluationSwitches& s);

// What the element times of one evaluation need besides the timing.
struct ElementTimeInputs {
  TimeValue t = 0;
  SceneClock clock;
  float cacheTime = 0;  // SceneTimeToCacheTime(t)
  bool useGraph = false;
  bool playReverse = false;
  int playStart = 0;  // frames
  int inORT = kOrtHold, outORT = kOrtHold;
  bool activationDone = false;
  // Entry i of elementFrames at a time, in cache frames.
  std::function<float(int group, TimeValue)> groupFrame;
  // The gizmo's position in the object's space at t (asked only when a
  // group deletes by distance).
  std::function<Point3(TimeValue)> gizmoPosition;
};

// Gives every element its cache time, out-of-range modes, material override
// and group deletion for the evaluation (switches already applied). False
// when the reader cannot give the transforms a distance test needs.
bool SetElementTimes(PlaybackState& state, kvCacheReader& reader, const ElementTimeInputs& in);

// The deformation and unit settings of a mesh build; frameTimes is filled.
struct EvaluationRecord {
  std::vector<float> frameTimes;
  int loadType = kLoadStream;
  float scaleUnits = 1.f;
};

// Builds out from the element states: samples and classifies the elements,
// overwrites deformed vertices, transforms every element, and rewrites only
// what changed unless rebuild (or a change of the deleted elements or of the
// counts) asks for a full copy of the topology. markerTMs gets the transforms
// of the hidden elements of a viewport build. False, out emptied, when the
// reader cannot sample.
bool BuildCacheMesh(kvCacheReader& reader, Mesh& out, std::vector<Matrix3>& markerTMs, PlaybackState& state,
                    EvaluationRecord& record, bool rebuild);

}  // namespace KestrovTools
