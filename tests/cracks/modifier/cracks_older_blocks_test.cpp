// Scenes saved with the cracks modifier's older blocks (version 0 without
// hideEdges, version 1 with it) load with their values in the current block.
#include <gtest/gtest.h>

#include "cracks/modifier/cracks_classdesc.h"
#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/cracks_pblock.h"
#include "cracks/modifier/cracks_strings.h"
#include "cracks/modifier/kv_cracks_mod.h"
#include "host/core/classdirectory.h"
#include "host/core/coreclasses.h"
#include "host/core/hold.h"
#include "host/core/iparamb.h"
#include "host/kvhost/scene_file.h"
#include "host/mesh/triobject.h"

namespace {

using namespace cracks;

// Puts parameter blocks in the layouts of versions 0 and 1 through a scene save and load on a
// modifier, then compares what arrives in the modifier's current block. The test parameter is the
// version and also the index into OlderCracksVersions(). The fixture supplies the module handle
// and the registered classes, and SaveAndLoad hands the block to a modifier and returns the one
// read back from the bytes. The last test runs on the same fixture as a plain TEST_F, so it must
// not call GetParam().
struct OlderBlocks : ::testing::TestWithParam<int> {
  HINSTANCE module = kv::CreateModuleHandle(CracksResources());
  OlderBlocks() {
    SetModuleInstance(module);
    RegisterCoreClasses();
    // The fixture is constructed anew for each test while the directory lives as long as the
    // process, so the class is added only if an earlier test has not done so.
    if (!ClassDirectory::Instance().FindByClassID(kCracksClassID)) ClassDirectory::Instance().Add(GetCracksDesc());
  }
  ~OlderBlocks() override {
    // The scene and the undo records go first, while the module handle still exists; the handle is
    // destroyed last, once it is no longer the current instance.
    GetCOREInterface()->ResetScene();
    theHold.Reset();
    SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }
};

// A modifier whose block slot holds the older block (as just after its
// Load), on a node's stack, saved and loaded again: the loaded modifier.
kvCracks_mod* SaveAndLoad(IParamBlock* old) {
  auto* mod = new kvCracks_mod();
  {
    // The swap is made inside the scope of this load. With no load under way the same call returns
    // REF_FAIL, as the last test checks.
    ILoad loading({});
    mod->Load(&loading);
    EXPECT_EQ(mod->ReplaceReference(kRefBlock, old), REF_SUCCEED);
  }
  // A null pblock shows that the older block has not been converted yet, so the scene is saved
  // with the older layout in the slot.
  EXPECT_EQ(mod->pblock, nullptr);
  IDerivedObject* dobj = CreateDerivedObject(CreateNewTriObject());
  dobj->AddModifier(mod);
  GetCOREInterface()->CreateObjectNode(dobj, L"Old cracks");
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(kvhost::SaveSceneBytes(bytes, error)) << error;
  // Emptying the scene makes sure that the lookup by name below finds the loaded node and not the
  // one built here.
  GetCOREInterface()->ResetScene();
  EXPECT_TRUE(kvhost::LoadSceneBytes(bytes, error)) << error;
  INode* node = GetCOREInterface()->GetINodeByName(L"Old cracks");
  auto* loaded = node ? dynamic_cast<IDerivedObject*>(node->GetObjectRef()) : nullptr;
  return loaded ? dynamic_cast<kvCracks_mod*>(loaded->GetModifier(0)) : nullptr;
}

TEST_P(OlderBlocks, LoadWithTheirValuesCarriedOver) {
  const int version = GetParam();
  const ParamVersionDesc& layout = OlderCracksVersions()[version];
  // The version doubles as the table index, so an entry out of place would test the wrong layout.
  // The counts differ by hideEdges alone.
  ASSERT_EQ(layout.version, DWORD(version));
  ASSERT_EQ(layout.count, version == 0 ? 15 : 16);
  IParamBlock* old = CreateParameterBlock(layout.desc, layout.count, layout.version);
  // Every parameter away from its default (parameter i has id i).
  old->SetValue(kRadius, 0, 7.5f);
  old->SetValue(kProbability, 0, 40.f);
  old->SetValue(kThreshold, 0, 0.2f);
  old->SetValue(kUseThreshold, 0, 0);
  old->SetValue(kOpposite, 0, 0);
  old->SetValue(kSeed, 0, 99);
  old->SetValue(kDemolitionRadius, 0, 3.f);
  old->SetValue(kStackSelection, 0, 2);
  old->SetValue(kFilterAngle, 0, 0.5f);
  old->SetValue(kWeld, 0, 1);
  old->SetValue(kWeldThreshold, 0, 0.02f);
  old->SetValue(kFaceArea, 0, 4.f);
  old->SetValue(kUseFaceArea, 0, 1);
  old->SetValue(kFrame, 0, -12);
  old->SetValue(kDetachByElement, 0, 1);
  if (version == 1) old->SetValue(kHideEdges, 0, 1);
  // An animated radius comes along with its keys.
  Control* radius = NewDefaultFloatController();
  ASSERT_TRUE(old->SetController(kRadius, radius));
  // With animation on, the two calls leave keys of 2 at time 0 and 6 at time 4800. These are the
  // radius values checked after loading, not the constant 7.5 set earlier.
  AnimateOn();
  float v = 2.f;
  radius->SetValue(0, &v);
  v = 6.f;
  radius->SetValue(4800, &v);
  AnimateOff();

  kvCracks_mod* mod = SaveAndLoad(old);
  ASSERT_NE(mod, nullptr);
  IParamBlock2* p = mod->pblock;
  ASSERT_NE(p, nullptr);
  // Comparing the descriptor tells the current block from an older one that merely holds the same
  // values.
  EXPECT_EQ(p->GetDesc(), CracksBlockDesc());
  EXPECT_TRUE(p->IsAnimated(kRadius));
  EXPECT_FLOAT_EQ(p->GetFloat(kRadius, 0), 2.f);
  EXPECT_FLOAT_EQ(p->GetFloat(kRadius, 4800), 6.f);
  EXPECT_FLOAT_EQ(p->GetFloat(kProbability), 40.f);
  EXPECT_FLOAT_EQ(p->GetFloat(kThreshold), 0.2f);
  EXPECT_EQ(p->GetInt(kUseThreshold), 0);
  EXPECT_EQ(p->GetInt(kOpposite), 0);
  EXPECT_EQ(p->GetInt(kSeed), 99);
  EXPECT_FLOAT_EQ(p->GetFloat(kDemolitionRadius), 3.f);
  EXPECT_EQ(p->GetInt(kStackSelection), 2);
  EXPECT_FLOAT_EQ(p->GetFloat(kFilterAngle), 0.5f);
  EXPECT_EQ(p->GetInt(kWeld), 1);
  EXPECT_FLOAT_EQ(p->GetFloat(kWeldThreshold), 0.02f);
  EXPECT_FLOAT_EQ(p->GetFloat(kFaceArea), 4.f);
  EXPECT_EQ(p->GetInt(kUseFaceArea), 1);
  EXPECT_EQ(p->GetInt(kFrame), -12);
  EXPECT_EQ(p->GetInt(kDetachByElement), 1);
  // Version 0 had no hideEdges: it takes its default.
  EXPECT_EQ(p->GetInt(kHideEdges), version == 1 ? 1 : 0);
  // The converted modifier works: its stack evaluates.
  EXPECT_NE(GetCOREInterface()->GetINodeByName(L"Old cracks")->EvalWorldState(0).obj, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderBlocks, ::testing::Values(0, 1),
                         [](const auto& i) { return "version" + std::to_string(i.param); });

TEST_F(OlderBlocks, TheBlockSlotTakesAnOlderBlockOnlyWhileLoading) {
  const ParamVersionDesc& layout = OlderCracksVersions()[1];
  IParamBlock* old = CreateParameterBlock(layout.desc, layout.count, layout.version);
  // The block is marked as a reference root and the modifier pinned while the refused calls run.
  // Both are undone at the end, the block's flag before MaybeAutoDelete.
  old->SetRefRoot(true);
  auto* mod = new kvCracks_mod();
  mod->Pin();
  EXPECT_EQ(mod->ReplaceReference(kRefBlock, old), REF_FAIL);
  // A refused replacement leaves the modifier's own block in its slot.
  EXPECT_NE(mod->pblock, nullptr);
  // Nor a controller of another kind the centre.
  Control* scale = NewDefaultScaleController();
  EXPECT_EQ(mod->ReplaceReference(kRefCenter, scale), REF_FAIL);
  scale->MaybeAutoDelete();
  mod->Unpin();
  old->SetRefRoot(false);
  old->MaybeAutoDelete();
}

}  // namespace
