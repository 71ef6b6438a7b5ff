// The analysis steps of a recording: sample times, spans of constant
// topology, linear samples and the deformation analysis, on meshes from a
// source made up for each case.
#include <gtest/gtest.h>

#include <map>

#include "cache/engine/byte_order.h"
#include "cache/engine/recording.h"
#include "cache_test_util.h"
#include "host/mesh/primitives.h"
#include "host/win/keys.h"

using namespace KestrovTools;

namespace {

// Ticks per frame at 30 frames a second, with 4800 ticks to the second.
constexpr int kTpf = 160;

TEST(RecordTimes, SampleTimesFollowTheWritersStep) {
  struct Case {
    const char* name;
    int start, end;
    float step;
    int tpf;
    TimeValue first, last;
    int stepTicks, count;
  };
  // A step is turned into whole ticks and never falls below one: 0.001 of a 160-tick frame is 0.16
  // and becomes 1, which gives 161 samples over one frame. With a step of 3 frames, 480 ticks fit
  // three times into 1600, so the end moves to 1440 and there are 4 samples.
  const Case cases[] = {
      {"one frame", 0, 100, 1, 160, 0, 16000, 160, 101},
      {"a quarter frame at 30 fps", 0, 10, 0.25f, 160, 0, 1600, 40, 41},
      {"the smallest step is one tick", 0, 1, 0.001f, 160, 0, 160, 1, 161},
      {"the end moves back to the last whole step", 0, 10, 3, 160, 0, 9 * 160, 480, 4},
      {"7 fps: 685 ticks a frame", 0, 10, 1, 685, 0, 6850, 685, 11},
      {"start equals end", 5, 5, 1, 160, 800, 800, 160, 1},
      {"end before start records the start", 5, 2, 1, 160, 800, 800, 160, 1},
  };
  for (const Case& c : cases) {
    const RecordTimes r = MakeRecordTimes(c.start, c.end, c.step, c.tpf);
    EXPECT_EQ(r.start, c.first) << c.name;
    EXPECT_EQ(r.end, c.last) << c.name;
    EXPECT_EQ(r.step, c.stepTicks) << c.name;
    EXPECT_EQ(r.Count(), c.count) << c.name;
    // The last sample has to land exactly on the end, also where the requested end was not a whole
    // number of steps away.
    EXPECT_EQ(r.At(r.Count() - 1), r.end) << c.name;
  }
}

// A node whose mesh is a box of `segs` height segments (segs changing at the
// given frames), its top at height h(frame).
struct FakeNode {
  // The map is sorted by frame, so the loop in Source::Fn can let the last entry that applies win.
  // Before the first entry there is one segment.
  std::map<int, int> segsFrom;  // frame -> segments from that frame on
  std::function<float(float)> height = [](float) { return 10.f; };
  // failFrame counts only when this is set; from that frame on the node gives no mesh at all.
  bool failAfter = false;
  int failFrame = 0;
};

struct Source {
  std::map<INode*, FakeNode> nodes;
  int calls = 0;
  NodeMeshAt Fn() {
    // The returned function holds a pointer to this Source, which must outlive it and stay where
    // it is.
    return [this](INode* n, TimeValue t, Mesh& out) {
      ++calls;
      // A node that was never set up throws here, which is why tests write a bare
      // src.nodes[Key(2)] to add one with the defaults.
      const FakeNode& f = nodes.at(n);
      const float frame = float(t) / kTpf;
      if (f.failAfter && frame >= float(f.failFrame)) return false;
      int segs = 1;
      for (auto [from, s] : f.segsFrom)
        if (frame >= float(from)) segs = s;
      BuildBoxMesh(out, 10, 10, f.height(frame), 1, 1, segs);
      return true;
    };
  }
};

// The pointers are addresses of ints, not of nodes. They serve as distinct identities for
// comparing and as map keys, and must not be dereferenced. Only 0 to 7 are valid.
INode* Key(int i) {
  static int keys[8];
  return reinterpret_cast<INode*>(&keys[i]);
}

std::vector<std::pair<int, int>> Frames(const std::vector<Interval>& spans) {
  std::vector<std::pair<int, int>> out;
  // Division drops any ticks beyond a whole frame, so an end at 7840 and one at 7999 both read as
  // frame 49.
  for (const Interval& s : spans) out.emplace_back(s.Start() / kTpf, s.End() / kTpf);
  return out;
}

TEST(TopologySpans, ChangesSplitANodeIntoSpans) {
  struct Case {
    const char* name;
    std::map<int, int> changes;
    std::vector<std::pair<int, int>> spans;
  };
  // A span ends on the last sample before a change, not on the change itself, so neighbouring
  // spans share no sample. A change at the last frame still makes a span, of a single sample.
  const Case cases[] = {
      {"no change", {}, {{0, 100}}},
      {"a change at frame 50", {{50, 2}}, {{0, 49}, {50, 100}}},
      {"changes at 10, 11 and 12", {{10, 2}, {11, 3}, {12, 4}}, {{0, 9}, {10, 10}, {11, 11}, {12, 100}}},
      {"a change at the last frame", {{100, 2}}, {{0, 99}, {100, 100}}},
  };
  for (const Case& c : cases) {
    Source src;
    src.nodes[Key(0)].segsFrom = c.changes;
    std::vector<Interval> spans;
    ASSERT_TRUE(SampleTopologyFrame(Key(0), MakeRecordTimes(0, 100, 1, kTpf), src.Fn(), spans)) << c.name;
    EXPECT_EQ(Frames(spans), c.spans) << c.name;
  }
}

TEST(TopologySpans, EntriesRepeatPerSpanAndFailingNodesAreDropped) {
  Source src;
  src.nodes[Key(0)].segsFrom = {{50, 2}};
  src.nodes[Key(1)].failAfter = true;
  src.nodes[Key(1)].failFrame = 30;
  src.nodes[Key(2)];
  std::vector<INode*> entries{Key(0), Key(1), Key(2)};
  ElementSpans spans;
  // Both lists are rewritten together: entry i plays during span i. Node 0 changes once and
  // appears twice, and node 1, which fails from frame 30, loses its entry altogether, including
  // the frames that worked.
  AnalyzeSceneTopology(entries, spans, MakeRecordTimes(0, 100, 1, kTpf), src.Fn());
  EXPECT_EQ(entries, (std::vector<INode*>{Key(0), Key(0), Key(2)}));
  EXPECT_EQ(Frames(spans.spans), (std::vector<std::pair<int, int>>{{0, 49}, {50, 100}, {0, 100}}));
  // The index is that of an entry, not of a node. Entry 1 covers frames 50 to 100, so frame 10 is
  // raised to 50; entry 0 ends at 49, so frame 70 is lowered to it. These checks are exact to the
  // tick.
  EXPECT_EQ(spans.ClampToSpan(1, 10 * kTpf), 50 * kTpf);
  EXPECT_EQ(spans.ClampToSpan(0, 70 * kTpf), 49 * kTpf);
}

DeformationInstant Instant(int index, std::vector<Point3> p) {
  DeformationInstant d;
  d.index = index;
  d.positions = std::move(p);
  // Samples start out as kept; DropLinearSamples clears the flag on those it drops.
  d.kept = true;
  return d;
}

TEST(LinearSamples, InteriorSamplesOfAStraightRunAreDropped) {
  // Samples 1 and 2 lie on the line from 0 to 3. Sample 3 stays because the motion stops there,
  // and the last one stays as the end of the run. In the second list the middle is 0.001 off the
  // halfway point, which is already too much to drop it.
  std::vector<DeformationInstant> s = {Instant(0, {{0, 0, 0}}), Instant(1, {{1, 2, 3}}), Instant(2, {{2, 4, 6}}),
                                       Instant(3, {{3, 6, 9}}), Instant(4, {{3, 6, 9}})};
  DropLinearSamples(s);
  EXPECT_EQ((std::vector<bool>{s[0].kept, s[1].kept, s[2].kept, s[3].kept, s[4].kept}),
            (std::vector<bool>{true, false, false, true, true}));
  std::vector<DeformationInstant> bent = {Instant(0, {{0, 0, 0}}), Instant(1, {{1.001f, 0, 0}}),
                                          Instant(2, {{2, 0, 0}})};
  DropLinearSamples(bent);
  EXPECT_TRUE(bent[1].kept);
}

TEST(DeformationAnalysis, DeformingEntriesComeFirstAndSingleTicksLast) {
  Source src;
  src.nodes[Key(0)];                                                         // rigid
  // The height is 10 up to frame 4, jumps to 15 at frame 5 and rises by 1 a frame to 20. That
  // makes both sides of the jump necessary, while frames 6 to 9 can be interpolated.
  src.nodes[Key(1)].height = [](float f) { return 10.f + (f < 5 ? 0 : f); };  // grows from frame 5
  src.nodes[Key(2)];                                                         // single tick
  std::vector<INode*> entries{Key(0), Key(1), Key(2)};
  ElementSpans spans;
  spans.spans = {Interval(0, 10 * kTpf), Interval(0, 10 * kTpf), Interval(3 * kTpf, 3 * kTpf)};
  DeformationAnalysis out;
  ASSERT_TRUE(AnalyzeScene(entries, spans, MakeRecordTimes(0, 10, 1, kTpf), src.Fn(), nullptr, nullptr, out));
  // The entries are reordered, and their spans have to move with them or an element would play in
  // another's time range.
  EXPECT_EQ(out.entries, (std::vector<INode*>{Key(1), Key(0), Key(2)}));
  EXPECT_EQ(out.spans.spans[2].Start(), 3 * kTpf);
  ASSERT_GE(out.block.size(), 16u);
  const int32_t T = ReadInt32LE(out.block, 0), K = ReadInt32LE(out.block, 4), P = ReadInt32LE(out.block, 8),
                D = ReadInt32LE(out.block, 12);
  EXPECT_EQ(T, 11);  // every sample of the range is analysed
  EXPECT_EQ(D, 1);
  EXPECT_EQ(P, 8);
  // Kept: the first, frame 4 (before the growth), frame 5 (its kink) and the last.
  ASSERT_EQ(K, 4);
  EXPECT_EQ(ReadInt32LE(out.block, 20), 0);
  EXPECT_EQ(ReadInt32LE(out.block, 24), 4);
  EXPECT_EQ(ReadInt32LE(out.block, 28), 5);
  EXPECT_EQ(ReadInt32LE(out.block, 32), 10);
}

TEST(DeformationAnalysis, ANodeThatChangesItsVertexCountPlaysRigidly) {
  Source src;
  // The box goes from 8 to 16 vertices at frame 4 inside one span, so its samples have no common
  // vertex list to deform. The entry is kept, but no deformation block is written.
  src.nodes[Key(0)].segsFrom = {{4, 3}};
  src.nodes[Key(0)].height = [](float f) { return 10.f + f; };
  std::vector<INode*> entries{Key(0)};
  ElementSpans spans;
  spans.spans = {Interval(0, 10 * kTpf)};
  DeformationAnalysis out;
  ASSERT_TRUE(AnalyzeScene(entries, spans, MakeRecordTimes(0, 10, 1, kTpf), src.Fn(), nullptr, nullptr, out));
  EXPECT_EQ(out.entries.size(), 1u);
  EXPECT_TRUE(out.block.empty());
}

// Answering false cancels. The user pointer carries the call count back to the test.
bool StopAtHalf(void* user, int current, int total) {
  ++*static_cast<int*>(user);
  return current * 2 < total;
}

TEST(DeformationAnalysis, TheProgressAnswerCancels) {
  Source src;
  src.nodes[Key(0)].height = [](float f) { return 10.f + f; };
  std::vector<INode*> entries{Key(0)};
  ElementSpans spans;
  spans.spans = {Interval(0, 100 * kTpf)};
  DeformationAnalysis out;
  int calls = 0;
  EXPECT_FALSE(AnalyzeScene(entries, spans, MakeRecordTimes(0, 100, 1, kTpf), src.Fn(), StopAtHalf, &calls, out));
  // Frames 0 to 100 make 101 samples, so 51 calls mean the analysis stopped about half way and did
  // not ask again after the refusal.
  EXPECT_EQ(calls, 51);
  EXPECT_TRUE(out.block.empty());
}

}  // namespace
