// The cache object's class, block and services: names and ids, every
// parameter's default and range, the unit table, creation defaults, range
// drags, invalidation, scene chunks, the node test, strings and texts.
#include <gtest/gtest.h>

#include <cmath>

#include "cache/engine/cache_writer.h"
#include "cache/object/cache_mxs.h"
#include "cache/object/cache_pblock.h"
#include "cache/object/cache_services.h"
#include "cache_scene_fixture.h"
#include "host/core/light_objects.h"

using namespace kvcache;
using kvtest::CacheScene;
using kvtest::kTpf;

namespace {

// Slot numbers are fixed here for both references and sub-animations: 0 is the parameter block and
// 1 the gizmo controller. AssignController takes the same numbers, so swapping the slots would
// break its callers too.
TEST_F(CacheScene, ClassNamesAndIds) {
  kvCache_objClassDesc* cd = GetCacheClassDesc();
  EXPECT_TRUE(cd->IsPublic());
  EXPECT_STREQ(cd->ClassName(), L"KV Cache");
  EXPECT_STREQ(cd->Category(), L"Kestrov");
  EXPECT_STREQ(cd->InternalName(), L"KV_Cache");
  EXPECT_EQ(cd->SuperClassID(), 0x10u);
  EXPECT_EQ(cd->ClassID(), Class_ID(0x74131f4a, 0x5c615bba));
  kvCache_obj* obj = NewCache();
  MSTR s;
  obj->GetClassName(s);
  EXPECT_EQ(s, MSTR(L"KV Cache"));
  obj->InitNodeName(s);
  EXPECT_EQ(s, MSTR(L"KV_Cache"));
  EXPECT_EQ(obj->NumRefs(), 2);
  EXPECT_EQ(obj->NumSubs(), 2);
  EXPECT_EQ(obj->SubAnimName(0), MSTR());
  EXPECT_EQ(obj->SubAnimName(1), MSTR(L"Gizmo"));
  EXPECT_EQ(obj->GetReference(0), obj->GetParamBlock(0));
  EXPECT_NE(obj->Gizmo(), nullptr);
  EXPECT_EQ(obj->GetParamBlockByID(1), nullptr);
  // Casting through kvCache_mxs selects one particular BaseInterface base. With several bases its
  // address may differ from obj itself, so the expected pointer has to take this path.
  EXPECT_EQ(obj->GetInterface(kCacheFnsID), static_cast<BaseInterface*>(static_cast<kvCache_mxs*>(obj)));
  // An object asked at tick 5 answers for tick 5 alone, so a result taken at one time is not
  // reused at another.
  EXPECT_EQ(obj->ObjectValidity(5).Start(), 5);
  EXPECT_EQ(obj->ObjectValidity(5).End(), 5);
}

// The refused calls come first, while the gizmo still has its own controller. A matrix controller
// is turned down for slot 0, and a float controller for slot 1, so both the slot and the kind of
// controller decide.
TEST_F(CacheScene, AssignControllerTakesOnlyAMatrixControllerForTheGizmo) {
  kvCache_obj* obj = NewCache();
  Control* m3 = NewDefaultMatrix3Controller();
  Control* f = NewDefaultFloatController();
  EXPECT_FALSE(obj->AssignController(m3, 0));
  EXPECT_FALSE(obj->AssignController(f, 1));
  EXPECT_TRUE(obj->AssignController(m3, 1));
  EXPECT_EQ(obj->Gizmo(), m3);
  EXPECT_TRUE(obj->CanAssignController(1));
  EXPECT_FALSE(obj->CanAssignController(0));
  // The float controller was refused, so nothing references it and the test has to dispose of it.
  // m3 now belongs to the gizmo slot and must not be deleted here.
  f->MaybeAutoDelete();
}

// One expected row of the block. Defaults and bounds are all doubles so that float, int and bool
// rows share the same columns. The default is compared for those and for world units only; in
// node, file name and table rows the 0 is a filler that no check reads.
struct ParamRow {
  ParamID id;
  const wchar_t* name;
  int type;
  double def, low, high;  // low > high: no range
};

// Ids 0 to 51 each have a row, and the block must count exactly 52 parameters. A parameter added
// to the block therefore fails this test until it gets a row here.
TEST_F(CacheScene, EveryParameterHasItsDefaultAndRange) {
  constexpr double F = 9999999, B = 999999, N = 1, X = 0;  // N > X: no range
  const ParamRow rows[] = {
      {0, L"iconSize", TYPE_WORLD, 0, 0, B},
      {1, L"scaleUnits", TYPE_FLOAT, 1, 1e-7, B},
      {2, L"nodes", TYPE_INODE_TAB, 0, N, X},
      {3, L"fileName", TYPE_FILENAME, 0, N, X},
      {4, L"playStart", TYPE_INT, 0, -F, F},
      {5, L"playSpeed", TYPE_FLOAT, 1, -B, B},
      {6, L"playFPS", TYPE_INT, 30, 1, B},
      {7, L"playSpeedSteps", TYPE_INT, 0, 0, 3},
      {8, L"scaleUnitsFrom", TYPE_INT, 0, 0, 6},
      {9, L"scaleUnitsTo", TYPE_INT, 0, 0, 6},
      {10, L"playReverse", TYPE_BOOL, 0, N, X},
      {11, L"playUseGraph", TYPE_BOOL, 0, N, X},
      {12, L"playFrame", TYPE_FLOAT, 0, -F, F},
      {13, L"playInORT", TYPE_INT, 1, 0, 3},
      {14, L"playOutORT", TYPE_INT, 1, 0, 3},
      {15, L"vpWireframe", TYPE_BOOL, 0, N, X},
      {16, L"vpBoxMode", TYPE_BOOL, 0, N, X},
      {17, L"vpInterpolate", TYPE_BOOL, 1, N, X},
      {18, L"vpHideObjects", TYPE_BOOL, 1, N, X},
      {19, L"vpShowMarkers", TYPE_BOOL, 1, N, X},
      {20, L"vpDisplayIcon", TYPE_BOOL, 1, N, X},
      {21, L"vpDisplayCache", TYPE_BOOL, 1, N, X},
      {22, L"rendBoxMode", TYPE_BOOL, 0, N, X},
      {23, L"rendInterpolate", TYPE_BOOL, 1, N, X},
      {24, L"rendApplyMatID", TYPE_BOOL, 0, N, X},
      {25, L"rendMatID", TYPE_INT, 99, 1, 99},
      {26, L"rendDontDelete", TYPE_BOOL, 0, N, X},
      {27, L"recStart", TYPE_INT, 0, -F, F},
      {28, L"recEnd", TYPE_INT, 0, -F, F},
      {29, L"recStep", TYPE_FLOAT, 1, 0.001, B},
      {30, L"recSaveMaterial", TYPE_BOOL, 1, N, X},
      {31, L"loadTypeLocal", TYPE_INT, 0, 0, 2},
      {32, L"loadTypeSlave", TYPE_INT, 0, 0, 1},
      {33, L"elementFrames", TYPE_FLOAT_TAB, 0, N, X},
      {34, L"triggerMode", TYPE_BOOL, 0, 0, 2},
      {35, L"triggerOmni", TYPE_INODE, 0, N, X},
      {36, L"triggerInteractive", TYPE_BOOL, 1, N, X},
      {37, L"explodeStart", TYPE_INT, 0, -F, F},
      {38, L"explodeEnd", TYPE_INT, 0, -F, F},
      {39, L"explodeStep", TYPE_FLOAT, 1, 0.001, B},
      {40, L"explodeReduce", TYPE_BOOL, 1, N, X},
      {41, L"explodeReduceStep", TYPE_FLOAT, 1, 0.001, B},
      {42, L"explodeReduceThresh", TYPE_FLOAT, 0.02, 0.001, B},
      {43, L"explodeSelectedOnly", TYPE_BOOL, 0, N, X},
      {44, L"triggerSteps", TYPE_INT, 0, 0, 3},
      {45, L"explodeTo", TYPE_BOOL, 0, 0, 3},
      {46, L"explodeToNode", TYPE_INODE, 0, N, X},
      {47, L"recClearNodeList", TYPE_BOOL, 1, N, X},
      {48, L"pb_recWriteDeform", TYPE_BOOL, 0, N, X},
      {49, L"pb_recWriteTransform", TYPE_BOOL, 1, N, X},
      {50, L"pb_recWriteTopology", TYPE_BOOL, 0, N, X},
      {51, L"vpDeleteObjects", TYPE_BOOL, 1, N, X},
  };
  ParamBlockDesc2* desc = GetCacheBlockDesc();
  ASSERT_EQ(desc->Count(), 52);
  // A block made for loading holds the declared defaults.
  auto* loaded = static_cast<kvCache_obj*>(GetCacheClassDesc()->Create(TRUE));
  // An object from NewCache would not do here, because creation overwrites the start, end and rate
  // parameters with the scene's values.
  IParamBlock2* pb = loaded->GetParamBlock(0);
  for (const ParamRow& r : rows) {
    const ParamDef* d = desc->FindParam(r.id);
    // Fatal on purpose, since the following checks dereference d.
    ASSERT_NE(d, nullptr) << r.id;
    EXPECT_EQ(d->int_name, r.name) << r.id;
    EXPECT_EQ(d->type, r.type) << kv::ToUTF8(r.name);
    const bool ranged = r.low <= r.high;
    EXPECT_EQ(d->hasRange, ranged) << kv::ToUTF8(r.name);
    // A bound has a float and an integer member, and only the one matching the parameter's type is
    // meaningful. World units are stored as floats. Casting the integer bounds to float loses
    // nothing, as the largest, 9999999, is below 2^24.
    const bool isFloat = r.type == TYPE_FLOAT || r.type == TYPE_WORLD;
    if (ranged) {
      EXPECT_FLOAT_EQ(isFloat ? d->range_low.f : float(d->range_low.i), float(r.low)) << kv::ToUTF8(r.name);
      EXPECT_FLOAT_EQ(isFloat ? d->range_high.f : float(d->range_high.i), float(r.high)) << kv::ToUTF8(r.name);
    }
    // The node list and the group frame table are the two parameters without the reset flag.
    const bool resets = r.id != pb_nodes && r.id != pb_elementFrames;
    EXPECT_EQ((d->flags & P_RESET_DEFAULT) != 0, resets) << kv::ToUTF8(r.name);
    if (r.type == TYPE_FLOAT || r.type == TYPE_WORLD) {
      EXPECT_FLOAT_EQ(pb->GetFloat(r.id), float(r.def)) << kv::ToUTF8(r.name);
    } else if (r.type == TYPE_INT || r.type == TYPE_BOOL) {
      // Bool parameters are read as integers because some hold more than two values: triggerMode
      // runs from 0 to 2 and explodeTo from 0 to 3.
      EXPECT_EQ(pb->GetInt(r.id), int(r.def)) << kv::ToUTF8(r.name);
    }
  }
  EXPECT_EQ(desc->FindParam(pb_elementFrames)->flags, 0x9089);
  EXPECT_EQ(desc->FindParam(pb_nodes)->flags, P_VARIABLE_SIZE);
  EXPECT_EQ(desc->FindParam(pb_fileName)->assetTypeID, 4);
  EXPECT_FALSE(desc->FindParam(pb_recWriteTransform)->enabled);
  // Declared in the block's own order: scaleUnits after playFrame, id 49 before 48.
  EXPECT_EQ(desc->IDtoIndex(pb_scaleUnits), desc->IDtoIndex(pb_playFrame) + 1);
  EXPECT_LT(desc->IDtoIndex(pb_recWriteTransform), desc->IDtoIndex(pb_recWriteDeform));
  // No node was made for this object, so nothing else would free it.
  loaded->MaybeAutoDelete();
}

// Each rollout's map id must equal its position in the list, so inserting one in the middle
// renumbers those after it. The dialog and title numbers are resource ids and have to move
// together with the resources.
TEST_F(CacheScene, BlockAndRollouts) {
  ParamBlockDesc2* desc = GetCacheBlockDesc();
  EXPECT_EQ(desc->ID, 0);
  EXPECT_EQ(desc->int_name, L"params");
  EXPECT_EQ(desc->flags, 0x226);
  EXPECT_EQ(desc->cd, GetCacheClassDesc());
  // A rollout counts as closed when its rollupFlags are anything but zero; the exact flag value is
  // left open.
  struct Map {
    int dialog, title;
    bool closed;
  };
  const Map maps[8] = {{101, 5, false},  {109, 94, true}, {103, 16, false}, {104, 17, false},
                       {102, 35, false}, {106, 85, false}, {110, 109, true}, {111, 160, true}};
  // Fatal, because the loop below indexes eight entries.
  ASSERT_EQ(desc->maps.size(), 8u);
  for (int m = 0; m < 8; ++m) {
    EXPECT_EQ(desc->maps[size_t(m)].id, m);
    EXPECT_EQ(desc->maps[size_t(m)].dialog, maps[m].dialog) << m;
    EXPECT_EQ(desc->maps[size_t(m)].title, maps[m].title) << m;
    EXPECT_EQ(desc->maps[size_t(m)].rollupFlags != 0, maps[m].closed) << m;
  }
  // The vectors are compared element by element, so the order of the dependent ids matters as well
  // as the set.
  EXPECT_EQ(desc->FindParam(pb_vpDisplayCache)->enableCtrls,
            (std::vector<ParamID>{pb_vpBoxMode, pb_vpInterpolate, pb_vpDeleteObjects}));
  EXPECT_EQ(desc->FindParam(pb_rendMatID)->ui.scale, 1.f);
  // There is one string id for each value of the parameter's range, 0 to 3. A new out-of-range
  // mode needs both a wider range and another item.
  EXPECT_EQ(desc->FindParam(pb_playInORT)->ui.items, (std::vector<int>{29, 30, 31, 32}));
}

// SetValue pulls a value outside the range to the nearest bound; it neither refuses it nor stores
// it as given.
TEST_F(CacheScene, RangedValuesStayInTheirRanges) {
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  struct Case {
    ParamID id;
    double set, read;
  };
  // The two rendMatID rows work as a pair: the first leaves 1, so reading 99 after setting 150
  // shows that the value was clamped and not that the old one was kept.
  const Case cases[] = {{pb_rendMatID, 0, 1},     {pb_rendMatID, 150, 99}, {pb_recStep, 0, 0.001},
                        {pb_playFPS, 0, 1},        {pb_playInORT, 7, 3},    {pb_triggerMode, 5, 2},
                        {pb_scaleUnits, -2, 1e-7}, {pb_loadTypeLocal, -1, 0}};
  for (const Case& c : cases) {
    const ParamDef* d = GetCacheBlockDesc()->FindParam(c.id);
    // The C++ type of the argument picks the SetValue overload, so it has to match the parameter.
    // Of the ids in the table, recStep and scaleUnits are floats; the bool triggerMode goes
    // through the integer branch.
    if (d->type == TYPE_FLOAT) {
      pb->SetValue(c.id, 0, float(c.set));
      EXPECT_FLOAT_EQ(pb->GetFloat(c.id), float(c.read)) << c.id;
    } else {
      pb->SetValue(c.id, 0, int(c.set));
      EXPECT_EQ(pb->GetInt(c.id), int(c.read)) << c.id;
    }
  }
}

// From and to are indices into the unit table, and the factor is one length divided by the other.
// Unit 0 is one inch and unit 1 twelve, so 0 to 1 gives 12 / 1 = 12. Unit 2 holds 63360 inches, so
// 2 to 1 gives 12 / 63360 = 1 / 5280. Equal units give 1.
TEST_F(CacheScene, UnitScaleIsInchesOfTheTargetOverInchesOfTheSource) {
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  struct Case {
    int from, to;
    float scale;
  };
  const Case cases[] = {{0, 1, 12}, {5, 4, 0.01f}, {2, 1, 1.f / 5280}, {3, 3, 1}, {6, 5, 0.001f}};
  for (const Case& c : cases) {
    pb->SetValue(pb_scaleUnitsFrom, 0, c.from);
    pb->SetValue(pb_scaleUnitsTo, 0, c.to);
    // The factor is asked for explicitly after both indices are set, so it is computed from the
    // finished pair.
    obj->UpdateScaleUnits();
    // The tolerance grows with the expected value: factors run from 1 / 5280 to 12, and a fixed
    // tolerance that suits 12 would let wrong small ones pass.
    EXPECT_NEAR(pb->GetFloat(pb_scaleUnits), c.scale, c.scale * 1e-5) << c.from << " " << c.to;
  }
}

// Creation copies the scene's range into the play, record and explode parameters, converted from
// ticks to frames, and takes the frame rate in place of the declared 30.
TEST_F(CacheScene, NewObjectsTakeTheAnimationRangeAndFrameRate) {
  SetFrameRate(25);
  // At 25 frames a second a frame has 4800 / 25 = 192 ticks. The end lies 50 ticks past frame 80
  // and must still read as 80.
  ip->SetAnimRange(Interval(10 * 192, 80 * 192 + 50));
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  EXPECT_EQ(pb->GetInt(pb_playStart), 10);
  EXPECT_EQ(pb->GetInt(pb_recStart), 10);
  EXPECT_EQ(pb->GetInt(pb_explodeStart), 10);
  EXPECT_EQ(pb->GetInt(pb_recEnd), 80);
  EXPECT_EQ(pb->GetInt(pb_explodeEnd), 80);
  EXPECT_EQ(pb->GetInt(pb_playFPS), 25);
  EXPECT_TRUE(obj->TestAFlag(A_OBJ_CREATING));
  // A loaded object keeps what the scene file holds; only the rate is set before.
  auto* loaded = static_cast<kvCache_obj*>(GetCacheClassDesc()->Create(TRUE));
  EXPECT_EQ(loaded->GetParamBlock(0)->GetInt(pb_recEnd), 0);
  EXPECT_FALSE(loaded->TestAFlag(A_OBJ_CREATING));
  loaded->MaybeAutoDelete();
}

// A start above its end, or an end below its start, moves the other one along. During a drag the
// other end's value from before the drag is remembered, so it can return once there is room again.
TEST_F(CacheScene, DraggingOneEndOfARangePushesTheOtherAndBringsItBack) {
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  pb->SetValue(pb_recStart, 0, 0);
  pb->SetValue(pb_recEnd, 0, 100);
  // The first argument selects the record range (true) or the explode range (false), the second
  // the end being dragged: 1 for the start, 2 for the end. The record end is 100 when this drag
  // begins, which is the value it comes back to.
  obj->BeginRangeDrag(true, 1);
  pb->SetValue(pb_recStart, 0, 120);
  EXPECT_EQ(pb->GetInt(pb_recEnd), 120);
  // The start drops below the remembered 100, so the end returns there from 120. It does not
  // follow the start down to 50.
  pb->SetValue(pb_recStart, 0, 50);
  EXPECT_EQ(pb->GetInt(pb_recEnd), 100);
  // Ending the drag forgets the remembered value. From here the range is 50 to 100, an end of 10
  // pulls the start down to 10, and raising the end to 40 leaves it there.
  obj->EndRangeDrag(true);
  // Typed values only push.
  pb->SetValue(pb_recEnd, 0, 10);
  EXPECT_EQ(pb->GetInt(pb_recStart), 10);
  pb->SetValue(pb_recEnd, 0, 40);
  EXPECT_EQ(pb->GetInt(pb_recStart), 10);
  // The explode range keeps its own drag.
  pb->SetValue(pb_explodeEnd, 0, 100);
  obj->BeginRangeDrag(false, 2);
  // The start is 0 when this drag begins. An end of -5 pushes it to -5, and an end of 60 gives it
  // back its 0.
  pb->SetValue(pb_explodeEnd, 0, -5);
  EXPECT_EQ(pb->GetInt(pb_explodeStart), -5);
  pb->SetValue(pb_explodeEnd, 0, 60);
  EXPECT_EQ(pb->GetInt(pb_explodeStart), 0);
  obj->EndRangeDrag(false);
}

// A track name is the group's name reduced to letters and digits, without anything before its
// first letter, followed by "_Frame". "12 Group-A 3" loses the leading 12, the hyphen and the
// spaces but keeps the 3 at its end. A name without letters or digits leaves just "_Frame".
TEST_F(CacheScene, GroupFrameTracksAreNamedAfterTheirGroups) {
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  for (const wchar_t* name : {L"Group001", L"12 Group-A 3", L"-- !"}) obj->Groups().Add(name);
  // One more track than there are groups, so that index 3 has no group and must give an empty name
  // instead of reading past the list.
  pb->SetCount(pb_elementFrames, 4);
  EXPECT_EQ(pb->GetLocalName(pb_elementFrames, 0), MSTR(L"Group001_Frame"));
  EXPECT_EQ(pb->GetLocalName(pb_elementFrames, 1), MSTR(L"GroupA3_Frame"));
  EXPECT_EQ(pb->GetLocalName(pb_elementFrames, 2), MSTR(L"_Frame"));
  EXPECT_EQ(pb->GetLocalName(pb_elementFrames, 3), MSTR());
}

// Two states are watched. Each change in the table ends the mesh's validity, but the activation
// times are marked for recomputing only when the changed value can affect them under the current
// trigger settings.
TEST_F(CacheScene, WhichChangesComputeTheActivationAgain) {
  INode* box = Box(L"A", Point3(0, 0, 0));
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  pb->SetValue(pb_recEnd, 0, 10);
  ReferenceTarget* r = box;
  pb->Append(pb_nodes, 1, &r);
  // A recorded file has to be playing before UpdateMesh can give the mesh a validity that a change
  // could end.
  ASSERT_TRUE(obj->Record(dir.Path("inv.kvc").c_str(), true));
  INode* omni = ip->CreateObjectNode(new GenLight(GenLight::Kind::Omni));
  struct Case {
    const char* name;
    ParamID id;
    bool interactive;
    int mode;
    bool activation;
  };
  // Read together, the rows say that an out-of-range mode matters if interactive is on, even
  // without a trigger, that the play start needs a trigger, and that the omni node counts in mode
  // 2 but not in mode 1.
  const Case cases[] = {
      {"out-of-range mode, interactive", pb_playInORT, true, 0, true},
      {"out-of-range mode, not interactive", pb_playInORT, false, 0, false},
      {"play start with a trigger", pb_playStart, true, 1, true},
      {"play start without a trigger", pb_playStart, true, 0, false},
      {"the omni while the gizmo triggers", pb_triggerOmni, true, 1, false},
      {"the omni while it triggers", pb_triggerOmni, true, 2, true},
      {"an icon size", pb_iconSize, true, 1, false},
  };
  for (const Case& c : cases) {
    pb->SetValue(pb_triggerInteractive, 0, int(c.interactive));
    pb->SetValue(pb_triggerMode, 0, c.mode);
    // Setting the two switches may itself invalidate things. This update clears that, and the two
    // assertions after it make sure that only the change under test is measured.
    obj->UpdateMesh(5 * kTpf);
    ASSERT_FALSE(obj->ActivationDirty()) << c.name;
    ASSERT_TRUE(obj->ivalid.InInterval(5 * kTpf)) << c.name;
    switch (c.id) {
      case pb_triggerOmni: pb->SetValue(c.id, 0, static_cast<ReferenceTarget*>(omni)); break;
      case pb_iconSize: pb->SetValue(c.id, 0, 3.f); break;
      // The value written always differs from the current one: 2 becomes 1 and anything else
      // becomes 2. Writing an equal value might not count as a change.
      default: pb->SetValue(c.id, 0, pb->GetInt(c.id) == 2 ? 1 : 2); break;
    }
    EXPECT_EQ(obj->ActivationDirty(), c.activation) << c.name;
    EXPECT_FALSE(obj->ivalid.InInterval(5 * kTpf)) << c.name;
    // The omni goes back to null so that the next row that sets it makes a real change again.
    // Whatever this marks is cleared by the update at the top of the loop.
    pb->SetValue(pb_triggerOmni, 0, static_cast<ReferenceTarget*>(nullptr));
  }
  // Moving the gizmo counts only while it triggers interactively.
  pb->SetValue(pb_triggerMode, 0, 1);
  obj->UpdateMesh(5 * kTpf);
  SetXFormPacket move(TransMatrix(Point3(1, 0, 0)));
  obj->Gizmo()->SetValue(0, &move);
  EXPECT_TRUE(obj->ActivationDirty());
  pb->SetValue(pb_triggerInteractive, 0, 0);
  // The first move left the activation marked. Without an update in between, the last check would
  // see that old mark and say nothing about the second move.
  obj->UpdateMesh(7 * kTpf);
  SetXFormPacket further(TransMatrix(Point3(2, 0, 0)));
  obj->Gizmo()->SetValue(0, &further);
  EXPECT_FALSE(obj->ActivationDirty());
}

// No cache file is set, so there is no element count to check the indices against. They must
// survive saving and loading as they are, or a file that is missing for a while would cost the
// user the selection and groups.
TEST_F(CacheScene, ScenesKeepTheSelectionAndGroupsEvenWhileTheFileIsMissing) {
  kvCache_obj* obj = NewCache();
  obj->SetElementSelection({1, 4, 9});
  obj->Groups().Add(L"Debris");
  obj->Groups().Find(L"Debris").Members() = {2, 3, 11};
  obj->Groups().Find(L"Debris").SetMode(KestrovTools::kGroupOffset);
  ISave save;
  ASSERT_EQ(obj->Save(&save), IO_OK);
  auto* copy = static_cast<kvCache_obj*>(GetCacheClassDesc()->Create(TRUE));
  ILoad load(save.Bytes());
  ASSERT_EQ(copy->Load(&load), IO_OK);
  EXPECT_EQ(copy->Selection(), (ElementSet{1, 4, 9}));
  ASSERT_EQ(copy->Groups().Count(), 1);
  EXPECT_EQ(copy->Groups().GetGroup(0).Members(), (KestrovTools::ElementSet{2, 3, 11}));
  EXPECT_EQ(copy->Groups().GetGroup(0).GetMode(), KestrovTools::kGroupOffset);
  copy->MaybeAutoDelete();
}

// Recording one box gives a single element with index 0. With that count known, Save drops 3 from
// the selection and 5 from the group; compare the test above, where nothing is dropped.
TEST_F(CacheScene, SavingAPlayingCacheTrimsToItsElements) {
  INode* box = Box(L"A", Point3(0, 0, 0));
  kvCache_obj* obj = NewCache();
  obj->GetParamBlock(0)->SetValue(pb_recEnd, 0, 2);
  ReferenceTarget* r = box;
  obj->GetParamBlock(0)->Append(pb_nodes, 1, &r);
  ASSERT_TRUE(obj->Record(dir.Path("trim.kvc").c_str(), true));
  obj->SetElementSelection({0, 3});
  obj->Groups().Add(L"g");
  obj->Groups().Find(L"g").Members() = {0, 5};
  ISave save;
  ASSERT_EQ(obj->Save(&save), IO_OK);
  auto* copy = static_cast<kvCache_obj*>(GetCacheClassDesc()->Create(TRUE));
  ILoad load(save.Bytes());
  ASSERT_EQ(copy->Load(&load), IO_OK);
  EXPECT_EQ(copy->Selection(), (ElementSet{0}));
  EXPECT_EQ(copy->Groups().GetGroup(0).Members(), (KestrovTools::ElementSet{0}));
  copy->MaybeAutoDelete();
}

// The unknown chunk stands first, so Load has to step over it to reach the damaged one. The
// selection claims 2^30 bits, which would take 128 MB, while its chunk ends right after the count.
// Load must report an error and leave the selection empty.
TEST_F(CacheScene, DamagedChunksFailTheLoadAndOtherChunksAreSkipped) {
  ISave save;
  save.BeginChunk(0x300);  // unknown: skipped
  save.WriteValue(int32_t(7));
  save.EndChunk();
  save.BeginChunk(kSelectionChunk);
  save.WriteValue(int32_t(1 << 30));  // more bits than the chunk holds
  save.EndChunk();
  auto* obj = static_cast<kvCache_obj*>(GetCacheClassDesc()->Create(TRUE));
  ILoad load(save.Bytes());
  EXPECT_EQ(obj->Load(&load), IO_ERROR);
  EXPECT_TRUE(obj->Selection().empty());
  obj->MaybeAutoDelete();
}

// Selection, groups and group frame tracks refer to the elements of one file, so a new file name
// drops all three. They must go within the same undo step as the name, or undoing would bring back
// the old file without them.
TEST_F(CacheScene, ANewFileNameClearsSelectionAndGroupsAndUndoBringsThemBack) {
  kvCache_obj* obj = NewCache();
  obj->SetElementSelection({2});
  obj->Groups().Add(L"Keep");
  obj->GetParamBlock(0)->SetCount(pb_elementFrames, 1);
  theHold.Begin();
  obj->GetParamBlock(0)->SetValue(pb_fileName, 0, dir.Path("other.kvc").c_str());
  theHold.Accept(L"File");
  EXPECT_TRUE(obj->Selection().empty());
  EXPECT_EQ(obj->Groups().Count(), 0);
  EXPECT_EQ(obj->GetParamBlock(0)->Count(pb_elementFrames), 0);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(obj->Selection(), (ElementSet{2}));
  ASSERT_EQ(obj->Groups().Count(), 1);
  EXPECT_EQ(obj->Groups().GetGroup(0).GetName(), L"Keep");
  EXPECT_EQ(obj->GetParamBlock(0)->Count(pb_elementFrames), 1);
  // The flag marks that the object's state is already held for the current undo step. If it stayed
  // set after the undo, a later change could skip recording its own state.
  EXPECT_FALSE(obj->TestAFlag(A_HELD));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(obj->Groups().Count(), 0);
}

// IsValidCacheNode decides what may enter the node list. Its last argument only adds the test for
// nodes already listed, which is why the node B passes without it and fails with it.
TEST_F(CacheScene, TheNodeTest) {
  INode* cacheNode = nullptr;
  kvCache_obj* obj = NewCache(&cacheNode);
  INode* box = Box(L"A", Point3());
  INode* listed = Box(L"B", Point3());
  ReferenceTarget* r = listed;
  obj->GetParamBlock(0)->Append(pb_nodes, 1, &r);
  INode* light = ip->CreateObjectNode(new GenLight(GenLight::Kind::Omni));
  // Both nodes share one object, so a check that compared nodes alone would let the cache list
  // itself through this one.
  INode* instance = ip->CreateObjectNode(obj);  // a second node of the same object
  // A node whose object is another cache listing this cache's node depends on nothing of it;
  // a node whose cache lists the cache node of this one... is checked by the loop test.
  INode* otherCacheNode = nullptr;
  kvCache_obj* other = NewCache(&otherCacheNode);
  ReferenceTarget* mine = cacheNode;
  // The other cache now references this cache's node. Taking its node into this cache's list would
  // close a circle of references, so the test refuses it.
  other->GetParamBlock(0)->Append(pb_nodes, 1, &mine);
  struct Case {
    const char* name;
    INode* node;
    bool checkList;
    bool valid;
  };
  const Case cases[] = {
      {"a box", box, true, true},
      {"nothing", nullptr, false, false},
      {"the object's own node", cacheNode, false, false},
      {"another node of the object", instance, false, false},
      {"a node already listed", listed, true, false},
      {"a listed node without the list test", listed, false, true},
      {"a light converts to no mesh", light, false, false},
      {"a node that references this object's node", otherCacheNode, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidCacheNode(obj, c.node, c.checkList), c.valid) << c.name;
  theHold.Begin();  // the undo record keeps the deleted node alive, marked deleted
  ip->DeleteNode(box);
  theHold.Accept(L"Delete");
  EXPECT_TRUE(box->IsNodeDeleted());
  // The pointer may still be used because the undo record holds the node, but a node marked as
  // deleted must not be listed.
  EXPECT_FALSE(IsValidCacheNode(obj, box, false));
}

// Nodes come back in the order they were created here, a before b, and GetFirstReferencingNode
// gives the front one. The comparison covers the order, and a deleted node must drop out.
TEST_F(CacheScene, ReferencingNodes) {
  INode* a = nullptr;
  kvCache_obj* obj = NewCache(&a);
  INode* b = ip->CreateObjectNode(obj);
  EXPECT_EQ(GetReferencingNodes(obj), (std::vector<INode*>{a, b}));
  EXPECT_EQ(GetFirstReferencingNode(obj), a);
  ip->DeleteNode(a);
  EXPECT_EQ(GetReferencingNodes(obj), (std::vector<INode*>{b}));
}

// GetString returns a pointer into one buffer shared by all calls, so its text lasts only until
// the next call. Code that needs two strings at once has to take copies with LoadText. An unknown
// id gives null from GetString and an empty string from LoadText.
TEST_F(CacheScene, StringsComeFromTheSharedBufferOrAsOwnedCopies) {
  const MCHAR* a = GetString(IDS_ERROR_CAPTION);
  const MCHAR* b = GetString(IDS_NOTHING_TO_CACHE);
  EXPECT_EQ(a, b);  // one buffer: the second load overwrote the first
  EXPECT_STREQ(b, L"Nothing to cache!");
  EXPECT_EQ(LoadText(IDS_ERROR_CAPTION), MSTR(L"Error!"));
  EXPECT_EQ(GetString(9999), nullptr);
  EXPECT_EQ(LoadText(9999), MSTR());
  SetModuleInstance(nullptr);
  EXPECT_EQ(GetString(IDS_CLASS_NAME), nullptr);
  // The module handle outlives this check, so it is put back for whatever loads strings later. The
  // check before it is a non-fatal EXPECT, so this line runs even if that one fails.
  SetModuleInstance(module);
}

// Text and caption both come from the string table. Two plain GetString pointers would show the
// same words in both places, since the second load overwrites the first.
TEST_F(CacheScene, AMessageBoxShowsItsTextUnderItsOwnCaption) {
  kvCache_obj* obj = NewCache();
  EXPECT_FALSE(obj->Record(dir.Path("empty.kvc").c_str(), false));
  const auto boxes = kv::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Nothing to cache!");
  EXPECT_EQ(boxes[0].caption, L"Error!");
  // MB_ICONWARNING consists of two bits that other icons use singly, so the masked value is
  // compared with the whole constant and not just with zero.
  EXPECT_EQ(boxes[0].type & MB_ICONWARNING, MB_ICONWARNING);
  kv::ClearMessageBoxes();
  EXPECT_FALSE(obj->Record(dir.Path("empty.kvc").c_str(), true));  // quiet: no box
  EXPECT_TRUE(kv::MessageBoxRecords().empty());
}

// The unit changes at each power of 1024, and decimals appear only if the size is not a whole
// number of that unit. 1024 gives "1 KB", while 1025 / 1024 = 1.001 gives "1.00 KB", so the two
// can be told apart.
TEST(CacheServices, ByteSizes) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  };
  const Case cases[] = {{0, L"0 B"},           {1000, L"1000 B"},        {1023, L"1023 B"},
                        {1024, L"1 KB"},       {1025, L"1.00 KB"},       {1536, L"1.50 KB"},
                        {3u << 20, L"3 MB"},   {(1u << 20) + 1, L"1.00 MB"}, {uint64_t(1) << 40, L"1 TB"},
                        {uint64_t(5) << 30, L"5 GB"}};
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), MSTR(c.text)) << c.bytes;
}

// ".kvc" is appended unless the name already ends in it, in either case, after at least one other
// character. Another extension is kept and followed by it. The default name comes from a node's
// name, with the space and hyphen turned into underscores.
TEST(CacheServices, RecordNamesAndDefaultFileNames) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case names[] = {{L"shot.KVC", L"shot.KVC"}, {L"shot.abc", L"shot.abc.kvc"}, {L".kvc", L".kvc.kvc"},
                        {L"take", L"take.kvc"}};
  for (const Case& c : names) EXPECT_EQ(RecordFileName(c.in), MSTR(c.out)) << kv::ToUTF8(c.in);
  EXPECT_EQ(DefaultCacheFileName(L"Box 01-a"), MSTR(L"Box_01_a.kvc"));
  EXPECT_EQ(DefaultCacheFileName(L""), MSTR(L".kvc"));
}

TEST_F(CacheScene, StatusTextsAndProgressPrompts) {
  kvCache_obj* obj = NewCache();
  EXPECT_EQ(obj->StatusText(), MSTR(L"No cache file."));
  obj->GetParamBlock(0)->SetValue(pb_fileName, 0, dir.Path("missing.kvc").c_str());
  // The file is looked for when the mesh is updated, so the status is read after this call. A
  // missing file leaves the mesh empty and not valid.
  obj->UpdateMesh(0);
  EXPECT_EQ(obj->StatusText(), MSTR(L"File not found."));
  EXPECT_FALSE(obj->MeshValid());
  EXPECT_EQ(obj->mesh.getNumVerts(), 0);
  ip->ClearPromptHistory();
  obj->SetProgressFormat(L"Writing Cache (%i %%) ...");
  // Percentages are rounded to the nearest whole number: 1 of 3 is 33 and 2 of 3 is 67. A total of
  // 0 shows 0 % instead of dividing by it. True tells the caller to go on.
  EXPECT_TRUE(obj->SetProgress(1, 3));
  EXPECT_TRUE(obj->SetProgress(2, 3));
  EXPECT_TRUE(obj->SetProgress(0, 0));
  const auto& h = ip->PromptHistory();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].text, L"Writing Cache (33 %) ...");
  EXPECT_EQ(h[1].text, L"Writing Cache (67 %) ...");
  EXPECT_EQ(h[2].text, L"Writing Cache (0 %) ...");
  EXPECT_EQ(h[0].msec, 1000);
  // An Esc key press between Begin and End makes SetProgress return false, which is how a long
  // operation learns that it should stop.
  obj->Escape().Begin();
  kv::TapKey(VK_ESCAPE);
  EXPECT_FALSE(obj->SetProgress(1, 2));
  obj->Escape().End();
}

// Frames 0 to 100 at a step of 1 make 101 samples, each one frame apart: 4800 / 30 = 160 ticks.
// The sizes follow as 101 * 49 = 4949 bytes, and 4949 / 1024 = 4.83 KB.
TEST_F(CacheScene, FileInfoAndStatusOfAPlayingCache) {
  INode* box = Box(L"A", Point3());
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  pb->SetValue(pb_recEnd, 0, 100);
  ReferenceTarget* r = box;
  pb->Append(pb_nodes, 1, &r);
  ASSERT_TRUE(obj->Record(dir.Path("info.kvc").c_str(), true));
  // Pre-Load reads every sample into memory at the update below, which is why the memory figure
  // equals the file figure in the status text.
  pb->SetValue(pb_loadTypeLocal, 0, 2);  // Pre-Load
  obj->UpdateMesh(0);
  const std::array<MSTR, 7> info = obj->FileInfoTexts();
  EXPECT_EQ(info[3], MSTR(L"101"));
  EXPECT_EQ(info[4], MSTR(L"160 ticks"));
  EXPECT_EQ(info[5], MSTR(L"30 FPS"));
  EXPECT_EQ(info[6], MSTR(L"1"));
  // 101 samples of one 49-byte record, all in memory.
  EXPECT_EQ(obj->StatusText(), MSTR(L"F:4.83 KB, M:4.83 KB"));
}

}  // namespace

namespace {

// SimulatePick returns whether the pick mode should end, so a refused node and an accepted one
// both give false. The count after the picks tells them apart: of three picks, one entered the
// list.
TEST_F(CacheScene, PickingAndAddingSelectedNodesFillTheNodeListWithUndo) {
  INode* cacheNode = nullptr;
  kvCache_obj* obj = NewCache(&cacheNode);
  IParamBlock2* pb = obj->GetParamBlock(0);
  INode* a = Box(L"A", Point3());
  INode* b = Box(L"B", Point3(20, 0, 0));
  ip->SetPickMode(obj->PickMode());
  EXPECT_FALSE(ip->SimulatePick(cacheNode));  // refused by the node test
  EXPECT_FALSE(ip->SimulatePick(a));          // taken; the mode stays for more picks
  EXPECT_EQ(ip->GetCurPickMode(), obj->PickMode());
  EXPECT_FALSE(ip->SimulatePick(a));          // already listed
  ip->ClearPickMode();
  ASSERT_EQ(pb->Count(pb_nodes), 1);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Add node"));

  ip->SelectNode(cacheNode);
  EXPECT_FALSE(obj->AddSelectedNodes());  // nothing valid to add
  // A second argument of 0 adds to the selection instead of replacing it. The cache's own node, b
  // and a are then all selected; the first is not valid and a is already listed, so only b is
  // added, after a.
  ip->SelectNode(b, 0);
  ip->SelectNode(a, 0);
  EXPECT_TRUE(obj->AddSelectedNodes());
  ASSERT_EQ(pb->Count(pb_nodes), 2);
  EXPECT_EQ(pb->GetINode(pb_nodes, 0, 0), a);
  EXPECT_EQ(pb->GetINode(pb_nodes, 0, 1), b);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Select Multiple"));
  // Adding the selection is one undo step of its own: undoing it removes b and leaves a from the
  // earlier pick.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(pb->Count(pb_nodes), 1);
}

}  // namespace
