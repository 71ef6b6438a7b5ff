// The modifier class: references and names, the block with its clamping,
// cloning and saving, and the lattice stage with fitting, reset undo and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/mesh/primitives.h"
#include "host/win/custcont.h"
#include "host/win/user_input.h"
#include "shatter/engine/lattice_build.h"
#include "shatter/modifier/shatter_esc.h"
#include "shatter/modifier/shatter_params.h"
#include "shatter/modifier/shatter_pblock.h"
#include "shatter_scene_fixture.h"

namespace {

using namespace shatter;
using kvtest::ShatterScene;

// Drives the modifier through the ShatterScene fixture: Set writes a parameter, Evaluate runs the
// stack, and results are read back from the block with Int, from the gizmo controllers with
// GizmoAt and from the context's data with Data. The first evaluation of a new modifier fits
// counts and gizmos to the object, so a test whose own values must last sets them after an
// Evaluate or follows them with a Load. A change made between theHold.Begin and Accept behaves
// otherwise than a bare one: locked counts follow it and it leaves an undo step. Window tests
// collect the commands a rollout receives in two globals, which have to be reset before they are
// used again.
TEST_F(ShatterScene, ReferencesSubAnimsAndIds) {
  EXPECT_EQ(mod->NumSubs(), 7);
  EXPECT_EQ(mod->NumRefs(), 7);
  const MCHAR* names[7] = {L"Lattice", L"Lattice Gizmo", L"Mapping Gizmo", L"Damage Gizmo",
                           L"Clusters Gizmo", L"Center Gizmo", L"Map Gizmo"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(mod->SubAnimName(i), MSTR(names[i])) << i;
    EXPECT_NE(mod->GetReference(i), nullptr) << i;
    EXPECT_EQ(mod->SubAnim(i), mod->GetReference(i));
  }
  EXPECT_EQ(mod->SubAnimName(7), MSTR());
  EXPECT_EQ(mod->GetReference(7), nullptr);
  EXPECT_EQ(mod->SubNumToRefNum(0), -1);
  EXPECT_EQ(mod->SubNumToRefNum(4), 4);
  EXPECT_EQ(mod->SubNumToRefNum(7), -1);
  EXPECT_EQ(mod->GetParamBlockByID(0), mod->pblock);
  EXPECT_EQ(mod->GetParamBlockByID(1), nullptr);
  EXPECT_EQ(mod->GetParamBlock(3), mod->pblock);
  EXPECT_EQ(mod->ChannelsUsed(), 0x23FFu);
  EXPECT_EQ(mod->ChannelsChanged(), 0x23FFu);
  EXPECT_TRUE(mod->LocalValidity(0).Empty());
  EXPECT_EQ(mod->ClassID(), Class_ID(0x3012699e, 0x1542316c));
  EXPECT_EQ(mod->SuperClassID(), 0x810u);
  EXPECT_EQ(mod->InputType(), triObjectClassID);
  MSTR name;
  mod->GetClassName(name);
  EXPECT_EQ(name, MSTR(L"Kestrov Shatter"));
}

// The gizmo slots take a Matrix3 controller and nothing else, and may not be
// left empty: a scene file rewiring one (to a node, a block, a float
// controller) is refused where it used to load with the target held unseen,
// kept alive for ever. The block slot takes the shatter's own block.
TEST_F(ShatterScene, EachReferenceSlotTakesOnlyItsKind) {
  // The modifier refuses this controller in all six gizmo slots, so it never gets an owner and the
  // test deletes it itself at the end.
  Control* floats = NewDefaultFloatController();
  for (int r = 1; r <= 6; ++r) {
    EXPECT_FALSE(mod->AcceptsReference(r, node)) << r;
    EXPECT_FALSE(mod->AcceptsReference(r, mod->pblock)) << r;
    EXPECT_FALSE(mod->AcceptsReference(r, floats)) << r;
    EXPECT_FALSE(mod->AcceptsReference(r, nullptr)) << r;
    // A refused replacement must leave the old controller in the slot. Losing it would leave the
    // null gizmo that the slot also refuses.
    EXPECT_EQ(mod->ReplaceReference(r, node), REF_FAIL) << r;
    EXPECT_NE(mod->Gizmo(r), nullptr) << r;
  }
  // A new Matrix3 controller goes in, so the refusals above are about the kind of target and not
  // about slots that can't be changed.
  EXPECT_EQ(mod->ReplaceReference(kRefMapping, NewDefaultMatrix3Controller()), REF_SUCCEED);
  EXPECT_FALSE(mod->AcceptsReference(kRefBlock, mod->Gizmo(kRefLattice)));
  EXPECT_TRUE(mod->AcceptsReference(kRefBlock, mod->pblock));
  floats->DeleteThis();
}

// A scene of version 1.00 has six references (no Map gizmo): version 1.1
// takes them and starts its Map gizmo where the fitting puts it, on the
// Clusters gizmo. Other counts are refused with a reason.
TEST_F(ShatterScene, SceneOfVersion100PlacesTheMapGizmoOnTheClustersGizmo) {
  // The lattice invalidation further down dereferences the context's data, which this evaluation
  // creates.
  Evaluate();
  // Scale and position differ on every axis and match nothing a fitting to the scene's box gives.
  // The Map gizmo can therefore equal this matrix only by taking it from the Clusters gizmo.
  Matrix3 placed = ScaleMatrix(Point3(3, 4, 5));
  placed.SetTrans(Point3(7, 8, 9));
  SetXFormPacket packet(placed);
  mod->Gizmo(kRefClusters)->SetValue(0, &packet, 1, CTRL_ABSOLUTE);
  std::string why;
  // A count above the current seven is refused too, and the reason has to name the count that was
  // found.
  EXPECT_FALSE(mod->TakesSavedReferences(8, &why));
  EXPECT_NE(why.find("8 references"), std::string::npos) << why;
  // The reason pointer may be null. The count of six is announced before Load, and the stream
  // below holds no bytes, so nothing in it can supply a place for the Map gizmo.
  ASSERT_TRUE(mod->TakesSavedReferences(6, nullptr));
  ILoad empty(std::vector<uint8_t>{});
  mod->Load(&empty);
  InvalidateFrVertices(*Data());  // as a loaded scene's first evaluation, which builds the lattice
  Evaluate();
  EXPECT_TRUE(GizmoAt(kRefMap).Equals(placed));
  EXPECT_TRUE(GizmoAt(kRefClusters).Equals(placed));
}

TEST_F(ShatterScene, BlockHoldsEveryParameterAtItsDefault) {
  ParamBlockDesc2* desc = mod->pblock->GetDesc();
  EXPECT_EQ(desc->Count(), 94);
  EXPECT_EQ(desc->flags, 0x26);
  ASSERT_EQ(desc->maps.size(), 6u);
  EXPECT_EQ(desc->maps[4].dialog, 958);
  EXPECT_EQ(desc->maps[0].rollupFlags, 0);
  EXPECT_EQ(desc->maps[5].rollupFlags, APPENDROLL_CLOSED);
  // The table is the reference: each entry is looked up by name and must lead to its own id. The
  // index is asserted because the calls after it depend on the entry being there.
  for (const ParamInfo& p : ShatterParams()) {
    const int index = desc->NameToIndex(p.name);
    ASSERT_GE(index, 0) << kv::ToUTF8(p.name);
    EXPECT_EQ(desc->IndextoID(index), p.id);
    const ParamDef& d = desc->GetParamDef(ParamID(p.id));
    // The two flag values differ in bit 0 alone, which is set exactly for the animatable
    // parameters. In the same way an accessor exists exactly for the clamped ones, since it is
    // what limits the reads.
    EXPECT_EQ(d.flags, p.animatable ? 0x21 : 0x20) << p.id;
    EXPECT_EQ(d.accessor != nullptr, p.clamped) << p.id;
    if (p.type == PType::Float) {
      EXPECT_FLOAT_EQ(mod->pblock->GetFloat(ParamID(p.id)), float(p.def)) << p.id;
    } else if (p.type == PType::Int || p.type == PType::Bool) {
      EXPECT_EQ(mod->pblock->GetInt(ParamID(p.id)), int(p.def)) << p.id;
    }
  }
  // Strings are skipped by the loop, so the default suffix is compared here.
  EXPECT_EQ(std::wstring(mod->pblock->GetStr(1123)), L"_s_");
}

TEST_F(ShatterScene, ReadsThroughTheBlockAreClampedWhileTheStoredValueStays) {
  IParamBlock2* pb = mod->pblock;
  // One value for each way a read can go: above the range (7 reads 4), below it (0 reads 1), a
  // float above it (1.5 reads 1), not a number (reads 0), and a negative that is allowed and comes
  // back as it went in.
  pb->SetValue(1101, 0, 7);
  pb->SetValue(1009, 0, 0);
  pb->SetValue(1040, 0, 1.5f);
  pb->SetValue(1062, 0, std::nanf(""));
  pb->SetValue(1072, 0, -5.0f);
  EXPECT_EQ(pb->GetInt(1101), 4);
  EXPECT_EQ(pb->GetInt(1009), 1);
  EXPECT_FLOAT_EQ(pb->GetFloat(1040), 1.0f);
  EXPECT_EQ(pb->GetFloat(1062), 0.0f);
  EXPECT_FLOAT_EQ(pb->GetFloat(1072), -5.0f);
  // The limit works on the way out only. Reading the cell goes past the accessor and still finds
  // 7, so saving keeps what the user typed.
  EXPECT_EQ(pb->Params()[size_t(pb->IDtoIndex(1101))].cells[0].i, 7);  // stored raw
  Interval valid = FOREVER;
  // The modifier's own read path has to give the same limited value as the block, or the build and
  // the panel would disagree.
  EXPECT_EQ(mod->GetIntParam(1101, 0, valid), 4);
}

TEST_F(ShatterScene, BlockSurvivesASaveAndLoad) {
  IParamBlock2* pb = mod->pblock;
  pb->SetValue(1010, 0, 17);
  pb->SetValue(1093, 0, 2.5f);
  pb->SetValue(1123, 0, L"_piece_");
  // Lies outside the range that reads are held to, so a save that went through the clamped read
  // would write 4 and fail the comparison of cells below.
  pb->SetValue(1101, 0, 9);
  ISave save;
  ASSERT_EQ(pb->Save(&save), IO_OK);
  auto* other = new KestrovShatter();
  ILoad load(save.Bytes());
  ASSERT_EQ(other->pblock->Load(&load), IO_OK);
  // The modifier's Load runs on the same stream after the block's. It is what marks the modifier
  // as loaded and drops the pending reset, without which the first evaluation would fit over the
  // loaded counts.
  ASSERT_EQ(other->Load(&load), IO_OK);
  for (const ParamInfo& p : ShatterParams()) {
    // The raw cells are compared, not GetInt or GetFloat, because two different stored values can
    // read alike after clamping. Floats must match exactly.
    const auto& a = pb->Params()[size_t(pb->IDtoIndex(ParamID(p.id)))].cells;
    const auto& b = other->pblock->Params()[size_t(other->pblock->IDtoIndex(ParamID(p.id)))].cells;
    ASSERT_EQ(a.size(), b.size());
    if (!a.empty()) {
      if (p.type == PType::Float) {
        EXPECT_EQ(a[0].f, b[0].f) << p.id;
      } else if (p.type == PType::String) {
        EXPECT_EQ(a[0].s, b[0].s) << p.id;
      } else {
        EXPECT_EQ(a[0].i, b[0].i) << p.id;
      }
    }
  }
  EXPECT_TRUE(other->fit.loadedFromScene);
  EXPECT_FALSE(other->fit.resetPending);
  other->DeleteThis();
}

TEST_F(ShatterScene, FirstEvaluationFitsCountsAndGizmosToTheObject) {
  EXPECT_TRUE(mod->fit.resetPending);
  Evaluate();
  // The numbers agree with a step of a tenth of the longest side, plus one. For the 100 x 50 x 20
  // box the step is 10, giving 100/10+1 = 11, 50/10+1 = 6 and 20/10+1 = 3.
  EXPECT_EQ(Int(1009), 11);
  EXPECT_EQ(Int(1010), 6);
  EXPECT_EQ(Int(1011), 3);
  EXPECT_FALSE(mod->fit.resetPending);
  EXPECT_EQ(theHold.NumUndoSteps(), 0);  // a first fitting records nothing
  const Point3 c(50, 25, 10);
  EXPECT_TRUE(GizmoAt(kRefLattice).GetTrans().Equals(c));
  EXPECT_TRUE(GizmoAt(kRefMapping).GetTrans().Equals(c));
  // The Center gizmo carries the full box size as its scale: the point (1, 1, 1) lands one whole
  // box size away from the centre, at (150, 75, 30), not at a corner.
  EXPECT_TRUE((Point3(1, 1, 1) * GizmoAt(kRefCenter)).Equals(c + Point3(100, 50, 20), 1e-3f));
  ShatterModData* d = Data();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->lattice.fragmentType, 0);
  // Written with minus one so that "greater than" means at least one cell for each of the 198
  // positions. A position may give more than one.
  EXPECT_GT(d->lattice.CellCount(), size_t(11 * 6 * 3 - 1));
  EXPECT_EQ(d->lattice.gizmoFitted[0], 1);

  // A new fragment type fits its own counts.
  Set(lattice_param::kFragmentType, 1);
  Evaluate();
  // Type 1 has its own three parameters, so its fitting leaves the counts of type 0 alone.
  EXPECT_EQ(Int(1171), 8);
  EXPECT_EQ(Int(1172), 2);
  EXPECT_EQ(Int(1173), 2);
  EXPECT_EQ(d->lattice.fragmentType, 1);
  EXPECT_EQ(d->lattice.points.size() > 0, true);
}

TEST_F(ShatterScene, LatticeStaysWhileItsIntervalHoldsAndRebuildsOnAChange) {
  Evaluate();
  ShatterModData* d = Data();
  // The cell count serves as the sign of a rebuild: the same after an evaluation with nothing
  // changed, smaller once x drops from 11 to 2.
  const size_t cells = d->lattice.CellCount();
  Evaluate();
  EXPECT_TRUE(d->latticeValidity.InInterval(0));
  EXPECT_EQ(d->lattice.CellCount(), cells);
  Set(1009, 2);
  // The parameter change alone must end the interval, before anything is evaluated. Otherwise the
  // next evaluation would keep the old lattice.
  EXPECT_FALSE(d->latticeValidity.InInterval(0));
  Evaluate();
  EXPECT_LT(d->lattice.CellCount(), cells);
}

TEST_F(ShatterScene, AnimatedLatticeGizmoRebuildsTheLatticeOnlyOutsideItsInterval) {
  Evaluate(0);  // fits new gizmo controllers
  Matrix3 a, b;
  a.SetRotateZ(0.1f);
  b.SetRotateZ(0.6f);
  SetXFormPacket first(a), second(b);
  // With animation on, the two SetValue calls make keys at times 0 and 1600. It is turned off
  // again so that later changes in the scene make no keys.
  AnimateOn();
  mod->Gizmo(kRefLattice)->SetValue(0, &first, 1, CTRL_ABSOLUTE);
  mod->Gizmo(kRefLattice)->SetValue(1600, &second, 1, CTRL_ABSOLUTE);
  AnimateOff();
  ShatterModData* d = Data();
  // A rebuild lapses the tetrahedra; a revalidation leaves them.
  auto rebuilt = [&](TimeValue t) {
    // Plants a valid interval as a marker. If it is empty after the evaluation the lattice was
    // built again, which the cell count could not show because a turned gizmo need not change it.
    d->tetraValidity = FOREVER;
    Evaluate(t);
    return d->tetraValidity.Empty();
  };
  struct Step { TimeValue t; bool rebuilds; };
  // Between keys the gizmo is valid at the instant only; from the last key on, for good.
  const Step steps[] = {{800, true}, {800, false}, {900, true}, {1600, true}, {2000, false}, {3000, false}};
  // The order of the steps matters, as each one meets the interval the step before it left: the
  // second 800 finds the one from the first, and 2000 and 3000 find the open-ended one from 1600.
  for (const Step& s : steps) EXPECT_EQ(rebuilt(s.t), s.rebuilds) << "t " << s.t;
  EXPECT_TRUE(d->latticeValidity.InInterval(3000));
}

TEST_F(ShatterScene, LockedCountsFollowInsideAHoldWithoutOverflow) {
  Evaluate();
  // The ratios as the rollout records them from (2, 4, 1).
  mod->lockRatios = {1.0f, 2.0f, 0.5f};
  // These three changes are outside a hold, so each count takes exactly its value and the triple
  // starts as the ratios describe it.
  Set(1009, 2);
  Set(1010, 4);
  Set(1011, 1);
  Set(1009, 3);  // outside a hold: the others stay
  EXPECT_EQ(Int(1010), 4);
  Set(1009, 2);
  struct Case { int x; int y; int z; };
  // With ratios 1, 2 and 0.5, x = 3 gives 6 and 1.5, rounded up to 2. For x = 2000000000 the y
  // count would be 4000000000 and stops at the largest int. That last case starts from (1, 2, 1),
  // whose own proportions would make z 2000000000, so the result of 1000000000 shows the recorded
  // ratios are used.
  const Case cases[] = {{3, 6, 2}, {1, 2, 1}, {2000000000, 2147483647, 1000000000}};
  for (const Case& c : cases) {
    theHold.Begin();
    Set(1009, c.x);
    theHold.Accept(L"count");
    EXPECT_EQ(Int(1010), c.y) << c.x;
    EXPECT_EQ(Int(1011), c.z) << c.x;
  }
}

// A change the Lattice rollout did not record ratios for (a script's line
// is held like a spinner's drag) keeps the triple in the proportions it had
// just before; ratios a drag of the changed axis goes on with still hold.
TEST_F(ShatterScene, UnannouncedLockedChangesKeepTheTriplesProportions) {
  // One locked change: the ratios left in the modifier, the triple before the change, the axis
  // changed and the triple expected after it.
  struct Case {
    const char* what;
    std::array<float, 3> ratios;  // as left by earlier work
    std::array<int, 3> before;
    int changed, value;
    std::array<int, 3> want;
  };
  // Recorded ratios count only when they belong to the changed axis and still describe the triple.
  // In the drag row 3 x 0.5 = 1.5 rounds to the 2 that is held, so 4 x 0.5 = 2 follows. In the row
  // left from before the lock, 2 x 1 is not the held 4, so the proportions 2:4:1 are used and 4
  // gives (4, 8, 2). In the last row 1 x 2/8 = 0.25 is raised to 1.
  const Case cases[] = {
      {"never recorded", {0, 0, 0}, {2, 4, 1}, 1009, 4, {4, 8, 2}},
      {"recorded for another axis", {0.5f, 1, 0.25f}, {2, 4, 1}, 1009, 3, {3, 6, 2}},  // 1.5 rounds up
      {"left from before the lock was on", {1, 1, 1}, {2, 4, 1}, 1009, 4, {4, 8, 2}},
      // A drag from (2, 1, 1) left (3, 2, 2): its ratios go on, no drift to (4, 3, 3).
      {"recorded for this axis by a drag", {1, 0.5f, 0.5f}, {3, 2, 2}, 1009, 4, {4, 2, 2}},
      {"densities", {0, 0, 0}, {3, 3, 6}, 1172, 6, {6, 6, 12}},
      {"a smaller value, never below 1", {0, 0, 0}, {4, 8, 1}, 1010, 2, {1, 2, 1}},
  };
  Evaluate();
  for (const Case& c : cases) {
    // Counts are 1009 to 1011 and densities 1171 to 1173. The changed id tells which three form
    // the locked triple.
    const int first = c.changed <= 1011 ? 1009 : 1171;
    for (int a = 0; a < 3; ++a) Set(first + a, c.before[size_t(a)]);  // outside a hold: nothing follows
    // Written after the triple is in place, so these are the ratios the held change finds.
    mod->lockRatios = c.ratios;
    theHold.Begin();
    Set(c.changed, c.value);
    theHold.Accept(L"count");
    for (int a = 0; a < 3; ++a) EXPECT_EQ(Int(first + a), c.want[size_t(a)]) << c.what << ", axis " << a;
  }
  // With the lock off the others stay, and no ratios are taken.
  Set(1012, 0);
  mod->lockRatios = {0, 0, 0};
  theHold.Begin();
  Set(1009, 7);
  theHold.Accept(L"count");
  // The last row of the table left y at 2. With the lock off, the change of x to 7 must not touch
  // it.
  EXPECT_EQ(Int(1010), 2);
  EXPECT_EQ(mod->lockRatios, (std::array<float, 3>{0, 0, 0}));
}

TEST_F(ShatterScene, UnknownFragmentTypeBuildsNoLattice) {
  Evaluate();
  // An unknown type must empty the lattice left by the evaluation before it, not merely skip
  // building a new one.
  Set(lattice_param::kFragmentType, 3);
  Evaluate();
  EXPECT_TRUE(Data()->lattice.points.empty());
  EXPECT_TRUE(Data()->lattice.cells.empty());
  // Back to a known type, even on a new modifier whose reset is still pending.
  Set(lattice_param::kFragmentType, 0);
  Evaluate();
  EXPECT_FALSE(Data()->lattice.points.empty());
  auto* fresh = new KestrovShatter();
  // The type is unknown before the modifier has ever been evaluated, so its first evaluation meets
  // a pending reset and no type to fit for.
  fresh->pblock->SetValue(lattice_param::kFragmentType, 0, 7);
  dobj->AddModifier(fresh);
  Evaluate();
  // The modifier added last is at index 0 of the stack, so this is the context of the new one.
  ShatterModData* fd = ShatterDataOf(dobj->GetModContext(0));
  ASSERT_NE(fd, nullptr);
  EXPECT_TRUE(fd->lattice.points.empty());
  // The reset has to stay pending when nothing could be fitted. If it were dropped here, the later
  // change to type 1 would build with counts and gizmos that were never fitted.
  EXPECT_TRUE(fresh->fit.resetPending);
  fresh->pblock->SetValue(lattice_param::kFragmentType, 0, 1);
  Evaluate();
  EXPECT_FALSE(fd->lattice.points.empty());
  EXPECT_FALSE(fresh->fit.resetPending);
}

TEST_F(ShatterScene, ResetThenUndoRestoresGizmosCountsAndBox) {
  Evaluate();
  // The counts 4, 5, 2 and the moved Damage gizmo differ from what a fitting gives, so the undo
  // below can't pass by fitting again.
  Set(1009, 4);
  Set(1010, 5);
  Set(1011, 2);
  Matrix3 moved;
  moved.SetTranslate(Point3(1, 2, 3));
  moved.Scale(Point3(2, 2, 2));
  SetXFormPacket packet(moved);
  mod->Gizmo(kRefDamage)->SetValue(0, &packet, 1, CTRL_ABSOLUTE);
  const Box3 box = mod->objectBox;
  Matrix3 before[6];
  for (int r = 1; r <= 6; ++r) before[r - 1] = GizmoAt(r);
  kvtest::SetBoxMesh(base, Point3(-10, -10, -10), Point3(10, 10, 10));  // the object changed since

  theHold.Begin();
  // The button only marks the reset as pending. The fitting happens in the next evaluation and
  // records a step of its own, which is why the step count is taken between the two.
  mod->pblock->SetValue(1021, 0, 1);  // the reset button
  theHold.Accept(L"Reset Gizmo");
  EXPECT_TRUE(mod->fit.resetPending);
  const int steps = theHold.NumUndoSteps();
  Evaluate();
  EXPECT_EQ(theHold.NumUndoSteps(), steps + 1);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"KVShatter Reset"));
  // The longest side gets 11 whatever its length: 100 in the scene's first box, 20 here.
  EXPECT_EQ(Int(1009), 11);  // fitted to the new 20 x 20 x 20 box
  EXPECT_FALSE(GizmoAt(kRefDamage).Equals(before[2]));

  // One undo takes back the fitting step alone: counts, all six gizmos and the object box
  // together. The mesh stays the new one, so the restored box is the recorded one and not one
  // measured again.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Int(1009), 4);
  EXPECT_EQ(Int(1010), 5);
  EXPECT_EQ(Int(1011), 2);
  for (int r = 1; r <= 6; ++r) EXPECT_TRUE(GizmoAt(r).Equals(before[r - 1], 1e-4f)) << r;
  EXPECT_EQ(mod->objectBox.pmin, box.pmin);
  EXPECT_EQ(mod->objectBox.pmax, box.pmax);

  // Redo puts the pending mark back instead of the fitted values, and the next evaluation fits
  // again. Had that fitting recorded a step, each redo would add to the undo list.
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(mod->fit.resetPending);
  const int afterRedo = theHold.NumUndoSteps();
  Evaluate();
  EXPECT_EQ(theHold.NumUndoSteps(), afterRedo);  // the redo's fitting records nothing
  EXPECT_EQ(Int(1009), 11);
}

TEST_F(ShatterScene, CloneKeepsItsGizmosAndDoesNotRefit) {
  // The modifier has built once, so its reset is no longer pending and the clone takes over that
  // state.
  Evaluate();
  Matrix3 placed;
  placed.SetTranslate(Point3(7, 8, 9));
  SetXFormPacket packet(placed);
  mod->Gizmo(kRefClusters)->SetValue(0, &packet, 1, CTRL_ABSOLUTE);
  RemapDir remap;
  auto* clone = static_cast<KestrovShatter*>(mod->Clone(remap));
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(clone->fit.resetPending);
  for (int r = 1; r <= 6; ++r) {
    ASSERT_NE(clone->Gizmo(r), nullptr);
    // The clone needs controllers of its own. Sharing them would let a move in one modifier shift
    // the gizmos of the other.
    EXPECT_NE(clone->Gizmo(r), mod->Gizmo(r));
    Matrix3 a, b;
    Interval v = FOREVER;
    mod->Gizmo(r)->GetValue(0, &a, v, CTRL_RELATIVE);
    clone->Gizmo(r)->GetValue(0, &b, v, CTRL_RELATIVE);
    EXPECT_TRUE(a.Equals(b)) << r;
  }
  EXPECT_NE(clone->pblock, mod->pblock);
  EXPECT_EQ(clone->pblock->GetInt(1009), 11);
  // Notifications that stayed off after the copying would leave the clone deaf to its own
  // parameter changes.
  EXPECT_TRUE(clone->pblock->NotificationsEnabled());
  // This clone was never put on a stack, so the test lets go of its references and then deletes
  // it.
  clone->DeleteAllRefs();
  clone->DeleteThis();
}

TEST_F(ShatterScene, CopyOnAnotherNodeKeepsTheUsersGizmosAndCountsAtItsFirstEvaluation) {
  Evaluate();
  for (int id : {1009, 1010, 1011}) Set(id, id - 1005);  // 4, 5, 6
  Matrix3 placed;
  placed.SetTranslate(Point3(7, 8, 9));
  SetXFormPacket packet(placed);
  for (int r : {kRefLattice, kRefClusters}) mod->Gizmo(r)->SetValue(0, &packet, 1, CTRL_ABSOLUTE);
  RemapDir remap;
  auto* copy = static_cast<KestrovShatter*>(mod->Clone(remap));
  TriObject* other = CreateNewTriObject();
  kvtest::SetBoxMesh(other, Point3(-50, -50, 0), Point3(50, 50, 100));  // another box: a refit would move them
  IDerivedObject* stack = CreateDerivedObject(other);
  INode* second = ip->CreateObjectNode(stack);
  stack->AddModifier(copy);
  // Evaluates the second node, so the copy meets its own object for the first time. Its context
  // there is new and empty, yet the lattice has to be built from the copied counts and gizmos.
  second->EvalWorldState(0);
  for (int id : {1009, 1010, 1011}) EXPECT_EQ(copy->PeekIntParam(ParamID(id), 0), id - 1005);
  for (int r = 1; r <= 6; ++r) {
    Matrix3 a, b;
    Interval v = FOREVER;
    mod->Gizmo(r)->GetValue(0, &a, v, CTRL_RELATIVE);
    copy->Gizmo(r)->GetValue(0, &b, v, CTRL_RELATIVE);
    EXPECT_TRUE(a.Equals(b)) << r;
  }
  EXPECT_FALSE(copy->fit.resetPending);
}

TEST_F(ShatterScene, CopyOfAModifierThatNeverBuiltFitsAtItsFirstEvaluation) {
  RemapDir remap;
  // The source was never evaluated, so its reset is still pending and the copy must fit to its own
  // object. A copy that always dropped the mark would keep the defaults.
  auto* copy = static_cast<KestrovShatter*>(mod->Clone(remap));
  TriObject* other = CreateNewTriObject();
  kvtest::SetBoxMesh(other, Point3(0, 0, 0), Point3(100, 50, 20));
  IDerivedObject* stack = CreateDerivedObject(other);
  INode* second = ip->CreateObjectNode(stack);
  stack->AddModifier(copy);
  second->EvalWorldState(0);
  EXPECT_EQ(copy->PeekIntParam(1009, 0), 11);  // fitted to the 100 x 50 x 20 box
  EXPECT_EQ(copy->PeekIntParam(1011, 0), 3);
}

TEST_F(ShatterScene, ClonedContextDataStartsEmpty) {
  Evaluate();
  ShatterModData* d = Data();
  ASSERT_FALSE(d->lattice.points.empty());
  // The copy holds no lattice and an empty interval, so a context that gets it builds on its first
  // evaluation. It still points at the same modifier as its owner.
  std::unique_ptr<LocalModData> copy(d->Clone());
  auto* c = dynamic_cast<ShatterModData*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->owner, mod);
  EXPECT_TRUE(c->lattice.points.empty());
  EXPECT_TRUE(c->latticeValidity.Empty());
}

TEST_F(ShatterScene, LoadedModifierKeepsItsGizmosOnTheFirstBuild) {
  Matrix3 placed;
  placed.SetTranslate(Point3(-3, 4, 0));
  SetXFormPacket packet(placed);
  mod->Gizmo(kRefLattice)->SetValue(0, &packet, 1, CTRL_ABSOLUTE);
  // Set before any evaluation, while the reset of the new modifier is pending. Only the Load that
  // follows keeps this count and the moved gizmo from being fitted over.
  Set(1009, 2);
  ILoad empty(std::vector<uint8_t>{});
  mod->Load(&empty);
  Evaluate();
  EXPECT_EQ(Int(1009), 2);
  EXPECT_TRUE(GizmoAt(kRefLattice).GetTrans().Equals(Point3(-3, 4, 0)));
  // Both flags are set although nothing was fitted, so the placed gizmo counts as settled.
  EXPECT_EQ(Data()->lattice.gizmoFitted, (std::array<uint8_t, 2>{1, 1}));
}

// The saved object box comes back; a damaged or hostile one refuses the load.
TEST_F(ShatterScene, ObjectBoxSurvivesASaveAndBadOnesAreRefused) {
  Evaluate();
  ISave saved;
  ASSERT_EQ(mod->Save(&saved), IO_OK);
  const Box3 box = mod->objectBox;
  // Box and flag are wiped first, so the values checked after Load can come from the stream alone.
  mod->objectBox.Init();
  mod->fit.latticeBuilt = false;
  ILoad good(saved.Bytes());
  ASSERT_EQ(mod->Load(&good), IO_OK);
  EXPECT_EQ(mod->objectBox.pmin, box.pmin);
  EXPECT_EQ(mod->objectBox.pmax, box.pmax);
  EXPECT_TRUE(mod->fit.latticeBuilt);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Point3 lo, hi;
    uint8_t built;
    bool cut;  // the chunk ends early
  };
  for (const Case& c : {Case{"NaN", {0, nan, 0}, {1, 1, 1}, 1, false},
                        Case{"Infinite", {0, 0, 0}, {1, 1, std::numeric_limits<float>::infinity()}, 1, false},
                        Case{"BadFlag", {0, 0, 0}, {1, 1, 1}, 7, false}, Case{"Truncated", {0, 0, 0}, {1, 1, 1}, 1, true}}) {
    ISave s;
    // Writes the chunk by hand in the order Load reads it: low corner, high corner, then one byte
    // for the built flag. The cut row leaves that byte out, so the chunk ends where Load still
    // expects data.
    s.BeginChunk(0x0100);
    s.WriteValue(c.lo);
    s.WriteValue(c.hi);
    if (!c.cut) s.WriteValue(c.built);
    s.EndChunk();
    ILoad bad(s.Bytes());
    EXPECT_EQ(mod->Load(&bad), IO_ERROR) << c.name;
  }
}

TEST_F(ShatterScene, LoadWhileEditedLapsesTheLatticeAndFragmentWork) {
  Evaluate();
  ShatterModData* d = Data();
  // These stages have not necessarily run, so their intervals are made valid by hand. Empty ones
  // afterwards are then the work of Load.
  d->tetraValidity = d->fragmentValidity = d->fragMaterialValidity = FOREVER;
  ip->BeginEditing(mod);
  EXPECT_NE(mod->ip, nullptr);
  ILoad empty(std::vector<uint8_t>{});
  mod->Load(&empty);
  for (const Interval* i : {&d->latticeValidity, &d->tetraValidity, &d->fragmentValidity, &d->fragMaterialValidity})
    EXPECT_TRUE(i->Empty());
  ip->EndEditing();
  EXPECT_EQ(mod->ip, nullptr);
}

TEST_F(ShatterScene, EscCancelsTheBuildKeepingTheUsersCountsAndGizmos) {
  Evaluate();
  // 16 on each axis is not what the fitting gives for this box, so a cancelled build that fell
  // back to fitted counts would show.
  for (int id : {1009, 1010, 1011}) Set(id, 16);
  Matrix3 placed;
  placed.SetTranslate(Point3(7, 8, 9));
  SetXFormPacket packet(placed);
  for (int r : {kRefLattice, kRefDamage}) mod->Gizmo(r)->SetValue(0, &packet, 1, CTRL_ABSOLUTE);
  Matrix3 before[6];
  for (int r = 1; r <= 6; ++r) before[r - 1] = GizmoAt(r);
  Set(1001, 1);  // Fragment
  // Clears the history so that the pushes counted below come from this build only.
  ip->ClearPromptHistory();
  kv::PressKey(VK_ESCAPE);  // held down through the build
  Evaluate();
  kv::ReleaseKey(VK_ESCAPE);
  // Cancelling drops the lattice but none of the user's input: the counts and all six gizmos stay
  // as they were.
  for (int id : {1009, 1010, 1011}) EXPECT_EQ(Int(id), 16);
  for (int r = 1; r <= 6; ++r) EXPECT_TRUE(GizmoAt(r).Equals(before[r - 1])) << r;
  EXPECT_EQ(Data()->lattice.CellCount(), 0u);
  int pushes = 0;
  for (const PromptEvent& e : ip->PromptHistory())
    if (e.kind == PromptEvent::Push) pushes += e.text == L"Build Lattice...[Hold Esc to cancel the process]";
  // The prompt is pushed once for the build and popped when it is cancelled. A missing pop would
  // leave the text standing over the prompts beneath it.
  EXPECT_EQ(pushes, 1);
  EXPECT_EQ(ip->CurrentPrompt().find(L"Build Lattice"), std::wstring::npos);  // popped
  EXPECT_EQ(mod->stageReached, 0);  // the input passes up

  // Not built again at every evaluation, but pressing Fragment again builds the user's lattice.
  Evaluate();
  EXPECT_EQ(Data()->lattice.CellCount(), 0u);
  // Writing the Fragment parameter again ends the standing cancel. Esc is up by now, so the build
  // runs through and gives at least 16 x 16 x 16 = 4096 cells.
  Set(1001, 1);
  Evaluate();
  EXPECT_GE(Data()->lattice.CellCount(), size_t(16 * 16 * 16));
  EXPECT_EQ(Int(1009), 16);
}

TEST_F(ShatterScene, EscInAnotherProcesssWindowIsIgnored) {
  Evaluate();
  for (int id : {1009, 1010, 1011}) Set(id, 4);
  // Any id other than our own makes the main window look like another process's, so the key held
  // down must not cancel the build.
  kv::SetWindowProcessId(kv::HostMainWindow(), GetCurrentProcessId() + 1);
  kv::PressKey(VK_ESCAPE);
  Evaluate();
  kv::ReleaseKey(VK_ESCAPE);
  // The window outlasts this test, so its real process id is put back.
  kv::SetWindowProcessId(kv::HostMainWindow(), GetCurrentProcessId());
  EXPECT_EQ(Int(1009), 4);  // built with the user's counts to the end
  EXPECT_GE(Data()->lattice.CellCount(), size_t(4 * 4 * 4));
}

TEST_F(ShatterScene, LatticeDumpPlacesThePointsInTheObject) {
  // A box away from the origin, centred on (11, 21, 31). Points written in lattice space instead
  // of object space would miss it.
  kvtest::SetBoxMesh(base, Point3(10, 20, 30), Point3(12, 22, 32));
  Evaluate();
  auto* dump = static_cast<IShatterLatticeDump*>(mod->GetInterface(kShatterLatticeDumpID));
  ASSERT_NE(dump, nullptr);
  const std::string dir = ::testing::TempDir();
  const std::string table = dir + "/shatter_lattice.txt", obj = dir + "/shatter_lattice.obj";
  ASSERT_TRUE(dump->WriteLattice(dobj->GetModContext(0), table.c_str(), obj.c_str()));
  std::ifstream in(obj);
  int vertices = 0, lines = 0;
  Box3 placed;
  // Reads the OBJ file by line type: each "v " line is a lattice point and grows the box, each "l
  // " line is counted as an edge. Other lines are passed over.
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("v ", 0) == 0) {
      ++vertices;
      std::istringstream v(line.substr(2));
      Point3 p;
      v >> p.x >> p.y >> p.z;
      placed += p;
    }
    lines += line.rfind("l ", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(size_t(vertices), Data()->lattice.points.size());
  EXPECT_GT(lines, vertices);
  // The lattice covers the object box around its centre.
  EXPECT_TRUE(placed.Contains(Point3(10, 20, 30)) && placed.Contains(Point3(12, 22, 32)));
  EXPECT_TRUE(placed.Center().Equals(Point3(11, 21, 31), 0.5f));
  // Without a context there is no lattice to write, and the call reports failure.
  EXPECT_FALSE(dump->WriteLattice(nullptr, table.c_str(), obj.c_str()));
}

TEST_F(ShatterScene, InputStepKeepsARepairedCopyAndRefusesWhatStaysOpen) {
  Evaluate();
  ShatterModData* d = Data();
  Mesh box;
  BuildBoxMesh(box, 1, 1, 1);
  box.faceSel.SetSize(box.getNumFaces());
  box.faceSel.Set(3);
  // The box has 12 triangles. Without face 0 the open mesh has 11, and capping the hole brings it
  // back to 12.
  Mesh open = box;
  BitArray side(open.getNumFaces());
  side.Set(0);
  open.DeleteFaceSet(side);

  // A row gives the mesh and repair switches that go in and what the stored copy looks like after.
  // A face count of -1 means the input is refused before anything is copied, so the copy is not
  // looked at.
  struct Case {
    const char* name;
    Mesh* mesh;
    int preShatter, weld, cap;
    Interval candidate;
    bool accepted;
    int faces;
    int selected;  // faces left selected in the copy
  };
  const Case cases[] = {
      {"closed", &box, 1, 1, 1, FOREVER, true, 12, 0},
      {"open, capped", &open, 1, 0, 1, FOREVER, true, 12, 1},
      {"open, no repair", &open, 1, 0, 0, FOREVER, false, 11, 1},
      {"open, checks off", &open, 0, 0, 0, FOREVER, true, 11, 0},
      {"validity misses t", &box, 1, 1, 1, Interval(100, 200), false, -1, 0},
      {"validity empty", &box, 1, 1, 1, NEVER, false, -1, 0},
  };
  for (const Case& c : cases) {
    Set(1155, c.preShatter);
    Set(1070, c.weld);
    Set(1073, c.cap);
    // An input interval that misses the time forces a new copy. The later stages are set valid so
    // that their lapse can be seen.
    d->inputValidity = NEVER;
    d->outputValidity = FOREVER;
    d->fragmentValidity = FOREVER;
    // A new copy for each row, so nothing the step does to its input carries over to the next.
    Mesh incoming = *c.mesh;
    EXPECT_EQ(mod->PreShatter(0, incoming, c.candidate, d), c.accepted) << c.name;
    if (c.faces < 0) continue;  // refused before copying
    EXPECT_EQ(d->inputMesh.getNumFaces(), c.faces) << c.name;
    EXPECT_TRUE(d->fragmentValidity.Empty()) << c.name;
    // A refused mesh is still copied and can be looked at, but its interval stays empty, so the
    // next evaluation tries again.
    EXPECT_EQ(d->inputValidity.InInterval(0), c.accepted) << c.name;
    // The incoming selection is cleared; the face by an open edge found on the way stays selected.
    EXPECT_EQ(d->inputMesh.faceSel.NumberSet(), c.selected) << c.name;
  }
  // A standing copy is kept: only the intervals change.
  Set(1155, 1);
  Set(1073, 1);
  Mesh incoming = open;
  d->inputValidity = NEVER;
  ASSERT_TRUE(mod->PreShatter(0, incoming, FOREVER, d));
  d->fragmentValidity = FOREVER;
  Mesh other = box;
  // A different mesh is offered while the stored copy is valid at time 0. The copy stays and so
  // does the fragment work, but both input and output now end at 10 with the new interval.
  EXPECT_TRUE(mod->PreShatter(0, other, Interval(-10, 10), d));
  EXPECT_EQ(d->inputValidity, Interval(-10, 10));
  EXPECT_FALSE(d->fragmentValidity.Empty());
  EXPECT_EQ(d->outputValidity.End(), 10);
}

// One WM_COMMAND as the rollout got it, with the notification state of the watched block at the
// moment it arrived.
struct SentCommand {
  WPARAM wParam;
  LPARAM lParam;
  BOOL notificationsOn;
};
std::vector<SentCommand> g_sent;
// The dialog procedure gets no test object passed in, so the block it asks is kept here. It must
// be set before a command arrives.
IParamBlock2* g_watched = nullptr;

INT_PTR CALLBACK RecordingProc(HWND, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) g_sent.push_back({wp, lp, g_watched->NotificationsEnabled()});
  return TRUE;
}

TEST_F(ShatterScene, RolloutButtonIsReleasedWithTwoCommandsAndNotificationsOff) {
  HWND rollout = CreateDialogParamW(nullptr, MAKEINTRESOURCE(950), nullptr, RecordingProc, 0);
  ASSERT_NE(rollout, nullptr);
  // Earlier tests use the same list, and the count below has to start from zero.
  g_sent.clear();
  g_watched = mod->pblock;
  // Each call must send its command twice, with code 1623 when the last argument is false and 1624
  // when it is true. Notifications are off while the commands run, so they don't come back to the
  // modifier as a user's press, and on again afterwards.
  mod->RefreshRolloutButton(rollout, 1001, false);
  mod->RefreshRolloutButton(rollout, 1022, true);
  ASSERT_EQ(g_sent.size(), 4u);
  const LPARAM codes[4] = {1623, 1623, 1624, 1624};
  const WPARAM ids[4] = {1001, 1001, 1022, 1022};
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(g_sent[n].wParam, ids[n]);
    EXPECT_EQ(g_sent[n].lParam, codes[n]);
    EXPECT_FALSE(g_sent[n].notificationsOn);
  }
  EXPECT_TRUE(mod->pblock->NotificationsEnabled());
  DestroyWindow(rollout);
}

// Finds the faces whose unit normal points up, which for an upright box are the two triangles of
// the top, so 10 of 12 remain. They are gathered first and deleted together, because deleting
// inside the loop would shift the face numbers.
void RemoveTopSide(Mesh& m) {
  BitArray top(m.getNumFaces());
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const Face& face = m.faces[size_t(f)];
    const Point3 a = m.verts[face.v[0]], b = m.verts[face.v[1]], c = m.verts[face.v[2]];
    if (((b - a) ^ (c - a)).Normalize().z > 0.9f) top.Set(f);
  }
  m.DeleteFaceSet(top);
}
void KeepVerticesOnly(Mesh& m) { m.setNumFaces(0); }
void InfiniteVertex(Mesh& m) { m.verts[0].z = std::numeric_limits<float>::infinity(); }
void NaNVertex(Mesh& m) { m.verts[3].x = std::numeric_limits<float>::quiet_NaN(); }
void EmptyMesh(Mesh& m) { m = Mesh(); }
void Unchanged(Mesh&) {}

// Runs each input through a new node and modifier, so no prompt, copy or fitting is shared between
// rows.
TEST_F(ShatterScene, InputStepPromptsAndOutputByCase) {
  struct Case {
    const char* name;
    void (*prepare)(Mesh&);
    int weld, cap;
    const wchar_t* prompt;
    int faces;      // of the mesh passed up
    int selected;   // faces selected in it
    bool released;  // the Fragment button was released
  };
  const Case cases[] = {
      {"closed box", Unchanged, 1, 1, L"Kestrov Shatter Ready", 12, 0, false},
      {"open box, repairs off", RemoveTopSide, 0, 0, L"PreShatter: Input mesh invalid", 10, 1, true},
      {"open box, cap on", RemoveTopSide, 0, 1, L"Kestrov Shatter Ready", 12, 1, false},
      {"vertices without faces", KeepVerticesOnly, 1, 1, L"PreShatter: Input mesh invalid", 0, 0, true},
      // Refused whatever the repairs, and the gizmos are not fitted to its endless box.
      {"infinite vertex", InfiniteVertex, 0, 0, L"PreShatter: Input mesh invalid", 12, 0, true},
      {"NaN vertex", NaNVertex, 1, 1, L"PreShatter: Input mesh invalid", 12, 0, true},
      {"empty mesh", EmptyMesh, 1, 1, L"Sub-object selection: No selected items", 0, 0, true},
  };
  HWND rollout = CreateDialogParamW(nullptr, MAKEINTRESOURCE(950), nullptr, RecordingProc, 0);
  for (const Case& c : cases) {
    TriObject* tri = CreateNewTriObject();
    kvtest::SetBoxMesh(tri, Point3(0, 0, 0), Point3(4, 4, 4));
    c.prepare(tri->mesh);
    IDerivedObject* d = CreateDerivedObject(tri);
    INode* n = ip->CreateObjectNode(d);
    auto* m = new KestrovShatter();
    m->pblock->SetValue(1070, 0, c.weld);
    m->pblock->SetValue(1073, 0, c.cap);
    d->AddModifier(m);
    // Hands the modifier a rollout without opening the panel, so the release of its Fragment
    // button reaches the recording procedure.
    m->rollouts[0] = rollout;
    g_watched = m->pblock;
    g_sent.clear();
    const ObjectState os = n->EvalWorldState(0);
    EXPECT_EQ(ip->CurrentPrompt(), c.prompt) << c.name;
    auto* out = dynamic_cast<TriObject*>(os.obj);
    ASSERT_NE(out, nullptr) << c.name;
    EXPECT_EQ(out->mesh.getNumFaces(), c.faces) << c.name;
    EXPECT_EQ(out->mesh.faceSel.NumberSet(), c.selected) << c.name;
    // A refusal releases the button once, which is two commands. An accepted input sends none.
    ASSERT_EQ(g_sent.size(), c.released ? 2u : 0u) << c.name;
    for (const SentCommand& sent : g_sent) {
      EXPECT_EQ(sent.wParam, 1001u);
      EXPECT_EQ(sent.lParam, 1623);
    }
    EXPECT_EQ(m->stageReached, 0);
    // Also checked for the refused meshes: a fitting to a box with an infinite or NaN corner would
    // leave the gizmos broken for every later evaluation.
    for (int r = 1; r <= 6; ++r) {
      Matrix3 g;
      Interval v = FOREVER;
      m->Gizmo(r)->GetValue(0, &g, v, CTRL_RELATIVE);
      for (int row = 0; row < 4; ++row) EXPECT_TRUE(IsFinite(g.GetRow(row))) << c.name << " gizmo " << r;
    }
  }
  DestroyWindow(rollout);
}

// Evaluates to itself and holds no mesh, which makes it an object the modifier can't work on.
class NotGeometry : public HelperObject {
 public:
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
};

TEST_F(ShatterScene, ObjectThatIsNoMeshIsPassedOnWithItsPrompt) {
  NotGeometry helper;
  ObjectState os(&helper);
  ModContext mc;
  ip->PushPrompt(L"earlier");
  // Repeated as a scene would on each redraw. A prompt pushed every time would need three pops to
  // go away.
  for (int n = 0; n < 3; ++n) mod->ModifyObject(0, mc, &os, nullptr);
  EXPECT_EQ(os.obj, &helper);
  // Nothing is built for such an object, so no context data may be made for it.
  EXPECT_EQ(mc.localData, nullptr);
  EXPECT_EQ(ip->CurrentPrompt(), L"The object is not geometric!");
  ip->PopPrompt();  // one pop is enough: the text was never stacked
  EXPECT_NE(ip->CurrentPrompt(), L"The object is not geometric!");
}

TEST(ShatterEsc, PressBeforeTheCheckIsForgotten) {
  kv::ResetKeys();
  std::atomic<uint32_t> word{0};
  kv::TapKey(VK_ESCAPE);
  // Stores the process id in the word and uses up the press made before, so an Esc from earlier
  // work can't cancel a build that starts now.
  InitEscCheck(&word);
  EXPECT_EQ(word.load(), GetCurrentProcessId());
  EXPECT_FALSE(IsEscPressedInOwnWindow(&word));
  kv::TapKey(VK_ESCAPE);
  EXPECT_TRUE(IsEscPressedInOwnWindow(&word));
  EXPECT_FALSE(IsEscPressedInOwnWindow(&word));  // the press was read
  kv::ResetKeys();
}

// The modify panel opens the Lattice rollout with the Fragment check
// button; a stage that refuses its input releases it, and the checked
// state and fragment_go follow.
TEST_F(ShatterScene, AReleaseOfTheFragmentButtonReachesTheRolloutsCheckButton) {
  ip->SelectNode(node);
  ip->BeginEditing(mod);
  HWND lattice = mod->rollouts[0];
  ASSERT_TRUE(IsWindow(lattice));
  HWND button = GetDlgItem(lattice, 1001);
  ICustButton* b = GetICustButton(button);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetType(), CBT_CHECK);
  // A click goes the way of a user's press: the button, the parameter and one undo step all change
  // together.
  ASSERT_TRUE(kv::Click(button));
  EXPECT_TRUE(b->IsChecked());
  EXPECT_EQ(Int(1001), 1);
  base->mesh = Mesh();  // nothing to fragment: the stage is refused
  Evaluate();
  EXPECT_EQ(ip->CurrentPrompt(), L"Sub-object selection: No selected items");
  EXPECT_FALSE(b->IsChecked());
  EXPECT_EQ(Int(1001), 0);
  // The press of the artist is one undo step; the release made none.
  EXPECT_EQ(theHold.NumUndoSteps(), 1);
  // Closing the panel must destroy the window and clear the pointer, or a later release would be
  // sent to a dead rollout.
  ip->EndEditing();
  EXPECT_EQ(mod->rollouts[0], nullptr);
  EXPECT_FALSE(IsWindow(lattice));
}

}  // namespace
