// The resources of the trace object: its string table and the templates of
// its eight rollouts (108 dialog units wide, the host's font).
#include "host/win/controls.h"
#include "trace/object/trace_controls.h"
#include "trace/object/trace_strings.h"

namespace trace {

namespace {

// Every text the module loads by id; no other ids exist.
const KvStringResource kStrings[] = {
    {IDS_LIBDESCRIPTION, L"Kestrov"},
    {IDS_CATEGORY, L"Kestrov"},
    {IDS_CLASS_NAME, L"KV Trace"},
    {IDS_ROLL_PARAMETERS, L"Parameters"},
    {IDS_INTERNAL_NAME, L"KV_Trace"},
    {IDS_ROLL_INTERIOR, L"Interior"},
    {IDS_ROLL_SOURCE, L"Bitmap / TextureMap"},
    {IDS_ROLL_EXTERIOR, L"Exterior"},
    {IDS_ROLL_EXTENSION, L"Extension / Shell"},
    {IDS_ROLL_ADVANCED, L"Advanced Parameters"},
    {IDS_ROLL_SELECTION, L"Output Selection"},
    {IDS_ROLL_KESTROV, L"Kestrov Parameters"},
    {IDS_UNDO_CREATE_SHAPE, L"Create Shape"},
    {IDS_UNDO_PARAM_CHANGE, L"Parameter Change"},
};

// An edit field and its spinner at (x, y).
#define KV_SPIN(edit, spin, x, y) \
  {edit, L"CustEdit", L"", x, y, 32, 10}, {spin, L"SpinnerControl", L"", short(x + 33), y, 8, 10}
// A frame 102 units wide at x 3, which leaves 3 units on both sides of a 108-unit rollout. The id
// is -1 unless code must find the frame to grey it.
#define KV_GROUP(id, text, y, h) {id, L"Button", text, 3, y, 102, h, BS_GROUPBOX}
// The text sits one unit lower than the row's y, so its 8 units are centred on the 10-unit edit
// field beside it: at y 13 the label covers 14 to 22 and the field 13 to 23.
#define KV_LABEL(id, text, x, y, w) {id, L"Static", text, x, short(y + 1), w, 8}
// The width covers the box and its text. The auto style makes the button switch its own tick when
// clicked.
#define KV_CHECK(id, text, x, y, w) {id, L"Button", text, x, y, w, 10, BS_AUTOCHECKBOX}
// The style argument carries WS_GROUP on the first button of a set and 0 on the rest. Windows
// clears the other auto radio buttons of the same group on a click, so a missing WS_GROUP would
// join two sets.
#define KV_RADIO(id, text, x, y, w, style) {id, L"Button", text, x, y, w, 10, BS_AUTORADIOBUTTON | style}

// Each row runs from the label at 8 to the field at 44 to 76, the spinner at 77 to 85 and the
// aspect button at 88 to 100, inside the frame that ends at 105. The two aspect buttons end in
// SetSizeFromAspect.
const KvDialogControl kMain[] = {
    KV_GROUP(-1, L"Size", 2, 44),
    KV_LABEL(IDC_WIDTH_LABEL, L"Width :", 8, 13, 34),
    KV_SPIN(IDC_WIDTH_EDIT, IDC_WIDTH_SPIN, 44, 13),
    {IDC_WIDTH_FROM_ASPECT, L"CustButton", L"<", 88, 13, 12, 10},
    KV_LABEL(IDC_LENGTH_LABEL, L"Length :", 8, 29, 34),
    KV_SPIN(IDC_LENGTH_EDIT, IDC_LENGTH_SPIN, 44, 29),
    {IDC_LENGTH_FROM_ASPECT, L"CustButton", L"<", 88, 29, 12, 10},
    {IDC_ENABLED, L"CustButton", L"Enabled", 20, 51, 68, 12},
};

// Four frames stacked without overlap: 2 to 46, 48 to 88, 92 to 164 and 168 to 264. The Bitmap and
// TextureMap frames have ids because UpdateControlEnables greys the one the mode does not use.
// Thresholds is written out in full since it is nested, narrower than KV_GROUP makes it. Hue and
// Sat have a check box with no text and a separate label, so the label can be greyed while the box
// stays usable; Val has no check box.
const KvDialogControl kSource[] = {
    KV_GROUP(-1, L"Source", 2, 44),
    KV_RADIO(IDC_MODE_BITMAP, L"Bitmap", 8, 13, 40, WS_GROUP),
    KV_RADIO(IDC_MODE_TEXMAP, L"TextureMap", 52, 13, 50, 0),
    {IDC_SHOW_CURRENT, L"CustButton", L"Show Current", 20, 28, 68, 12},
    KV_GROUP(IDC_BITMAP_GROUP, L"Bitmap", 48, 40),
    {IDC_BITMAP, L"CustButton", L"None", 8, 59, 92, 12},
    KV_CHECK(IDC_BITMAP_RELOAD, L"Reload automatically", 8, 74, 92),
    KV_GROUP(IDC_TEXMAP_GROUP, L"TextureMap", 92, 72),
    {IDC_TEXMAP, L"CustButton", L"None", 8, 103, 92, 12},
    KV_LABEL(IDC_TEXMAP_WIDTH_LABEL, L"Width :", 8, 119, 40),
    KV_SPIN(IDC_TEXMAP_WIDTH_EDIT, IDC_TEXMAP_WIDTH_SPIN, 52, 119),
    KV_LABEL(IDC_TEXMAP_HEIGHT_LABEL, L"Height :", 8, 133, 40),
    KV_SPIN(IDC_TEXMAP_HEIGHT_EDIT, IDC_TEXMAP_HEIGHT_SPIN, 52, 133),
    KV_LABEL(IDC_TEXMAP_SIZE_LABEL, L"XYZ Size :", 8, 147, 40),
    KV_SPIN(IDC_TEXMAP_SIZE_EDIT, IDC_TEXMAP_SIZE_SPIN, 52, 147),
    KV_GROUP(-1, L"Interior Color", 168, 96),
    {IDC_COLOR, L"ColorSwatch", L"", 8, 180, 92, 12},
    {-1, L"Button", L"Thresholds", 6, 196, 96, 64, BS_GROUPBOX},
    KV_LABEL(-1, L"Val :", 24, 208, 24),
    KV_SPIN(IDC_THRESHOLD_V_EDIT, IDC_THRESHOLD_V_SPIN, 52, 208),
    KV_CHECK(IDC_USE_THRESHOLD_H, L"", 10, 224, 10),
    KV_LABEL(IDC_THRESHOLD_H_LABEL, L"Hue :", 24, 224, 24),
    KV_SPIN(IDC_THRESHOLD_H_EDIT, IDC_THRESHOLD_H_SPIN, 52, 224),
    KV_CHECK(IDC_USE_THRESHOLD_S, L"", 10, 240, 10),
    KV_LABEL(IDC_THRESHOLD_S_LABEL, L"Sat :", 24, 240, 24),
    KV_SPIN(IDC_THRESHOLD_S_EDIT, IDC_THRESHOLD_S_SPIN, 52, 240),
};

// Remove rules this rollout: while it is ticked, UpdateControlEnables disables Optimize, Fracture,
// the fracture labels and the Create Shape button. The fracture fields start at 62 to leave room
// for the longer labels, and their spinners end at 103, just inside the frame.
const KvDialogControl kInterior[] = {
    KV_CHECK(IDC_RELAX, L"Relax Edges", 6, 4, 96),
    KV_LABEL(IDC_RELAX_ITERATIONS_LABEL, L"Iterations :", 16, 17, 40),
    KV_SPIN(IDC_RELAX_ITERATIONS_EDIT, IDC_RELAX_ITERATIONS_SPIN, 58, 17),
    KV_CHECK(IDC_REMOVE_INTERIOR, L"Remove", 6, 31, 96),
    KV_CHECK(IDC_OPTIMIZE_INTERIOR, L"Optimize", 6, 43, 96),
    KV_CHECK(IDC_FRACTURE, L"Fracture", 6, 55, 96),
    KV_GROUP(IDC_FRACTURE_GROUP, L"Fracture Options", 67, 40),
    KV_LABEL(IDC_FRACTURE_COUNT_LABEL, L"Fragment Size :", 8, 78, 52),
    KV_SPIN(IDC_FRACTURE_COUNT_EDIT, IDC_FRACTURE_COUNT_SPIN, 62, 78),
    KV_LABEL(IDC_FRACTURE_VAR_LABEL, L"Variation (%) :", 8, 92, 52),
    KV_SPIN(IDC_FRACTURE_VAR_EDIT, IDC_FRACTURE_VAR_SPIN, 62, 92),
    {IDC_CREATE_SHAPE, L"CustButton", L"Create Shape", 20, 112, 68, 12},
};

// Optimize is disabled while Remove is ticked, so the two keep separate ids.
const KvDialogControl kExterior[] = {
    KV_CHECK(IDC_REMOVE_EXTERIOR, L"Remove", 6, 4, 96),
    KV_CHECK(IDC_OPTIMIZE_EXTERIOR, L"Optimize", 6, 17, 96),
};

// Three frames: 2 to 100, 102 to 196 and 200 to 272. In the Shell frame the Exterior and Interior
// check boxes double as the captions of their spinner rows, while the rows below them use plain
// labels indented to 18. Lock takes the interior spinners out of use, and the offset labels follow
// the shell check box of their own side.
const KvDialogControl kProcess[] = {
    KV_GROUP(-1, L"Extend Sides", 2, 98),
    KV_CHECK(IDC_EXTEND, L"Enabled", 8, 12, 90),
    KV_LABEL(IDC_EXTEND_TOP_LABEL, L"Top :", 8, 25, 40),
    KV_SPIN(IDC_EXTEND_TOP_EDIT, IDC_EXTEND_TOP_SPIN, 52, 25),
    KV_LABEL(IDC_EXTEND_RIGHT_LABEL, L"Right :", 8, 38, 40),
    KV_SPIN(IDC_EXTEND_RIGHT_EDIT, IDC_EXTEND_RIGHT_SPIN, 52, 38),
    KV_LABEL(IDC_EXTEND_BOTTOM_LABEL, L"Bottom :", 8, 51, 40),
    KV_SPIN(IDC_EXTEND_BOTTOM_EDIT, IDC_EXTEND_BOTTOM_SPIN, 52, 51),
    KV_LABEL(IDC_EXTEND_LEFT_LABEL, L"Left :", 8, 64, 40),
    KV_SPIN(IDC_EXTEND_LEFT_EDIT, IDC_EXTEND_LEFT_SPIN, 52, 64),
    KV_LABEL(IDC_EXTEND_CREATE_LABEL, L"Create :", 8, 77, 40),
    KV_RADIO(IDC_EXTEND_SEPARATE, L"Separate Element", 14, 77, 86, WS_GROUP),
    KV_RADIO(IDC_EXTEND_ATTACH, L"Attach to Exterior", 14, 88, 86, 0),
    KV_GROUP(-1, L"Shell", 102, 94),
    KV_CHECK(IDC_SHELL_EXTERIOR, L"Exterior :", 8, 113, 44),
    KV_SPIN(IDC_SHELL_EXTERIOR_EDIT, IDC_SHELL_EXTERIOR_SPIN, 54, 113),
    KV_LABEL(IDC_SHELL_EXTERIOR_VAR_LABEL, L"Variation :", 18, 126, 34),
    KV_SPIN(IDC_SHELL_EXTERIOR_VAR_EDIT, IDC_SHELL_EXTERIOR_VAR_SPIN, 54, 126),
    KV_CHECK(IDC_SHELL_INTERIOR, L"Interior :", 8, 139, 44),
    KV_SPIN(IDC_SHELL_INTERIOR_EDIT, IDC_SHELL_INTERIOR_SPIN, 54, 139),
    KV_LABEL(IDC_SHELL_INTERIOR_VAR_LABEL, L"Variation :", 18, 152, 34),
    KV_SPIN(IDC_SHELL_INTERIOR_VAR_EDIT, IDC_SHELL_INTERIOR_VAR_SPIN, 54, 152),
    KV_CHECK(IDC_SHELL_LOCK, L"Lock", 8, 165, 44),
    KV_LABEL(IDC_SHELL_MAPSIZE_LABEL, L"Mapsize :", 18, 179, 34),
    KV_SPIN(IDC_SHELL_MAPSIZE_EDIT, IDC_SHELL_MAPSIZE_SPIN, 54, 179),
    KV_GROUP(-1, L"Shell Offsets", 200, 72),
    KV_LABEL(IDC_OFFSET_EXTERIOR_LABEL, L"Exterior :", 8, 211, 44),
    KV_SPIN(IDC_OFFSET_EXTERIOR_EDIT, IDC_OFFSET_EXTERIOR_SPIN, 54, 211),
    KV_LABEL(IDC_OFFSET_EXTERIOR_VAR_LABEL, L"Variation :", 18, 225, 34),
    KV_SPIN(IDC_OFFSET_EXTERIOR_VAR_EDIT, IDC_OFFSET_EXTERIOR_VAR_SPIN, 54, 225),
    KV_LABEL(IDC_OFFSET_INTERIOR_LABEL, L"Interior :", 8, 239, 44),
    KV_SPIN(IDC_OFFSET_INTERIOR_EDIT, IDC_OFFSET_INTERIOR_SPIN, 54, 239),
    KV_LABEL(IDC_OFFSET_INTERIOR_VAR_LABEL, L"Variation :", 18, 253, 34),
    KV_SPIN(IDC_OFFSET_INTERIOR_VAR_EDIT, IDC_OFFSET_INTERIOR_VAR_SPIN, 54, 253),
};

// The seed label has id -1 because its text and state never change here. The Reload / Update
// button is the one control of this rollout that needs a user procedure; it ends in ReloadSource.
const KvDialogControl kAdvanced[] = {
    KV_LABEL(-1, L"Random Seed :", 6, 4, 48),
    KV_SPIN(IDC_SEED_EDIT, IDC_SEED_SPIN, 56, 4),
    KV_GROUP(-1, L"Optimize Settings", 18, 52),
    KV_LABEL(IDC_BIAS_LABEL, L"Bias :", 8, 29, 40),
    KV_SPIN(IDC_BIAS_EDIT, IDC_BIAS_SPIN, 52, 29),
    KV_CHECK(IDC_AUTO_EDGE, L"Auto Edge", 8, 43, 92),
    KV_CHECK(IDC_REMOVE_COLLINEAR, L"Remove Collinear Verts", 8, 55, 92),
    KV_GROUP(-1, L"Parameters", 74, 46),
    KV_CHECK(IDC_AUTO_UPDATE, L"Auto Update", 8, 85, 92),
    {IDC_RELOAD, L"CustButton", L"Reload / Update", 20, 100, 68, 12},
};

// Two rows of three check boxes, each 30 wide, at 16, 46 and 76, so the last ends at 106 of 108.
// The ids say FRONT and BACK where the text says Top and Bottom. UpdateControlEnables greys only
// the two row labels.
const KvDialogControl kSelection[] = {
    KV_LABEL(IDC_SELECT_EXTERIOR_LABEL, L"Exterior :", 6, 4, 60),
    KV_CHECK(IDC_SELECT_EXTERIOR_FRONT, L"Top", 16, 15, 30),
    KV_CHECK(IDC_SELECT_EXTERIOR_SIDE, L"Side", 46, 15, 30),
    KV_CHECK(IDC_SELECT_EXTERIOR_BACK, L"Bottom", 76, 15, 30),
    KV_LABEL(IDC_SELECT_INTERIOR_LABEL, L"Interior :", 6, 40, 60),
    KV_CHECK(IDC_SELECT_INTERIOR_FRONT, L"Top", 16, 51, 30),
    KV_CHECK(IDC_SELECT_INTERIOR_SIDE, L"Side", 46, 51, 30),
    KV_CHECK(IDC_SELECT_INTERIOR_BACK, L"Bottom", 76, 51, 30),
};

// The field starts at 62, so its spinner ends at 103 and still fits the 108-unit width.
const KvDialogControl kKestrov[] = {
    KV_LABEL(-1, L"Demolition Frame :", 6, 4, 60),
    KV_SPIN(IDC_DEMOLITION_FRAME_EDIT, IDC_DEMOLITION_FRAME_SPIN, 62, 4),
    KV_CHECK(IDC_ENABLE_AT_DEMOLITION, L"Enable at Demolition", 6, 19, 96),
};

#undef KV_SPIN
#undef KV_GROUP
#undef KV_LABEL
#undef KV_CHECK
#undef KV_RADIO

// Ties each dialog id to its size and controls. The height is given by hand and has to cover the
// lowest control: in kMain the Enabled button ends at 51 + 12 = 63 and the dialog is 67 high. A
// row added at the bottom needs a larger height here, while the control count follows the array.
const KvDialogTemplate kDialogs[] = {
    {IDD_MAIN, L"", 108, 67, kMain, KV_RESOURCE_COUNT(kMain)},
    {IDD_SOURCE, L"", 108, 267, kSource, KV_RESOURCE_COUNT(kSource)},
    {IDD_INTERIOR, L"", 108, 128, kInterior, KV_RESOURCE_COUNT(kInterior)},
    {IDD_EXTERIOR, L"", 108, 31, kExterior, KV_RESOURCE_COUNT(kExterior)},
    {IDD_PROCESS, L"", 108, 276, kProcess, KV_RESOURCE_COUNT(kProcess)},
    {IDD_ADVANCED, L"", 108, 125, kAdvanced, KV_RESOURCE_COUNT(kAdvanced)},
    {IDD_SELECTION, L"", 108, 78, kSelection, KV_RESOURCE_COUNT(kSelection)},
    {IDD_KESTROV, L"", 108, 35, kKestrov, KV_RESOURCE_COUNT(kKestrov)},
};

}  // namespace

}  // namespace trace

// Published to the host, which binds the module handle to it.
KV_MODULE_RESOURCES_UI(trace::kStrings, trace::kDialogs)

const KvResourceTable* trace::TraceResources() { return KvModuleResources(); }
