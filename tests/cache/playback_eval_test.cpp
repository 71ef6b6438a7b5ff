// Playback evaluation on written caches: scene time to cache time, the
// element times with activation shift and group actions, and the output
// mesh built from the element states.
#include <gtest/gtest.h>

#include <cmath>

#include "cache/engine/cache_writer.h"
#include "cache/engine/playback_eval.h"
#include "cache_test_util.h"
#include "host/util/time.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

constexpr int kTpf = 160;

// n triangles over frames 0..frames, one sample per frame; element i moves
// along x by i units per frame, so at sample k it sits at x = i * k.
std::wstring WriteMoving(const TempDir& dir, const std::string& name, int n, int frames, int fps = 30,
                         const ElementSpans& spans = {}) {
  // The frame rate is global and has to be in force while the file is written; it goes back to 30
  // below so that later tests start from the usual rate.
  SetFrameRate(fps);
  const std::wstring path = dir.Path(name);
  kvCacheWriter w(path, Matrix3(), Interval(0, kTpf * frames), kTpf);
  for (int i = 0; i < n; ++i)
    EXPECT_TRUE(w.AddSnapshot(Snapshot(L"e" + std::to_wstring(i), Triangle(), float(i) / kTpf)));
  EXPECT_TRUE(w.Write(spans));
  SetFrameRate(30);
  return path;
}

PlaybackTiming Timing(int start, float speed = 1, float fps = 30, bool reverse = false) {
  PlaybackTiming t;
  t.playStart = start;
  t.playFPS = fps;
  t.reverse = reverse;
  t.speed = [speed](TimeValue) { return speed; };
  return t;
}

TEST(SceneTimeToCacheTime, MapsBySpeedStartFrameRateAndReverse) {
  TempDir dir;
  kvCacheReader reader(WriteMoving(dir, "a.kvc", 1, 100));
  ASSERT_TRUE(reader.IsLoaded());
  const SceneClock clock{kTpf, 30};
  struct Case {
    const char* name;
    PlaybackTiming timing;
    int frame;
    float expected;  // cache ticks
  };
  PlaybackTiming graph = Timing(10, 1, 30, true);
  graph.useGraph = true;
  graph.frame = [](TimeValue) { return 25.f; };
  // Ticks since the start are multiplied by the speed and by scene rate over play rate: at frame
  // 20, (20 - 10) * 160 * 30 / 15 = 3200. Before the start the speed is left out, so frame 5 with
  // speed 3 gives -800 and not -2400. Reverse counts down from the last sample at 16000.
  const Case cases[] = {
      {"the play start shows the first sample", Timing(10), 10, 0},
      {"before the start: negative, at speed 1", Timing(10, 3), 5, -800},
      {"after the start", Timing(10), 20, 1600},
      {"speed 2", Timing(10, 2), 20, 3200},
      {"play rate half the scene rate", Timing(10, 1, 15), 20, 3200},
      {"reversed from the last sample", Timing(10, 1, 30, true), 20, 16000 - 1600},
      {"the graph frame, reverse ignored", graph, 60, 25 * kTpf},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(SceneTimeToCacheTime(c.frame * kTpf, c.timing, clock, reader), c.expected) << c.name;
}

TEST(SceneTimeToCacheTime, GraphFramesAreFramesOfTheCache) {
  TempDir dir;
  kvCacheReader reader(WriteMoving(dir, "a25.kvc", 1, 10, 25));
  // Counting the graph's frame 2 with the scene's 160 ticks would give 320; the rate the file was
  // written at decides, so the result is 2 * 4800 / 25 = 384.
  PlaybackTiming t = Timing(0);
  t.useGraph = true;
  t.frame = [](TimeValue) { return 2.f; };
  // Scene 30 fps, cache 25 fps: a cache frame is 192 ticks.
  EXPECT_FLOAT_EQ(SceneTimeToCacheTime(0, t, SceneClock{kTpf, 30}, reader), 384.f);
}

TEST(SceneTimeToCacheTime, AnimatedSpeedIsIntegratedInSubSteps) {
  TempDir dir;
  kvCacheReader reader(WriteMoving(dir, "b.kvc", 1, 100));
  const SceneClock clock{kTpf, 30};
  // Speed rises from 1 at frame 0 to 2 at frame 100; the play rate is
  // ignored for an animated speed.
  auto speed = [](TimeValue t) { return 1.f + float(t) / (100.f * kTpf); };
  for (int steps : {0, 3}) {
    PlaybackTiming t = Timing(0, 1, 7);
    t.speedAnimated = true;
    t.speedSteps = steps;
    t.speed = speed;
    // Each increase of speedSteps halves the step: 0 steps over a whole frame of 160 ticks, 3 over
    // 160 / 2^3 = 20.
    const int sub = steps == 0 ? kTpf : kTpf / 8;
    const TimeValue at = 10 * kTpf + 7;  // the last sub-step is cut short
    double left = 0;
    // Each step counts with the speed at its start: whole frames add 160 * 1, then 160 * 1.01. For
    // both step sizes the last step covers the 7 ticks left of 1607.
    for (int x = 0; x < at; x += sub) left += double(std::min(sub, at - x)) * speed(x);
    EXPECT_NEAR(SceneTimeToCacheTime(at, t, clock, reader), left, 1e-2) << steps;
  }
  // Up to frame 50 the exact integral is 10000 ticks; steps of 20 ticks sum to 9995, whole-frame
  // steps to 9960.
  PlaybackTiming coarse = Timing(0), fine = Timing(0);
  coarse.speedAnimated = fine.speedAnimated = true;
  coarse.speed = fine.speed = speed;
  fine.speedSteps = 3;
  // Left sums of a rising speed: finer steps come closer from below.
  EXPECT_LT(SceneTimeToCacheTime(50 * kTpf, coarse, clock, reader),
            SceneTimeToCacheTime(50 * kTpf, fine, clock, reader));
}

// Holds one file of four elements, with scene and cache time both at frame 5, so an element that
// no group touches gets 800. A test adds groups or activation to state, then calls Times to
// evaluate them.
class ElementTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    path = WriteMoving(dir, "groups.kvc", 4, 100);
    reader = std::make_unique<kvCacheReader>(path);
    ASSERT_TRUE(reader->IsLoaded());
    in.clock = SceneClock{kTpf, 30};
    in.cacheTime = 5 * kTpf;
    in.t = 5 * kTpf;
  }
  // Groups are numbered from 0 in the order they are added. That number is what groupFrame
  // receives, and a later group wins a member it shares with an earlier one.
  CacheGroup& AddGroup(const std::wstring& name, int mode, ElementSet members) {
    EXPECT_TRUE(state.groups.Add(name));
    CacheGroup& g = state.groups.Find(name);
    g.SetMode(mode);
    g.Members() = std::move(members);
    return g;
  }
  // A deleted element is reported as -1 in place of its time. The times of waiting elements are
  // negative too, so a negative value alone does not prove a deletion.
  std::vector<float> Times() {
    EXPECT_TRUE(SetElementTimes(state, *reader, in));
    std::vector<float> t;
    for (const ElementState& e : state.elements) t.push_back(e.groupDeleted ? -1.f : e.cacheTime);
    return t;
  }
  TempDir dir;
  std::wstring path;
  std::unique_ptr<kvCacheReader> reader;
  PlaybackState state;
  ElementTimeInputs in;
};

TEST_F(ElementTimes, GroupActionsSetTheirMembersTimes) {
  AddGroup(L"in", kGroupHoldIn, {0});
  AddGroup(L"out", kGroupHoldOut, {1});
  AddGroup(L"offset", kGroupOffset, {2}).SetDelay(2);
  AddGroup(L"frame", kGroupSetFrame, {3});
  in.groupFrame = [](int group, TimeValue) { return group == 3 ? 7.f : 0.f; };
  // Hold-in takes the first sample and hold-out the last, 100 * 160. The delay of 2 frames puts
  // element 2 at (5 - 2) * 160, and element 3 takes its group's frame 7 in place of the cache
  // time.
  EXPECT_EQ(Times(), (std::vector<float>{0, 100 * kTpf, 3 * kTpf, 7 * kTpf}));
  in.playReverse = true;  // offsets go the other way, holds stay at the recorded ends
  EXPECT_EQ(Times(), (std::vector<float>{0, 100 * kTpf, 7 * kTpf, 7 * kTpf}));
  EXPECT_EQ(state.ortBefore, kOrtHold);
}

TEST_F(ElementTimes, LaterGroupsDecideSharedMembersAndDisabledGroupsDoNothing) {
  AddGroup(L"a", kGroupHoldIn, {0, 1});
  AddGroup(L"b", kGroupHoldOut, {1});
  AddGroup(L"off", kGroupHoldOut, {0}).SetEnabled(false);
  AddGroup(L"stale", kGroupHoldIn, {2, 9, -1});  // members beyond the file are skipped
  EXPECT_EQ(Times(), (std::vector<float>{0, 100 * kTpf, 0, 5 * kTpf}));
}

TEST_F(ElementTimes, DeleteByAgeAndByDistance) {
  struct Case {
    const char* name;
    bool byAge;
    float age;
    bool byDistance;
    float distance;
    std::vector<float> expected;  // -1 deleted
  };
  const float now = 5 * kTpf;
  // At sample 5 element i lies at x = 5i; the gizmo sits at the origin.
  const Case cases[] = {
      {"neither switch deletes nothing", false, 0, false, 0, {now, now, now, now}},
      {"age 0 deletes every member", true, 0, false, 0, {-1, -1, -1, -1}},
      {"age 5 frames is reached at frame 5", true, 5, false, 0, {-1, -1, -1, -1}},
      {"age 6 frames is not reached yet", true, 6, false, 0, {now, now, now, now}},
      {"distance exactly equal deletes", false, 0, true, 10, {now, now, -1, -1}},
  };
  for (const Case& c : cases) {
    state.groups.Clear();
    CacheGroup& g = AddGroup(L"del", kGroupDelete, {0, 1, 2, 3});
    g.SetDeleteByAge(c.byAge);
    g.SetAge(c.age);
    g.SetDeleteByDistance(c.byDistance);
    g.SetDistance(c.distance);
    in.gizmoPosition = [](TimeValue) { return Point3(0, 0, 0); };
    EXPECT_EQ(Times(), c.expected) << c.name;
  }
}

TEST_F(ElementTimes, ActivationHoldsWaitingElementsOutsideTheCache) {
  state.ResetElements(4);
  state.elements[1].activated = true;
  state.elements[1].activationTime = 2 * kTpf;  // started 3 frames ago
  state.elements[2].activated = true;
  state.elements[2].activationTime = 8 * kTpf;  // starts in 3 frames
  in.activationDone = true;
  const std::vector<float> t = Times();
  EXPECT_EQ(t[0], 0.f);              // never activated: held at the first sample
  EXPECT_EQ(t[1], 5 * kTpf - 2 * kTpf);  // plays from its activation
  EXPECT_LT(t[2], 0.f);              // before the cache: the in mode applies
  AddGroup(L"hold", kGroupHoldOut, {1, 2});  // respects activation: only element 1 is held
  // Element 2 is still waiting, so the hold must not pull it to the last sample; element 1 moves
  // from 480 to 16000.
  const std::vector<float> g = Times();
  EXPECT_EQ(g[1], 100.f * kTpf);
  EXPECT_LT(g[2], 0.f);
}

// Build sets the element times and then builds the mesh from them. state, record and out carry
// over to the next Build, so a test can change a switch and check what a build without rebuild
// picks up.
class MeshBuild : public ::testing::Test {
 protected:
  void Open(int n, const ElementSpans& spans = {}) {
    reader = std::make_unique<kvCacheReader>(WriteMoving(dir, "mesh.kvc", n, 10, 30, spans));
    ASSERT_TRUE(reader->IsLoaded());
    EvaluationSwitches s;
    s.interpolate = true;
    ApplySwitches(state, s);
  }
  bool Build(float frame, bool rebuild = false) {
    ElementTimeInputs in;
    in.cacheTime = frame * kTpf;
    in.groupFrame = [](int, TimeValue) { return 0.f; };
    EXPECT_TRUE(SetElementTimes(state, *reader, in));
    markers.clear();
    return BuildCacheMesh(*reader, out, markers, state, record, rebuild);
  }
  TempDir dir;
  std::unique_ptr<kvCacheReader> reader;
  PlaybackState state;
  EvaluationRecord record;
  Mesh out;
  std::vector<Matrix3> markers;
};

TEST_F(MeshBuild, ElementsSitAtTheirInterpolatedTransforms) {
  Open(3);
  ASSERT_TRUE(Build(2.5f, true));
  ASSERT_EQ(out.getNumVerts(), 9);
  ASSERT_EQ(out.getNumFaces(), 3);
  for (int i = 0; i < 3; ++i) {
    // With three vertices per element, 3 * i + 1 is the second corner, recorded at x = 1. Element
    // 2 has moved 2.5 * 2 = 5 units, so vertex 7 lies at 6.
    EXPECT_NEAR(out.verts[size_t(3 * i + 1)].x, 1 + 2.5f * float(i), 1e-5) << i;
    EXPECT_EQ(out.faces[size_t(i)].getMatID(), 2);
  }
  record.scaleUnits = 2;
  ASSERT_TRUE(Build(2.5f));
  EXPECT_NEAR(out.verts[4].x, 2 * (1 + 2.5f), 1e-5);
}

TEST_F(MeshBuild, DeletedElementsLeaveTheMeshAndComeBack) {
  Open(3);
  ASSERT_TRUE(Build(1, true));
  state.groups.Add(L"gone");
  state.groups.Find(L"gone").SetMode(kGroupDelete);
  state.groups.Find(L"gone").SetDeleteByAge(true);
  state.groups.Find(L"gone").Members() = {0, 2};
  // The vertices close up when elements go: element 1 is the one left, so its second corner moves
  // from index 4 to index 1.
  ASSERT_TRUE(Build(1));
  EXPECT_EQ(out.getNumFaces(), 1);
  EXPECT_EQ(out.getNumVerts(), 3);
  EXPECT_NEAR(out.verts[1].x, 2.f, 1e-5);  // element 1 at sample 1
  state.groups.Clear();
  ASSERT_TRUE(Build(1));
  EXPECT_EQ(out.getNumFaces(), 3);
  state.groups.Add(L"all");
  state.groups.Find(L"all").SetMode(kGroupDelete);
  state.groups.Find(L"all").SetDeleteByAge(true);
  state.groups.Find(L"all").Members() = {0, 1, 2};
  ASSERT_TRUE(Build(1));
  EXPECT_EQ(out.getNumFaces(), 0);
  EXPECT_EQ(out.getNumVerts(), 0);
}

TEST_F(MeshBuild, InvisibleElementsAreHiddenOrDeletedAndHiddenFacesShowAgain) {
  ElementSpans spans;
  spans.spans = {Interval(0, 10 * kTpf), Interval(0, 5 * kTpf)};  // element 1 ends at frame 5
  Open(2, spans);
  state.hideInvisible = true;
  state.isViewport = true;
  // Frame 8 lies past the end of element 1's span at frame 5. Its face stays in the mesh but is
  // hidden, and one marker shows where the element would be, at x = 1 * 8.
  ASSERT_TRUE(Build(8, true));
  EXPECT_FALSE(out.faces[0].Hidden());
  EXPECT_TRUE(out.faces[1].Hidden());
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_NEAR(markers[0].GetTrans().x, 8.f, 1e-5);
  const Face before = out.faces[0];
  // Turned off: the faces show again without a copy of the topology.
  state.hideInvisible = false;
  ASSERT_TRUE(Build(8));
  EXPECT_FALSE(out.faces[1].Hidden());
  EXPECT_EQ(out.faces[0], before);
  state.deleteInvisible = true;
  ASSERT_TRUE(Build(8));
  EXPECT_EQ(out.getNumFaces(), 1);
  ASSERT_TRUE(Build(3));  // alive again
  EXPECT_EQ(out.getNumFaces(), 2);
}

TEST_F(MeshBuild, BoxModeAndMaterialOverrides) {
  Open(2);
  state.boxMode = true;
  state.groups.Add(L"mat");
  state.groups.Find(L"mat").SetMode(kGroupSetMatID);
  state.groups.Find(L"mat").SetMatID(6);
  state.groups.Find(L"mat").Members() = {1};
  ASSERT_TRUE(Build(0, true));
  // A box has 8 vertices and 12 triangles, so the faces of element 1 begin at index 12.
  ASSERT_EQ(out.getNumVerts(), 16);
  ASSERT_EQ(out.getNumFaces(), 24);
  EXPECT_EQ(out.faces[0].getMatID(), 2);   // the element's first recorded face id
  EXPECT_EQ(out.faces[12].getMatID(), 6);  // the group's id
  state.groups.Clear();
  ASSERT_TRUE(Build(0));
  EXPECT_EQ(out.faces[12].getMatID(), 2);
}

TEST_F(MeshBuild, AReaderThatCannotSampleEmptiesTheMesh) {
  Open(1);
  ASSERT_TRUE(Build(0, true));
  reader->Reset();
  // The times can still be set, as Build checks, but the mesh of the earlier build is emptied
  // instead of being left to show old shapes.
  EXPECT_FALSE(Build(0));
  EXPECT_EQ(out.getNumVerts(), 0);
}

}  // namespace
