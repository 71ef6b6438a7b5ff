// Trigger activation: each element starts at the first tick the trigger
// reaches its rest position, a static trigger activates what it holds at
// once, and Esc leaves nothing activated.
#include <gtest/gtest.h>

#include "cache/engine/cache_writer.h"
#include "cache/engine/trigger_activation.h"
#include "cache_test_util.h"
#include "host/win/keys.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

constexpr int kTpf = 160;

// One still triangle per rest position, over frames 0..100.
std::wstring WriteAt(const TempDir& dir, const std::vector<float>& xs) {
  const std::wstring path = dir.Path("rest.kvc");
  kvCacheWriter w(path, Matrix3(), Interval(0, 100 * kTpf), kTpf);
  for (size_t i = 0; i < xs.size(); ++i) {
    NodeSnapshot s = Snapshot(L"e" + std::to_wstring(i), Triangle());
    const float x = xs[i];
    s.sample = [x](TimeValue) {
      NodeSample r;
      r.tm.SetTrans(Point3(x, 0, 0));
      return r;
    };
    EXPECT_TRUE(w.AddSnapshot(std::move(s)));
  }
  EXPECT_TRUE(w.Write({}));
  return path;
}

// A gizmo of radius 40 moving along x by `perTick` units a tick; pressing
// Esc when it passes `escAt` (never by default).
TriggerProbe MovingGizmo(float perTick, TimeValue escAt = -1) {
  return [perTick, escAt](TimeValue t) {
    if (t == escAt) kv::TapKey(VK_ESCAPE);
    TriggerState s;
    s.tm.SetTrans(Point3(float(t) * perTick, 0, 0));
    s.radius = kGizmoTriggerRadius;
    return s;
  };
}

ActivationInputs Inputs() {
  ActivationInputs in;
  in.animRange = Interval(0, 100 * kTpf);
  in.tpf = kTpf;
  return in;
}

TEST(TriggerActivation, AMovingGizmoActivatesEachElementAtTheFirstTickItReachesIt) {
  TempDir dir;
  kvCacheReader reader(WriteAt(dir, {20, 100, 137.5f, 2000}));
  PlaybackState state;
  EscapeChecker esc;
  // Moving along x by 10 units a frame (1/16 unit a tick).
  ASSERT_TRUE(ComputeActivation(state, reader, MovingGizmo(1.f / 16), Inputs(), esc));
  ASSERT_EQ(state.elements.size(), 4u);
  EXPECT_TRUE(state.elements[0].activated);
  EXPECT_EQ(state.elements[0].activationTime, 0);
  // |100 - t/16| < 40 first at t = 961; |137.5 - t/16| < 40 first at 1561.
  EXPECT_EQ(state.elements[1].activationTime, 961);
  EXPECT_EQ(state.elements[2].activationTime, 1561);
  EXPECT_FALSE(state.elements[3].activated);  // never reached within the range
}

TEST(TriggerActivation, AStaticGizmoActivatesWhatItHoldsAtTheFirstScanTime) {
  TempDir dir;
  kvCacheReader reader(WriteAt(dir, {0, 39.9f, 40}));
  PlaybackState state;
  EscapeChecker esc;
  const TriggerProbe still = MovingGizmo(0);
  ActivationInputs in = Inputs();
  in.useGraph = true;  // every activation is refined, from the range start
  in.animRange = Interval(5 * kTpf, 100 * kTpf);
  ASSERT_TRUE(ComputeActivation(state, reader, still, in, esc));
  EXPECT_TRUE(state.elements[0].activated);
  EXPECT_TRUE(state.elements[1].activated);
  EXPECT_EQ(state.elements[1].activationTime, 5 * kTpf);
  EXPECT_FALSE(state.elements[2].activated);  // a rest position at the radius is outside
}

TEST(TriggerActivation, ChangedMeansMoreThanTheSmallestNormalFloat) {
  TriggerState a, b;
  a.radius = b.radius = 40;
  EXPECT_FALSE(TriggerChanged(a, b));
  b.tm.SetTrans(Point3(0, 0, 1e-6f));
  EXPECT_TRUE(TriggerChanged(a, b));
  b = a;
  b.radius = 40.0001f;
  EXPECT_TRUE(TriggerChanged(a, b));
}

TEST(TriggerActivation, EscDuringTheScanActivatesNothing) {
  TempDir dir;
  kvCacheReader reader(WriteAt(dir, {20, 100}));
  PlaybackState state;
  EscapeChecker esc;
  kv::ResetKeys();
  EXPECT_FALSE(ComputeActivation(state, reader, MovingGizmo(1.f / 64, 10 * kTpf), Inputs(), esc));
  ASSERT_EQ(state.elements.size(), 2u);
  EXPECT_FALSE(state.elements[0].activated);
  kv::ResetKeys();
}

}  // namespace
