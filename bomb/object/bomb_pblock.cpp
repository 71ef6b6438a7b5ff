/*
 * Defines the bomb's parameters in one static descriptor and reads those the drawing needs into a
 * plain BombShape. Building g_block calls GetBombDesc(), whose function-local static is made on
 * that first call, so the order of static initialisers between source files doesn't matter.
 * ReadShape then links the host's block to the gizmo code, which never sees the block itself.
 */
#include "bomb/object/bomb_pblock.h"

#include <numbers>

#include "bomb/object/bomb_classdesc.h"
#include "bomb/object/bomb_ids.h"
#include "bomb/object/bomb_strings.h"

namespace bomb {

namespace {

// Parameters with this flag can't be animated, so their value is the same at all times and never
// shortens a validity interval.
constexpr int kFixed = P_RESET_DEFAULT;
constexpr int kAnim = P_RESET_DEFAULT | P_ANIMATABLE;
// Angle defaults are in radians although their ranges are in degrees: 10 * kDegree stores about
// 0.1745, which the spinner shows as 10.
constexpr double kDegree = std::numbers::pi / 180.0;

// Built by the static initialisers after the class descriptor, with which it
// registers itself; one rollout (map 0). Angle ranges are given in degrees,
// as shown.
ParamBlockDesc2 g_block(
    kBombBlockID, L"params", 0, GetBombDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI | P_VERSION, kBombBlockVersion,
    kRefBlock,
    IDD_PARAMETERS, IDS_PARAMETERS, 0, 0, nullptr,
    kIconType, L"iconType", TYPE_INT, kFixed, IDS_TYPE, p_default, 0, p_range, 0, 2,
        p_ui, TYPE_RADIO, 3, IDC_TYPE_SPHERICAL, IDC_TYPE_PLANAR, IDC_TYPE_CYLINDRICAL,
        p_vals, 0, 1, 2, p_end,
    kIconSize, L"iconSize", TYPE_WORLD, kAnim, IDS_ICON_SIZE, p_default, 20.0, p_range, 0.0, 999999.0,
        p_ui, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_ICON_SIZE_EDIT, IDC_ICON_SIZE_SPIN,
        SPIN_AUTOSCALE, p_end,
    kRange, L"range", TYPE_WORLD, kAnim, IDS_RANGE, p_default, 20.0, p_range, 0.0, 999999.0,
        p_ui, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_RANGE_EDIT, IDC_RANGE_SPIN, SPIN_AUTOSCALE,
        p_end,
    kAngle, L"angle", TYPE_ANGLE, kAnim, IDS_ANGLE, p_default, 2.0 * std::numbers::pi, p_range, 5.0, 360.0,
        p_ui, TYPE_SPINNER, EDITTYPE_POS_FLOAT, IDC_ANGLE_EDIT, IDC_ANGLE_SPIN, SPIN_AUTOSCALE,
        p_end,
    kShowIcon, L"showIcon", TYPE_BOOL, kFixed, IDS_SHOW_ICON, p_default, TRUE,
        p_ui, TYPE_SINGLECHEKBOX, IDC_SHOW_ICON, p_end,
    kShowRange, L"showRange", TYPE_BOOL, kFixed, IDS_SHOW_RANGE, p_default, TRUE,
        p_ui, TYPE_SINGLECHEKBOX, IDC_SHOW_RANGE, p_end,
    kConstantScreenSize, L"constantScreenSize", TYPE_BOOL, kFixed, IDS_CONSTANT_SCREEN_SIZE, p_default, FALSE,
        p_ui, TYPE_SINGLECHEKBOX, IDC_CONSTANT_SCREEN_SIZE, p_end,
    kFrame, L"frame", TYPE_INT, kAnim, IDS_FRAME, p_default, 20, p_range, -999999, 999999,
        p_ui, TYPE_SPINNER, EDITTYPE_INT, IDC_FRAME_EDIT, IDC_FRAME_SPIN, SPIN_AUTOSCALE, p_end,
    kStrength, L"strength", TYPE_FLOAT, kAnim, IDS_STRENGTH, p_default, 1.0, p_range, -100.0, 100.0,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, IDC_STRENGTH_EDIT, IDC_STRENGTH_SPIN, SPIN_AUTOSCALE,
        p_end,
    kChaos, L"chaos", TYPE_INT, kAnim, IDS_CHAOS, p_default, 100, p_range, 0, 1000,
        p_ui, TYPE_SPINNER, EDITTYPE_INT, IDC_CHAOS_EDIT, IDC_CHAOS_SPIN, SPIN_AUTOSCALE, p_end,
    kSpin, L"spin", TYPE_ANGLE, kAnim, IDS_SPIN, p_default, 10.0 * kDegree, p_range, 0.0, 720.0,
        p_ui, TYPE_SPINNER, EDITTYPE_POS_FLOAT, IDC_SPIN_EDIT, IDC_SPIN_SPIN, SPIN_AUTOSCALE, p_end,
    kShockwave, L"shockwave", TYPE_FLOAT, kAnim, IDS_SHOCKWAVE, p_default, 0.0, p_range, 0.0, 999999.0,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, IDC_SHOCKWAVE_EDIT, IDC_SHOCKWAVE_SPIN, SPIN_AUTOSCALE,
        p_end,
    kRangeType, L"rangeType", TYPE_INT, kFixed, IDS_RANGE_TYPE, p_default, 1, p_range, 0, 2,
        p_ui, TYPE_RADIO, 3, IDC_RANGE_UNLIMITED, IDC_RANGE_LINEAR, IDC_RANGE_EXPONENTIAL,
        p_vals, 0, 1, 2, p_end,
    p_end);

}  // namespace

// Only hands out the address; the registration is done by g_block's constructor.
ParamBlockDesc2* BombBlockDesc() { return &g_block; }

// The caller must set valid first, normally to FOREVER, because each read can only shorten it. pb
// must not be null; kvBomb_obj::Shape checks that before calling.
BombShape ReadShape(IParamBlock2* pb, TimeValue t, Interval& valid) {
  BombShape s;
  int i = 0;
  pb->GetValue(kIconType, t, s.iconType, valid);
  pb->GetValue(kIconSize, t, s.iconSize, valid);
  // The block holds booleans as integers, so both flags go through i and any nonzero value counts
  // as true.
  pb->GetValue(kShowIcon, t, i, valid);
  s.showIcon = i != 0;
  pb->GetValue(kShowRange, t, i, valid);
  s.showRange = i != 0;
  pb->GetValue(kRange, t, s.range, valid);
  // Arrives in radians: the default of 2 pi is above kFullTurn, so DrawSphereGizmo draws a whole
  // sphere rather than a cap.
  pb->GetValue(kAngle, t, s.angle, valid);
  // Needed for the gizmo's size as well: with range 50, iconSize 20 and rangeType 0,
  // EffectiveRange() gives 20.
  pb->GetValue(kRangeType, t, s.rangeType, valid);
  return s;
}

}  // namespace bomb
