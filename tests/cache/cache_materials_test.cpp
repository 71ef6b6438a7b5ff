// The writer's material step: node materials combined into one, mesh ids
// fitted and shifted in the file, the combined material named after the file
// and saved as the library beside it.
#include <gtest/gtest.h>

#include <map>

#include "cache/engine/cache_reader.h"
#include "cache/engine/cache_writer.h"
#include "cache/engine/material_convert.h"
#include "cache_test_util.h"
#include "host/core/hold.h"
#include "host/core/interface.h"
#include "tests/fixtures/mtl_fixture.h"

using namespace KestrovTools;
using namespace cachetest;
using kvtest::Multi;
using kvtest::Std;

namespace {

// Each test works on the one global host scene. The destructor body resets it before the member
// keep is destroyed, so materials held there outlive the nodes that used them.
struct CacheMaterials : ::testing::Test {
  Interface* ip = GetCOREInterface();
  SingleRefMaker keep;  // the materials a test builds before nodes use them
  ~CacheMaterials() override { ip->ResetScene(); }

};

// Three faces with material ids 0, 1 and 5.
CacheMesh ThreeFaces() {
  CacheMesh m = Triangle();
  // The added faces copy the triangle's only face, so the three differ in nothing but their
  // material id.
  m.faces.resize(3, m.faces[0]);
  m.faces[0].materialID = 0;
  m.faces[1].materialID = 1;
  m.faces[2].materialID = 5;
  return m;
}

// A material without sub-materials answers with its own name, so one list can describe a standard
// material and a combined one alike. The slots are dereferenced, so this is only for materials
// without empty slots.
std::vector<std::wstring> SlotNames(Mtl* m) {
  std::vector<std::wstring> out;
  if (m->NumSubMtls() == 0) return {m->GetName().data()};
  for (int i = 0; i < m->NumSubMtls(); ++i) out.push_back(m->GetSubMtl(i)->GetName().data());
  return out;
}

}  // namespace

TEST_F(CacheMaterials, NodeMaterialsAreCombinedAndIdsShiftedInTheFile) {
  struct Case {
    const char* what;
    std::string materials;  // per node: '-' none, 'A' or 'B' standard, 'M' multi with slots M.0 and M.1
    std::vector<int> offsets;
    std::vector<std::vector<uint16_t>> ids;  // per node, as in the file
    std::vector<std::wstring> slots;         // of the combined material; empty: none
  };
  // What ids 0, 1 and 5 become for each kind of node. Without a material they stay as they are, a
  // standard material sends all to 0, and in a material with two slots the 5 lands on 1.
  const std::vector<uint16_t> raw = {0, 1, 5}, plain = {0, 0, 0}, multi = {0, 1, 1};
  // The list is taken by value so the three constants above stay unchanged between cases. The sum
  // is an int by promotion, hence the cast back.
  auto shifted = [](std::vector<uint16_t> v, uint16_t by) {
    for (uint16_t& id : v) id = uint16_t(id + by);
    return v;
  };
  // An offset is the number of slots already taken when the node's material is merged. In "AAM"
  // the second A reuses offset 0, and M starts after A's one slot, so its ids 0, 1, 1 become 1, 2,
  // 2. In "ABA" the last A follows a different material and gets a third slot at offset 2.
  const Case cases[] = {
      {"the same material twice keeps offset 0; another is merged", "AAM", {0, 0, 1},
       {plain, plain, shifted(multi, 1)}, {L"A", L"M.0", L"M.1"}},
      {"nodes without material are skipped", "-A-B", {0, 0, 0, 1}, {raw, plain, raw, shifted(plain, 1)}, {L"A", L"B"}},
      {"a multi material first", "MA", {0, 2}, {multi, shifted(plain, 2)}, {L"M.0", L"M.1", L"A"}},
      {"one material is the combined material itself", "M", {0}, {multi}, {L"M.0", L"M.1"}},
      {"the first material again, after another, is merged again", "ABA", {0, 1, 2},
       {plain, shifted(plain, 1), shifted(plain, 2)}, {L"A", L"B", L"A"}},
      {"no materials at all", "--", {0, 0}, {raw, raw}, {}},
  };
  for (const Case& c : cases) {
    // The materials are built anew for each case, since the scene reset at the end of the loop
    // drops the nodes holding them.
    std::map<char, Mtl*> mtls = {{'A', Std(L"A")}, {'B', Std(L"B")}, {'M', Multi(L"M", 2)}};
    TempDir dir;
    kvCacheWriter w(dir.Path("shot.kvc"), Matrix3(), Interval(0, 0), 1);
    for (size_t i = 0; i < c.materials.size(); ++i) {
      INode* node = ip->CreateObjectNode(nullptr, (L"n" + std::to_wstring(i)).c_str());
      if (c.materials[i] != '-') node->SetMtl(mtls[c.materials[i]]);
      // The Snapshot helper fills in only name, mesh and sample function, so the link to the node
      // that carries the material is set by hand.
      NodeSnapshot s = Snapshot(node->GetName(), ThreeFaces());
      s.node = node;
      w.AddSnapshot(std::move(s));
    }
    // A material given to no node has no holder that would free it later.
    for (auto& [key, m] : mtls)
      if (c.materials.find(key) == std::string::npos) m->DeleteMe();  // unused in this case
    ASSERT_TRUE(w.Write({})) << c.what;
    std::vector<int> offsets;
    for (const NodeSnapshot& s : w.Snapshots()) offsets.push_back(s.materialOffset);
    EXPECT_EQ(offsets, c.offsets) << c.what;
    kvCacheReader r(dir.Path("shot.kvc"));
    ASSERT_TRUE(r.IsLoaded()) << c.what;
    // Reading the ids from the file, not from the writer's snapshots, shows that the shift reached
    // the disk.
    for (size_t i = 0; i < c.ids.size(); ++i)
      EXPECT_EQ(r.GetNodeData()->nodes[i].faceMaterialIDs, c.ids[i]) << c.what << ", node " << i;
    Mtl* combined = w.GetMaterial();
    if (c.slots.empty()) {
      EXPECT_EQ(combined, nullptr) << c.what;
    } else {
      // The lines below dereference the pointer, so the test stops here on null. The fixture's
      // destructor still resets the scene then.
      ASSERT_NE(combined, nullptr) << c.what;
      EXPECT_EQ(SlotNames(combined), c.slots) << c.what;
      EXPECT_EQ(combined->GetName(), MSTR(L"shot")) << c.what;
    }
    // With a single material the scene's own one is used, and so it is also the one that now bears
    // the name "shot".
    if (c.materials == "M") {
      EXPECT_EQ(combined, mtls['M']);  // not copied
    }
    // The next case starts its node names at n0 again, so the nodes of this one have to go first.
    ip->ResetScene();
  }
}

TEST_F(CacheMaterials, TheCombinedMaterialIsNamedAfterTheFile) {
  struct Case {
    std::wstring path, name;
  };
  // Only the last extension is cut, so "take.2.kvc" keeps its ".2". A backslash separates folders
  // as well as a slash does. When nothing is left before the extension, a fixed name stands in.
  const Case cases[] = {
      {L"/records/shot.kvc", L"shot"},
      {L"take.2.kvc", L"take.2"},
      {L"/records/raw", L"raw"},
      {L"/records/.kvc", L"KV Cache"},
      {L"C:\\records\\win.kvc", L"win"},
  };
  for (const Case& c : cases) EXPECT_EQ(CacheMaterialName(c.path), c.name) << kv::ToUTF8(c.path);
  TempDir dir;
  INode* node = ip->CreateObjectNode(nullptr, L"n");
  node->SetMtl(Std(L"Mine"));
  kvCacheWriter w(dir.Path(".kvc"), Matrix3(), Interval(0, 0), 1);
  NodeSnapshot s = Snapshot(L"n", Triangle());
  s.node = node;
  w.AddSnapshot(std::move(s));
  ASSERT_TRUE(w.Write({}));
  // The node's single material is the combined one, so the fallback name can be read straight from
  // the node.
  EXPECT_EQ(node->GetMtl()->GetName(), MSTR(L"KV Cache"));
}

TEST_F(CacheMaterials, TheWriterKeepsTheCombinedMaterialWhileItLives) {
  // The baseline is taken before the keeper node and the materials exist, so all of them must be
  // gone again for the last check to hold.
  long live = Animatable::LiveCount();
  TempDir dir;
  INode* keeper = ip->CreateObjectNode(nullptr, L"keeper");
  {
    auto w = std::make_unique<kvCacheWriter>(dir.Path("k.kvc"), Matrix3(), Interval(0, 0), 1);
    for (const wchar_t* name : {L"A", L"B", L"C"}) {
      INode* node = ip->CreateObjectNode(nullptr, name);
      node->SetMtl(Std(name));
      NodeSnapshot s = Snapshot(name, Triangle());
      s.node = node;
      w->AddSnapshot(std::move(s));
    }
    ASSERT_TRUE(w->Write({}));
    Mtl* combined = w->GetMaterial();
    ASSERT_NE(combined, nullptr);
    // With the nodes gone, the combined material and its three slots live on through the writer
    // alone.
    for (const wchar_t* name : {L"A", L"B", L"C"}) ip->DeleteNode(ip->GetINodeByName(name));
    EXPECT_EQ(SlotNames(combined), (std::vector<std::wstring>{L"A", L"B", L"C"}));  // still alive
    // The node takes its own hold while the writer still has one. When the block ends and the
    // writer goes, the material must survive through the keeper.
    keeper->SetMtl(combined);  // kept past the writer
  }
  ASSERT_NE(keeper->GetMtl(), nullptr);
  EXPECT_EQ(keeper->GetMtl()->GetName(), MSTR(L"k"));
  EXPECT_EQ(keeper->GetMtl()->NumSubMtls(), 3);
  // This drops the last hold on the combined material, and its slots A, B and C go with it.
  ip->DeleteNode(keeper);
  EXPECT_EQ(Animatable::LiveCount(), live);  // the intermediate combinations went too
}

TEST_F(CacheMaterials, CombiningIsNoEditToUndo) {
  TempDir dir;
  kvCacheWriter w(dir.Path("u.kvc"), Matrix3(), Interval(0, 0), 1);
  for (const wchar_t* name : {L"A", L"B"}) {
    INode* node = ip->CreateObjectNode(nullptr, name);
    node->SetMtl(Std(name));
    NodeSnapshot s = Snapshot(name, Triangle());
    s.node = node;
    w.AddSnapshot(std::move(s));
  }
  // The hold opens only after the nodes have their materials, so those assignments cannot count as
  // undo steps and only the work of Write is measured.
  theHold.Begin();
  ASSERT_TRUE(w.Write({}));
  theHold.Accept(L"Record");
  // Accepting a hold in which nothing was recorded adds no step to the undo list.
  EXPECT_EQ(theHold.NumUndoSteps(), 0);
}

TEST_F(CacheMaterials, TheLibraryBesideTheCacheHoldsTheCombinedMaterial) {
  TempDir dir;
  const std::wstring path = dir.Path("shot.kvc");
  StdMat* a = Std(L"A", Color(1, 0, 0));
  MultiMtl* m = Multi(L"M", 2);
  m->SetSubMtl(1, nullptr);  // an empty slot travels too
  kvCacheWriter w(path, Matrix3(), Interval(0, 0), 1);
  // A comes twice in a row and shares slot 0, then M takes slots 1 and 2, which gives the combined
  // material three slots.
  for (Mtl* mtl : std::initializer_list<Mtl*>{a, a, m}) {
    INode* node = ip->CreateObjectNode(nullptr);
    node->SetMtl(mtl);
    NodeSnapshot s = Snapshot(node->GetName(), ThreeFaces());
    s.node = node;
    w.AddSnapshot(std::move(s));
  }
  ASSERT_TRUE(w.Write({}));
  MaterialLibrary lib;
  // The test converts and saves the library itself. This must come before the reader is built,
  // because the reader is asked for the material right after loading.
  lib.entries.push_back(ToCacheMaterial(w.GetMaterial()));
  ASSERT_TRUE(SaveMaterialLibrary(MaterialLibraryPath(path), lib));

  kvCacheReader r(path);
  ASSERT_TRUE(r.IsLoaded());
  const CacheMaterial* back = r.GetMaterial();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, L"shot");
  EXPECT_EQ(back->subIDs, (std::vector<int32_t>{0, 1, 2}));
  ASSERT_EQ(back->subs.size(), 3u);
  EXPECT_EQ(back->subs[0].name, L"A");
  EXPECT_EQ(back->subs[0].diffuse, Color(1, 0, 0));
  EXPECT_EQ(back->subs[1].name, L"M.0");
  // An empty slot is stored as a record with super class 0, so the slots keep their places and the
  // face ids still fit.
  EXPECT_EQ(back->subs[2].superClassID, 0u);  // the empty slot
  EXPECT_EQ(r.GetNodeData()->nodes[1].faceMaterialIDs, (std::vector<uint16_t>{0, 0, 0}));
  // M's fitted ids 0, 1, 1 are moved by its offset 1.
  EXPECT_EQ(r.GetNodeData()->nodes[2].faceMaterialIDs, (std::vector<uint16_t>{1, 2, 2}));

  // And back into a host material for the scene.
  Mtl* host = FromCacheMaterial(*back);
  // No node uses the converted material, so the fixture holds it; this also frees it when an
  // assertion below ends the test early.
  keep.SetRef(host);
  auto* multi = dynamic_cast<MultiMtl*>(host);
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->GetName(), MSTR(L"shot"));
  ASSERT_EQ(multi->NumSubMtls(), 3);
  EXPECT_EQ(multi->GetSubMtl(0)->GetName(), MSTR(L"A"));
  EXPECT_EQ(multi->GetSubMtl(0)->GetDiffuse(), Color(1, 0, 0));
  EXPECT_EQ(multi->GetSubMtl(2), nullptr);
  EXPECT_EQ(multi->GetSubMtlID(2), 2);
}

TEST_F(CacheMaterials, ConversionKeepsSlotIdsAndRefusesNonMaterials) {
  MultiMtl* m = Multi(L"M", 2);
  // Id 7 on slot 0 differs from the slot's index, so a conversion that wrote indices in place of
  // ids would fail here. Slot 1 keeps its id 1.
  m->SetSubMtlID(0, 7);
  keep.SetRef(m);
  CacheMaterial record = ToCacheMaterial(m);
  EXPECT_EQ(record.superClassID, kMaterialSuperClassID);
  // The record stores the two halves of the class id separately, and together they must give the
  // multi material's id again.
  EXPECT_EQ(Class_ID(record.classA, record.classB), multiMtlClassID);
  EXPECT_EQ(record.subIDs, (std::vector<int32_t>{7, 1}));
  SingleRefMaker keepBack;
  keepBack.SetRef(FromCacheMaterial(record));
  auto* back = dynamic_cast<MultiMtl*>(keepBack.GetRef());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetSubMtlID(0), 7);
  EXPECT_EQ(back->GetSubMtl(1)->GetName(), MSTR(L"M.1"));
  // A multi material without slots stays one.
  CacheMaterial emptyMulti{L"E", kMaterialSuperClassID, uint32_t(multiMtlClassID.PartA()),
                           uint32_t(multiMtlClassID.PartB()), {}, {}, {}};
  // Setting a new reference lets go of the earlier material, so the pointer back must not be used
  // from here on.
  keepBack.SetRef(FromCacheMaterial(emptyMulti));
  EXPECT_NE(dynamic_cast<MultiMtl*>(keepBack.GetRef()), nullptr);
  CacheMaterial texture{L"tex", 0xC10, 0, 0, {}, {}, {}};
  // A record of another super class gives null, not some default material.
  EXPECT_EQ(FromCacheMaterial(texture), nullptr);
}
