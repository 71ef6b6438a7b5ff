// The fragment stage run by ModifyObject: a box fragments into closed pieces
// that fill it, the result is cached, and a refused or aborted run releases
// the Fragment button and passes the input up.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "../shatter_scene_fixture.h"
#include "host/win/cursor.h"

namespace {

using kvtest::ShatterScene;

constexpr int kFragmentGo = 1001, kMaxTetAmount = 1020, kMeshMaterialId = 1067;

using kvtest::g_sent;
using kvtest::RecordingProc;

// Signed volume enclosed by a triangle mesh.
double Volume(const Mesh& m) {
  double v = 0;
  for (const Face& f : m.faces) {
    const Point3 a = m.verts[f.v[0]], b = m.verts[f.v[1]], c = m.verts[f.v[2]];
    v += double(a % (b ^ c)) / 6.0;
  }
  return v;
}

// Every directed edge is matched by its reverse as often as it is used: the
// faces form closed, consistently oriented shells.
bool ClosedShells(const Mesh& m) {
  std::map<std::pair<DWORD, DWORD>, int> uses;
  for (const Face& f : m.faces)
    for (int c = 0; c < 3; ++c) {
      const DWORD a = f.v[c], b = f.v[(c + 1) % 3];
      ++uses[{a, b}];
      --uses[{b, a}];
    }
  for (const auto& [edge, balance] : uses)
    if (balance != 0) return false;
  return true;
}

struct FragmentScene : ShatterScene {
  HWND rollout = CreateDialogParamW(nullptr, MAKEINTRESOURCE(950), nullptr, RecordingProc, 0);

  FragmentScene() {
    kvtest::SetBoxMesh(base, Point3(0, 0, 0), Point3(4, 4, 4));
    mod->rollouts[0] = rollout;
    Evaluate();  // the first build fits the counts; set ours after it
    for (int id : {1009, 1010, 1011}) Set(id, 2);
    g_sent.clear();
  }
  ~FragmentScene() override { DestroyWindow(rollout); }

  const Mesh& Output() {
    dobj->InvalidateFrom(0);
    out_ = node->EvalWorldState(0);
    return dynamic_cast<TriObject*>(out_.obj)->mesh;
  }
  int Pushes(const wchar_t* text) {
    int n = 0;
    for (const PromptEvent& e : ip->PromptHistory()) n += e.kind == PromptEvent::Push && e.text == text;
    return n;
  }
  const PromptEvent* LastTemp() { return kvtest::LastTempPrompt(ip); }
  bool ButtonReleased() { return kvtest::ButtonReleased(kFragmentGo); }

 private:
  ObjectState out_;
};

TEST_F(FragmentScene, PressingFragmentPassesClosedPiecesThatFillTheBoxUp) {
  Set(kFragmentGo, 1);
  const Mesh& out = Output();
  EXPECT_EQ(ip->CurrentPrompt(), L"Fragment is done.");
  EXPECT_EQ(mod->stageReached, 1);
  EXPECT_EQ(mod->levelMask, 1u);
  EXPECT_GT(Data()->fragmentCount, 1);
  EXPECT_GT(out.getNumFaces(), 12);
  EXPECT_TRUE(ClosedShells(out));
  EXPECT_NEAR(Volume(out), 64.0, 64.0 * 1e-6);
  EXPECT_EQ(out.faceSel.NumberSet(), [&] {
    int inner = 0;
    for (const Face& f : out.faces) inner += (f.flags & 0x8000) != 0;
    return inner;
  }());
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(Pushes(L"Fragment process...[Hold Esc to cancel the process]"), 1);
  EXPECT_EQ(ip->CurrentPrompt().find(L"Fragment process"), std::wstring::npos);
}

// A lattice gizmo with a mirror (scale -1 on one axis, as a script or a scene
// may set it) fragments like the same matrix negated, its unmirrored mirror
// image: the lattice keeps its orientation and no tetrahedron turns inside out.
TEST_F(FragmentScene, MirroredLatticeGizmoFragmentsLikeItsUnmirroredImage) {
  const auto fragmentsWith = [&](const Point3& scale) {
    Matrix3 g = ScaleMatrix(scale);
    g.SetTrans(Point3(2, 2, 2));  // the box's centre, where the fitting put it
    SetXFormPacket packet(g);
    mod->Gizmo(shatter::kRefLattice)->SetValue(0, &packet, 1, CTRL_ABSOLUTE);
    Set(kFragmentGo, 1);
    return Output();
  };
  const Mesh mirrored = fragmentsWith({-1, 1, 1});
  const Mesh turned = fragmentsWith({1, -1, -1});
  EXPECT_TRUE(ClosedShells(mirrored));
  EXPECT_NEAR(Volume(mirrored), 64.0, 64.0 * 1e-6);
  EXPECT_EQ(mirrored.verts, turned.verts);
  ASSERT_EQ(mirrored.getNumFaces(), turned.getNumFaces());
  for (int f = 0; f < mirrored.getNumFaces(); ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mirrored.faces[size_t(f)].v[k], turned.faces[size_t(f)].v[k]);
}

TEST_F(FragmentScene, CachedFragmentsAreRelabelledWithoutSlicingAgain) {
  Set(kFragmentGo, 1);
  const int faces = Output().getNumFaces();
  ip->ClearPromptHistory();
  Set(kMeshMaterialId, 4);  // through the block, as a rollout or a script does
  const Mesh& out = Output();
  EXPECT_EQ(Pushes(L"Fragment process...[Hold Esc to cancel the process]"), 0);
  ASSERT_EQ(out.getNumFaces(), faces);
  int inner = 0;
  for (const Face& f : out.faces)
    if (f.flags & 0x8000) {
      ++inner;
      EXPECT_EQ(f.getMatID(), 3);
    }
  EXPECT_GT(inner, 0);
  EXPECT_EQ(ip->CurrentPrompt(), L"Fragment is done.");
}

TEST_F(FragmentScene, FragmentOffPassesTheInputUp) {
  EXPECT_EQ(Output().getNumFaces(), 12);
  EXPECT_EQ(ip->CurrentPrompt(), L"Kestrov Shatter Ready");
  EXPECT_EQ(mod->stageReached, 0);
}

TEST_F(FragmentScene, LimitRefusesOneCellTooManyAndPassesAtIt) {
  for (int id : {1009, 1010, 1011}) Set(id, 6);
  Output();
  const int cells = int(Data()->lattice.CellCount());
  ASSERT_GT(5 * cells, 1000);  // the smallest limit the block takes
  // One cube (five tetrahedra) more than the limit allows.
  Set(kMaxTetAmount, 5 * (cells - 1));
  Set(kFragmentGo, 1);
  EXPECT_EQ(Output().getNumFaces(), 12);
  const PromptEvent* temp = LastTemp();
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->text, L"Fragment is canceled. Increase Limit");
  EXPECT_EQ(temp->msec, 10000);
  EXPECT_TRUE(ButtonReleased());
  EXPECT_EQ(mod->stageReached, 0);
  EXPECT_TRUE(Data()->fragmentValidity.Empty());
  EXPECT_EQ(Pushes(L"Fragment process...[Hold Esc to cancel the process]"), 1);
  EXPECT_EQ(ip->CurrentPrompt(), L"Fragment is canceled. Increase Limit");

  ip->RemoveTempPrompt();
  g_sent.clear();
  Set(kMaxTetAmount, 5 * cells);  // a total equal to the limit passes
  const Mesh& out = Output();
  EXPECT_GT(out.getNumFaces(), 12);
  EXPECT_EQ(ip->CurrentPrompt(), L"Fragment is done.");
  EXPECT_TRUE(g_sent.empty());
}

// Counts whose tetrahedra cannot fit the limit are refused from the counts,
// before a cell is grown (num_cubes_x = 100000 used to grow for a minute and
// gigabytes); raising the limit builds and fragments.
TEST_F(FragmentScene, CountsOverTheLimitAreRefusedBeforeTheLatticeIsGrown) {
  Set(kMaxTetAmount, 1000);
  for (int id : {1009, 1010, 1011}) Set(id, 12);  // 1728 cells at least, 8640 tetrahedra
  Set(kFragmentGo, 1);
  EXPECT_EQ(Output().getNumFaces(), 12);
  EXPECT_EQ(Data()->lattice.CellCount(), 0u);
  EXPECT_TRUE(Data()->lattice.points.empty());
  const PromptEvent* temp = LastTemp();
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->text, L"Fragment is canceled. Increase Limit");
  EXPECT_TRUE(ButtonReleased());

  ip->RemoveTempPrompt();
  Set(kMaxTetAmount, 9000000);
  Set(kFragmentGo, 1);
  EXPECT_GT(Output().getNumFaces(), 12);
  EXPECT_GE(Data()->lattice.CellCount(), 1728u);
  EXPECT_EQ(ip->CurrentPrompt(), L"Fragment is done.");
}

TEST_F(FragmentScene, EscAbortsThenASecondPressSucceeds) {
  struct Case {
    const char* name;
    bool tetrahedraStand;  // only the slicing is to be redone
    int msec;
  };
  for (const Case& c : {Case{"while building", false, 3000}, Case{"while slicing", true, 5000}}) {
    Set(kFragmentGo, 1);
    ASSERT_GT(Output().getNumFaces(), 12) << c.name;
    shatter::ShatterModData* d = Data();
    d->fragmentValidity = NEVER;
    if (!c.tetrahedraStand) d->tetraValidity = NEVER;
    g_sent.clear();
    ip->ClearPromptHistory();
    kv::PressKey(VK_ESCAPE);
    const int faces = Output().getNumFaces();
    kv::ReleaseKey(VK_ESCAPE);
    EXPECT_EQ(faces, 12) << c.name;  // the input went up
    const PromptEvent* temp = LastTemp();
    ASSERT_NE(temp, nullptr) << c.name;
    EXPECT_EQ(temp->text, L"The Fragment process aborted") << c.name;
    EXPECT_EQ(temp->msec, c.msec) << c.name;
    EXPECT_TRUE(ButtonReleased()) << c.name;
    EXPECT_TRUE(d->tetraValidity.Empty()) << c.name;
    EXPECT_NE(kv::CursorId(GetCursor()), 32514) << c.name;  // the wait cursor was taken back

    ip->RemoveTempPrompt();  // its time ran out
    Set(kFragmentGo, 0);
    Set(kFragmentGo, 1);
    const Mesh& out = Output();
    EXPECT_TRUE(ClosedShells(out)) << c.name;
    EXPECT_NEAR(Volume(out), 64.0, 64.0 * 1e-4) << c.name;
    EXPECT_EQ(ip->CurrentPrompt(), L"Fragment is done.") << c.name;
  }
}

}  // namespace
