// Explode to objects and key reduction: the sample times, every target kind,
// exploded objects that move as the played cache, visibility keys, Esc in
// each phase, undo, and the key reduction's rules on a table of curves.
#include <gtest/gtest.h>

#include <cmath>

#include "cache/object/cache_explode.h"
#include "cache/object/key_reduction.h"
#include "cache_scene_fixture.h"
#include "host/core/keys.h"
#include "host/core/point_helper.h"
#include "host/mesh/triobject.h"
#include "host/win/user_input.h"

using namespace kvcache;
using kvtest::CacheScene;
using kvtest::kTpf;

namespace {

TEST(ExplodeSampleTimes, GridOfTheStepEndingAtTheLastTimeNotAfterTheEnd) {
  struct Row {
    Interval range;
    int step;
    std::vector<TimeValue> times;
  };
  const Row rows[] = {
      {Interval(0, 100 * kTpf), 30 * kTpf, {0, 30 * kTpf, 60 * kTpf, 90 * kTpf}},
      {Interval(0, 5), 0, {0, 1, 2, 3, 4, 5}},
      {Interval(0, 3), -7, {0, 1, 2, 3}},
      {Interval(40, 40), 160, {40}},
      {Interval(40, 100), 160, {40}},
      {Interval(-30, 10), 20, {-30, -10, 10}},
  };
  for (const Row& r : rows) EXPECT_EQ(ExplodeSampleTimes(r.range, r.step), r.times) << r.range.Start() << " " << r.step;
  const std::vector<TimeValue> tens = ExplodeSampleTimes(Interval(0, 100 * kTpf), 10 * kTpf);
  ASSERT_EQ(tens.size(), 11u);
  EXPECT_EQ(tens.back(), 100 * kTpf);
}

// A's box moves and turns, B moves, C gains a height segment at frame 50:
// four elements (A, B, C up to 49, C from 50), recorded at every frame.
struct Exploded : CacheScene {
  INode* a = Box(L"A", Point3(0, 0, 0), Point3(100, 0, 50), 1.0f);
  INode* b = Box(L"B", Point3(50, 0, 0), Point3(50, 80, 0));
  INode* c = Box(L"C", Point3(-50, 0, 0), Point3(-50, 0, 60));
  INode* cacheNode = nullptr;
  kvCache_obj* cache = NewCache(&cacheNode);
  IParamBlock2* pb = cache->GetParamBlock(0);
  INodeTab out;

  Exploded() {
    ChangeTopologyAt(c, 50, 2);
    for (INode* n : {a, b, c}) {
      ReferenceTarget* r = n;
      pb->Append(pb_nodes, 1, &r);
    }
    pb->SetValue(pb_recStart, 0, 0);
    pb->SetValue(pb_recEnd, 0, 100);
    pb->SetValue(pb_recWriteTopology, 0, 1);
    pb->SetValue(pb_recClearNodeList, 0, 0);
    pb->SetValue(pb_vpDeleteObjects, 0, 0);  // hidden elements stay in the mesh
    const std::wstring path = dir.Path("explode.kvc");
    EXPECT_TRUE(cache->Record(path.c_str(), true));
    cacheNode->SetNodeTM(0, RotateZMatrix(0.3f) * TransMatrix(Point3(5, -7, 2)));
    theHold.Reset();
  }
  bool Explode(int to, Interval range, int step, bool reduce = false, bool script = true) {
    pb->SetValue(pb_explodeTo, 0, to);
    return cache->ExplodeToObjects(range, step, out, nullptr, false, reduce, 0, 0.02f, script);
  }
  int NodeCount() { return int(ip->AllNodes().size()); }
};

TEST_F(Exploded, MeshCopiesMoveAsThePlayedCacheAtEverySampleTime) {
  for (bool reduce : {false, true}) {
    out.SetCount(0);
    ASSERT_TRUE(Explode(0, Interval(0, 100 * kTpf), 10 * kTpf, reduce));
    ASSERT_EQ(out.Count(), 4);
    if (!reduce) {
      EXPECT_STREQ(out[0]->GetName(), L"A001");  // the recorded node A is still in the scene
    }
    for (TimeValue t : {0, 30 * kTpf, 50 * kTpf, 70 * kTpf, 100 * kTpf}) {
      std::vector<Point3> exploded;
      for (INode* n : out) {
        std::vector<Point3> v = WorldVerts(n, t);
        exploded.insert(exploded.end(), v.begin(), v.end());
      }
      const std::vector<Point3> played = CacheVerts(cacheNode, t);
      ASSERT_EQ(exploded.size(), played.size());
      // Reduced keys stay within 0.02 of position and 0.02 rad of turn
      // (0.25 at the corners of a box 12 units from its pivot).
      const float tol = reduce ? 0.3f : 1e-3f;
      for (size_t i = 0; i < played.size(); ++i)
        EXPECT_LE(Length(exploded[i] - played[i]), tol) << "reduce " << reduce << " t " << t << " vertex " << i;
    }
  }
}

TEST_F(Exploded, TheReductionThinsTheKeysOfStraightMotion) {
  ASSERT_TRUE(Explode(0, Interval(0, 100 * kTpf), 10 * kTpf, true));
  // B moves in a straight line at one speed and never turns: its end keys
  // are enough; A turns and needs more.
  Control* tmB = out[1]->GetTMController();
  EXPECT_EQ(tmB->GetPositionController()->NumKeys(), 2);
  EXPECT_EQ(tmB->GetRotationController()->NumKeys(), 0);  // the constant value holds
  EXPECT_GT(out[0]->GetTMController()->GetRotationController()->NumKeys(), 2);
  EXPECT_LT(out[0]->GetTMController()->GetRotationController()->NumKeys(), 11);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Reduce Keys"));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(out[1]->GetTMController()->GetPositionController()->NumKeys(), 11);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Explode To Objects"));
  const int withNodes = NodeCount();
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(NodeCount(), withNodes - 4);
}

TEST_F(Exploded, EachTargetKind) {
  struct Row {
    int to;
    int verts;  // of each element's node, -1 none
    bool visibility;
  };
  INode* custom = Box(L"Custom", Point3(0, 0, 200));
  pb->SetValue(pb_explodeToNode, 0, static_cast<ReferenceTarget*>(custom));
  for (const Row& r : {Row{0, 8, true}, Row{1, 8, true}, Row{2, -1, false}, Row{3, -1, true}}) {
    out.SetCount(0);
    ASSERT_TRUE(Explode(r.to, Interval(0, 100 * kTpf), 50 * kTpf)) << r.to;
    ASSERT_EQ(out.Count(), 4) << r.to;
    for (int i = 0; i < out.Count(); ++i) {
      Object* o = out[i]->GetObjectRef();
      EXPECT_EQ(out[i]->GetVisController() != nullptr, r.visibility) << r.to;
      if (r.to == 2) {
        EXPECT_EQ(o->ClassID(), kPointHelperClassID);
        EXPECT_EQ(o, out[0]->GetObjectRef());  // one shared helper
      } else if (r.to == 3) {
        EXPECT_EQ(o, custom->GetObjectRef());
      } else if (r.verts >= 0 && i == 0) {
        EXPECT_EQ(static_cast<TriObject*>(o)->mesh.getNumVerts(), r.verts);
      }
    }
  }
  // Bounding boxes: element C from frame 50 has 12 vertices, its box 8.
  out.SetCount(0);
  ASSERT_TRUE(Explode(0, Interval(0, 100 * kTpf), 50 * kTpf));
  EXPECT_EQ(static_cast<TriObject*>(out[3]->GetObjectRef())->mesh.getNumVerts(), 12);
  out.SetCount(0);
  ASSERT_TRUE(Explode(1, Interval(0, 100 * kTpf), 50 * kTpf));
  EXPECT_EQ(static_cast<TriObject*>(out[3]->GetObjectRef())->mesh.getNumVerts(), 8);
  // Instances sit relative to the custom node.
  out.SetCount(0);
  ASSERT_TRUE(Explode(3, Interval(0, 0), 1));
  KestrovTools::kvCacheReader reader(dir.Path("explode.kvc"));
  std::vector<Matrix3> tms;
  ASSERT_TRUE(reader.GetSampleTMs(tms, 0));
  const Point3 want = tms[0].GetTrans() * custom->GetObjectTM(0);
  EXPECT_LE(Length(out[0]->GetNodeTM(0).GetTrans() - want), 1e-3f);
}

TEST_F(Exploded, VisibilityFollowsTheElementsSpans) {
  ASSERT_TRUE(Explode(0, Interval(0, 100 * kTpf), kTpf));
  struct Row {
    int element;
    TimeValue t;
    float visible;
  };
  for (const Row& r : {Row{2, 49 * kTpf, 1}, Row{2, 50 * kTpf, 0}, Row{3, 49 * kTpf, 0}, Row{3, 50 * kTpf, 1},
                       Row{3, 100 * kTpf, 1}, Row{0, 70 * kTpf, 1}})
    EXPECT_EQ(out[r.element]->GetVisibility(r.t), r.visible) << r.element << " " << r.t;
  // Two keys each: where the element shows and where it goes.
  EXPECT_EQ(out[2]->GetVisController()->NumKeys(), 2);
  EXPECT_EQ(out[0]->GetVisController()->NumKeys(), 1);
}

TEST_F(Exploded, AnExplodeAfterTheAnimationStartHidesTheObjectsBeforeIt) {
  ASSERT_TRUE(Explode(0, Interval(20 * kTpf, 100 * kTpf), 10 * kTpf));
  EXPECT_EQ(out[0]->GetVisibility(10 * kTpf), 0.f);
  EXPECT_EQ(out[0]->GetVisibility(20 * kTpf), 1.f);
  // An element hidden at the start needs no key before it.
  EXPECT_EQ(out[3]->GetVisController()->NumKeys(), 2);
  EXPECT_EQ(out[3]->GetVisibility(0), 0.f);
}

TEST_F(Exploded, SelectedOnlyAndTheSceneSelection) {
  KestrovTools::ElementSet sel{1, 9};  // 9 is no element
  cache->SetElementSelection(sel);
  a->SetSelected(true);
  pb->SetValue(pb_explodeTo, 0, 2);
  ASSERT_TRUE(cache->ExplodeToObjects(Interval(0, 10 * kTpf), kTpf, out, nullptr, true, false, 0, 0.02f, true));
  ASSERT_EQ(out.Count(), 1);
  EXPECT_STREQ(out[0]->GetName(), L"B001");
  EXPECT_TRUE(a->Selected());  // a script leaves the selection alone
  ASSERT_TRUE(cache->ExplodeToObjects(Interval(0, 10 * kTpf), kTpf, out, nullptr, true, false, 0, 0.02f, false));
  EXPECT_FALSE(a->Selected());
  EXPECT_TRUE(out[0]->Selected());
}

TEST_F(Exploded, FailuresCreateNothing) {
  const int before = NodeCount();
  pb->SetValue(pb_explodeToNode, 0, static_cast<ReferenceTarget*>(nullptr));
  EXPECT_FALSE(Explode(3, Interval(0, 100 * kTpf), kTpf));  // no custom node
  cache->SetElementSelection({7});
  pb->SetValue(pb_explodeTo, 0, 0);
  EXPECT_FALSE(cache->ExplodeToObjects(Interval(0, 10), 1, out, nullptr, true, false, 0, 0.02f, true));  // none selected
  pb->SetValue(pb_fileName, 0, L"");
  EXPECT_FALSE(Explode(0, Interval(0, 100 * kTpf), kTpf));
  EXPECT_EQ(out.Count(), 0);
  EXPECT_EQ(NodeCount(), before);
}

// A transform controller that presses Esc when it is read at one time.
class EscAt : public PRSControl {
 public:
  explicit EscAt(TimeValue t) : at_(t) {}
  void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod m) override {
    if (t == at_ && !fired_) {
      fired_ = true;
      kv::PressKey(VK_ESCAPE);
    }
    PRSControl::GetValue(t, val, valid, m);
  }

 private:
  TimeValue at_;
  bool fired_ = false;
};

TEST_F(Exploded, EscWhileCreatingTheAnimationRemovesEveryNode) {
  const int before = NodeCount();
  const int undoSteps = theHold.NumUndoSteps();
  cacheNode->SetTMController(new EscAt(14));
  EXPECT_FALSE(Explode(0, Interval(0, 700), 7));
  kv::ReleaseKey(VK_ESCAPE);
  EXPECT_EQ(out.Count(), 0);
  EXPECT_EQ(NodeCount(), before);
  EXPECT_EQ(theHold.NumUndoSteps(), undoSteps);
  // A later explode runs to the end.
  EXPECT_TRUE(Explode(0, Interval(0, 700), 7));
}

// Key reduction on single controllers.
struct Reduction : CacheScene {
  kvCache_obj* cache = NewCache();
  std::vector<Control*> owned;
  ~Reduction() override {
    for (Control* c : owned) c->Unpin();
  }
  Control* Make(SClass_ID super, Class_ID id) {
    auto* c = static_cast<Control*>(ip->CreateInstance(super, id));
    c->Pin();
    owned.push_back(c);
    return c;
  }
  Control* Position(const std::vector<Point3>& values, TimeValue spacing = 10) {
    Control* c = Make(CTRL_POSITION_CLASS_ID, TCBINTERP_POSITION_CLASS_ID);
    IKeyControl* k = GetKeyControlInterface(c);
    for (size_t i = 0; i < values.size(); ++i) {
      ITCBPoint3Key key = MakeTCBPositionKey(TimeValue(i) * spacing, values[i]);
      k->AppendKey(&key);
    }
    return c;
  }
  static std::vector<TimeValue> Times(Control* c) {
    std::vector<TimeValue> t;
    for (int i = 0; i < c->NumKeys(); ++i) t.push_back(c->GetKeyTime(i));
    return t;
  }
};

TEST_F(Reduction, TableOfCurves) {
  // A straight, even line: 0, 1, 2, ... at every 10 ticks.
  std::vector<Point3> line;
  for (int i = 0; i <= 10; ++i) line.push_back(Point3(float(i), 0, 0));
  // A zigzag: every key matters.
  std::vector<Point3> zigzag;
  for (int i = 0; i <= 6; ++i) zigzag.push_back(Point3(float(i), i % 2 ? 1.f : 0.f, 0));
  // A line whose middle key is off by a little.
  const std::vector<Point3> bend{Point3(0, 0, 0), Point3(1, 0.001f, 0), Point3(2, 0, 0)};
  struct Row {
    const char* what;
    std::vector<Point3> values;
    Interval iv;
    float threshold;
    std::vector<TimeValue> kept;
    int step = 1;
  };
  const Row rows[] = {
      {"line: the end keys remain", line, Interval(0, 100), 0.02f, {0, 100}},
      {"keys outside the interval stay", line, Interval(30, 70), 0.02f, {0, 10, 20, 80, 90, 100}},
      {"a zigzag keeps every key", zigzag, Interval(0, 60), 0.02f, {0, 10, 20, 30, 40, 50, 60}},
      {"a zigzag within a wide threshold leaves its value", zigzag, Interval(0, 60), 10.f, {}},
      {"a negative threshold acts as its size", zigzag, Interval(0, 60), -10.f, {}},
      {"a small bend within the threshold", bend, Interval(0, 20), 0.02f, {0, 20}},
      {"threshold 0 keeps a key whose removal changes a value", bend, Interval(0, 20), 0.f, {0, 10, 20}},
      {"an interval ending before it starts", line, Interval(70, 30), 0.02f,
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      // The end is sampled too: with the step of the keys the end key stays.
      {"the key at the end of the interval", line, Interval(0, 100), 0.02f, {0, 100}, 10},
      {"a step below one tick counts as one", bend, Interval(0, 20), 0.f, {0, 10, 20}, -5},
  };
  for (const Row& r : rows) {
    Control* c = Position(r.values);
    ReduceControllerKeys(c, r.iv, r.threshold, r.step);
    EXPECT_EQ(Times(c), r.kept) << r.what;
  }
}

TEST_F(Reduction, RotationsAreComparedByAngle) {
  struct Row {
    float wobble;  // radians off an even turn at the middle key
    int kept;
  };
  for (const Row& r : {Row{0.015f, 2}, Row{0.03f, 3}}) {
    Control* c = Make(CTRL_ROTATION_CLASS_ID, TCBINTERP_ROTATION_CLASS_ID);
    IKeyControl* k = GetKeyControlInterface(c);
    Quat previous;
    for (int i = 0; i <= 2; ++i) {
      const Quat q(AngAxis(Point3(0, 0, 1), 0.2f * float(i) + (i == 1 ? r.wobble : 0.f)));
      ITCBRotKey key = MakeTCBRotationKey(i * 100, previous.Inverse() * q);
      k->AppendKey(&key);
      previous = q;
    }
    ReduceControllerKeys(c, Interval(0, 200), 0.02f, 1);
    EXPECT_EQ(c->NumKeys(), r.kept) << r.wobble;
  }
}

TEST_F(Reduction, ScaleKeysDifferingOnlyInTheirAxisGo) {
  // Every key goes; the factors stay as the constant value.
  Control* c = Make(CTRL_SCALE_CLASS_ID, TCBINTERP_SCALE_CLASS_ID);
  IKeyControl* k = GetKeyControlInterface(c);
  for (int i = 0; i < 3; ++i) {
    ITCBScaleKey key;
    key.time = i * 10;
    key.val = ScaleValue(Point3(2, 2, 2), Quat(AngAxis(Point3(1, 0, 0), 0.5f * float(i))));
    k->AppendKey(&key);
  }
  ReduceControllerKeys(c, Interval(0, 20), 0.02f, 1);
  EXPECT_EQ(c->NumKeys(), 0);
  ScaleValue v;
  Interval iv = FOREVER;
  c->GetValue(10, &v, iv, CTRL_ABSOLUTE);
  EXPECT_EQ(v.s, Point3(2, 2, 2));
}

TEST_F(Reduction, ControllersOutsideTheTableStayAsTheyAre) {
  std::vector<ControlKey> keys(3);
  for (int i = 0; i < 3; ++i) {
    keys[size_t(i)].time = i * 10;
    keys[size_t(i)].p = Point3(float(i), 0, 0);
  }
  auto* matrix = new KeyedControl(Control::Kind::Matrix3);
  matrix->Pin();
  owned.push_back(matrix);
  matrix->SetKeys(keys);
  auto* linear = new KeyedControl(Control::Kind::Position);  // the host's default track reduces too
  linear->Pin();
  owned.push_back(linear);
  linear->SetKeys(keys);
  EXPECT_TRUE(cache->ReduceKeys({matrix, linear}, Interval(0, 20), 1, 0.02f));
  EXPECT_EQ(matrix->NumKeys(), 3);
  EXPECT_EQ(linear->NumKeys(), 2);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Reduce Keys"));
  const int steps = theHold.NumUndoSteps();
  EXPECT_TRUE(cache->ReduceKeys({}, Interval(0, 20), 1, 0.02f));
  EXPECT_EQ(theHold.NumUndoSteps(), steps);
}

// A position track that presses Esc when it is first sampled.
class EscOnRead : public KeyedControl {
 public:
  EscOnRead() : KeyedControl(Kind::Position, KeyInterp::TCB) {}
  void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod m) override {
    kv::PressKey(VK_ESCAPE);
    KeyedControl::GetValue(t, val, valid, m);
  }
};

TEST_F(Reduction, EscOverManyControllersRestoresThemAll) {
  std::vector<Point3> line;
  for (int i = 0; i <= 10; ++i) line.push_back(Point3(float(i), 0, 0));
  std::vector<Control*> set;
  for (int i = 0; i < 300; ++i) {
    if (i == 150) {
      auto* esc = new EscOnRead();
      esc->Pin();
      owned.push_back(esc);
      for (size_t j = 0; j < line.size(); ++j) {
        ITCBPoint3Key key = MakeTCBPositionKey(TimeValue(j) * 10, line[j]);
        GetKeyControlInterface(esc)->AppendKey(&key);
      }
      set.push_back(esc);
    } else {
      set.push_back(Position(line));
    }
  }
  const int steps = theHold.NumUndoSteps();
  EXPECT_FALSE(cache->ReduceKeys(set, Interval(0, 100), 1, 0.02f));
  kv::ReleaseKey(VK_ESCAPE);
  for (Control* c : set) EXPECT_EQ(c->NumKeys(), 11);
  EXPECT_EQ(theHold.NumUndoSteps(), steps);
}

}  // namespace

namespace {

// The Explode to Objects rollout: Rng takes the animation range, Explode
// explodes it with the rollout's steps and selects the new nodes.
TEST_F(Exploded, TheRolloutsExplodeButton) {
  IObjParam* edit = GetIObjParam();
  cache->BeginEditParams(edit, 0, nullptr);
  HWND dlg = cache->RolloutWindow(kMapExplode);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1123)));
  EXPECT_EQ(pb->GetInt(pb_explodeEnd), 100);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Set Record Range"));
  pb->SetValue(pb_explodeStep, 0, 10.f);
  pb->SetValue(pb_explodeTo, 0, 2);
  const int before = NodeCount();
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1126)));
  EXPECT_EQ(NodeCount(), before + 4);
  EXPECT_EQ(ip->GetSelNodeCount(), 4);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Reduce Keys"));
  // Reduction off: one key per step stays.
  pb->SetValue(pb_explodeReduce, 0, 0);
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1126)));
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Explode To Objects"));
  EXPECT_EQ(ip->GetSelNode(0)->GetTMController()->GetPositionController()->NumKeys(), 11);
  // The reduction's spinners follow the switch, the custom pick the target.
  EXPECT_FALSE(kv::ViewControl(kv::FindControl(dlg, 1132)).enabled);
  EXPECT_FALSE(kv::ViewControl(kv::FindControl(dlg, 1141)).enabled);
  pb->SetValue(pb_explodeReduce, 0, 1);
  pb->SetValue(pb_explodeTo, 0, 3);
  EXPECT_TRUE(kv::ViewControl(kv::FindControl(dlg, 1132)).enabled);
  EXPECT_TRUE(kv::ViewControl(kv::FindControl(dlg, 1141)).enabled);
  cache->EndEditParams(edit, 0, nullptr);
}

}  // namespace
