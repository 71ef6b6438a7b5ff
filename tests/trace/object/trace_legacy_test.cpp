// Scenes saved with the trace object's older (version 0) block load with
// their values in the current block.
#include "host/core/control.h"
#include "host/core/iparamb.h"
#include "host/kvhost/scene_file.h"
#include "trace/object/trace_pblock.h"
#include "trace_scene_fixture.h"

namespace {

using namespace trace;
using kvtest::TraceScene;

int LegacyIndex(int id) {
  const auto layout = LegacyTraceLayout();
  for (size_t i = 0; i < layout.size(); ++i)
    if (int(layout[i].id) == id) return int(i);
  return -1;
}

// A trace object whose reference 0 holds a version-0 block, saved and loaded
// again; the loaded object. (The slot takes the older block only while its
// conversion waits, as when the object has just been loaded.)
kvTrace_obj* SaveAndLoad(IParamBlock* old, INode*& node) {
  auto* made = new kvTrace_obj(TRUE);
  {
    ILoad loading({});
    made->Load(&loading);
    EXPECT_EQ(made->ReplaceReference(0, old), REF_SUCCEED);
  }
  EXPECT_EQ(made->pblock2, nullptr);
  GetCOREInterface()->CreateObjectNode(made, L"Old trace");
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(kvhost::SaveSceneBytes(bytes, error)) << error;
  GetCOREInterface()->ResetScene();
  EXPECT_TRUE(kvhost::LoadSceneBytes(bytes, error)) << error;
  node = GetCOREInterface()->GetINodeByName(L"Old trace");
  return node ? dynamic_cast<kvTrace_obj*>(node->GetObjectRef()) : nullptr;
}

TEST(TraceLegacyLayout, FiftyFourParametersWithTheirIds) {
  const auto layout = LegacyTraceLayout();
  ASSERT_EQ(layout.size(), 54u);
  EXPECT_EQ(LegacyIndex(48), 47);
  for (int id : {1, 49, 56}) EXPECT_EQ(LegacyIndex(id), -1) << id;
  EXPECT_EQ(layout[2].type, TYPE_RGBA);
  EXPECT_TRUE(layout[2].animatable);
  EXPECT_EQ(layout[LegacyIndex(8)].type, TYPE_BOOL);
  EXPECT_TRUE(layout[LegacyIndex(8)].animatable);
  EXPECT_EQ(layout[LegacyIndex(33)].type, TYPE_INT);
  EXPECT_FALSE(layout[LegacyIndex(33)].animatable);
  EXPECT_EQ(LegacyTraceVersions()[0].version, 0u);
}

TEST_F(TraceScene, VersionZeroSceneLoadsIntoTheCurrentBlock) {
  const auto layout = LegacyTraceLayout();
  IParamBlock* old = CreateParameterBlock(layout.data(), int(layout.size()), 0);
  old->SetValue(LegacyIndex(kWidth), 0, 12.f);
  old->SetValue(LegacyIndex(kLength), 0, 7.f);
  old->SetValue(LegacyIndex(kSeed), 0, 777);
  old->SetValue(LegacyIndex(kAutoUpdate), 0, 0);
  old->SetValue(LegacyIndex(kColor), 0, Color(0.2f, 0.4f, 0.6f));
  old->SetValue(LegacyIndex(kTexmapWidth), 0, 64);
  old->SetValue(LegacyIndex(kShellMapSize), 0, 2.5f);
  old->SetValue(LegacyIndex(kTexmapSize), 0, 250.f);
  old->SetValue(LegacyIndex(48), 0, 5.f);  // a parameter the current block no longer has
  // Animated in both blocks: the animation comes along.
  Control* threshold = NewDefaultFloatController();
  ASSERT_TRUE(old->SetController(LegacyIndex(kColorThresholdV), threshold));
  AnimateOn();
  float v = 0.1f;
  threshold->SetValue(0, &v);
  v = 0.9f;
  threshold->SetValue(4800, &v);
  AnimateOff();
  // Animated in the old block only: its value at frame 0.
  Control* extend = NewDefaultFloatController();
  ASSERT_TRUE(old->SetController(LegacyIndex(kExtend), extend));
  v = 1.f;
  extend->SetValue(0, &v);

  INode* loadedNode = nullptr;
  kvTrace_obj* loaded = SaveAndLoad(old, loadedNode);
  ASSERT_NE(loaded, nullptr);
  IParamBlock2* p = loaded->pblock2;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetDesc(), TraceBlockDesc());
  EXPECT_EQ(dynamic_cast<IParamBlock*>(loaded->GetReference(0)), nullptr);
  EXPECT_FLOAT_EQ(p->GetFloat(kWidth), 12.f);
  EXPECT_FLOAT_EQ(p->GetFloat(kLength), 7.f);
  EXPECT_EQ(p->GetInt(kSeed), 777);
  EXPECT_EQ(p->GetInt(kAutoUpdate), 0);
  EXPECT_EQ(p->GetColor(kColor), Color(0.2f, 0.4f, 0.6f));
  EXPECT_EQ(p->GetInt(kTexmapWidth), 64);
  EXPECT_FLOAT_EQ(p->GetFloat(kShellMapSize), 2.5f);
  EXPECT_TRUE(p->IsAnimated(kColorThresholdV));
  EXPECT_FLOAT_EQ(p->GetFloat(kColorThresholdV, 4800), 0.9f);
  EXPECT_EQ(p->GetInt(kExtend), 1);
  EXPECT_EQ(p->GetController(kExtend), nullptr);
  // Only in the current block: their defaults.
  EXPECT_EQ(p->GetBitmap(kBitmap), nullptr);
  EXPECT_EQ(p->GetTexmap(kTextureMap), nullptr);
  EXPECT_EQ(p->GetInt(kOptimizeRemoveCollinear), 1);
  // Loading keeps the saved texture-map size; the converted object builds.
  EXPECT_FLOAT_EQ(p->GetFloat(kTexmapSize), 250.f);
  p->SetValue(kAutoUpdate, 0, 1);
  loadedNode->EvalWorldState(0);
  EXPECT_EQ(loaded->mesh.getNumFaces(), 2);
  EXPECT_FLOAT_EQ(loaded->mesh.getBoundingBox().pmax.x, 6.f);
}

TEST_F(TraceScene, OnlyAWaitingConversionTakesAnOlderBlock) {
  const auto layout = LegacyTraceLayout();
  IParamBlock* old = CreateParameterBlock(layout.data(), int(layout.size()), 0);
  old->SetRefRoot(true);  // kept while nothing refers to it
  EXPECT_EQ(obj->ReplaceReference(0, old), REF_FAIL);
  EXPECT_EQ(obj->pblock2->GetDesc(), TraceBlockDesc());
  {
    ILoad loading({});
    obj->Load(&loading);
    auto* other = new kvTrace_obj(TRUE);
    EXPECT_EQ(other->ReplaceReference(0, old), REF_FAIL);  // waited for in another object only
    other->DeleteMe();
  }
  EXPECT_EQ(obj->ReplaceReference(0, old), REF_FAIL);  // no longer waited for
  old->SetRefRoot(false);
  old->MaybeAutoDelete();
}

TEST_F(TraceScene, AnOlderBlockOfAnUnknownVersionIsLeftAsItIs) {
  const auto layout = LegacyTraceLayout();
  INode* loadedNode = nullptr;
  kvTrace_obj* loaded = SaveAndLoad(CreateParameterBlock(layout.data(), int(layout.size()), 9), loadedNode);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pblock2, nullptr);
  EXPECT_NE(dynamic_cast<IParamBlock*>(loaded->GetReference(0)), nullptr);
  loadedNode->EvalWorldState(0);  // builds nothing, and does not fail
  EXPECT_EQ(loaded->mesh.getNumFaces(), 0);
}

}  // namespace
