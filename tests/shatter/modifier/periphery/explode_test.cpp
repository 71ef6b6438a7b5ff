// Explode and snapshot from the modifier's buttons: what pieces are made,
// their names, where they sit in the world, their colours, the prompt
// counts, deletion of the source and undo; and the piece face sets on a
// fragmented fixture.
#include <gtest/gtest.h>

#include <cmath>

#include "../shatter_scene_fixture.h"
#include "host/win/crt.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/modifier/shatter_explode.h"
#include "tests/shatter/engine/fragmented_fixture.h"

namespace {

using namespace shatter;

// Presses the explode and snapshot buttons on a small fragmented box and examines the nodes that
// appear. ExplodeScene prepares the fragments and opens the panel, and Press wraps the parameter
// change in a hold, during which the work is done and the prompt written. The pieces are made from
// the output of the last evaluation, so a test that changes the damage or the source's transform
// evaluates before it presses. Cases in a loop first delete the pieces of the case before, as
// Pieces finds nodes by name alone. The last two tests call the face set and selection functions
// directly, without a scene.
constexpr int kFragmentGo = 1001, kLockSpin = 1012, kGlue = 1059, kDamageGo = 1076, kRandom = 1080,
              kBySize = 1082, kMinTets = 1117, kSnapshot = 1121, kExplodeGo = 1122, kSuffix = 1123,
              kExplodeGlue = 1124, kExplodeDelete = 1125, kExplodeColor = 1126, kByElements = 1160,
              kUseDamage = 1044;

// The box of the scene fixture, fragmented on 2 x 2 x 2 cubes, with the
// modifier's panel open on its node "Box001".
struct ExplodeScene : kvtest::ShatterScene {
  // The order matters: the first evaluation fits the counts, so the value 2 can only be written
  // after it. The second one builds the fragments, and the undo list is emptied last so that it
  // starts with the test's own presses.
  ExplodeScene() {
    node->SetName(L"Box001");
    Evaluate();  // fits the lattice
    Set(kLockSpin, 0);
    for (int id : {1009, 1010, 1011}) Set(id, 2);
    Set(kFragmentGo, 1);
    ip->SelectNode(node);
    ip->BeginEditing(mod);
    Evaluate();
    theHold.Reset();
  }
  // Runs also after a test that has closed the panel itself, so a second EndEditing must be
  // harmless.
  ~ExplodeScene() override { ip->EndEditing(); }
  // The button pressed as the panel does it: inside the hold of its change.
  void Press(int id) {
    theHold.Begin();
    Set(id, 1);
    theHold.Accept(L"Parameter Change");
  }
  void SetF(int id, float v) { mod->pblock->SetValue(ParamID(id), 0, v); }
  // Gives the nodes whose name starts with the prefix, in scene order, leaving out the source.
  std::vector<INode*> Pieces(const std::wstring& prefix) {
    std::vector<INode*> out;
    for (INode* n : ip->AllNodes())
      if (n != node && std::wstring(n->GetName()).starts_with(prefix)) out.push_back(n);
    return out;
  }
  // Searches backwards, so after several presses the newest temporary prompt is returned, or an
  // empty text if there was none.
  std::wstring TempPrompt() {
    for (auto it = ip->PromptHistory().rbegin(); it != ip->PromptHistory().rend(); ++it)
      if (it->kind == PromptEvent::Temp) return it->text;
    return L"";
  }
  // For pieces and snapshots, whose object is a plain TriObject. The cast is not checked.
  static Mesh& MeshOf(INode* n) { return dynamic_cast<TriObject*>(n->GetObjectRef())->mesh; }
};

TEST_F(ExplodeScene, FragmentOnlyGivesOneObjectOfTheWholeMeshInPlace) {
  Set(kByElements, 0);
  Set(kExplodeGlue, 0);
  // A copy of the output taken before the press, so the piece is compared with what it was cut
  // from.
  const Mesh out = *Data()->outputMesh;
  Press(kExplodeGo);
  EXPECT_EQ(TempPrompt(), L"Explode: success 1, failed 0");
  const std::vector<INode*> pieces = Pieces(L"Box001_s_");
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_STREQ(pieces[0]->GetName(), L"Box001_s_");
  const Mesh& piece = MeshOf(pieces[0]);
  // Without elements and with a single cluster the one piece holds every face of the output, and
  // it carries the face records along.
  ASSERT_EQ(piece.getNumFaces(), out.getNumFaces());
  ASSERT_NE(GetFaceDataChanel(const_cast<Mesh&>(piece)), nullptr);
  // The pivot is the centre of the piece's box, in the source's space.
  const Box3 box = out.getBoundingBox();
  const Point3 pivot = pieces[0]->GetNodeTM(0).GetTrans();
  EXPECT_LT(Length(pivot - (box.pmin + box.pmax) * 0.5f), 1e-4f);
  EXPECT_EQ(pieces[0]->GetCVertMode(), 0);
  EXPECT_EQ(pieces[0]->GetShadeCVerts(), 1);
  EXPECT_TRUE(Data()->outputMesh != nullptr);  // the modifier's caches stay
  EXPECT_EQ(ip->GetINodeByName(L"Box001"), node);
}

TEST_F(ExplodeScene, EveryVertexKeepsItsWorldPositionWhateverTheSourceTransform) {
  struct Case {
    const char* name;
    Matrix3 nodeTM;
    Point3 offsetPos;
    Quat offsetRot;
  };
  Matrix3 rotated = RotateXMatrix(0.7f) * RotateZMatrix(-1.2f);
  rotated.SetTrans(Point3(5, -3, 40));
  Matrix3 scaled = ScaleMatrix(Point3(2.0f, 0.5f, 3.0f));
  scaled.SetTrans(Point3(-20, 0, 1));
  // The scale differs between axes and is followed by a rotation. Together with the object offset
  // of the last row, this catches a pivot or offset applied in the wrong order.
  Matrix3 both = ScaleMatrix(Point3(1.5f, 1.5f, 0.25f)) * RotateYMatrix(2.0f) * TransMatrix(Point3(7, 8, 9));
  const Case cases[] = {
      {"translated", TransMatrix(Point3(100, -50, 25)), {0, 0, 0}, Quat()},
      {"rotated", rotated, {0, 0, 0}, Quat()},
      {"scaled", scaled, {0, 0, 0}, Quat()},
      {"scaled, rotated, with an object offset", both, Point3(3, 4, -5), Quat(AngAxis(Point3(1, 0, 0), 0.4f))},
  };
  Set(kByElements, 1);
  Set(kExplodeGlue, 0);
  for (const Case& c : cases) {
    node->SetNodeTM(0, c.nodeTM);
    node->SetObjOffsetPos(c.offsetPos);
    node->SetObjOffsetRot(c.offsetRot);
    Evaluate();
    const Mesh out = *Data()->outputMesh;
    // The object transform includes the offset, the node transform does not. Vertices are placed
    // by the former.
    const Matrix3 objectTM = node->GetObjectTM(0);
    for (INode* n : Pieces(L"Box001_s_")) ip->DeleteNode(n);
    Press(kExplodeGo);
    const std::vector<INode*> pieces = Pieces(L"Box001_s_");
    ASSERT_FALSE(pieces.empty()) << c.name;
    // Pieces take the faces in order: match them up through the face records.
    const FaceDataChanel* channel = GetFaceDataChanel(const_cast<Mesh&>(out));
    ASSERT_NE(channel, nullptr);
    size_t checked = 0;
    for (INode* p : pieces) {
      const Mesh& piece = MeshOf(p);
      const Matrix3 tm = p->GetObjectTM(0);
      const Box3 local = piece.getBoundingBox();
      EXPECT_LT(Length((local.pmin + local.pmax) * 0.5f), 1e-3f) << c.name;  // pivot at the box centre
      const FaceDataChanel* own = GetFaceDataChanel(const_cast<Mesh&>(piece));
      ASSERT_NE(own, nullptr);
      // Restarts for each piece but not for each face: a piece's faces keep the order of the
      // output, so the search only ever moves forward.
      int f = 0;
      for (int k = 0; k < piece.getNumFaces(); ++k, ++f) {
        while (f < out.getNumFaces() && !(channel->Records()[size_t(f)] == own->Records()[size_t(k)])) ++f;
        ASSERT_LT(f, out.getNumFaces()) << c.name;
        for (int j = 0; j < 3; ++j) {
          const Point3 want = out.verts[out.faces[size_t(f)].v[j]] * objectTM;
          const Point3 got = piece.verts[piece.faces[size_t(k)].v[j]] * tm;
          // The tolerance grows with the distance from the origin, as float error does: 0.001 at
          // the origin, 0.1 at a distance of 99.
          ASSERT_LT(Length(got - want), 1e-3f * (1.0f + Length(want))) << c.name << " face " << k;
        }
        ++checked;
      }
    }
    // Summed over the pieces, every output face has to be used, so none may be lost between them.
    EXPECT_EQ(checked, size_t(out.getNumFaces())) << c.name;
  }
}

TEST_F(ExplodeScene, ByElementsMakesOneObjectPerFaceConnectedGroup) {
  // Two boxes apart in one mesh: the empty tetrahedra between them split
  // the root cluster into two groups.
  Mesh second;
  BuildBoxMesh(second, 50, 30, 20);
  for (Point3& v : second.verts) v += Point3(70, 25, 0);
  kvtest::SetBoxMesh(base, Point3(0, 0, 0), Point3(30, 50, 20));
  base->mesh.Append(second);
  // The first evaluation has used up the pending reset, so it is set again by hand. Without it the
  // lattice would stay fitted to the old box.
  mod->fit.resetPending = true;  // refit the lattice to the new object
  // The mesh was changed directly, which tells nobody. The message makes the stack evaluate it
  // anew.
  base->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  Evaluate();
  Set(kExplodeGlue, 0);
  for (int byElements : {0, 1}) {
    for (INode* n : Pieces(L"Box001_s_")) ip->DeleteNode(n);
    Set(kByElements, byElements);
    Press(kExplodeGo);
    const size_t want = byElements ? 2 : 1;
    EXPECT_EQ(Pieces(L"Box001_s_").size(), want) << byElements;
    EXPECT_EQ(TempPrompt(), byElements ? L"Explode: success 2, failed 0" : L"Explode: success 1, failed 0");
  }
  const std::vector<INode*> pieces = Pieces(L"Box001_s_");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_STREQ(pieces[0]->GetName(), L"Box001_s_");
  // The first piece takes the bare suffix and numbering starts with the second, at 001.
  EXPECT_STREQ(pieces[1]->GetName(), L"Box001_s_001");
}

TEST_F(ExplodeScene, GlueBeforeExplodeClosesEachPieceUnlessTheOutputIsGluedAlready) {
  struct Case {
    int damageGo, meshGlue, explodeGlue;
    bool glued;
  };
  // mesh_glue glues the damage stage's output, never the fragments; with
  // it on the pieces come from the output as it is.
  const Case cases[] = {{0, 0, 1, true}, {0, 0, 0, false}, {0, 1, 1, false}, {1, 1, 0, true}, {1, 1, 1, true}};
  // With both damage amounts at zero, a lower face count below can only come from gluing.
  SetF(kRandom, 0);
  SetF(kBySize, 0);
  const int fragmentFaces = Data()->fragmentMesh.getNumFaces();
  for (const Case& c : cases) {
    for (INode* n : Pieces(L"Box001_s_")) ip->DeleteNode(n);
    Set(kDamageGo, c.damageGo);
    Set(kGlue, c.meshGlue);
    Set(kExplodeGlue, c.explodeGlue);
    Set(kByElements, 0);
    Evaluate();
    Press(kExplodeGo);
    const std::vector<INode*> pieces = Pieces(L"Box001_s_");
    ASSERT_EQ(pieces.size(), 1u);
    Mesh& piece = MeshOf(pieces[0]);
    // Gluing removes the inner faces between fragments, so fewer faces than the fragments have
    // means glued. In the row 0, 1, 1 the piece stays unglued: mesh_glue on turns the explode glue
    // off, and without the damage stage it glues nothing itself.
    EXPECT_EQ(piece.getNumFaces() < fragmentFaces, c.glued) << c.damageGo << c.meshGlue << c.explodeGlue;
    if (c.glued) {
      EXPECT_TRUE(kvtest::ClosedShell(piece, kvtest::AllFaces(piece)));
    }
  }
}

TEST_F(ExplodeScene, WireColoursComeFromTheFifteenBitGenerator) {
  Set(kExplodeColor, 1);
  crt_srand(1);  // the first draws are 41, 18467, 6334
  Press(kExplodeGo);
  const std::vector<INode*> pieces = Pieces(L"Box001_s_");
  ASSERT_EQ(pieces.size(), 1u);
  // The value agrees with dropping the low 7 of 15 bits from each draw: 41 gives 0, 18467 gives
  // 144 (0x90) and 6334 gives 49 (0x31). The third draw is the lowest byte, which is red in a
  // COLORREF.
  EXPECT_EQ(pieces[0]->GetWireColor(), 0x009031u);
  // Seeding again repeats the same three draws, so the function called alone must give the colour
  // the piece got.
  crt_srand(1);
  EXPECT_EQ(RandomWireColor(), 0x009031u);
  // Off: the colour is the source's (its properties are copied).
  for (INode* n : Pieces(L"Box001_s_")) ip->DeleteNode(n);
  node->SetWireColor(0x00123456);
  Set(kExplodeColor, 0);
  Press(kExplodeGo);
  EXPECT_EQ(Pieces(L"Box001_s_").at(0)->GetWireColor(), 0x00123456u);
}

TEST_F(ExplodeScene, DeleteTakesTheSourceAwayAndOneUndoBringsEverythingBack) {
  Set(kExplodeDelete, 1);
  Set(kByElements, 0);
  Set(kSuffix, 0);
  mod->pblock->SetValue(kSuffix, 0, L"_part");
  const int nodesBefore = int(ip->AllNodes().size());
  Press(kExplodeGo);
  const std::vector<INode*> pieces = Pieces(L"Box001_part");
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(ip->GetINodeByName(L"Box001"), nullptr);
  // With the source gone, the selection passes to the pieces.
  EXPECT_TRUE(pieces[0]->Selected());
  // Making the pieces, deleting the source and changing the parameter share the hold of the press,
  // so a single undo takes all of it back.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(ip->GetINodeByName(L"Box001"), node);
  EXPECT_TRUE(Pieces(L"Box001_part").empty());
  EXPECT_EQ(int(ip->AllNodes().size()), nodesBefore);
  EXPECT_EQ(Int(kExplodeGo), 0);  // the button's change went with it
  // Without delete nothing is selected or deleted.
  Set(kExplodeDelete, 0);
  // Empties the selection first, so a selected piece could only be the doing of the explode.
  ip->ClearNodeSelection();
  Press(kExplodeGo);
  EXPECT_EQ(ip->GetINodeByName(L"Box001"), node);
  EXPECT_FALSE(Pieces(L"Box001_part").at(0)->Selected());
}

TEST_F(ExplodeScene, NothingHappensOutsideAHoldOrWithTheRolloutsClosed) {
  const size_t before = ip->AllNodes().size();
  ip->ClearPromptHistory();
  Set(kExplodeGo, 1);  // a script outside an undo context
  Set(kSnapshot, 1);
  EXPECT_EQ(ip->AllNodes().size(), before);
  // Both are put back to 0, so the presses that follow are real changes. Those are inside a hold
  // but with the panel closed, which tests the other condition alone.
  Set(kExplodeGo, 0);
  Set(kSnapshot, 0);
  ip->EndEditing();
  Press(kExplodeGo);
  Press(kSnapshot);
  EXPECT_EQ(ip->AllNodes().size(), before);
  EXPECT_EQ(TempPrompt(), L"");
  IParamBlock2* pb = mod->pblock;
  int tab = 0;
  EXPECT_EQ(pb->LastNotifyParamID(tab), kSnapshot);
  PartID part = PART_ALL;
  // The block still names the snapshot button as its last change, so a message sent by hand takes
  // the same path and must be ignored quietly.
  EXPECT_EQ(mod->NotifyRefChanged(FOREVER, pb, part, REFMSG_CHANGE, TRUE), REF_DONTCARE);
}

TEST_F(ExplodeScene, DamagedClustersMakeNoObjectUnlessUsedAndEmptyOnesAreFailures) {
  Set(kMinTets, 2);
  SetF(kBySize, 0);
  SetF(kRandom, 40);
  Set(kDamageGo, 1);
  Set(kByElements, 0);
  Evaluate();
  ASSERT_EQ(mod->levelMask, 3u);
  ClusterLevel* level = Data()->clusters.root.FindLevel(3, false);
  int damaged = 0, kept = 0;
  for (const Cluster& c : level->GetClusters()) (c.HasFlag(CLUSTER_DAMAGED) ? damaged : kept) += 1;
  // Both kinds of cluster have to be there, or the rows below would expect nothing and prove
  // nothing.
  ASSERT_GT(damaged, 0);
  ASSERT_GT(kept, 0);
  struct Case {
    int useDamage, explodeGlue;
    int success, failed;
  };
  // The output lacks the damaged tetrahedra: used without glue their
  // clusters have no faces left and are counted as failures.
  const Case cases[] = {{0, 0, kept, 0}, {0, 1, kept, 0}, {1, 0, kept, damaged}};
  // Damaged clusters that are not used are left out of both numbers. Once used without glue, each
  // of them is tried, found to have no faces and counted as failed.
  for (const Case& c : cases) {
    for (INode* n : Pieces(L"Box001_s_")) ip->DeleteNode(n);
    Set(kUseDamage, c.useDamage);
    Set(kExplodeGlue, c.explodeGlue);
    Evaluate();
    Press(kExplodeGo);
    EXPECT_EQ(int(Pieces(L"Box001_s_").size()), c.success) << c.useDamage << c.explodeGlue;
    wchar_t want[64];
    std::swprintf(want, 64, L"Explode: success %d, failed %d", c.success, c.failed);
    EXPECT_EQ(TempPrompt(), want);
    // A failed cluster may not leave an empty object behind.
    for (INode* p : Pieces(L"Box001_s_")) EXPECT_GT(MeshOf(p).getNumFaces(), 0);
  }
}

TEST_F(ExplodeScene, SnapshotCopiesTheOutputPlacedAsTheSource) {
  Matrix3 tm = RotateZMatrix(0.5f) * TransMatrix(Point3(1, 2, 3));
  node->SetNodeTM(0, tm);
  node->SetObjOffsetPos(Point3(0, 0, 4));
  node->SetCVertMode(1);
  Evaluate();
  Press(kSnapshot);
  EXPECT_EQ(TempPrompt(), L"Snapshot: success 1, failed 0");
  INode* copy = ip->GetINodeByName(L"Box001_snapshot_");
  ASSERT_NE(copy, nullptr);
  const Mesh& out = *Data()->outputMesh;
  const Mesh& mesh = MeshOf(copy);
  EXPECT_EQ(mesh.getNumFaces(), out.getNumFaces());
  // Unlike a piece, a snapshot is not moved to a pivot of its own. Its vertices equal the output's
  // and the source's full object transform, offset included, puts them in place.
  EXPECT_EQ(mesh.verts, out.verts);
  EXPECT_TRUE(copy->GetObjectTM(0).Equals(node->GetObjectTM(0)));
  EXPECT_EQ(copy->GetCVertMode(), 0);
  Press(kSnapshot);
  EXPECT_NE(ip->GetINodeByName(L"Box001_snapshot_001"), nullptr);
  // Each snapshot has its own undo step, so only the second one goes.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(ip->GetINodeByName(L"Box001_snapshot_001"), nullptr);
  EXPECT_NE(ip->GetINodeByName(L"Box001_snapshot_"), nullptr);
}

TEST_F(ExplodeScene, TwoNodesSharingTheModifierEachGetTheirPiecesAndTheCountsAdd) {
  TriObject* other = CreateNewTriObject();
  kvtest::SetBoxMesh(other, Point3(0, 0, 0), Point3(40, 40, 40));
  IDerivedObject* d = CreateDerivedObject(other);
  INode* second = ip->CreateObjectNode(d, L"Cube");
  d->AddModifier(mod);
  // The panel is closed and opened again with both nodes selected, so that the modifier is edited
  // on both. The 0 adds the second node to the selection instead of replacing it.
  ip->EndEditing();
  ip->SelectNode(node);
  ip->SelectNode(second, 0);
  ip->BeginEditing(mod);
  // Both contexts need an output before the press, as each node's pieces come from its own.
  second->EvalWorldState(0);
  Evaluate();
  Set(kByElements, 0);
  Press(kExplodeGo);
  EXPECT_EQ(TempPrompt(), L"Explode: success 2, failed 0");
  EXPECT_EQ(Pieces(L"Box001_s_").size(), 1u);
  EXPECT_EQ(Pieces(L"Cube_s_").size(), 1u);
  Press(kSnapshot);
  EXPECT_EQ(TempPrompt(), L"Snapshot: success 2, failed 0");
  EXPECT_NE(ip->GetINodeByName(L"Cube_snapshot_"), nullptr);
}

// The face sets on a fixture: a record naming no tetrahedron of the lattice
// belongs to no piece.
TEST(PieceFaceSets, RecordsOutsideTheLatticeBelongToNoPiece) {
  kvtest::Fragmented f(kvtest::Cube(Point3(0.1f, 0.1f, 0.1f), 1.8f), 2, 1.0f);
  Mesh& m = f.mesh();
  ASSERT_EQ(f.root.NumClusters(), 1);
  const Cluster& all = f.root.GetClusters().front();
  FaceDataChanel* channel = GetFaceDataChanel(m);
  ASSERT_NE(channel, nullptr);
  FaceRecord* bad = FaceRecordAt(*channel, 0);
  // Two kinds of bad number: one a little past the last tetrahedron, and the largest 32-bit value,
  // which would wrap round if one were added to it.
  bad->tetrahedron = uint32_t(f.tets().size()) + 7;
  FaceRecordAt(*channel, 1)->tetrahedron = 0xFFFFFFFFu;
  for (bool byElements : {false, true}) {
    const std::vector<BitArray> sets = PieceFaceSets(m, *channel, f.tets(), all, byElements);
    // The two faces are dropped without forming a group of their own, also when splitting by
    // elements.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_FALSE(sets[0][0]);
    EXPECT_FALSE(sets[0][1]);
    EXPECT_EQ(sets[0].NumberSet(), m.getNumFaces() - 2);
  }
}

TEST(PieceSelection, FollowsTheSelectedFacesInOrder) {
  Mesh m;
  m.setNumFaces(6);
  m.faceSel.SetSize(6);
  m.faceSel.Set(1);
  m.faceSel.Set(4);
  BitArray set(6);
  for (int f : {1, 2, 4}) set.Set(f);
  // The result is numbered by the faces of the piece, not of the mesh. The piece takes faces 1, 2
  // and 4, which become 0, 1 and 2, so the selected faces 1 and 4 show up at 0 and 2.
  const BitArray sel = PieceSelection(m, set, 3);
  EXPECT_TRUE(sel[0]);
  EXPECT_FALSE(sel[1]);
  EXPECT_TRUE(sel[2]);
}

}  // namespace
