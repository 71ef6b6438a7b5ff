/*
 * Builds the descriptor of the cache object's parameter block from a table of rows, and holds
 * ranged values inside their limits whenever they are read or stored. Rows() assembles the table
 * with small helpers, MakeDef translates a row into the host's ParamDef, and BuildDesc adds the
 * rollouts first and the parameters after them. GetCacheBlockDesc keeps the single result in a
 * function-local static, which g_desc brings into being while the library loads. At run time the
 * accessor's Get and Set both lead to Clamp, which takes its limits from the finished descriptor,
 * so a range is written down once, in its row.
 */
#include "cache/object/cache_pblock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cache/object/cache_classdesc.h"
#include "cache/object/kv_cache_obj.h"

namespace kvcache {
namespace {

kvCache_obj_PBAccessor g_accessor;

constexpr int RD = P_RESET_DEFAULT;
constexpr double kAuto = SPIN_AUTOSCALE;

// One row of the table: what the descriptor declares for a parameter.
struct Row {
  ParamID id = 0;
  const MCHAR* name = L"";
  int type = TYPE_INT;
  int flags = 0;
  // Defaults and limits are held as doubles whatever the parameter's type; SetNumber converts them
  // when the definition is made.
  double def = 0;
  double low = 0, high = 0;
  // Set by Ranged alone. It tells a real range from the unused zeros in low and high, and it
  // decides whether MakeDef attaches the clamping accessor.
  bool range = false;
  MapID map = 0;
  int ctrl = 0;  // ControlType2, 0 for none
  int edit = 0;  // EditSpinnerType
  // Dialog control ids in the order the control type takes them: the edit field and then its
  // spinner, or one id per radio button.
  std::vector<int> ids;
  double scale = kAuto;
  std::vector<int> items;
  // The value stored for each radio button, parallel to ids.
  std::vector<int> vals;
  int localName = 0;
  int tooltip = 0;
  int prompt = 0;
  // Parameters whose controls the host enables and disables along with this check box.
  std::vector<ParamID> enable;
  bool enabled = true;
};

// Ranges of the frame parameters and the step spinners.
constexpr double kFrames = 9999999, kBig = 999999;
// These lists must be defined above g_desc: its initialiser reaches Rows(), which copies them, and
// statics of one source file are initialised in order of definition.
const std::vector<int> kSteps{66, 67, 68, 69};
const std::vector<int> kUnits{2019, 2020, 2021, 2022, 2023, 2024, 2025};
const std::vector<int> kORT{29, 30, 31, 32};

Row Make(ParamID id, const MCHAR* name, int type, int flags) {
  Row r;
  r.id = id;
  r.name = name;
  r.type = type;
  r.flags = flags;
  return r;
}
// Needs low <= high, since Clamp passes both to std::clamp, which is undefined for reversed
// limits.
Row Ranged(ParamID id, const MCHAR* name, int type, int flags, double def, double low, double high) {
  Row r = Make(id, name, type, flags);
  r.def = def;
  r.low = low;
  r.high = high;
  r.range = true;
  return r;
}
// Takes the row by value and returns it changed, so calls can be nested. A nonzero ctrl is what
// makes MakeDef fill in the control part of the definition.
Row WithControl(Row r, MapID map, int ctrl, std::vector<int> ids) {
  r.map = map;
  r.ctrl = ctrl;
  r.ids = std::move(ids);
  return r;
}
Row Spinner(ParamID id, const MCHAR* name, int type, int flags, double def, double low, double high, MapID map,
            int edit, int editId, int spinId, int localName) {
  Row r = WithControl(Ranged(id, name, type, flags, def, low, high), map, TYPE_SPINNER, {editId, spinId});
  r.edit = edit;
  r.localName = localName;
  return r;
}
// A check box has no range, so its value never goes through the accessor. The default travels as
// 1.0 or 0.0 and ends up in the integer field.
Row Check(ParamID id, const MCHAR* name, bool def, MapID map, int ctrlId, int localName,
          int ctrl = TYPE_SINGLECHEKBOX) {
  Row r = WithControl(Make(id, name, TYPE_BOOL, RD), map, ctrl, {ctrlId});
  r.def = def ? 1.0 : 0.0;
  r.localName = localName;
  return r;
}
// The stored value is the 0-based position in items, so high has to be the number of items less
// one: 3 for the four entries of kSteps, 6 for the seven of kUnits. Changing a list means changing
// high with it.
Row Combo(ParamID id, const MCHAR* name, double def, double high, MapID map, int ctrlId, std::vector<int> items,
          int localName) {
  Row r = WithControl(Ranged(id, name, TYPE_INT, RD, def, 0, high), map, TYPE_INT_COMBOBOX, {ctrlId});
  r.items = std::move(items);
  r.localName = localName;
  return r;
}

// In the order the block declares them.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  rows.push_back(Spinner(pb_iconSize, L"iconSize", TYPE_WORLD, RD, 0, 0, kBig, kMapViewport, EDITTYPE_UNIVERSE, 1000,
                         1001, 6));
  {
    // No control is bound here; the Record rollout's list box is filled by hand in UpdateNodeList.
    Row r = Make(pb_nodes, L"nodes", TYPE_INODE_TAB, P_VARIABLE_SIZE);
    r.localName = 8;
    rows.push_back(r);
  }
  {
    Row r = Make(pb_fileName, L"fileName", TYPE_FILENAME, RD);
    r.localName = 15;
    rows.push_back(r);
  }
  rows.push_back(Spinner(pb_playStart, L"playStart", TYPE_INT, RD, 0, -kFrames, kFrames, kMapPlayback, EDITTYPE_INT,
                         1013, 1014, 10));
  rows.push_back(Spinner(pb_playSpeed, L"playSpeed", TYPE_FLOAT, RD | P_ANIMATABLE, 1, -kBig, kBig, kMapPlayback,
                         EDITTYPE_FLOAT, 1015, 1016, 11));
  rows.push_back(Spinner(pb_playFPS, L"playFPS", TYPE_INT, RD | P_ANIMATABLE, 30, 1, kBig, kMapPlayback, EDITTYPE_INT,
                         1017, 1018, 1017));
  rows.push_back(Combo(pb_playSpeedSteps, L"playSpeedSteps", 0, 3, kMapPlayback, 1054, kSteps, 65));
  rows.push_back(Combo(pb_scaleUnitsFrom, L"scaleUnitsFrom", 0, 6, kMapPlayback, 2014, kUnits, 2026));
  rows.push_back(Combo(pb_scaleUnitsTo, L"scaleUnitsTo", 0, 6, kMapPlayback, 2015, kUnits, 2027));
  rows.push_back(Check(pb_playReverse, L"playReverse", false, kMapPlayback, 1109, 97));
  {
    Row r = Check(pb_playUseGraph, L"playUseGraph", false, kMapPlayback, 1037, 25);
    r.enable = {pb_playFrame};
    rows.push_back(r);
  }
  rows.push_back(Spinner(pb_playFrame, L"playFrame", TYPE_FLOAT, RD | P_ANIMATABLE, 0, -kFrames, kFrames, kMapPlayback,
                         EDITTYPE_FLOAT, 1038, 1039, 26));
  // The lower limit keeps the scale above zero yet lets the smallest ratio of the unit table
  // through: miles to millimetres is 0.0393701 / 63360, about 6.2e-7.
  rows.push_back(Spinner(pb_scaleUnits, L"scaleUnits", TYPE_FLOAT, RD | P_ANIMATABLE, 1, 1.0e-7, kBig, kMapPlayback,
                         EDITTYPE_FLOAT, 2016, 2017, 2018));
  rows.push_back(Combo(pb_playInORT, L"playInORT", 1, 3, kMapPlayback, 1040, kORT, 27));
  rows.push_back(Combo(pb_playOutORT, L"playOutORT", 1, 3, kMapPlayback, 1041, kORT, 28));
  rows.push_back(Check(pb_vpWireframe, L"vpWireframe", false, kMapViewport, 1019, 13));
  rows.push_back(Check(pb_vpBoxMode, L"vpBoxMode", false, kMapViewport, 1020, 14));
  rows.push_back(Check(pb_vpInterpolate, L"vpInterpolate", true, kMapViewport, 1029, 18));
  rows.push_back(Check(pb_vpHideObjects, L"vpHideObjects", true, kMapViewport, 1030, 19));
  rows.push_back(Check(pb_vpShowMarkers, L"vpShowMarkers", true, kMapViewport, 1031, 20));
  rows.push_back(Check(pb_vpDisplayIcon, L"vpDisplayIcon", true, kMapViewport, 1042, 33));
  {
    Row r = Check(pb_vpDisplayCache, L"vpDisplayCache", true, kMapViewport, 1043, 34);
    r.enable = {pb_vpBoxMode, pb_vpInterpolate, pb_vpDeleteObjects};
    rows.push_back(r);
  }
  rows.push_back(Check(pb_rendBoxMode, L"rendBoxMode", false, kMapViewport, 1032, 21));
  rows.push_back(Check(pb_rendInterpolate, L"rendInterpolate", true, kMapViewport, 1033, 22));
  {
    Row r = Check(pb_rendApplyMatID, L"rendApplyMatID", false, kMapViewport, 1034, 23);
    r.enable = {pb_rendMatID};
    rows.push_back(r);
  }
  {
    Row r = Spinner(pb_rendMatID, L"rendMatID", TYPE_INT, RD, 99, 1, 99, kMapViewport, EDITTYPE_INT, 1035, 1036, 24);
    // A fixed scale of 1 replaces autoscale, so the spinner moves through the ids one at a time.
    r.scale = 1.0;
    rows.push_back(r);
  }
  {
    Row r = Check(pb_rendDontDelete, L"rendDontDelete", false, kMapViewport, 1050, 39);
    r.enable = {pb_rendApplyMatID};
    rows.push_back(r);
  }
  rows.push_back(Spinner(pb_recStart, L"recStart", TYPE_INT, RD, 0, -kFrames, kFrames, kMapRecord, EDITTYPE_INT, 1044,
                         1045, 36));
  rows.push_back(Spinner(pb_recEnd, L"recEnd", TYPE_INT, RD, 0, -kFrames, kFrames, kMapRecord, EDITTYPE_INT, 1046,
                         1047, 37));
  rows.push_back(Spinner(pb_recStep, L"recStep", TYPE_FLOAT, RD, 1, 0.001, kBig, kMapRecord, EDITTYPE_FLOAT, 1048,
                         1049, 38));
  {
    Row r = Check(pb_recSaveMaterial, L"recSaveMaterial", true, kMapRecord, 1055, 70);
    r.tooltip = 154;
    rows.push_back(r);
  }
  rows.push_back(Combo(pb_loadTypeLocal, L"loadTypeLocal", 0, 2, kMapPlayback, 1051, {42, 43, 44}, 40));
  rows.push_back(Combo(pb_loadTypeSlave, L"loadTypeSlave", 0, 1, kMapPlayback, 1052, {43, 44}, 41));
  {
    // P_COMPUTED_NAME makes the host ask the accessor's GetLocalName for the name of each entry.
    // That is why MakeDef gives this parameter the accessor although it has no range.
    Row r = Make(pb_elementFrames, L"elementFrames", TYPE_FLOAT_TAB,
                 P_ANIMATABLE | P_COMPUTED_NAME | P_TV_SHOW_ALL | P_VARIABLE_SIZE | P_READ_ONLY);
    r.localName = 86;
    rows.push_back(r);
  }
  {
    // Declared as a BOOL but kept in the integer field, so it can hold three values.
    // UpdateRollouts enables some trigger controls above 0 and the node button at 2 only.
    Row r = WithControl(Ranged(pb_triggerMode, L"triggerMode", TYPE_BOOL, RD, 0, 0, 2), kMapPlayback, TYPE_RADIO,
                    {1089, 1090, 1091});
    r.vals = {0, 1, 2};
    r.localName = 88;
    rows.push_back(r);
  }
  {
    Row r = WithControl(Make(pb_triggerOmni, L"triggerOmni", TYPE_INODE, RD), kMapPlayback, TYPE_PICKNODEBUTTON, {1092});
    r.prompt = 107;
    r.localName = 92;
    rows.push_back(r);
  }
  rows.push_back(Check(pb_triggerInteractive, L"triggerInteractive", true, kMapPlayback, 1099, 93));
  rows.push_back(Spinner(pb_explodeStart, L"explodeStart", TYPE_INT, RD, 0, -kFrames, kFrames, kMapExplode,
                         EDITTYPE_INT, 1119, 1120, 115));
  rows.push_back(Spinner(pb_explodeEnd, L"explodeEnd", TYPE_INT, RD, 0, -kFrames, kFrames, kMapExplode, EDITTYPE_INT,
                         1121, 1122, 116));
  rows.push_back(Spinner(pb_explodeStep, L"explodeStep", TYPE_FLOAT, RD, 1, 0.001, kBig, kMapExplode, EDITTYPE_FLOAT,
                         1124, 1125, 117));
  rows.push_back(Check(pb_explodeReduce, L"explodeReduce", true, kMapExplode, 1128, 119));
  rows.push_back(Spinner(pb_explodeReduceStep, L"explodeReduceStep", TYPE_FLOAT, RD, 1, 0.001, kBig, kMapExplode,
                         EDITTYPE_FLOAT, 1129, 1130, 120));
  rows.push_back(Spinner(pb_explodeReduceThresh, L"explodeReduceThresh", TYPE_FLOAT, RD, 0.02, 0.001, kBig,
                         kMapExplode, EDITTYPE_FLOAT, 1131, 1132, 121));
  rows.push_back(Check(pb_explodeSelectedOnly, L"explodeSelectedOnly", false, kMapExplode, 1127, 118));
  rows.push_back(Combo(pb_triggerSteps, L"triggerSteps", 0, 3, kMapPlayback, 1135, kSteps, 124));
  {
    // Four choices in a BOOL, as with triggerMode; 3 is the one that enables the pick button of
    // explodeToNode.
    Row r = WithControl(Ranged(pb_explodeTo, L"explodeTo", TYPE_BOOL, RD, 0, 0, 3), kMapExplode, TYPE_RADIO,
                    {1137, 1138, 1139, 1140});
    r.vals = {0, 1, 2, 3};
    r.localName = 125;
    rows.push_back(r);
  }
  {
    Row r = WithControl(Make(pb_explodeToNode, L"explodeToNode", TYPE_INODE, RD), kMapExplode, TYPE_PICKNODEBUTTON, {1141});
    r.prompt = 127;
    r.localName = 126;
    rows.push_back(r);
  }
  {
    Row r = Check(pb_recClearNodeList, L"recClearNodeList", true, kMapRecord, 1157, 152);
    r.tooltip = 153;
    rows.push_back(r);
  }
  {
    // Scripts see this row and the next two with the pb_ prefix as part of the name, unlike the
    // other rows, so the strings can't be shortened without breaking those scripts.
    Row r = Check(pb_recWriteTransform, L"pb_recWriteTransform", true, kMapRecord, 2000, 2003, TYPE_CHECKBUTTON);
    r.tooltip = 2003;
    // The button starts disabled, so the user sees it but cannot change the default of true from
    // the rollout.
    r.enabled = false;
    rows.push_back(r);
  }
  {
    Row r = Check(pb_recWriteDeform, L"pb_recWriteDeform", false, kMapRecord, 2001, 2005, TYPE_CHECKBUTTON);
    r.tooltip = 2005;
    rows.push_back(r);
  }
  {
    Row r = Check(pb_recWriteTopology, L"pb_recWriteTopology", false, kMapRecord, 2002, 2007, TYPE_CHECKBUTTON);
    r.tooltip = 2007;
    rows.push_back(r);
  }
  {
    Row r = Check(pb_vpDeleteObjects, L"vpDeleteObjects", true, kMapViewport, 1159, 158);
    r.tooltip = 159;
    rows.push_back(r);
  }
  return rows;
}

bool IsFloatType(int type) { return type == TYPE_FLOAT || type == TYPE_WORLD; }

// base_type removes the table flag first, so a table of floats is treated as float. Integers are
// truncated toward zero.
void SetNumber(PB2Value& v, int type, double x) {
  if (IsFloatType(base_type(type))) v.f = float(x);
  else v.i = int(x);
}

// Copies a row into the host's form. The three optional parts, default, range and control, are
// filled in only where the row has them, and hasDefault and hasRange tell the host which of the
// first two count.
ParamDef MakeDef(const Row& r) {
  ParamDef d;
  d.ID = r.id;
  d.int_name = r.name;
  d.type = r.type;
  d.flags = r.flags;
  d.local_name = r.localName;
  d.tooltip = r.tooltip;
  d.prompt = r.prompt;
  d.enableCtrls = r.enable;
  d.enabled = r.enabled;
  if (r.type == TYPE_FILENAME) {
    d.hasDefault = true;
    d.assetTypeID = 4;  // the host's animation asset
  } else if (!is_tab(r.type) && r.type != TYPE_INODE) {
    // Tables and node references skip this branch and keep hasDefault unset, having no number to
    // start from.
    SetNumber(d.def, r.type, r.def);
    d.hasDefault = true;
  }
  if (r.range) {
    SetNumber(d.range_low, r.type, r.low);
    SetNumber(d.range_high, r.type, r.high);
    d.hasRange = true;
  }
  if (r.ctrl) {
    d.ui.map = r.map;
    d.ui.ctrlType = r.ctrl;
    d.ui.editType = r.edit;
    d.ui.ctrlIds = r.ids;
    d.ui.scale = float(r.scale);
    d.ui.items = r.items;
    d.ui.vals = r.vals;
  }
  if (r.range || r.id == pb_elementFrames) d.accessor = &g_accessor;
  return d;
}

// Asking for the class descriptor here completes that static first. Statics are destroyed in
// reverse order of completion, so the block descriptor goes before the class descriptor it was
// built with.
std::unique_ptr<ParamBlockDesc2> BuildDesc() {
  auto desc = std::make_unique<ParamBlockDesc2>(kCacheBlockID, L"params", GetCacheClassDesc(), kCacheBlockFlags);
  desc->version = 0;
  desc->ref_no = kRefBlock;
  struct MapRow {
    MapID id;
    int dialog;
    int title;
    bool closed;
  };
  // Columns are map id, dialog resource, title string and whether the rollout starts closed.
  constexpr MapRow maps[] = {{kMapCacheFile, 101, 5, false}, {kMapFileInfo, 109, 94, true},
                             {kMapRecord, 103, 16, false},   {kMapPlayback, 104, 17, false},
                             {kMapViewport, 102, 35, false}, {kMapGroups, 106, 85, false},
                             {kMapExplode, 110, 109, true},  {kMapAbout, 111, 160, true}};
  for (const MapRow& m : maps) desc->maps.push_back({m.id, m.dialog, m.title, 0, m.closed ? APPENDROLL_CLOSED : 0, nullptr});
  for (const Row& r : Rows()) desc->AddParam(MakeDef(r));
  return desc;
}

// Built by the library's static initialisers, after the class descriptor.
[[maybe_unused]] ParamBlockDesc2* const g_desc = GetCacheBlockDesc();

// By id, the definitions of the parameters with a range (every read of one
// passes here, so the lookup is a table).
const ParamDef* RangedDef(ParamID id) {
  // Filled on the first call and indexed by parameter id. It must not be reached while BuildDesc
  // is still running, because re-entering a static's initialisation is undefined, and a parameter
  // added after that first call would go unclamped.
  static const std::vector<const ParamDef*> table = [] {
    std::vector<const ParamDef*> t(kNumCacheParams, nullptr);
    for (ParamID i = 0; i < kNumCacheParams; ++i)
      if (const ParamDef* d = GetCacheBlockDesc()->FindParam(i); d && d->hasRange) t[size_t(i)] = d;
    return t;
  }();
  // An id outside the table gives null, which Clamp takes as having no range.
  return id >= 0 && id < kNumCacheParams ? table[size_t(id)] : nullptr;
}

// Brings a value into its parameter's range in place: a playFPS of 0 becomes 1, a rendMatID of 150
// becomes 99. elementFrames reaches this too, but it has no range and passes unchanged.
void Clamp(PB2Value& v, ParamID id) {
  const ParamDef* d = RangedDef(id);
  if (!d) return;
  if (IsFloatType(base_type(d->type))) {
    // Comparisons with NaN are false, so std::clamp would hand it straight back; the default
    // stands in for it, for example 1 for playSpeed.
    if (std::isnan(v.f)) v.f = d->def.f;
    v.f = std::clamp(v.f, d->range_low.f, d->range_high.f);
  } else {
    v.i = std::clamp(v.i, d->range_low.i, d->range_high.i);
  }
}

}  // namespace

// Clamping on reading as well as on storing matters for the animatable parameters, whose
// controllers can produce values that never went through Set.
void kvCache_obj_PBAccessor::Get(PB2Value& v, ReferenceMaker*, ParamID id, int, TimeValue, Interval&) { Clamp(v, id); }

void kvCache_obj_PBAccessor::Set(PB2Value& v, ReferenceMaker*, ParamID id, int, TimeValue) { Clamp(v, id); }

// Returns an empty name when the owner is not a cache object or the entry has no group, which can
// happen while the table and the group list differ in length.
MSTR kvCache_obj_PBAccessor::GetLocalName(ReferenceMaker* owner, ParamID, int tabIndex) {
  auto* obj = dynamic_cast<kvCache_obj*>(owner);
  if (!obj || tabIndex < 0 || tabIndex >= obj->Groups().Count()) return MSTR();
  return MSTR(obj->Groups().GetGroup(tabIndex).GetSafeName() + L"_Frame");
}

ParamBlockDesc2* GetCacheBlockDesc() {
  // Made after the class descriptor, so it is destroyed before it.
  static const std::unique_ptr<ParamBlockDesc2> desc = BuildDesc();
  return desc.get();
}

double InchesPerUnit(int unit) {
  constexpr double kInches[7] = {1, 12, 63360, 0.0393701, 0.393701, 39.3701, 39370.1};
  return unit >= 0 && unit < 7 ? kInches[unit] : 1;
}

// From centimeters (4) to meters (5) gives 39.3701 / 0.393701 = 100. The divisor cannot be zero,
// since an unknown unit counts as 1.
float UnitScale(int from, int to) { return float(InchesPerUnit(to) / InchesPerUnit(from)); }

}  // namespace kvcache
