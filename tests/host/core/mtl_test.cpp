// Materials: id fitting, combining, lifetime through references, undo,
// cloning and their own save/load chunks.
#include <gtest/gtest.h>

#include "host/core/hold.h"
#include "host/core/mtl.h"
#include "host/mesh/mesh.h"
#include "test_objects.h"
#include "tests/fixtures/mtl_fixture.h"

using namespace kvtest;

namespace {

// Holds one material at a time for a test: setting another in keep lets the previous one go, which
// is how the table loops clean up after each case.
struct MtlTest : ::testing::Test {
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  SingleRefMaker keep;  // holds what a test builds, so it is freed at the end
};

// Lists slot names in order, with "-" for an empty slot, so a whole material can be compared with
// one expected list.
std::vector<std::wstring> SlotNames(Mtl* m) {
  std::vector<std::wstring> out;
  for (int i = 0; i < m->NumSubMtls(); ++i) out.push_back(m->GetSubMtl(i) ? m->GetSubMtl(i)->GetName().data() : L"-");
  return out;
}

TEST_F(MtlTest, FaceIdsAreFittedToTheMaterialsSlots) {
  struct Case {
    const char* what;
    int slots;  // -1 no material, 0 a standard material, else a multi material with this many slots
    std::vector<MtlID> ids, fitted;
  };
  const Case cases[] = {
      {"no material leaves ids alone", -1, {0, 5, 40}, {0, 5, 40}},
      {"a plain material counts as one", 0, {0, 5, 40}, {0, 0, 0}},
      {"three slots: modulo three", 3, {0, 2, 3, 7, 65535}, {0, 2, 0, 1, 0}},
      {"one slot", 1, {4, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    // The cast gives the branches of the conditional a common type; StdMat and MultiMtl pointers
    // do not convert to each other.
    Mtl* m = c.slots < 0 ? nullptr : c.slots == 0 ? static_cast<Mtl*>(Std(L"s")) : Multi(L"m", c.slots);
    keep.SetRef(m);
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.setNumFaces(int(c.ids.size()));
    for (size_t f = 0; f < c.ids.size(); ++f) {
      // The faces may share their three vertices, since only the ids are looked at.
      mesh.faces[f].setVerts(0, 1, 2);
      mesh.setFaceMtlIndex(int(f), c.ids[f]);
    }
    // With three slots, 7 becomes 7 % 3 = 1 and 65535 = 3 * 21845 becomes 0. Without a material
    // there is nothing to fit to, and the ids stay.
    FitMeshIDsToMaterial(mesh, m);
    std::vector<MtlID> got;
    for (int f = 0; f < mesh.getNumFaces(); ++f) got.push_back(mesh.getFaceMtlIndex(f));
    EXPECT_EQ(got, c.fitted) << c.what;
    EXPECT_EQ(NumMtlIDs(m), c.slots <= 0 ? 1 : c.slots) << c.what;
  }
  // A multi material without slots tells no ids apart either.
  MultiMtl* empty = NewDefaultMultiMtl();
  keep.SetRef(empty);
  // Zero slots cannot be used as a modulus, so the id falls back to 0.
  EXPECT_EQ(FitMtlID(9, empty), 0);
}

TEST_F(MtlTest, CombiningPutsTheFirstMaterialsSlotsFirst) {
  struct Case {
    const char* what;
    int slots1, slots2;  // 0: a standard material
    std::vector<std::wstring> slots;
    int offset;
  };
  const Case cases[] = {
      {"two plain materials", 0, 0, {L"A", L"B"}, 1},
      {"multi then plain", 3, 0, {L"A.0", L"A.1", L"A.2", L"B"}, 3},
      {"plain then multi", 0, 2, {L"A", L"B.0", L"B.1"}, 1},
      {"multi then multi", 2, 3, {L"A.0", L"A.1", L"B.0", L"B.1", L"B.2"}, 2},
  };
  for (const Case& c : cases) {
    Mtl* a = c.slots1 ? static_cast<Mtl*>(Multi(L"A", c.slots1)) : Std(L"A");
    Mtl* b = c.slots2 ? static_cast<Mtl*>(Multi(L"B", c.slots2)) : Std(L"B");
    // These hold the originals on their own, so a and b stay usable for the checks after
    // combining, whatever the combined material refers to.
    SingleRefMaker keepA, keepB;
    keepA.SetRef(a);
    keepB.SetRef(b);
    // Starts at a value that is not a valid offset, so a call that leaves it alone is noticed.
    int offset = -1;
    Mtl* m = CombineMaterials(a, b, offset);
    keep.SetRef(m);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(m->SuperClassID(), MATERIAL_CLASS_ID);
    EXPECT_EQ(m->ClassID(), multiMtlClassID);
    EXPECT_EQ(SlotNames(m), c.slots) << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
    // The offset is what must be added to the second material's ids. With two and three slots, id
    // 1 of B becomes 2 + 1 = 3, and slot 3 is B.1.
    EXPECT_EQ(offset, NumMtlIDs(a));
    auto* multi = static_cast<MultiMtl*>(m);
    // Slot ids equal slot positions, so a shifted face id finds its slot by either.
    for (int i = 0; i < multi->NumSubMtls(); ++i) EXPECT_EQ(multi->GetSubMtlID(i), i) << c.what;
    // The originals are shared, not copied, and stay as they were.
    EXPECT_EQ(m->GetSubMtl(offset), c.slots2 ? b->GetSubMtl(0) : b);
    EXPECT_EQ(NumMtlIDs(b), c.slots2 ? c.slots2 : 1);
  }
}

TEST_F(MtlTest, CombiningWithAMissingMaterialGivesTheOther) {
  Mtl* a = Std(L"A");
  keep.SetRef(a);
  int offset = -1;
  // The material itself comes back, not a new multi material around it. No ids need shifting, so
  // the offset is 0.
  EXPECT_EQ(CombineMaterials(a, nullptr, offset), a);
  EXPECT_EQ(offset, 0);
  offset = -1;
  EXPECT_EQ(CombineMaterials(nullptr, a, offset), a);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(CombineMaterials(nullptr, nullptr, offset), nullptr);
}

TEST_F(MtlTest, ANodeKeepsItsMaterialAliveAndLetsItGo) {
  long live = Animatable::LiveCount();
  INode* a = ip->CreateObjectNode(new PointsObject());
  INode* b = ip->CreateObjectNode(new PointsObject());
  // Counted after the nodes exist, so the next difference is due to the material alone.
  long withNodes = Animatable::LiveCount();
  MultiMtl* m = Multi(L"M", 2);  // itself and two sub-materials
  a->SetMtl(m);
  b->SetMtl(m);
  EXPECT_EQ(Animatable::LiveCount(), withNodes + 3);
  EXPECT_EQ(a->GetMtl(), m);
  // The material is reference 3 of a node, and the sub-anim name uses the same index.
  EXPECT_EQ(a->GetReference(3), m);
  EXPECT_EQ(a->SubAnimName(3), MSTR(L"Material"));
  ip->DeleteNode(a);
  ASSERT_EQ(b->GetMtl(), m);  // still used by b
  EXPECT_EQ(m->GetSubMtl(1)->GetName(), MSTR(L"M.1"));
  long withOneNode = Animatable::LiveCount();
  b->SetMtl(Std(L"S"));  // the multi material and its slots go
  // The multi material and its two sub-materials go, and one standard material comes.
  EXPECT_EQ(Animatable::LiveCount(), withOneNode - 3 + 1);
  ip->DeleteNode(b);
  EXPECT_EQ(Animatable::LiveCount(), live);
}

TEST_F(MtlTest, DeletingAMaterialEmptiesWhatUsedIt) {
  INode* n = ip->CreateObjectNode(new PointsObject());
  MultiMtl* multi = Multi(L"M", 1);
  n->SetMtl(multi);
  Mtl* sub = multi->GetSubMtl(0);
  // Deleting a material in use clears the references to it. The slot stays and becomes empty, so
  // the slot count is still 1.
  sub->DeleteMe();
  EXPECT_EQ(multi->GetSubMtl(0), nullptr);
  EXPECT_EQ(multi->NumSubMtls(), 1);
  multi->DeleteMe();
  EXPECT_EQ(n->GetMtl(), nullptr);
}

TEST_F(MtlTest, SettingANodesMaterialIsUndone) {
  INode* n = ip->CreateObjectNode(new PointsObject());
  StdMat* first = Std(L"First");
  n->SetMtl(first);
  // Counted with only First made; after the reset at the end the count has to be the same again.
  long live = Animatable::LiveCount();
  theHold.Begin();
  n->SetMtl(Std(L"Second"));
  theHold.Accept(L"Material");
  Mtl* second = n->GetMtl();
  ASSERT_NE(second, first);
  EXPECT_EQ(first->GetName(), MSTR(L"First"));  // kept alive by the undo record
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(n->GetMtl(), first);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(n->GetMtl(), second);
  // After this only the redo side still refers to Second, so the reset below can free it.
  ASSERT_TRUE(theHold.Undo());
  theHold.Reset();  // the record goes, and with it the material nobody uses
  EXPECT_EQ(n->GetMtl(), first);
  EXPECT_EQ(Animatable::LiveCount(), live);
}

TEST_F(MtlTest, MaterialEditsAreUndone) {
  MultiMtl* m = Multi(L"M", 3);
  keep.SetRef(m);
  // A plain pointer with no reference of its own: the undo record keeps the material alive once
  // its slot is dropped.
  Mtl* last = m->GetSubMtl(2);
  theHold.Begin();
  m->SetName(L"Renamed");
  m->SetDiffuse(Color(1, 0, 0));
  m->SetSubMtlID(0, 7);
  m->SetNumSubMtls(2);  // drops the third slot's material
  // Growing again does not bring the dropped material back: slots 2 and 3 are empty, and slot 2
  // has its own index as id.
  m->SetNumSubMtls(4);
  theHold.Accept(L"Edit");
  EXPECT_EQ(SlotNames(m), (std::vector<std::wstring>{L"M.0", L"M.1", L"-", L"-"}));
  EXPECT_EQ(m->GetSubMtlID(0), 7);
  EXPECT_EQ(m->GetSubMtlID(2), 2);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(m->GetName(), MSTR(L"M"));
  EXPECT_EQ(m->GetDiffuse(), Color(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(m->GetSubMtlID(0), 0);
  ASSERT_EQ(m->NumSubMtls(), 3);
  // Undo puts the same object back, not a copy of it.
  EXPECT_EQ(m->GetSubMtl(2), last);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(m->GetName(), MSTR(L"Renamed"));
  EXPECT_EQ(m->NumSubMtls(), 4);
  EXPECT_EQ(m->GetSubMtl(2), nullptr);
}

TEST_F(MtlTest, MaterialsNeverContainThemselves) {
  MultiMtl* outer = Multi(L"Outer", 1);
  MultiMtl* inner = Multi(L"Inner", 1);
  keep.SetRef(outer);
  outer->SetSubMtl(0, inner);
  // Outer already contains Inner, so this would close a loop over two levels; the next line tries
  // the direct one.
  inner->SetSubMtl(0, outer);  // refused: a loop
  outer->SetSubMtl(0, outer);  // refused
  EXPECT_EQ(outer->GetSubMtl(0), inner);
  EXPECT_NE(inner->GetSubMtl(0), outer);
  // An index beyond the slots does not make the material grow.
  outer->SetSubMtl(5, inner);  // out of range: nothing
  EXPECT_EQ(outer->NumSubMtls(), 1);
}

TEST_F(MtlTest, CloningCopiesSharedSubMaterialsOnce) {
  MultiMtl* m = Multi(L"M", 2);
  // Both slots now refer to one sub-material, which the clone has to reproduce.
  m->SetSubMtl(1, m->GetSubMtl(0));
  m->SetSubMtlID(1, 9);
  m->SetDiffuse(Color(0, 1, 0));
  keep.SetRef(m);
  auto* copy = static_cast<MultiMtl*>(CloneRefHierarchy(m));
  SingleRefMaker keepCopy;
  keepCopy.SetRef(copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), MSTR(L"M"));
  EXPECT_EQ(copy->GetDiffuse(), Color(0, 1, 0));
  ASSERT_EQ(copy->NumSubMtls(), 2);
  EXPECT_NE(copy->GetSubMtl(0), m->GetSubMtl(0));
  // The copy has one new sub-material in both slots. Copying slot by slot would give two and lose
  // the sharing.
  EXPECT_EQ(copy->GetSubMtl(0), copy->GetSubMtl(1));
  EXPECT_EQ(copy->GetSubMtlID(1), 9);
}

TEST_F(MtlTest, OwnChunksLoadBackAndDamageIsRefused) {
  // The name has a letter outside ASCII, so the text must survive the trip through bytes.
  MultiMtl* m = Multi(L"Mé", 2);
  m->SetDiffuse(Color(0.25f, 0.5f, 1));
  // Slot 1 would have id 1 by default, so 12 can only come from the data.
  m->SetSubMtlID(1, 12);
  keep.SetRef(m);
  ISave s;
  ASSERT_EQ(m->Save(&s), IO_OK);
  MultiMtl* back = NewDefaultMultiMtl();
  SingleRefMaker keepBack;
  keepBack.SetRef(back);
  ILoad l(s.Bytes());
  ASSERT_EQ(back->Load(&l), IO_OK);
  EXPECT_EQ(back->GetName(), MSTR(L"Mé"));
  EXPECT_EQ(back->GetDiffuse(), Color(0.25f, 0.5f, 1));
  ASSERT_EQ(back->NumSubMtls(), 2);  // slots come back empty: the scene file links them
  EXPECT_EQ(back->GetSubMtlID(1), 12);
  EXPECT_EQ(back->GetSubMtl(0), nullptr);
  // Cut anywhere, the data is refused or read short; never a crash.
  const std::vector<uint8_t> bytes = s.Bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    MultiMtl* part = NewDefaultMultiMtl();
    SingleRefMaker keepPart;
    keepPart.SetRef(part);
    ILoad pl(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    // A cut may still load successfully, and then the material may have at most the two slots that
    // were saved; a slot count misread from damaged data would exceed that.
    if (part->Load(&pl) == IO_OK) { EXPECT_LE(part->NumSubMtls(), 2); }
  }
}

}  // namespace
