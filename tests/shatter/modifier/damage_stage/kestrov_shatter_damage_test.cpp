// The damage stage run by ModifyObject on a shattered sphere: what goes up
// the stack (closed shells, the volume of what stays), the damage level of
// the cluster tree, what an edit of one setting recomputes, the finishing
// settings, preserved normals, and repeatability over thread counts.
#include <gtest/gtest.h>

#include <set>

#include <tbb/global_control.h>

#include "../shatter_scene_fixture.h"
#include "host/mesh/primitives.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/mesh_finish.h"
#include "tests/shatter/engine/fragmented_fixture.h"

namespace {

using kvtest::ClosedShell;
using kvtest::Volume;

// These are the block's parameter ids, passed as they are to Set and SetF; they must match the ids
// the modifier declares.
constexpr int kFragmentGo = 1001, kGlue = 1059, kRelax = 1062, kTessellate = 1065, kMaterialId = 1067,
              kMapScale = 1069, kPreserveNormals = 1074, kOptimize = 1075, kDamageGo = 1076, kRandom = 1080,
              kBySize = 1082, kDentCount = 1084, kDentSize = 1086, kScrCount = 1091, kScrLength = 1093,
              kNoiseType = 1101, kNoiseFrequency = 1104, kNoiseLow = 1107, kNoiseHigh = 1109, kMinTets = 1117,
              kSeed = 1120, kUpdateDamage = 1077;

// A shattered sphere with small cube counts, plus helpers that evaluate the stack and read back
// what the modifier's cached data and run counters say was redone.
struct DamageScene : kvtest::ShatterScene {
  DamageScene() {
    BuildSphereMesh(base->mesh, 20, 24);
    Evaluate();  // fits the lattice; then coarser counts
    Set(1012, 0);
    for (int id : {1009, 1010, 1011}) Set(id, 4);
    SetF(kBySize, 0);
  }
  void SetF(int id, float v) { mod->pblock->SetValue(ParamID(id), 0, v); }
  float Float(int id) {
    float v = 0;
    Interval iv = FOREVER;
    mod->pblock->GetValue(ParamID(id), 0, v, iv);
    return v;
  }
  // Invalidating the object makes the modifier run even when no setting changed, so its own caches
  // decide what is recomputed. The mesh is returned by value and outlives the next evaluation.
  Mesh Output() {
    dobj->InvalidateFrom(0);
    ObjectState os = node->EvalWorldState(0);
    return dynamic_cast<TriObject*>(os.obj)->mesh;
  }
  // Counts since the last ClearPromptHistory. A test that does not clear must compare two counts,
  // as the edit test does.
  int Pushes(const wchar_t* text) {
    int n = 0;
    for (const PromptEvent& e : ip->PromptHistory()) n += e.kind == PromptEvent::Push && e.text == text;
    return n;
  }
  // Returned by value, so a copy taken before an edit stays put while the modifier's counters move
  // on.
  shatter::DamageRuns Runs() { return Data()->damage.runs; }
  // Damaged tetrahedra of the last run.
  std::set<uint32_t> Damaged() {
    std::set<uint32_t> d;
    for (const Tetrahedron& t : Data()->lattice.tetrahedra)
      if (t.HasFlags(TET_DAMAGED)) d.insert(t.id);
    return d;
  }
};

TEST_F(DamageScene, DamagedSphereKeepsClosedShellsOfTheVolumeThatStays) {
  Set(kFragmentGo, 1);
  // The evaluation without damage fills fragmentMesh, which is then copied as the reference that
  // both passes below are measured against.
  Output();
  Mesh fragments = Data()->fragmentMesh;
  const double total = Volume(fragments, kvtest::AllFaces(fragments));
  SetF(kRelax, 0);  // the relax moves inner faces and so the volume
  for (bool glue : {true, false}) {
    Set(kGlue, glue);
    SetF(kRandom, 30);
    Set(kDamageGo, 1);
    ip->ClearPromptHistory();
    Mesh out = Output();
    EXPECT_EQ(ip->CurrentPrompt(), L"Fragment, Damage is done.");
    EXPECT_EQ(Pushes(L"Damage process..."), 1);
    EXPECT_EQ(mod->stageReached, 2);
    // 3 is binary 11: the bit set when fragments alone go up, and a second one for the damage
    // stage.
    EXPECT_EQ(mod->levelMask, 3u);
    const std::set<uint32_t> damaged = Damaged();
    ASSERT_FALSE(damaged.empty());
    double removed = 0;
    for (uint32_t id : damaged) removed += Volume(fragments, kvtest::FacesOf(fragments, std::vector<uint32_t>{id}));
    // This holds for glued output too: two coinciding inner faces wind in opposite directions, so
    // their signed volumes cancel and dropping the pair leaves the sum as it was.
    EXPECT_NEAR(Volume(out, kvtest::AllFaces(out)), total - removed, 1e-4 * total) << glue;
    EXPECT_TRUE(kvtest::FacesOf(out, damaged).empty());

    // The damage level: every non-empty tetrahedron in one cluster, damaged
    // ones flagged; each kept cluster (glue on) or fragment (off) closed.
    ClusterLevel* level = Data()->clusters.root.FindLevel(3, false);
    ASSERT_EQ(level->GetLevel(), 3u);
    std::map<const Cluster*, std::vector<uint32_t>> members;
    for (const Tetrahedron& t : Data()->lattice.tetrahedra) {
      if (t.HasFlags(TET_EMPTY)) continue;
      const Cluster* c = t.GetCluster(3);
      ASSERT_NE(c, nullptr);
      // Checked in both directions: a damaged tetrahedron in an unflagged cluster fails, and so
      // does a kept one in a flagged cluster.
      EXPECT_EQ(c->HasFlag(CLUSTER_DAMAGED), damaged.count(t.id) == 1);
      members[c].push_back(t.id);
    }
    for (const auto& [c, ids] : members) {
      if (c->HasFlag(CLUSTER_DAMAGED)) continue;
      if (glue) {
        EXPECT_TRUE(ClosedShell(out, kvtest::FacesOf(out, ids))) << "cluster of " << ids.size();
      } else {
        for (uint32_t id : ids) EXPECT_TRUE(ClosedShell(out, kvtest::FacesOf(out, std::vector<uint32_t>{id}))) << id;
      }
    }
    // Without glue no faces are merged, so the face count drops by exactly the faces of the
    // damaged fragments. With glue the shared inner faces go as well and this sum would not hold.
    if (!glue) {
      EXPECT_EQ(out.getNumFaces(), fragments.getNumFaces() - int(kvtest::FacesOf(fragments, damaged).size()));
    }
    // Damage is switched off so that the next pass presses it afresh.
    Set(kDamageGo, 0);
  }
}

// Several selection methods are switched on together, so a dependence on thread scheduling in one
// of them would show in the lists, the damaged set or the mesh bytes.
TEST_F(DamageScene, TheSameResultOnOneThreadAndOnAll) {
  Set(kFragmentGo, 1);
  Set(kGlue, 1);
  SetF(kRandom, 20);
  Set(kDentCount, 3);
  SetF(kDentSize, 6);
  Set(kScrCount, 2);
  Set(kNoiseType, 3);
  Set(kDamageGo, 1);
  Mesh all = Output();
  const auto damaged = Damaged();
  const auto lists = Data()->damage.selectionLists;
  const int full = Runs().full;
  std::vector<uint8_t> one;
  {
    // The limit lasts as long as this object lives, which is why the second run sits in its own
    // block and its bytes are stored outside it.
    tbb::global_control only(tbb::global_control::max_allowed_parallelism, 1);
    // Without this the second evaluation would return the cached result and the comparison would
    // prove nothing; the check that full rose by one confirms the rerun.
    shatter::ForEachShatterData(mod, shatter::InvalidateFrVertices);  // everything again
    Mesh single = Output();
    EXPECT_EQ(Runs().full, full + 1);
    EXPECT_EQ(Damaged(), damaged);
    EXPECT_EQ(Data()->damage.selectionLists, lists);
    one = kvtest::MeshBytes(single);
  }
  EXPECT_EQ(one, kvtest::MeshBytes(all));
}

// One edit and the work it may cause. The value is a float for every row and is converted to int
// for integer parameters.
struct EditCase {
  const char* name;
  int id;
  float value;
  std::array<int, 5> methods;  // reruns of random, by size, scratches, dents, noise
  bool full;                   // the selection, clusters and glue again
};

// A user's edit of one setting redoes what depends on it and nothing else.
TEST_F(DamageScene, AnEditRecomputesOnlyWhatDependsOnIt) {
  Set(kFragmentGo, 1);
  Set(kGlue, 1);
  Set(kScrCount, 1);
  Set(kDentCount, 1);
  Set(kNoiseType, 1);
  Set(kDamageGo, 1);
  Output();
  // The rows run in order on one scene and their edits pile up, so each value has to differ from
  // what the setting holds by then.
  const EditCase cases[] = {
      {"random", kRandom, 40, {1, 0, 0, 0, 0}, true},
      {"by size", kBySize, 10, {0, 1, 0, 0, 0}, true},
      {"scratch length", kScrLength, 5, {0, 0, 1, 0, 0}, true},
      {"dent size", kDentSize, 4, {0, 0, 0, 1, 0}, true},
      {"noise frequency", kNoiseFrequency, 9, {0, 0, 0, 0, 1}, true},
      {"noise low", kNoiseLow, 0.5f, {0, 0, 0, 0, 1}, true},
      {"seed", kSeed, 7, {1, 0, 1, 1, 1}, true},
      {"minimum tets", kMinTets, 20, {0, 0, 0, 0, 0}, true},
      {"relax", kRelax, 0.6f, {0, 0, 0, 0, 0}, false},
      {"tessellate", kTessellate, 0.5f, {0, 0, 0, 0, 0}, false},
      {"map scale", kMapScale, 2, {0, 0, 0, 0, 0}, false},
      {"material id", kMaterialId, 5, {0, 0, 0, 0, 0}, false},
  };
  for (const EditCase& c : cases) {
    const shatter::DamageRuns before = Runs();
    const int fragmentRuns = Pushes(L"Fragment process...[Hold Esc to cancel the process]");
    // Integer parameters go through Set, the others through SetF. A new row for an integer
    // parameter must be added to this list too.
    const int ints[] = {kScrCount, kDentCount, kSeed, kMinTets, kMaterialId};
    if (std::find(std::begin(ints), std::end(ints), c.id) != std::end(ints)) Set(c.id, int(c.value));
    else SetF(c.id, c.value);
    Output();
    const shatter::DamageRuns after = Runs();
    // For the seed row {1, 0, 1, 1, 1}, the counters of random, scratches, dents and noise each
    // rise by one while by size stays where it was.
    for (size_t m = 0; m < 5; ++m) EXPECT_EQ(after.methods[m] - before.methods[m], c.methods[m]) << c.name << " method " << m;
    EXPECT_EQ(after.full - before.full, c.full ? 1 : 0) << c.name;
    // A full run does not count as a refinish, so each edit raises exactly one of the two
    // counters.
    EXPECT_EQ(after.refinish - before.refinish, c.full ? 0 : 1) << c.name;
    // No edit in the table may slice the sphere again; the fragments stay cached throughout.
    EXPECT_EQ(Pushes(L"Fragment process...[Hold Esc to cancel the process]"), fragmentRuns) << c.name;
  }
  // Nothing changed: nothing redone but the intervals.
  const shatter::DamageRuns before = Runs();
  Output();
  EXPECT_EQ(Runs().full, before.full);
  EXPECT_EQ(Runs().methods, before.methods);
}

// Index 0 of methods is the random selection, the method this edit would rerun.
TEST_F(DamageScene, AHeldSpinnerWaitsWhenInteractiveDamageIsOff) {
  Set(kFragmentGo, 1);
  Set(kDamageGo, 1);
  Output();
  Set(kUpdateDamage, 0);
  mod->lastParamId = -1;  // a spinner of the rollouts is held down
  const shatter::DamageRuns before = Runs();
  SetF(kRandom, 50);
  Output();
  EXPECT_EQ(Runs().methods[0], before.methods[0]);
  // The same 50 is set again, as when a spinner is let go at the value it was dragged to. One more
  // run shows that the edit was put off and not lost.
  mod->lastParamId = short(kRandom);  // released: the final change goes through
  SetF(kRandom, 50);
  Output();
  EXPECT_EQ(Runs().methods[0], before.methods[0] + 1);
}

TEST_F(DamageScene, CountsAboveTheTetrahedraAreKeptAsTheUserSetThem) {
  Set(kFragmentGo, 1);
  // This is the largest 32-bit int, so adding to the count or multiplying it in int would
  // overflow. The stage has to finish, and any limit it applies must not be written back to the
  // parameter.
  Set(kScrCount, 2147483647);
  Set(kDentCount, 2000000000);
  Set(kDamageGo, 1);
  Mesh out = Output();
  EXPECT_EQ(mod->stageReached, 2);
  EXPECT_EQ(Int(kScrCount), 2147483647);
  EXPECT_EQ(Int(kDentCount), 2000000000);
}

TEST_F(DamageScene, TheStageRunsThroughEscAndNoiseTypeNoneSelectsNothing) {
  Set(kFragmentGo, 1);
  // The fragments are made before Esc goes down, because slicing aborts on that key. With them
  // cached, the damage stage alone runs while it is held.
  Output();
  Set(kNoiseType, 0);
  Set(kDamageGo, 1);
  kv::PressKey(VK_ESCAPE);
  Mesh out = Output();
  // The key is released straight after the evaluation, since a key left down would cancel the
  // slicing of a later one.
  kv::ReleaseKey(VK_ESCAPE);
  EXPECT_EQ(ip->CurrentPrompt(), L"Fragment, Damage is done.");
  EXPECT_TRUE(Data()->damage.selectionLists[shatter::kNoiseList].empty());
}

// Each edge stops at the other and does not push it: with high at 1.2, a low of 1.5 becomes 1.2,
// and a high of 0.9 then stops at that low of 1.2.
TEST_F(DamageScene, NoiseBandKeepsLowBelowHigh) {
  SetF(kNoiseHigh, 1.2f);
  SetF(kNoiseLow, 1.5f);
  EXPECT_FLOAT_EQ(Float(kNoiseLow), 1.2f);
  SetF(kNoiseHigh, 0.9f);
  EXPECT_FLOAT_EQ(Float(kNoiseHigh), 1.2f);
}

TEST_F(DamageScene, NormalsAreTransferredOnceAndAgainAfterARelax) {
  Set(kFragmentGo, 1);
  Set(kGlue, 1);
  SetF(kRandom, 30);
  Set(kDamageGo, 1);
  Set(kPreserveNormals, 1);
  ip->ClearPromptHistory();
  Mesh out = Output();
  EXPECT_EQ(Pushes(L"Preserve Normals process..."), 1);
  ASSERT_NE(out.GetSpecifiedNormals(), nullptr);
  EXPECT_NE(Data()->damage.resultMesh.GetFlag(kNormalsTransferred), 0u);
  // A second evaluation with nothing changed reuses the result mesh, whose flag says the normals
  // are already there, so the count stays at one.
  Output();
  EXPECT_EQ(Pushes(L"Preserve Normals process..."), 1);
  // A new relax value rebuilds the result from the working mesh, and the rebuilt mesh needs its
  // normals transferred again.
  SetF(kRelax, 0.5f);
  Output();
  EXPECT_EQ(Pushes(L"Preserve Normals process..."), 2);
  // Switching it on again transfers onto the working mesh the next refinish starts from.
  Set(kPreserveNormals, 0);
  Set(kPreserveNormals, 1);
  EXPECT_NE(Data()->damage.workMesh.GetFlag(kNormalsTransferred), 0u);
}

TEST_F(DamageScene, OptimiseAndMaterialSettingsReachTheOutput) {
  Set(kFragmentGo, 1);
  Set(kGlue, 1);
  SetF(kRandom, 30);
  Set(kDamageGo, 1);
  const int plain = Output().getNumFaces();
  Set(kOptimize, 1);
  Mesh optimised = Output();
  EXPECT_LT(optimised.getNumFaces(), plain);
  // The setting counts from 1 and the faces store it from 0, so 7 is expected as 6 below.
  Set(kMaterialId, 7);
  Mesh relabelled = Output();
  for (const Face& f : Data()->damage.workMesh.faces)
    if (f.GetFlag(kNewFaceFlag)) {
      EXPECT_EQ(f.getMatID(), 6);
    }
  // The loop above passes if no face carries the flag, so this count makes sure that relabelled
  // inner faces exist and reached the output.
  int inner = 0;
  for (int f = 0; f < relabelled.getNumFaces(); ++f) inner += relabelled.faces[size_t(f)].getMatID() == 6;
  EXPECT_GT(inner, 0);
}

}  // namespace

namespace {

// The chain's call back into the modifier when an optimisation finds no
// face data channel: the failure text on the prompt line for ten seconds.
TEST_F(DamageScene, AnOptimisationWithoutFaceRecordsSaysSo) {
  Set(kFragmentGo, 1);
  Output();
  // The context comes from the modifier, so the message has to travel through its callback to the
  // prompt line, although Refinish is called directly here.
  FinishContext ctx = mod->MakeFinishContext(0, *Data());
  FinishSettings s;
  s.glue = s.optimize = true;
  Mesh work = Data()->inputMesh, result;  // no face data channel
  ip->ClearPromptHistory();
  Refinish(result, work, 3, s, ctx);
  const PromptEvent* temp = nullptr;
  for (const PromptEvent& e : ip->PromptHistory())
    if (e.kind == PromptEvent::Temp) temp = &e;
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->text, L"OptimizeMesh failed");
  EXPECT_EQ(temp->msec, 10000);
  // A failed optimisation still delivers a mesh, with the faces it was given.
  EXPECT_EQ(result.getNumFaces(), work.getNumFaces());
}

}  // namespace

namespace {

// Undoing a damage edit brings its result back; redoing it, the edit's.
TEST_F(DamageScene, UndoAndRedoOfADamageEditRestoreTheirResults) {
  Set(kFragmentGo, 1);
  Set(kGlue, 1);
  SetF(kRandom, 20);
  Set(kDamageGo, 1);
  Mesh first = Output();
  const auto before = kvtest::MeshBytes(first);
  // The hold spans the parameter change alone; the evaluations stay outside it. Undo therefore
  // restores the setting, and the next Output has to bring the matching mesh back.
  theHold.Begin();
  SetF(kRandom, 60);
  theHold.Accept(L"Damage random");
  Mesh second = Output();
  const auto edited = kvtest::MeshBytes(second);
  // If the edit left the mesh as it was, the undo and redo comparisons below would pass without
  // proving anything.
  EXPECT_NE(edited, before);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_FLOAT_EQ(Float(kRandom), 20);
  Mesh undone = Output();
  EXPECT_EQ(kvtest::MeshBytes(undone), before);
  ASSERT_TRUE(theHold.Redo());
  Mesh redone = Output();
  EXPECT_EQ(kvtest::MeshBytes(redone), edited);
}

}  // namespace

namespace {

// Without damage the fragments carry the input's normals: switching the
// option on transfers them at once, and the evaluation keeps them.
TEST_F(DamageScene, FragmentsTakeTheInputsNormalsWhenTheOptionIsSwitchedOn) {
  Set(kFragmentGo, 1);
  Output();
  ASSERT_EQ(mod->stageReached, 1);
  EXPECT_EQ(Data()->fragmentMesh.GetFlag(kNormalsTransferred), 0u);
  ip->ClearPromptHistory();
  Set(kPreserveNormals, 1);
  // Checked before any Output call, so the transfer must have happened inside the parameter change
  // itself.
  EXPECT_NE(Data()->fragmentMesh.GetFlag(kNormalsTransferred), 0u);
  EXPECT_EQ(Pushes(L"Preserve Normals process..."), 1);
  Mesh out = Output();
  EXPECT_EQ(Pushes(L"Preserve Normals process..."), 1);  // already transferred
  ASSERT_NE(out.GetSpecifiedNormals(), nullptr);
  // The normals keep their own face list, which has to run parallel to the mesh faces.
  EXPECT_EQ(out.GetSpecifiedNormals()->GetNumFaces(), out.getNumFaces());
}

}  // namespace
