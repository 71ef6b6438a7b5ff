/*
 * Describes the modifier's parameters to the host and reads them back for an evaluation. The
 * descriptor g_block gives each id its type, default and rollout control, and the version table
 * describes how older scenes stored the same ids. ReadSettings hands the values to the engine
 * unclamped; DeriveLimits brings them into range later. A new parameter therefore touches the id
 * list, this block, the dialog template and, if the engine needs it, CrackSettings and
 * ReadSettings.
 */
#include "cracks/modifier/cracks_pblock.h"

#include <numbers>

#include "cracks/modifier/cracks_classdesc.h"
#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/cracks_strings.h"

namespace cracks {

namespace {

// Parameters of both kinds return to their default on a reset. Those with kAnim can also vary over
// time, which is why reads take a time and an interval.
constexpr int kFixed = P_RESET_DEFAULT;
constexpr int kAnim = P_RESET_DEFAULT | P_ANIMATABLE;
// The defaults of threshold and weldThreshold are the single-precision
// values of 0.01 and 0.001.
constexpr double kThresholdDefault = double(0.01f);
// Serves faceArea as well. Going through float keeps the value equal to the 0.001f that
// CrackSettings starts with; a plain double 0.001 differs from it slightly.
constexpr double kSmallDefault = double(0.001f);

// Built by the static initialisers after the class descriptor, with which it
// registers itself. faceArea follows useFaceArea; every other parameter is
// in id order.
ParamBlockDesc2 g_block(
    kCracksBlockID, L"params", 0, GetCracksDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP | P_VERSION,
    kCracksBlockVersion,
    kRefBlock,
    2,
    kMapParameters, IDD_PARAMETERS, IDS_PARAMETERS, 0, 0, nullptr,
    kMapAbout, IDD_ABOUT, IDS_ABOUT, 0, APPENDROLL_CLOSED, nullptr,
    kRadius, L"radius", TYPE_WORLD, kAnim, IDS_RADIUS, p_default, 0.0, p_range, 0.0, 999999.0,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_RADIUS_EDIT, IDC_RADIUS_SPIN, SPIN_AUTOSCALE, p_end,
    kProbability, L"probability", TYPE_FLOAT, kAnim, IDS_PROBABILITY, p_default, 100.0, p_range, 0.0, 100.0,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_FLOAT, IDC_PROBABILITY_EDIT, IDC_PROBABILITY_SPIN,
        SPIN_AUTOSCALE, p_end,
    kThreshold, L"threshold", TYPE_WORLD, kAnim, IDS_THRESHOLD, p_default, kThresholdDefault,
        p_range, 0.0, 999999.0,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_THRESHOLD_EDIT, IDC_THRESHOLD_SPIN,
        SPIN_AUTOSCALE, p_end,
    kUseThreshold, L"useThreshold", TYPE_BOOL, kFixed, IDS_USE_THRESHOLD, p_default, TRUE,
        p_ui, kMapParameters, TYPE_SINGLECHEKBOX, IDC_USE_THRESHOLD, p_end,
    kOpposite, L"opposite", TYPE_BOOL, kFixed, IDS_OPPOSITE, p_default, TRUE,
        p_ui, kMapParameters, TYPE_SINGLECHEKBOX, IDC_OPPOSITE, p_end,
    kSeed, L"seed", TYPE_INT, kAnim, IDS_SEED, p_default, 0, p_range, 0, 999999,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_INT, IDC_SEED_EDIT, IDC_SEED_SPIN, 0.5, p_end,
    kDemolitionRadius, L"demolitionRadius", TYPE_WORLD, kAnim, IDS_DEMOLITION_RADIUS, p_default, 0.0,
        p_range, 0.0, 999999.0,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_DEMOLITION_EDIT, IDC_DEMOLITION_SPIN,
        SPIN_AUTOSCALE, p_end,
    kStackSelection, L"stackSelection", TYPE_INT, kFixed, IDS_STACK_SELECTION, p_default, 3,
        p_ui, kMapParameters, TYPE_RADIO, 4, IDC_SEL_OBJECT, IDC_SEL_VERTEX, IDC_SEL_EDGE, IDC_SEL_POLYGON,
        p_vals, 0, 1, 2, 3, p_end,
    kFilterAngle, L"filterAngle", TYPE_ANGLE, kAnim, IDS_FILTER_ANGLE, p_default, std::numbers::pi / 2,
        p_range, 0.0, 90.0,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_POS_FLOAT, IDC_ANGLE_EDIT, IDC_ANGLE_SPIN, SPIN_AUTOSCALE, p_end,
    kWeld, L"weld", TYPE_BOOL, kAnim, IDS_WELD, p_default, FALSE,
        p_ui, kMapParameters, TYPE_SINGLECHEKBOX, IDC_WELD, p_end,
    kWeldThreshold, L"weldThreshold", TYPE_WORLD, kAnim, IDS_WELD_THRESHOLD, p_default, kSmallDefault,
        p_range, 0.0, 999999.0,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_WELD_THRESHOLD_EDIT, IDC_WELD_THRESHOLD_SPIN,
        SPIN_AUTOSCALE, p_end,
    kUseFaceArea, L"useFaceArea", TYPE_BOOL, kAnim, IDS_USE_FACE_AREA, p_default, FALSE,
        p_ui, kMapParameters, TYPE_SINGLECHEKBOX, IDC_USE_FACE_AREA, p_end,
    kFaceArea, L"faceArea", TYPE_WORLD, kAnim, IDS_FACE_AREA, p_default, kSmallDefault, p_range, 0.0, 999999.0,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_UNIVERSE, IDC_FACE_AREA_EDIT, IDC_FACE_AREA_SPIN,
        SPIN_AUTOSCALE, p_end,
    kFrame, L"frame", TYPE_INT, kFixed, IDS_FRAME, p_default, 0, p_range, -999999, 999999,
        p_ui, kMapParameters, TYPE_SPINNER, EDITTYPE_INT, IDC_FRAME_EDIT, IDC_FRAME_SPIN, 0.5, p_end,
    kDetachByElement, L"detachByElement", TYPE_BOOL, kFixed, IDS_DETACH_BY_ELEMENT, p_default, FALSE,
        p_ui, kMapParameters, TYPE_SINGLECHEKBOX, IDC_DETACH_BY_ELEMENT, p_end,
    kHideEdges, L"hideEdges", TYPE_BOOL, kFixed, IDS_HIDE_EDGES, p_default, FALSE,
        p_ui, kMapParameters, TYPE_SINGLECHEKBOX, IDC_HIDE_EDGES, p_end,
    p_end);

// Older layouts: parameter i has id i; the distances, the percentage and
// the angle are animatable floats, seed and frame integers, the switches
// booleans.
constexpr ParamBlockDescID kVersion1Layout[] = {
    {TYPE_FLOAT, nullptr, TRUE, kRadius},        {TYPE_FLOAT, nullptr, TRUE, kProbability},
    {TYPE_FLOAT, nullptr, TRUE, kThreshold},     {TYPE_BOOL, nullptr, FALSE, kUseThreshold},
    {TYPE_BOOL, nullptr, FALSE, kOpposite},      {TYPE_INT, nullptr, FALSE, kSeed},
    {TYPE_FLOAT, nullptr, TRUE, kDemolitionRadius}, {TYPE_BOOL, nullptr, FALSE, kStackSelection},
    {TYPE_FLOAT, nullptr, TRUE, kFilterAngle},   {TYPE_BOOL, nullptr, FALSE, kWeld},
    {TYPE_FLOAT, nullptr, TRUE, kWeldThreshold}, {TYPE_FLOAT, nullptr, TRUE, kFaceArea},
    {TYPE_BOOL, nullptr, FALSE, kUseFaceArea},   {TYPE_INT, nullptr, FALSE, kFrame},
    {TYPE_BOOL, nullptr, FALSE, kDetachByElement}, {TYPE_BOOL, nullptr, FALSE, kHideEdges},
};

// Both versions share one table, and the count selects how much of it applies: 15 entries end at
// detachByElement, 16 add hideEdges, so hideEdges must stay last. The ids equal the current ones,
// but the types do not: distances and the angle were plain floats, stackSelection was a boolean,
// and seed, weld and useFaceArea could not be animated.
const ParamVersionDesc kOlderVersions[kOlderCracksVersionCount] = {
    ParamVersionDesc(kVersion1Layout, 15, 0),  // version 0 had no hideEdges
    ParamVersionDesc(kVersion1Layout, 16, 1),
};

// Reads one value at t and passes valid on, so a chain of calls narrows the same interval.
// Starting v at zero gives a defined result should GetValue leave it untouched.
float Float(IParamBlock2* pb, ParamID id, TimeValue t, Interval& valid) {
  float v = 0.f;
  pb->GetValue(id, t, v, valid);
  return v;
}

// Reads the switches too: TYPE_BOOL values arrive as integers, and ReadSettings turns them into
// bool with != 0.
int Int(IParamBlock2* pb, ParamID id, TimeValue t, Interval& valid) {
  int v = 0;
  pb->GetValue(id, t, v, valid);
  return v;
}

}  // namespace

// The address can be taken at any time, but the descriptor is usable only once this file's static
// initialisers have run.
ParamBlockDesc2* CracksBlockDesc() { return &g_block; }
const ParamVersionDesc* OlderCracksVersions() { return kOlderVersions; }

// The caller sets valid to its starting interval; on return the settings hold for the whole of
// what is left. If radius is constant over 0 to 100 and seed over 50 to 200, an unlimited interval
// shrinks to 50 to 100. The demolition radius, frame and detachByElement are not read here, so
// their changes do not narrow it.
CrackSettings ReadSettings(IParamBlock2* pb, TimeValue t, Interval& valid, int& stackSelection) {
  CrackSettings s;
  s.radius = Float(pb, kRadius, t, valid);
  s.seed = Int(pb, kSeed, t, valid);
  s.probability = Float(pb, kProbability, t, valid);
  s.threshold = Float(pb, kThreshold, t, valid);
  s.useThreshold = Int(pb, kUseThreshold, t, valid) != 0;
  s.opposite = Int(pb, kOpposite, t, valid) != 0;
  s.weld = Int(pb, kWeld, t, valid) != 0;
  s.hideEdges = Int(pb, kHideEdges, t, valid) != 0;
  s.weldThreshold = Float(pb, kWeldThreshold, t, valid);
  // Returned separately because CrackSettings has no field for it. The value is passed on
  // unchecked: the radio buttons offer 0 to 3, with 3 (Polygon) as the default.
  stackSelection = Int(pb, kStackSelection, t, valid);
  s.filterAngle = Float(pb, kFilterAngle, t, valid);
  s.useFaceArea = Int(pb, kUseFaceArea, t, valid) != 0;
  s.faceArea = Float(pb, kFaceArea, t, valid);
  return s;
}

}  // namespace cracks
