// The resources of the bomb helper: its string table (language 1033) and
// the template of its "Parameters" rollout. String 4 has no entry.
#include "bomb/object/bomb_ids.h"
#include "bomb/object/bomb_strings.h"
#include "host/win/controls.h"

namespace bomb {

namespace {

// Each id may appear here once, paired with its text. The rollout's title comes from this table
// through IDS_PARAMETERS, but the labels inside the rollout are literals in kParameters, so a
// changed wording has to be made in both places.
const KvStringResource kStrings[] = {
    {IDS_LIBDESCRIPTION, L"Kestrov"},
    {IDS_CATEGORY, L"Kestrov"},
    {IDS_CLASS_NAME, L"KV Bomb"},
    {IDS_INTERNAL_NAME, L"KV_Bomb"},
    {IDS_PARAMETERS, L"Parameters"},
    {IDS_ICON_SIZE, L"Icon Size"},
    {IDS_RANGE, L"Range"},
    {IDS_TYPE, L"Type"},
    {IDS_SPHERICAL, L"Spherical"},
    {IDS_PLANAR, L"Planar"},
    {IDS_CYLINDRICAL, L"Cylindrical"},
    {IDS_ANGLE, L"Angle"},
    {IDS_SHOW_ICON, L"Display Icon"},
    {IDS_SHOW_RANGE, L"Display Range"},
    {IDS_CONSTANT_SCREEN_SIZE, L"Constant Screen Size"},
    {IDS_FRAME, L"Frame"},
    {IDS_STRENGTH, L"Strength"},
    {IDS_CHAOS, L"Chaos"},
    {IDS_SPIN, L"Spin"},
    {IDS_SHOCKWAVE, L"Shockwave"},
    {IDS_RANGE_TYPE, L"Range Type"},
};

// Label, edit field and spinner of one value at row y inside a group.
#define KV_VALUE(label, edit, spin, y)                                                      \
  {-1, L"Static", label, 8, short(y + 1), 40, 8}, {edit, L"CustEdit", L"", 50, y, 40, 10}, \
      {spin, L"SpinnerControl", L"", 91, y, 8, 10}

// The ids tie each control to the parameter that names it in g_block; labels and group boxes use
// -1 because nothing looks them up. Positions are absolute, so a new row means moving all that
// follows, enlarging its group and the dialog. In the Frame row, y = 14 puts the label at 15 and
// the field at 14, with the field spanning 50 to 90 and the spinner 91 to 99, inside the group's
// right edge at 105. WS_GROUP on the first button of each radio set keeps the sets apart; without
// the second one, choosing a range type would clear the gizmo type.
const KvDialogControl kParameters[] = {
    {-1, L"Button", L"Options", 3, 3, 102, 82, BS_GROUPBOX},
    KV_VALUE(L"Frame :", IDC_FRAME_EDIT, IDC_FRAME_SPIN, 14),
    KV_VALUE(L"Strength :", IDC_STRENGTH_EDIT, IDC_STRENGTH_SPIN, 28),
    KV_VALUE(L"Chaos :", IDC_CHAOS_EDIT, IDC_CHAOS_SPIN, 42),
    KV_VALUE(L"Spin :", IDC_SPIN_EDIT, IDC_SPIN_SPIN, 56),
    KV_VALUE(L"Shockwave :", IDC_SHOCKWAVE_EDIT, IDC_SHOCKWAVE_SPIN, 70),

    {-1, L"Button", L"Range", 3, 89, 102, 140, BS_GROUPBOX},
    {IDC_SHOW_RANGE, L"Button", L"Display", 8, 100, 90, 10, BS_AUTOCHECKBOX},
    {-1, L"Static", L"Type :", 8, 115, 30, 8},
    {IDC_TYPE_SPHERICAL, L"Button", L"Spherical", 40, 114, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {IDC_TYPE_PLANAR, L"Button", L"Planar", 40, 126, 60, 10, BS_AUTORADIOBUTTON},
    {IDC_TYPE_CYLINDRICAL, L"Button", L"Cylindrical", 40, 138, 60, 10, BS_AUTORADIOBUTTON},
    KV_VALUE(L"Size :", IDC_RANGE_EDIT, IDC_RANGE_SPIN, 152),
    KV_VALUE(L"Angle :", IDC_ANGLE_EDIT, IDC_ANGLE_SPIN, 166),
    {-1, L"Static", L"Range Type :", 8, 181, 60, 8},
    {IDC_RANGE_UNLIMITED, L"Button", L"Unlimited Range", 14, 192, 86, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {IDC_RANGE_LINEAR, L"Button", L"Linear", 14, 204, 86, 10, BS_AUTORADIOBUTTON},
    {IDC_RANGE_EXPONENTIAL, L"Button", L"Exponential", 14, 216, 86, 10, BS_AUTORADIOBUTTON},

    {-1, L"Button", L"Icon", 3, 233, 102, 52, BS_GROUPBOX},
    {IDC_SHOW_ICON, L"Button", L"Display", 8, 244, 90, 10, BS_AUTOCHECKBOX},
    {IDC_CONSTANT_SCREEN_SIZE, L"Button", L"Constant Screen Size", 8, 257, 94, 10, BS_AUTOCHECKBOX},
    KV_VALUE(L"Size :", IDC_ICON_SIZE_EDIT, IDC_ICON_SIZE_SPIN, 270),
};
#undef KV_VALUE

// The id is the one g_block gives for its rollout. The height of 288 leaves 3 units below the last
// group, which ends at 233 + 52 = 285, and the width of 108 leaves 3 on either side of the groups.
// The control count is taken from the array, so adding a control needs no change here.
const KvDialogTemplate kDialogs[] = {
    {IDD_PARAMETERS, L"", 108, 288, kParameters, KV_RESOURCE_COUNT(kParameters)},
};

}  // namespace

}  // namespace bomb

// Published to the host, which binds the module handle to it.
KV_MODULE_RESOURCES_UI(bomb::kStrings, bomb::kDialogs)

const KvResourceTable* bomb::BombResources() { return KvModuleResources(); }
