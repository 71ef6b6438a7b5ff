// The bomb object on a node: its block (table, defaults, ranges, controls),
// the rollout's enabled controls, validity, references, names and cloning.
#include <gtest/gtest.h>

#include <numbers>

#include "bomb/object/bomb_classdesc.h"
#include "bomb/object/bomb_ids.h"
#include "bomb/object/bomb_pblock.h"
#include "bomb/object/bomb_strings.h"
#include "bomb/object/kv_bomb_obj.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/win/window.h"
#include "tests/bomb/object/bomb_scene.h"

namespace {

using namespace bomb;

using bombtest::BombScene;

// Checks the bomb helper as a scene object, working on the fixture's bomb, its node, its parameter
// block from pb() and the host interface ip. Parameter values are written to the block, and the
// tests then look at what follows from them: the rollout's enabled controls, the object's
// validity, the clone's copy and the BombShape that ReadShape fills. The descriptor is compared
// with a table written out in the test, so a changed default, range or control id has to be
// changed here too. The rollout window exists only between BeginEditing and EndEditing, so control
// states are read inside that pair.
TEST_F(BombScene, TheBlockTable) {
  ParamBlockDesc2* d = pb()->GetDesc();
  EXPECT_EQ(d->ID, 0);
  EXPECT_EQ(d->int_name, L"params");
  EXPECT_EQ(d->version, 1);
  EXPECT_EQ(d->flags, P_AUTO_CONSTRUCT | P_AUTO_UI | P_VERSION);
  ASSERT_EQ(d->maps.size(), 1u);
  EXPECT_EQ(d->maps[0].dialog, 101);
  EXPECT_EQ(d->maps[0].title, StringResID(IDS_PARAMETERS));
  EXPECT_EQ(d->maps[0].rollupFlags, 0);

  // Angle defaults are held in radians but their ranges in degrees: kAngle defaults to 360 * deg,
  // about 6.283, while its limits are 5 and 360.
  const float deg = std::numbers::pi_v<float> / 180.f;
  struct Row {
    ParamID id;
    const wchar_t* name;
    int type;
    bool animatable;
    // One float column serves every type. The largest limit, 999999, is below 2^24, so integer
    // limits survive the conversion exactly.
    float def, lo, hi;
    int ctrlType;
    std::vector<int> ctrls;
    const wchar_t* label;
  };
  const Row rows[] = {
      {kIconType, L"iconType", TYPE_INT, false, 0, 0, 2, TYPE_RADIO, {1006, 1007, 1008}, L"Type"},
      {kIconSize, L"iconSize", TYPE_WORLD, true, 20, 0, 999999, TYPE_SPINNER, {1001, 1002}, L"Icon Size"},
      {kRange, L"range", TYPE_WORLD, true, 20, 0, 999999, TYPE_SPINNER, {1003, 1004}, L"Range"},
      {kAngle, L"angle", TYPE_ANGLE, true, 360 * deg, 5, 360, TYPE_SPINNER, {1009, 1010}, L"Angle"},
      {kShowIcon, L"showIcon", TYPE_BOOL, false, 1, 0, 0, TYPE_SINGLECHEKBOX, {1011}, L"Display Icon"},
      {kShowRange, L"showRange", TYPE_BOOL, false, 1, 0, 0, TYPE_SINGLECHEKBOX, {1012}, L"Display Range"},
      {kConstantScreenSize, L"constantScreenSize", TYPE_BOOL, false, 0, 0, 0, TYPE_SINGLECHEKBOX, {1013},
       L"Constant Screen Size"},
      {kFrame, L"frame", TYPE_INT, true, 20, -999999, 999999, TYPE_SPINNER, {1014, 1015}, L"Frame"},
      {kStrength, L"strength", TYPE_FLOAT, true, 1, -100, 100, TYPE_SPINNER, {1016, 1017}, L"Strength"},
      {kChaos, L"chaos", TYPE_INT, true, 100, 0, 1000, TYPE_SPINNER, {1018, 1019}, L"Chaos"},
      {kSpin, L"spin", TYPE_ANGLE, true, 10 * deg, 0, 720, TYPE_SPINNER, {1020, 1021}, L"Spin"},
      {kShockwave, L"shockwave", TYPE_FLOAT, true, 0, 0, 999999, TYPE_SPINNER, {1022, 1023}, L"Shockwave"},
      {kRangeType, L"rangeType", TYPE_INT, false, 1, 0, 2, TYPE_RADIO, {1024, 1025, 1026}, L"Range Type"},
  };
  // With 13 rows and each id looked up below, a parameter added to the block without a row here
  // fails at this count.
  ASSERT_EQ(d->Count(), 13);
  for (const Row& r : rows) {
    const ParamDef* p = d->FindParam(r.id);
    ASSERT_NE(p, nullptr) << r.id;
    EXPECT_EQ(p->int_name, r.name);
    EXPECT_EQ(p->type, r.type) << r.id;
    EXPECT_EQ((p->flags & P_ANIMATABLE) != 0, r.animatable) << r.id;
    EXPECT_NE(p->flags & P_RESET_DEFAULT, 0) << r.id;
    EXPECT_EQ(p->ui.ctrlType, r.ctrlType) << r.id;
    EXPECT_EQ(p->ui.ctrlIds, r.ctrls) << r.id;
    // The values pair with the control ids by position, so for kIconType button 1006 stands for 0,
    // 1007 for 1 and 1008 for 2.
    if (r.ctrlType == TYPE_RADIO) {
      EXPECT_EQ(p->ui.vals, (std::vector<int>{0, 1, 2})) << r.id;
    }
    EXPECT_EQ(pb()->GetLocalName(r.id), MSTR(r.label)) << r.id;
    const bool isFloat = r.type == TYPE_WORLD || r.type == TYPE_ANGLE || r.type == TYPE_FLOAT;
    // The defaults are read from the live block, not the descriptor, so this also shows that a new
    // object starts with them.
    if (isFloat) {
      EXPECT_NEAR(pb()->GetFloat(r.id), r.def, 1e-6f) << r.id;
    } else {
      EXPECT_EQ(pb()->GetInt(r.id), int(r.def)) << r.id;
    }
    // Check boxes have no range to compare; the zeros in their lo and hi columns are never read.
    if (r.type != TYPE_BOOL) {
      ASSERT_TRUE(p->hasRange) << r.id;
      // A limit sits in the .f or .i member according to the parameter's type, and reading the
      // other one would give a meaningless number.
      EXPECT_EQ(isFloat ? p->range_low.f : float(p->range_low.i), r.lo) << r.id;
      EXPECT_EQ(isFloat ? p->range_high.f : float(p->range_high.i), r.hi) << r.id;
    }
  }
}

TEST_F(BombScene, NamesAndStructure) {
  MSTR s;
  bomb->GetClassName(s);
  EXPECT_EQ(s, MSTR(L"KV Bomb"));
  EXPECT_STREQ(bomb->GetObjectName(), L"KV Bomb");
  EXPECT_EQ(node->GetName(), MSTR(L"KV_Bomb001"));
  EXPECT_EQ(bomb->SuperClassID(), HELPER_CLASS_ID);
  EXPECT_EQ(bomb->ClassID(), Class_ID(0x3eda2e28, 0x4b4fca19));
  EXPECT_EQ(bomb->NumSubs(), 1);
  EXPECT_EQ(bomb->NumRefs(), 1);
  // Index 5 is far beyond the single sub-animation, yet these accessors must still give the one
  // block: they ignore their index. GetReference below does not, and returns null for 1.
  for (int i : {0, 1, 5}) {
    EXPECT_EQ(bomb->SubAnim(i), pb()) << i;
    EXPECT_EQ(bomb->SubAnimName(i), MSTR(L"Parameters")) << i;
    EXPECT_EQ(bomb->GetParamBlock(i), pb()) << i;
    EXPECT_EQ(bomb->GetParamBlockByID(BlockID(i)), pb()) << i;
  }
  EXPECT_EQ(bomb->GetReference(0), pb());
  EXPECT_EQ(bomb->GetReference(1), nullptr);
  EXPECT_EQ(bomb->Eval(0).obj, bomb);
  // A second bomb's node is numbered on.
  INode* second = ip->CreateObjectNode(new kvBomb_obj());
  EXPECT_EQ(second->GetName(), MSTR(L"KV_Bomb002"));
}

TEST_F(BombScene, NamesWithoutTheModuleAreEmptyNotNull) {
  // Without a module no string can be loaded. GetString then returns null, while the two class
  // name calls must turn that into an empty string that callers can use directly.
  SetModuleInstance(nullptr);
  MSTR s = L"x";
  bomb->GetClassName(s);
  EXPECT_EQ(s, MSTR());
  EXPECT_STREQ(GetBombDesc()->ClassName(), L"");
  EXPECT_EQ(GetString(IDS_LIBDESCRIPTION), nullptr);
  // The module has to be back before the next lookup, which shows that the null above came from
  // the missing module and not from the id.
  SetModuleInstance(module);
  EXPECT_STREQ(GetString(IDS_LIBDESCRIPTION), L"Kestrov");
  EXPECT_EQ(GetString(4), nullptr);  // the table has no string 4
}

TEST_F(BombScene, CreatingFlagLastsUntilTheFirstEditEnds) {
  // The flag is already set on the fixture's new bomb, before any edit; ending the first edit
  // clears it.
  EXPECT_TRUE(bomb->TestAFlag(A_OBJ_CREATING));
  ip->BeginEditing(bomb);
  EXPECT_EQ(EditedBomb(), bomb);
  EXPECT_NE(bomb->rolloutWnd, nullptr);
  ip->EndEditing();
  EXPECT_EQ(EditedBomb(), nullptr);
  EXPECT_EQ(bomb->rolloutWnd, nullptr);
  EXPECT_FALSE(bomb->TestAFlag(A_OBJ_CREATING));
}

TEST_F(BombScene, TheRangeTypesAndIconTypesEnableTheirSpinners) {
  // Set before the edit: the rollout opens with the right states; set while
  // edited: the change updates them.
  for (bool before : {true, false})
    for (int iconType = 0; iconType < 3; ++iconType)
      for (int rangeType = 0; rangeType < 3; ++rangeType) {
        // The same bomb goes through all 18 passes, so each starts with the values the last one
        // left. The first pass of the second half opens the rollout with both types at 2 and must
        // update both spinners when they drop to 0.
        if (before) {
          pb()->SetValue(kIconType, 0, iconType);
          pb()->SetValue(kRangeType, 0, rangeType);
          ip->BeginEditing(bomb);
        } else {
          ip->BeginEditing(bomb);
          pb()->SetValue(kIconType, 0, iconType);
          pb()->SetValue(kRangeType, 0, rangeType);
        }
        HWND w = bomb->rolloutWnd;
        ASSERT_NE(w, nullptr);
        // The angle matters only to icon type 0, and the range spinner is off only for range type
        // 0. With iconType 1 and rangeType 0, for example, both are disabled.
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(w, IDC_ANGLE_SPIN)) != 0, iconType == 0) << iconType << rangeType;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(w, IDC_RANGE_SPIN)) != 0, rangeType > 0) << iconType << rangeType;
        // The other spinners stay as they are.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDC_ICON_SIZE_SPIN)));
        ip->EndEditing();
      }
  // Not edited: a change finds no rollout and does nothing.
  pb()->SetValue(kIconType, 0, 1);
  EXPECT_EQ(bomb->rolloutWnd, nullptr);
}

TEST_F(BombScene, ValidityFollowsEveryAnimatedParameter) {
  EXPECT_TRUE(bomb->ObjectValidity(0) == FOREVER);
  // Frame 50 lies halfway between the keys set below at frames 0 and 100, where the value is still
  // changing.
  const TimeValue mid = 50 * GetTicksPerFrame();
  // The blast parameters enter it as well as the drawing's.
  for (ParamID id : {kIconSize, kRange, kAngle, kFrame, kStrength, kChaos, kSpin, kShockwave}) {
    // A fresh scene for each id leaves that parameter as the only animated one, so a narrowed
    // validity can come from nothing else. bomb and node must be set anew, as the following calls
    // work through them.
    ip->ResetScene();
    bomb = new kvBomb_obj();
    node = ip->CreateObjectNode(bomb);
    AnimateOn();
    // Integer parameters need whole numbers that differ, here 0 and 2. The floats run from 0.1 to
    // 0.5, which also suits kAngle: 0.1 radians is about 5.7 degrees, just above its lower limit
    // of 5.
    if (pb()->GetParameterType(id) == TYPE_INT) {
      pb()->SetValue(id, 0, 0);
      pb()->SetValue(id, 100 * GetTicksPerFrame(), 2);
    } else {
      pb()->SetValue(id, 0, 0.1f);
      pb()->SetValue(id, 100 * GetTicksPerFrame(), 0.5f);
    }
    AnimateOff();
    // Without this check, a parameter that took no keys would fail further down as if
    // ObjectValidity had left it out.
    ASSERT_TRUE(pb()->IsAnimated(id)) << id;
    const Interval v = bomb->ObjectValidity(mid);
    // The interval must hold the time asked for but not be unlimited; its exact ends are left
    // open.
    EXPECT_TRUE(v.InInterval(mid)) << id;
    EXPECT_FALSE(v == FOREVER) << id;
  }
}

TEST_F(BombScene, ACloneHasABlockOfItsOwnWithTheSameValues) {
  pb()->SetValue(kStrength, 0, 3.5f);
  pb()->SetValue(kIconType, 0, 2);
  RemapDir remap;
  auto* clone = static_cast<kvBomb_obj*>(bomb->Clone(remap));
  // The clone is put on no node, so the test pins it while using it and unpins it as the last
  // step.
  clone->Pin();
  ASSERT_NE(clone->pblock, nullptr);
  EXPECT_NE(clone->pblock, pb());
  EXPECT_EQ(clone->pblock->GetFloat(kStrength), 3.5f);
  EXPECT_EQ(clone->pblock->GetInt(kIconType), 2);
  // Writing to the clone shows that the blocks are separate in content too: the source must keep
  // its 3.5.
  clone->pblock->SetValue(kStrength, 0, 1.f);
  EXPECT_EQ(pb()->GetFloat(kStrength), 3.5f);
  clone->Unpin();
}

TEST_F(BombScene, ReadsTheDrawingsParametersNarrowingTheirValidity) {
  // Each value set here differs from its default, and the two sizes differ from each other, so a
  // field left unread or swapped shows up. kShowRange is left at its default of 1.
  pb()->SetValue(kIconType, 0, 1);
  pb()->SetValue(kIconSize, 0, 7.f);
  pb()->SetValue(kRange, 0, 9.f);
  pb()->SetValue(kAngle, 0, 1.f);
  pb()->SetValue(kShowIcon, 0, 0);
  pb()->SetValue(kRangeType, 0, 2);
  // ReadShape narrows the interval passed in, so it has to start as FOREVER. None of these
  // parameters is animated, so it must come back unchanged.
  Interval valid = FOREVER;
  BombShape s = ReadShape(pb(), 0, valid);
  EXPECT_EQ(s.iconType, 1);
  EXPECT_EQ(s.iconSize, 7.f);
  EXPECT_EQ(s.range, 9.f);
  EXPECT_EQ(s.angle, 1.f);
  EXPECT_FALSE(s.showIcon);
  EXPECT_TRUE(s.showRange);
  EXPECT_EQ(s.rangeType, 2);
  EXPECT_TRUE(valid == FOREVER);
}

}  // namespace
