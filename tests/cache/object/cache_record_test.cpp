// Recording scenes into cache files and playing them back: the played
// vertices equal the recorded nodes' at the mapped time, topology changes
// become elements of their own, a cancelled re-recording keeps the old file,
// the material library follows its cache, deformations play at every sample,
// and triggers start elements where they reach them.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../fixtures/mtl_fixture.h"
#include "cache/engine/cache_format.h"
#include "cache_scene_fixture.h"
#include "host/core/light_objects.h"
#include "host/core/mtl.h"

using namespace kvcache;
using kvtest::CacheScene;
using kvtest::kTpf;

namespace {

// Vertices are compared by index, so their order has to agree too. A tolerance of 0 asks for
// identical positions. The size check is fatal and protects the indexing, but it ends only this
// helper; the calling test carries on.
void ExpectSameVerts(const std::vector<Point3>& got, const std::vector<Point3>& want, float tol, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LE(Length(got[i] - want[i]), tol) << what << ": vertex " << i;
}

std::vector<uint8_t> Bytes(const std::wstring& path) { return cachetest::ReadFile(path); }

// Three animated boxes; C gains a height segment at frame 50.
struct ThreeBoxes : CacheScene {
  INode* a = Box(L"A", Point3(0, 0, 0), Point3(100, 0, 50), 1.0f);
  INode* b = Box(L"B", Point3(50, 0, 0), Point3(50, 80, 0));
  INode* c = Box(L"C", Point3(-50, 0, 0), Point3(-50, 0, 60));
  // Has to be declared before cache. Members are initialised in order and NewCache writes the node
  // through this pointer; declared later, it would be set back to null.
  INode* cacheNode = nullptr;
  kvCache_obj* cache = NewCache(&cacheNode);
  IParamBlock2* pb = cache->GetParamBlock(0);

  ThreeBoxes() {
    // At frame 50 the box goes from 8 to 12 vertices, a change that one element with a fixed
    // vertex count cannot hold.
    ChangeTopologyAt(c, 50, 2);
    SetNodes({a, b, c});
    pb->SetValue(pb_recStart, 0, 0);
    pb->SetValue(pb_recEnd, 0, 100);
    pb->SetValue(pb_recWriteTopology, 0, 1);
    // Recording empties the node list by default. It is kept here because several tests record the
    // same scene a second time.
    pb->SetValue(pb_recClearNodeList, 0, 0);
  }
  // Duplicates are added as given. Append takes the address of a ReferenceTarget pointer, so each
  // INode pointer is first converted into a local of that type.
  void SetNodes(const std::vector<INode*>& nodes) {
    pb->SetCount(pb_nodes, 0);
    for (INode* n : nodes) {
      ReferenceTarget* r = n;
      pb->Append(pb_nodes, 1, &r);
    }
  }
  // Joins the world vertices of A, B and C in list order, which is also the order of the elements.
  // C counts 8 or 12 vertices depending on the frame, matching whichever of its two elements is
  // visible. Fractional frames work: 10.5 becomes 1680 ticks.
  std::vector<Point3> Recorded(float frame) {
    std::vector<Point3> out;
    for (INode* n : {a, b, c}) {
      std::vector<Point3> v = WorldVerts(n, TimeValue(frame * kTpf));
      out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  }
};

// C is stored twice under one name: element 2 with 8 vertices for samples 0 to 49 and element 3
// with 12 from sample 50. Samples 49 and 50 are checked on both elements to show that the spans
// meet without a gap or an overlap.
TEST_F(ThreeBoxes, ATopologyChangeMakesTwoElementsWithTheirOwnSpans) {
  const std::wstring path = dir.Path("three.kvc");
  ASSERT_TRUE(cache->Record(path.c_str(), true));
  ExpectReadsBackWhole(path);
  KestrovTools::kvCacheReader r(path);
  ASSERT_EQ(r.GetNumElements(), 4);
  std::vector<std::wstring> names;
  r.GetElementNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"B", L"C", L"C"}));
  EXPECT_EQ(r.GetNodeData()->nodes[2].vertexCount, 8);
  EXPECT_EQ(r.GetNodeData()->nodes[3].vertexCount, 12);
  ASSERT_TRUE(r.PreloadAllSamples());
  for (int k : {0, 49, 50, 100}) {
    EXPECT_EQ(r.Sample(k, 2)->visible, k <= 49) << k;
    EXPECT_EQ(r.Sample(k, 3)->visible, k >= 50) << k;
    EXPECT_TRUE(r.Sample(k, 0)->visible) << k;
  }
  EXPECT_TRUE(r.HasVisibility());
  EXPECT_EQ(pb->GetStr(pb_fileName), MSTR(path));
  EXPECT_EQ(pb->Count(pb_nodes), 3);  // the list is kept when recClearNodeList is off
}

TEST_F(ThreeBoxes, PlaybackShowsTheRecordedNodesAtTheMappedTime) {
  ASSERT_TRUE(cache->Record(dir.Path("play.kvc").c_str(), true));
  struct Case {
    const char* name;
    int start;
    float speed;
    bool reverse;
    int inORT, outORT;
    float sceneFrame;
    float mapped;  // < 0: nothing shows
  };
  // The played frame is (scene frame - start) * speed, and reversing subtracts it from 100.
  // Out-of-range modes are 0 Hide, 1 Hold, 2 Loop and 3 Ping-Pong. At frame 130 Loop gives 130 -
  // 100 = 30 and Ping-Pong 100 - 30 = 70. Reversing comes after the out-of-range step: Loop makes
  // 30 first, then 100 - 30 = 70.
  const Case cases[] = {
      {"plain", 0, 1, false, 1, 1, 30, 30},
      {"the start delays", 10, 1, false, 1, 1, 40, 30},
      {"speed 2", 0, 2, false, 1, 1, 20, 40},
      {"half speed, between two samples", 0, 0.5f, false, 1, 1, 21, 10.5f},
      {"reversed", 0, 1, true, 1, 1, 30, 70},
      {"before the start, Hold", 10, 1, false, 1, 1, 5, 0},
      {"before the start, Hide", 10, 1, false, 0, 1, 5, -1},
      {"after the end, Hold", 0, 1, false, 1, 1, 130, 100},
      {"after the end, Loop", 0, 1, false, 1, 2, 130, 30},
      {"after the end, Ping-Pong", 0, 1, false, 1, 3, 130, 70},
      {"after the end, Hide", 0, 1, false, 1, 0, 130, -1},
      {"reversed, past its end, Loop", 0, 1, true, 1, 2, 130, 70},
      {"reversed, before its start, Hold", 20, 1, true, 1, 2, 5, 100},
  };
  for (const Case& c : cases) {
    // Each case sets all five play parameters, so none depends on what the case before it left
    // behind.
    pb->SetValue(pb_playStart, 0, c.start);
    pb->SetValue(pb_playSpeed, 0, c.speed);
    pb->SetValue(pb_playReverse, 0, int(c.reverse));
    pb->SetValue(pb_playInORT, 0, c.inORT);
    pb->SetValue(pb_playOutORT, 0, c.outORT);
    const std::vector<Point3> got = CacheVerts(cacheNode, TimeValue(c.sceneFrame * kTpf));
    // Whole frames fall on a recorded sample and get the tighter tolerance; frame 10.5 is blended
    // from two samples and is allowed ten times as much.
    if (c.mapped < 0) EXPECT_TRUE(got.empty()) << c.name;
    else ExpectSameVerts(got, Recorded(c.mapped), c.mapped == std::floor(c.mapped) ? 1e-5f : 1e-4f, c.name);
  }
}

// The unit factor applies to positions as well as sizes, so each vertex lies at exactly twice its
// recorded coordinates.
TEST_F(ThreeBoxes, ARecordedSceneReadsTheSameInBoxModeAndWithUnits) {
  ASSERT_TRUE(cache->Record(dir.Path("units.kvc").c_str(), true));
  pb->SetValue(pb_scaleUnits, 0, 2.f);
  const std::vector<Point3> scaled = CacheVerts(cacheNode, 30 * kTpf), plain = Recorded(30);
  ASSERT_EQ(scaled.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_LE(Length(scaled[i] - plain[i] * 2.f), 1e-4f) << i;
  pb->SetValue(pb_vpBoxMode, 0, 1);
  EXPECT_EQ(CacheVerts(cacheNode, 30 * kTpf).size(), 24u);  // three boxes of 8 corners, the fourth deleted
}

TEST_F(ThreeBoxes, EscDuringARecordingOverAFileKeepsItAndAFullRecordingReplacesIt) {
  a->SetMtl(kvtest::Std(L"Steel"));
  const std::wstring path = dir.Path("keep.kvc"), library = dir.Path("keep.mat");
  ASSERT_TRUE(cache->Record(path.c_str(), true));
  ExpectReadsBackWhole(path);
  const auto oldCache = Bytes(path), oldLibrary = Bytes(library);
  // Comparing two empty libraries later would prove nothing, so the first recording must have
  // written one.
  ASSERT_FALSE(oldLibrary.empty());
  const std::vector<Point3> before = CacheVerts(cacheNode, 10 * kTpf);

  // The scene is changed so that a new recording differs from the old file. Otherwise the byte
  // comparisons could not tell a kept file from a replaced one.
  AnimateOn();
  a->SetNodeTM(100 * kTpf, TransMatrix(Point3(0, 300, 0)));
  AnimateOff();
  // The key stays down until ReleaseKey, so the recording sees it whenever it checks.
  kv::PressKey(VK_ESCAPE);
  // A null path records into the file named by the fileName parameter. The call is not quiet, so
  // the absence of a message box shows that a cancel is not reported as an error.
  EXPECT_FALSE(cache->Record(nullptr, false));  // into its own file; cancelled: no box
  kv::ReleaseKey(VK_ESCAPE);
  EXPECT_TRUE(kv::MessageBoxRecords().empty());
  EXPECT_EQ(Bytes(path), oldCache);
  EXPECT_EQ(Bytes(library), oldLibrary);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(kv::ToUTF8(dir.Path("")))) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // no scratch file is left behind
  ExpectSameVerts(CacheVerts(cacheNode, 10 * kTpf), before, 0, "the old recording still plays");

  ASSERT_TRUE(cache->Record(nullptr, true));
  ExpectReadsBackWhole(path);
  EXPECT_NE(Bytes(path), oldCache);
  ExpectSameVerts(CacheVerts(cacheNode, 10 * kTpf), Recorded(10), 1e-5f, "the new recording plays");
}

// The library's name comes from the cache's full name: keep.kvc has keep.mat, but shot.abc has
// shot.abc.mat. Cutting off any extension would overwrite shot.mat, which here belongs to
// something else.
TEST_F(ThreeBoxes, TheMaterialLibraryFollowsItsCacheFile) {
  a->SetMtl(kvtest::Std(L"Steel"));
  cachetest::WriteFile(dir.Path("shot.mat"), {'k', 'e', 'e', 'p'});
  // A name that does not end in ".kvc" gets ".mat" appended for its library.
  ASSERT_TRUE(cache->Record(dir.Path("shot.abc").c_str(), true));
  ExpectReadsBackWhole(dir.Path("shot.abc"));
  EXPECT_EQ(Bytes(dir.Path("shot.mat")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  KestrovTools::MaterialLibrary lib;
  ASSERT_TRUE(KestrovTools::LoadMaterialLibrary(dir.Path("shot.abc.mat"), lib));
  ASSERT_NE(lib.FirstMaterial(), nullptr);
  EXPECT_EQ(lib.FirstMaterial()->name, L"shot");
  // Recording without a material removes the stale library of the last take.
  a->SetMtl(nullptr);
  // The same file is recorded again without a material. A library left behind would give the new
  // recording the old one's materials.
  ASSERT_TRUE(cache->Record(nullptr, true));
  EXPECT_FALSE(std::filesystem::exists(kv::ToUTF8(dir.Path("shot.abc.mat"))));
}

// With saving switched off, the material still reaches the cache's node, named after the file
// without its extension.
TEST_F(ThreeBoxes, TheRecordingsMaterialGoesToTheCacheNode) {
  a->SetMtl(kvtest::Std(L"Steel"));
  pb->SetValue(pb_recSaveMaterial, 0, 0);  // handed over from memory, nothing written
  ASSERT_TRUE(cache->Record(dir.Path("mtl.kvc").c_str(), true));
  EXPECT_FALSE(std::filesystem::exists(kv::ToUTF8(dir.Path("mtl.mat"))));
  ASSERT_NE(cacheNode->GetMtl(), nullptr);
  EXPECT_EQ(cacheNode->GetMtl()->GetName(), MSTR(L"mtl"));
}

// The script function record adds ".kvc" to the name and stays quiet on failure, whereas Record
// takes the path as given and shows a box unless told to be quiet.
TEST_F(ThreeBoxes, ScriptNamesAndTheNodeList) {
  pb->SetValue(pb_recClearNodeList, 0, 1);
  SetNodes({a, a, b});  // the same node twice is recorded once
  const MSTR target = dir.Path("take");
  EXPECT_TRUE(cache->record(target));
  ExpectReadsBackWhole(dir.Path("take.kvc"));
  KestrovTools::kvCacheReader r(dir.Path("take.kvc"));
  EXPECT_EQ(r.GetNumElements(), 2);
  EXPECT_EQ(pb->Count(pb_nodes), 0);
  EXPECT_FALSE(cache->record(target));  // the list is empty now: nothing to cache, quietly
  EXPECT_TRUE(kv::MessageBoxRecords().empty());
}

// 4800 / 7 is 685.71, and a frame is cut to 685 ticks. Frame 10 is then tick 6850, while
// multiplying first would give 48000 / 7 = 6857. Mixing the two conversions could move an
// element's first or last sample outside its visible span, so these border samples are checked.
TEST_F(CacheScene, OneTickConversionAtFrameRatesThatDoNotDivide4800) {
  SetFrameRate(7);  // 685 ticks a frame
  ip->SetAnimRange(Interval(0, 20 * 685));
  INode* box = Box(L"A", Point3());
  ChangeTopologyAt(box, 10, 3);
  INode* cacheNode = nullptr;
  kvCache_obj* cache = NewCache(&cacheNode);
  IParamBlock2* pb = cache->GetParamBlock(0);
  pb->SetValue(pb_recWriteTopology, 0, 1);
  ReferenceTarget* r = box;
  pb->Append(pb_nodes, 1, &r);
  ASSERT_TRUE(cache->Record(dir.Path("seven.kvc").c_str(), true));
  KestrovTools::kvCacheReader reader(dir.Path("seven.kvc"));
  ASSERT_EQ(reader.GetNumElements(), 2);
  ASSERT_TRUE(reader.PreloadAllSamples());
  // Each element is visible at its own first and last sample.
  EXPECT_TRUE(reader.Sample(0, 0)->visible);
  EXPECT_TRUE(reader.Sample(9, 0)->visible);
  EXPECT_FALSE(reader.Sample(10, 0)->visible);
  EXPECT_TRUE(reader.Sample(10, 1)->visible);
  EXPECT_TRUE(reader.Sample(20, 1)->visible);
}

TEST_F(CacheScene, DeformingMeshesPlayTheirShapeAtEverySample) {
  INode* box = Box(L"Grow", Point3());
  IParamBlock2* bp = box->GetObjectRef()->GetParamBlock(0);
  AnimateOn();
  // Only the height gets a key, so the vertices move while their number stays the same. The shape
  // therefore needs stored vertices per sample, not another element.
  bp->SetValue(2, 60 * kTpf, 40.f);  // height 10 at frame 0, 40 at 60, then kept
  AnimateOff();
  INode* still = Box(L"Still", Point3(30, 0, 0));
  INode* cacheNode = nullptr;
  kvCache_obj* cache = NewCache(&cacheNode);
  IParamBlock2* pb = cache->GetParamBlock(0);
  pb->SetValue(pb_recWriteDeform, 0, 1);
  pb->SetValue(pb_recEnd, 0, 100);
  // The still box is listed first on purpose: the file puts the deforming one in front whatever
  // the list order, and the expected vertices below are joined in that order.
  for (INode* n : {still, box}) {
    ReferenceTarget* r = n;
    pb->Append(pb_nodes, 1, &r);
  }
  const std::wstring path = dir.Path("grow.kvc");
  ASSERT_TRUE(cache->Record(path.c_str(), true));
  ExpectReadsBackWhole(path);
  KestrovTools::kvCacheReader r(path);
  EXPECT_EQ(r.GetVersion(), 3);
  std::vector<std::wstring> names;
  r.GetElementNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Grow", L"Still"}));  // the deforming entry comes first
  // Covers the first frame, one during the growth, the last key, the first frame after it and the
  // end of the recording.
  for (float f : {0.f, 37.f, 60.f, 61.f, 100.f}) {
    std::vector<Point3> want = WorldVerts(box, TimeValue(f * kTpf)), s = WorldVerts(still, TimeValue(f * kTpf));
    want.insert(want.end(), s.begin(), s.end());
    ExpectSameVerts(CacheVerts(cacheNode, TimeValue(f * kTpf)), want, 1e-4f, "deformed");
  }
}

// The key is down before Record starts, so the cancel comes before any file exists under the
// target name. No box appears, although the call is not quiet.
TEST_F(CacheScene, EscDuringTheDeformationAnalysisWritesNothing) {
  INode* box = Box(L"A", Point3());
  IParamBlock2* bp = box->GetObjectRef()->GetParamBlock(0);
  AnimateOn();
  bp->SetValue(2, 50 * kTpf, 40.f);
  AnimateOff();
  kvCache_obj* cache = NewCache();
  IParamBlock2* pb = cache->GetParamBlock(0);
  pb->SetValue(pb_recWriteDeform, 0, 1);
  ReferenceTarget* r = box;
  pb->Append(pb_nodes, 1, &r);
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(cache->Record(dir.Path("none.kvc").c_str(), false));
  kv::ReleaseKey(VK_ESCAPE);
  EXPECT_FALSE(std::filesystem::exists(kv::ToUTF8(dir.Path("none.kvc"))));
  EXPECT_TRUE(kv::MessageBoxRecords().empty());
}

// Three still boxes 100 units apart along x, recorded once for each test, so that trigger
// distances are easy to work out by hand. The constructor checks the recording with EXPECT because
// a fatal assertion cannot be used in a constructor.
struct Triggered : CacheScene {
  INode* cacheNode = nullptr;
  kvCache_obj* cache = nullptr;
  IParamBlock2* pb = nullptr;
  Triggered() {
    std::vector<INode*> boxes = {Box(L"A", Point3(0, 0, 0)), Box(L"B", Point3(100, 0, 0)), Box(L"C", Point3(200, 0, 0))};
    cache = NewCache(&cacheNode);
    pb = cache->GetParamBlock(0);
    for (INode* n : boxes) {
      ReferenceTarget* r = n;
      pb->Append(pb_nodes, 1, &r);
    }
    EXPECT_TRUE(cache->Record(dir.Path("trig.kvc").c_str(), true));
  }
  // Reads the cache's current state, so UpdateMesh has to run first for the time and trigger
  // settings being checked.
  const KestrovTools::ElementState& Element(int i) { return cache->State().elements[size_t(i)]; }
};

TEST_F(Triggered, AGizmoOfRadius40ActivatesEachElementWhereItFirstReachesIt) {
  // The gizmo moves from x = 0 to x = 310 over frames 0 to 100.
  AnimateOn();
  SetXFormPacket end(TransMatrix(Point3(310, 0, 0)));
  cache->Gizmo()->SetValue(100 * kTpf, &end);
  AnimateOff();
  pb->SetValue(pb_triggerMode, 0, int(kTriggerGizmo));
  // The update is at tick 8000, yet C's activation at 8259 is expected below: activation times are
  // worked out ahead for the animation, not just up to the current time.
  cache->UpdateMesh(50 * kTpf);
  ASSERT_TRUE(cache->ActivationDone());
  EXPECT_TRUE(Element(0).activated);
  EXPECT_EQ(Element(0).activationTime, 0);
  // |100 - 310 t / 16000| < 40 from t = 3097 on; |200 - ...| < 40 from 8259.
  EXPECT_EQ(Element(1).activationTime, 3097);
  EXPECT_EQ(Element(2).activationTime, 8259);
  // Tick 1600 lies before B's 3097 and C's 8259, yet all 3 * 8 = 24 vertices are there.
  EXPECT_EQ(CacheVerts(cacheNode, 10 * kTpf).size(), 24u);  // waiting elements hold their first sample
}

TEST_F(Triggered, OnlyAnOmniLightTriggers) {
  auto* spot = new GenLight(GenLight::Kind::FreeSpot);
  INode* spotNode = ip->CreateObjectNode(spot);
  // A reach of 500 would cover all three boxes, so it is the kind of light that rules the spot out
  // and not its distance.
  spot->SetAtten(0, ATTEN_END, 500);
  pb->SetValue(pb_triggerMode, 0, int(kTriggerOmni));
  pb->SetValue(pb_triggerOmni, 0, static_cast<ReferenceTarget*>(spotNode));
  cache->UpdateMesh(5 * kTpf);
  EXPECT_FALSE(cache->ActivationDone());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Element(i).activated) << i;
  EXPECT_EQ(CacheVerts(cacheNode, 5 * kTpf).size(), 24u);  // all play as without a trigger

  auto* omni = new GenLight(GenLight::Kind::Omni);
  INode* omniNode = ip->CreateObjectNode(omni);
  omniNode->SetNodeTM(0, TransMatrix(Point3(100, 0, 0)));
  // The omni stands at B's centre. A and C are 100 away, beyond its reach of 50, so B alone
  // starts.
  omni->SetAtten(0, ATTEN_END, 50);
  pb->SetValue(pb_triggerOmni, 0, static_cast<ReferenceTarget*>(omniNode));
  cache->UpdateMesh(6 * kTpf);
  EXPECT_TRUE(cache->ActivationDone());
  EXPECT_FALSE(Element(0).activated);
  EXPECT_TRUE(Element(1).activated);
  EXPECT_FALSE(Element(2).activated);
}

// RenderBegin makes the cache follow the rend switches instead of the vp ones until RenderEnd. The
// calls have to be paired: the empty viewport result below depends on the first render having
// ended.
TEST_F(Triggered, RendersUseTheRenderSwitches) {
  pb->SetValue(pb_rendBoxMode, 0, 1);
  cache->RenderBegin(0);
  EXPECT_EQ(CacheVerts(cacheNode, 0).size(), 24u);
  // Three boxes of 12 triangles each.
  EXPECT_EQ(cache->mesh.getNumFaces(), 36);
  cache->RenderEnd(0);
  pb->SetValue(pb_vpDisplayCache, 0, 0);  // the viewport shows nothing; a render still does
  EXPECT_TRUE(CacheVerts(cacheNode, 0).empty());
  cache->RenderBegin(0);
  EXPECT_EQ(CacheVerts(cacheNode, 0).size(), 24u);
  cache->RenderEnd(0);
}

}  // namespace
