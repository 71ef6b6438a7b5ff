#pragma once
// The analysis steps of a recording: the record range as sample times, the
// split of nodes into entries of constant topology (life spans), and the
// deformation analysis that finds the deforming entries and the instants a
// straight line cannot reproduce. Nodes are asked for their meshes through a
// NodeMeshAt function (the host's node mesh copy in the plug-in, any source
// in tests); nothing here touches the scene otherwise.
#include <functional>
#include <vector>

#include "cache/engine/cache_base.h"
#include "cache/engine/deformation_block.h"
#include "cache/engine/element_spans.h"
#include "host/mesh/mesh.h"

class INode;

namespace KestrovTools {

// The sample times of a recording: sample k at start + k x step, the end
// moved back to the last whole step. Spans, snapshots and analysis instants
// all use these ticks, so they agree at any frame rate.
struct RecordTimes {
  TimeValue start = 0;
  TimeValue end = 0;
  int step = 1;
  int Count() const { return int((int64_t(end) - start) / step) + 1; }
  TimeValue At(int k) const { return TimeValue(int64_t(start) + int64_t(step) * k); }
};

// recStart and recEnd in whole frames, recStep in frames (at least one tick);
// an end before the start records the start alone. The ticks are clamped to
// the host's time range.
RecordTimes MakeRecordTimes(int recStart, int recEnd, float recStep, int ticksPerFrame);

// A node's render mesh at a time; false when it has none.
using NodeMeshAt = std::function<bool(INode* node, TimeValue t, Mesh& out)>;
// The host's: the node's render mesh through a neutral view (shapes by their
// switches), isolated vertices removed.
bool GetNodeMeshAtTime(INode* node, TimeValue t, Mesh& out);

// True when two meshes have different face counts or any face differs in
// its three vertex indices.
bool TopologyDiffers(const Mesh& a, const Mesh& b);

// The spans of constant topology of one node over the record times: a change
// at sample k ends the running span at sample k - 1 and starts one at k. False
// when a mesh could not be taken.
bool SampleTopologyFrame(INode* node, const RecordTimes& times, const NodeMeshAt& meshAt,
                         std::vector<Interval>& spans);

// Replaces each entry by one entry per span of constant topology; an entry
// whose meshes cannot be taken is dropped. spans receive the life spans.
void AnalyzeSceneTopology(std::vector<INode*>& entries, ElementSpans& spans, const RecordTimes& times,
                          const NodeMeshAt& meshAt);

// |(b - a) - (c - b)| <= 1e-8 for every coordinate of the common length.
bool IsLinearTriple(const std::vector<Point3>& a, const std::vector<Point3>& b, const std::vector<Point3>& c);
// Clears `kept` of every sample that lies on the straight line between its
// two neighbours; the first and the last sample stay.
void DropLinearSamples(std::vector<DeformationInstant>& samples);

struct DeformationAnalysis {
  std::vector<INode*> entries;  // deforming entries first, then rigid ones, then single-tick ones
  ElementSpans spans;           // in the same order
  Bytes block;                  // the serialised block; empty when nothing deforms
};

// Samples every entry at every record time (clamped to its span) and keeps
// the positions of the entries whose vertices move against their snapshot at
// the span start. An entry whose mesh cannot be taken at its span start is
// dropped; one whose mesh cannot be taken later, or whose vertex count
// changes, plays rigidly (its positions could not line up with its
// snapshot). Single-tick entries are not analysed. progress gets (instants
// done, instants); false from it cancels: the result is false.
bool AnalyzeScene(const std::vector<INode*>& entries, const ElementSpans& spans, const RecordTimes& times,
                  const NodeMeshAt& meshAt, ProgressCallback progress, void* user, DeformationAnalysis& out);

}  // namespace KestrovTools
