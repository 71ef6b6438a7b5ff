/*
 * Turns a record range into sample ticks and works out what a recording must store for each node.
 * AnalyzeSceneTopology first splits nodes wherever their faces change, giving parallel lists of
 * entries and life spans. AnalyzeScene takes those lists, compares each entry's vertices over time
 * with a snapshot at its span start, and reorders the entries with the deforming ones in front.
 * The positions of those entries are joined per instant, thinned where motion is linear, and
 * serialised into one block.
 */
#include "cache/engine/recording.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "host/mesh/node_mesh.h"

namespace KestrovTools {
namespace {

TimeValue ClampTicks(double ticks) {
  // Keep one step of room below the host's largest time.
  return TimeValue(std::clamp(ticks, double(INT_MIN) / 2, double(INT_MAX) / 2));
}

std::vector<Point3> Positions(const Mesh& m) { return std::vector<Point3>(m.verts.begin(), m.verts.end()); }

// One analysed entry: its snapshot positions and, once it first moves, its
// positions from that instant on (before it, they are the snapshot's).
struct Track {
  size_t entry = 0;
  std::vector<Point3> reference;
  int firstMove = -1;
  bool rigid = false;  // a mesh was missing or changed its vertex count
  std::vector<std::vector<Point3>> moved;
  // Only valid for a deforming track. With firstMove 3, At(2) is the reference and At(5) is
  // moved[2].
  const std::vector<Point3>& At(int k) const { return k < firstMove ? reference : moved[size_t(k - firstMove)]; }
  bool Deforming() const { return !rigid && firstMove >= 0; }
};

}  // namespace

RecordTimes MakeRecordTimes(int recStart, int recEnd, float recStep, int tpf) {
  RecordTimes r;
  r.start = ClampTicks(double(recStart) * tpf);
  const TimeValue end = ClampTicks(double(recEnd) * tpf);
  const double step = std::isfinite(recStep) ? double(recStep) * tpf : 1.0;
  // At least 1, since Count divides by it. The upper limit keeps a clamped tick plus one step
  // within int.
  r.step = int(std::clamp(std::trunc(step), 1.0, double(INT_MAX) / 4));
  // Whole steps only: at 160 ticks per frame, frames 0 to 10 with a step of 3 frames give 1600 /
  // 480 = 3 steps, so the end becomes 1440 and Count is 4.
  r.end = end < r.start ? r.start : TimeValue(int64_t(r.start) + (int64_t(end) - r.start) / r.step * r.step);
  return r;
}

bool GetNodeMeshAtTime(INode* node, TimeValue t, Mesh& out) { return GetNodeMeshCopy(node, t, true, out); }

// Vertex counts and positions are not compared; AnalyzeScene deals with a changed vertex count
// itself.
bool TopologyDiffers(const Mesh& a, const Mesh& b) {
  if (a.getNumFaces() != b.getNumFaces()) return true;
  for (int f = 0; f < a.getNumFaces(); ++f)
    for (int c = 0; c < 3; ++c)
      if (a.faces[size_t(f)].v[c] != b.faces[size_t(f)].v[c]) return true;
  return false;
}

bool SampleTopologyFrame(INode* node, const RecordTimes& times, const NodeMeshAt& meshAt,
                         std::vector<Interval>& spans) {
  spans.clear();
  const int count = times.Count();
  std::vector<bool> change(size_t(count), false);
  Mesh previous, current;
  if (!meshAt(node, times.At(0), previous)) return false;
  for (int k = 1; k < count; ++k) {
    if (!meshAt(node, times.At(k), current)) return false;
    change[size_t(k)] = TopologyDiffers(previous, current);
    // Swapping makes the current mesh the next reference without copying it.
    std::swap(previous, current);
  }
  std::vector<TimeValue> starts{times.At(0)}, ends;
  for (int k = 0; k < count; ++k) {
    // With five samples and changes at 2 and 3, the spans are samples 0 to 1, 2 to 2 and 3 to 4.
    // Starts and ends pair up by index, so each branch must keep both lists in step.
    const bool here = change[size_t(k)], next = k + 1 < count && change[size_t(k) + 1];
    const TimeValue t = times.At(k);
    if (here && next) {
      starts.push_back(t);  // an entry that exists for this one sample
      ends.push_back(t);
    } else if (next) {
      ends.push_back(t);
    } else if (here) {
      starts.push_back(t);
    }
  }
  ends.push_back(times.At(count - 1));
  for (size_t i = 0; i < starts.size() && i < ends.size(); ++i) spans.emplace_back(starts[i], ends[i]);
  return true;
}

void AnalyzeSceneTopology(std::vector<INode*>& entries, ElementSpans& spans, const RecordTimes& times,
                          const NodeMeshAt& meshAt) {
  // Collected aside because entries is being walked. A node with three spans appears three times
  // in a row, each time with its own span at the same index.
  std::vector<INode*> split;
  ElementSpans out;
  std::vector<Interval> nodeSpans;
  for (INode* node : entries) {
    if (!SampleTopologyFrame(node, times, meshAt, nodeSpans)) continue;
    for (const Interval& s : nodeSpans) {
      split.push_back(node);
      out.spans.push_back(s);
    }
  }
  entries = std::move(split);
  spans = std::move(out);
}

bool IsLinearTriple(const std::vector<Point3>& a, const std::vector<Point3>& b, const std::vector<Point3>& c) {
  const size_t n = std::min({a.size(), b.size(), c.size()});
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) {
      const float d = (b[i][k] - a[i][k]) - (c[i][k] - b[i][k]);
      // Written as a negated comparison so that a NaN counts as not linear and the sample is kept.
      if (!(std::fabs(d) <= 1e-8f)) return false;
    }
  }
  return true;
}

void DropLinearSamples(std::vector<DeformationInstant>& samples) {
  if (samples.size() < 3) return;
  // Neighbours are compared whether or not they were dropped themselves. Five samples on one line
  // therefore lose 1, 2 and 3 and keep 0 and 4.
  for (size_t i = 0; i + 2 < samples.size(); ++i)
    if (IsLinearTriple(samples[i].positions, samples[i + 1].positions, samples[i + 2].positions))
      samples[i + 1].kept = false;
}

bool AnalyzeScene(const std::vector<INode*>& entries, const ElementSpans& spans, const RecordTimes& times,
                  const NodeMeshAt& meshAt, ProgressCallback progress, void* user, DeformationAnalysis& out) {
  out = DeformationAnalysis();
  std::vector<size_t> single;
  std::vector<Track> tracks;
  Mesh mesh;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Interval span = i < spans.spans.size() ? spans.spans[i] : Interval(times.start, times.end);
    if (span.Start() == span.End()) {
      single.push_back(i);
      continue;
    }
    if (!meshAt(entries[i], span.Start(), mesh)) continue;  // dropped from the recording
    Track t;
    t.entry = i;
    t.reference = Positions(mesh);
    tracks.push_back(std::move(t));
  }
  const int count = times.Count();
  for (int k = 0; k < count; ++k) {
    for (Track& t : tracks) {
      if (t.rigid) continue;
      if (!meshAt(entries[t.entry], spans.ClampToSpan(t.entry, times.At(k)), mesh) ||
          size_t(mesh.getNumVerts()) != t.reference.size()) {
        t.rigid = true;
        // A rigid track is skipped from here on, so its stored positions are released.
        t.moved.clear();
        continue;
      }
      std::vector<Point3> now = Positions(mesh);
      // Only instants before the first move are skipped. Later ones are stored even if the
      // vertices return to the reference, because Track::At needs one list per instant.
      if (t.firstMove < 0 && SamePositions(now, t.reference)) continue;
      if (t.firstMove < 0) t.firstMove = k;
      t.moved.push_back(std::move(now));
    }
    // A cancelled analysis leaves out empty, as it is filled only after this loop.
    if (progress && !progress(user, k + 1, count)) return false;
  }

  std::vector<const Track*> deforming;
  for (const Track& t : tracks)
    if (t.Deforming()) deforming.push_back(&t);
  auto take = [&](size_t i) {
    out.entries.push_back(entries[i]);
    out.spans.spans.push_back(i < spans.spans.size() ? spans.spans[i] : Interval(times.start, times.end));
  };
  // This order must match the one used for counts and positions below, so that the block's
  // vertices line up with the leading entries.
  for (const Track* t : deforming) take(t->entry);
  for (const Track& t : tracks)
    if (!t.Deforming()) take(t.entry);
  for (size_t i : single) take(i);
  if (deforming.empty()) return true;

  std::vector<int32_t> counts;
  for (const Track* t : deforming) counts.push_back(int32_t(t->reference.size()));
  std::vector<DeformationInstant> samples(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    DeformationInstant& s = samples[size_t(k)];
    s.index = k;
    s.kept = true;
    for (const Track* t : deforming) {
      const std::vector<Point3>& p = t->At(k);
      // All deforming entries share one list per instant: counts of 8 and 100 give 108 positions.
      // An instant is thus dropped only if every entry moves linearly there.
      s.positions.insert(s.positions.end(), p.begin(), p.end());
    }
  }
  DropLinearSamples(samples);
  out.block = SerializeDeformationBlock(counts, samples);
  return true;
}

}  // namespace KestrovTools
