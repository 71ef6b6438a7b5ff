// The resources of the cracks modifier: its string table and the templates
// of its two rollouts. Strings 12 and 21 have no entry, so stackSelection
// and weldThreshold have no display name.
#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/cracks_strings.h"
#include "host/win/controls.h"

namespace cracks {

namespace {

// Each entry is found by its id, and an id without an entry yields null from GetString but an
// empty text from GetText. The rollout templates below carry their own label texts, so rewording a
// string here does not change the dialog: IDS_WELD reads "Weld Vertices" while the check box says
// "Weld".
const KvStringResource kStrings[] = {
    {IDS_LIBDESCRIPTION, L"KestrovTools"},
    {IDS_CATEGORY, L"KestrovTools"},
    {IDS_CLASS_NAME, L"Kestrov Cracks"},
    {IDS_PARAMETERS, L"Parameters"},
    {IDS_RADIUS, L"Radius"},
    {IDS_PROBABILITY, L"Probability"},
    {IDS_THRESHOLD, L"Threshold"},
    {IDS_SEED, L"Seed"},
    {IDS_CENTER, L"Center"},
    {IDS_DEMOLITION_RADIUS, L"Demolition Radius"},
    {IDS_VERTEX, L"Vertex"},
    {IDS_EDGE, L"Edge"},
    {IDS_POLYGON, L"Polygon"},
    {IDS_OPPOSITE, L"Opposite direction"},
    {IDS_FILTER_ANGLE, L"Icon/Face Angle"},
    {IDS_WELD, L"Weld Vertices"},
    {IDS_USE_THRESHOLD, L"Use Threshold"},
    {IDS_USE_FACE_AREA, L"Filter by Face Area"},
    {IDS_FACE_AREA, L"Face Area"},
    {IDS_FRAME, L"Frame"},
    {IDS_DETACH_BY_ELEMENT, L"Detach by Element"},
    {IDS_HIDE_EDGES, L"Hide Edges"},
    {IDS_ABOUT, L"About"},
};

// Label, edit field and spinner of one value at row y, the label (or the
// check box in front of it) at x 8 in a group, 4 outside one.
#define KV_SPINNER(edit, spin, y) {edit, L"CustEdit", L"", 50, y, 40, 10}, {spin, L"SpinnerControl", L"", 91, y, 8, 10}

// Controls give their id, window class, text, x, y, width and height, then an optional style; -1
// marks those that no parameter is bound to. In a KV_SPINNER row the edit field spans x 50 to 90
// and the spinner 91 to 99, inside the group boxes, which end at 105. Boxes are stacked 4 units
// apart: Optimize ends at 18 + 40 = 58 and Filter starts at 62. A new row therefore shifts
// everything below it. WS_GROUP on the first radio button starts the group within which selecting
// one button clears the others.
const KvDialogControl kParameters[] = {
    {-1, L"Static", L"Radius :", 4, 5, 44, 8},
    KV_SPINNER(IDC_RADIUS_EDIT, IDC_RADIUS_SPIN, 4),

    {-1, L"Button", L"Optimize", 3, 18, 102, 40, BS_GROUPBOX},
    {IDC_WELD, L"Button", L"Weld", 8, 28, 40, 10, BS_AUTOCHECKBOX},
    KV_SPINNER(IDC_WELD_THRESHOLD_EDIT, IDC_WELD_THRESHOLD_SPIN, 28),
    {IDC_HIDE_EDGES, L"Button", L"Hide Edges", 8, 42, 90, 10, BS_AUTOCHECKBOX},

    {-1, L"Button", L"Filter", 3, 62, 102, 66, BS_GROUPBOX},
    {-1, L"Static", L"Probability :", 8, 73, 42, 8},
    KV_SPINNER(IDC_PROBABILITY_EDIT, IDC_PROBABILITY_SPIN, 72),
    {-1, L"Static", L"Seed :", 8, 87, 42, 8},
    KV_SPINNER(IDC_SEED_EDIT, IDC_SEED_SPIN, 86),
    {-1, L"Static", L"Ang. to Center :", 8, 101, 42, 8},
    KV_SPINNER(IDC_ANGLE_EDIT, IDC_ANGLE_SPIN, 100),
    {IDC_USE_FACE_AREA, L"Button", L"Face Area :", 8, 114, 42, 10, BS_AUTOCHECKBOX},
    KV_SPINNER(IDC_FACE_AREA_EDIT, IDC_FACE_AREA_SPIN, 114),

    {-1, L"Button", L"Overlapping Faces", 3, 132, 102, 40, BS_GROUPBOX},
    {IDC_USE_THRESHOLD, L"Button", L"Threshold :", 8, 144, 42, 10, BS_AUTOCHECKBOX},
    KV_SPINNER(IDC_THRESHOLD_EDIT, IDC_THRESHOLD_SPIN, 144),
    {IDC_OPPOSITE, L"Button", L"Opposite Direction", 8, 158, 90, 10, BS_AUTOCHECKBOX},

    {-1, L"Button", L"Stack Selection Level", 3, 176, 102, 38, BS_GROUPBOX},
    {IDC_SEL_OBJECT, L"Button", L"Object", 8, 188, 44, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {IDC_SEL_VERTEX, L"Button", L"Vertex", 56, 188, 44, 10, BS_AUTORADIOBUTTON},
    {IDC_SEL_EDGE, L"Button", L"Edge", 8, 200, 44, 10, BS_AUTORADIOBUTTON},
    {IDC_SEL_POLYGON, L"Button", L"Polygon", 56, 200, 44, 10, BS_AUTORADIOBUTTON},

    {-1, L"Button", L"Interactive Demolition", 3, 218, 102, 60, BS_GROUPBOX},
    {-1, L"Static", L"Radius :", 8, 231, 42, 8},
    KV_SPINNER(IDC_DEMOLITION_EDIT, IDC_DEMOLITION_SPIN, 230),
    {-1, L"Static", L"Frame :", 8, 245, 42, 8},
    KV_SPINNER(IDC_FRAME_EDIT, IDC_FRAME_SPIN, 244),
    {IDC_DETACH_BY_ELEMENT, L"Button", L"Detach by Element", 8, 258, 90, 10, BS_AUTOCHECKBOX},
};
#undef KV_SPINNER

// Static text only, so no control needs an id. The version shown is a literal of its own,
// unrelated to kCracksBlockVersion.
const KvDialogControl kAbout[] = {
    {-1, L"Static", L"Kestrov Cracks", 4, 12, 100, 8, SS_CENTER},
    {-1, L"Static", L"Version 1.1", 4, 24, 100, 8, SS_CENTER},
    {-1, L"Static", L"KestrovTools", 4, 44, 100, 8, SS_CENTER},
};

// The dialog ids are the ones the parameter block's two rollout maps name. The height of 282
// leaves 4 units below the last group box, which ends at 218 + 60 = 278, so it has to grow with
// the rows. The control counts are taken from the arrays.
const KvDialogTemplate kDialogs[] = {
    {IDD_PARAMETERS, L"", 108, 282, kParameters, KV_RESOURCE_COUNT(kParameters)},
    {IDD_ABOUT, L"", 108, 76, kAbout, KV_RESOURCE_COUNT(kAbout)},
};

}  // namespace

}  // namespace cracks

// Published to the host, which binds the module handle to it.
KV_MODULE_RESOURCES_UI(cracks::kStrings, cracks::kDialogs)

const KvResourceTable* cracks::CracksResources() { return KvModuleResources(); }
