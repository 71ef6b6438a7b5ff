// The rollout templates of the modifier (Lattice 950, Damage 951, Clusters
// 952, Mesh 953, About 954, Explode 958) and the bitmaps of its buttons and
// toolbar. Version 1.00 has no fragment-type toolbar, no density and
// stretching controls and no texture-map group. The count and density
// spinners share their rows; the rollout shows one set at a time.
#include "host/util/strings.h"
#include "host/win/controls.h"
#include "shatter/modifier/shatter_controls.h"
#include "shatter/modifier/shatter_ids.h"
#include "shatter/modifier/shatter_resources.h"

namespace shatter {

namespace {

// A label at x 6 and the edit field and spinner of one value on row y.
#define KV_LABEL(text, y) {-1, L"Static", text, 6, short((y) + 1), 48, 8}
// Expands to two table entries, the edit id first and the spinner id second. The field ends at x
// 90 and the spinner runs from 91 to 99. The ids follow no fixed order: Min. Tets has edit 1118
// and spinner 1117, so one must not be derived from the other.
#define KV_SPIN(edit, spin, y) {edit, L"CustEdit", L"", 56, y, 34, 10}, {spin, L"SpinnerControl", L"", 91, y, 8, 10}
// Expands to three entries. The label sits one unit below the row, so row 34 puts an 8-high label
// at 35 beside a 10-high field at 34. Its id is -1, which code cannot look up; labels that need
// addressing are written out with ids of their own.
#define KV_VALUE(text, edit, spin, y) KV_LABEL(text, y), KV_SPIN(edit, spin, y)
// The box toggles itself on a click. It takes the row from x 6 to 102, which is why Black as
// Debris and Tile, sharing one row, are spelled out with narrower widths.
#define KV_CHECK(id, text, y) {id, L"Button", text, 6, y, 96, 10, BS_AUTOCHECKBOX}
// Only a frame: the controls inside are not tied to it, and cy must be worked out by hand to reach
// below the last of them.
#define KV_GROUP(text, y, cy) {-1, L"Button", text, 2, y, 104, cy, BS_GROUPBOX}

// Rows are 14 units apart. KV_ROW(0) is 56, below the toolbar that ends at 52, or 24 where there
// is no toolbar. KV_NEXT counts on from the first row after the stretching controls, so KV_NEXT(0)
// is 140 with them and 66 without, and the entries below need no variants of their own.
const KvDialogControl kLattice[] = {
    {IDC_FRAGMENT, L"CustButton", L"Fragment", 4, 4, 100, 14},
    {IDC_FRAGMENT_UPDATE, L"CustButton", L"", 90, 4, 14, 14, 0, WS_VISIBLE},
#ifndef KV_SHATTER_V100
    {IDC_TYPE_TOOLBAR, L"CustToolbar", L"", 4, 22, 100, 30},
#define KV_ROW(n) short(56 + 14 * (n))
#else
#define KV_ROW(n) short(24 + 14 * (n))
#endif
    KV_LABEL(L"X :", KV_ROW(0)),
    KV_SPIN(IDC_COUNT_X_EDIT, IDC_COUNT_X, KV_ROW(0)),
    KV_LABEL(L"Y :", KV_ROW(1)),
    KV_SPIN(IDC_COUNT_Y_EDIT, IDC_COUNT_Y, KV_ROW(1)),
    KV_LABEL(L"Z :", KV_ROW(2)),
    KV_SPIN(IDC_COUNT_Z_EDIT, IDC_COUNT_Z, KV_ROW(2)),
#ifndef KV_SHATTER_V100
    KV_SPIN(IDC_DENSITY_X_EDIT, IDC_DENSITY_X, KV_ROW(0)),
    KV_SPIN(IDC_DENSITY_Y_EDIT, IDC_DENSITY_Y, KV_ROW(1)),
    KV_SPIN(IDC_DENSITY_Z_EDIT, IDC_DENSITY_Z, KV_ROW(2)),
#endif
    {IDC_LOCK, L"CustButton", L"", 24, KV_ROW(1), 14, 14},
#ifndef KV_SHATTER_V100
    KV_VALUE(L"Stretch X :", 1182, 1183, KV_ROW(3)),
    KV_VALUE(L"Stretch Y :", 1184, 1185, KV_ROW(4)),
    KV_VALUE(L"Stretch Z :", 1186, 1187, KV_ROW(5)),
#define KV_NEXT(n) KV_ROW(6 + (n))
#else
#define KV_NEXT(n) KV_ROW(3 + (n))
#endif
    KV_VALUE(L"Limit :", 1019, 1020, KV_NEXT(0)),
    KV_VALUE(L"Offset :", 1013, 1014, KV_NEXT(1)),
    KV_VALUE(L"Noise :", 1015, 1016, KV_NEXT(2)),
    KV_VALUE(L"Seed :", 1017, 1018, KV_NEXT(3)),
    {IDC_RESET, L"CustButton", L"Reset Gizmo", 4, KV_NEXT(4), 100, 14},
    KV_GROUP(L"Statistics", KV_NEXT(5), 48),
    {-1, L"Static", L"Lattice Tets :", 6, short(KV_NEXT(5) + 12), 48, 8},
    {IDC_STAT_LATTICE_TETS, L"CustStatus", L"", 56, short(KV_NEXT(5) + 11), 44, 10},
    {-1, L"Static", L"Mesh Tets :", 6, short(KV_NEXT(5) + 24), 48, 8},
    {IDC_STAT_MESH_TETS, L"CustStatus", L"", 56, short(KV_NEXT(5) + 23), 44, 10},
    {-1, L"Static", L"Debris :", 6, short(KV_NEXT(5) + 36), 48, 8},
    {IDC_STAT_DEBRIS, L"CustStatus", L"", 56, short(KV_NEXT(5) + 35), 44, 10},
};
// Has to be computed before KV_NEXT is undefined. The statistics frame starts at 210 and ends at
// 258, which gives a height of 262; in version 1.00 the figures are 136, 184 and 188.
constexpr short kLatticeHeight = short(KV_NEXT(5) + 52);
#undef KV_NEXT
#undef KV_ROW

// Positions are plain numbers here, so a new row means moving all that follows and raising the
// height in kDialogs. Frames are fitted by hand: Scratches runs from 62 to 150, where its last
// check box ends. The noise labels have ids so that EnableNoiseControls can grey them with their
// fields. The 60 units of the noise type box include its opened list, not just the closed field.
const KvDialogControl kDamage[] = {
    {IDC_DAMAGE, L"CustButton", L"Damage", 4, 4, 82, 14},
    {IDC_DAMAGE_UPDATE, L"CustButton", L"", 90, 4, 14, 14},
    KV_CHECK(1078, L"All Inner", 22),
    KV_VALUE(L"Random :", 1079, 1080, 34),
    KV_VALUE(L"By Size :", 1081, 1082, 48),
    KV_GROUP(L"Scratches", 62, 88),
    KV_VALUE(L"Count :", 1090, 1091, 72),
    KV_VALUE(L"Length :", 1092, 1093, 86),
    KV_VALUE(L"Width :", 1094, 1095, 100),
    KV_VALUE(L"Bend :", 1096, 1097, 114),
    KV_VALUE(L"Variation :", 1098, 1099, 128),
    KV_CHECK(1100, L"Only Surface", 140),
    KV_GROUP(L"Dents", 154, 62),
    KV_VALUE(L"Count :", 1083, 1084, 164),
    KV_VALUE(L"Size :", 1085, 1086, 178),
    KV_VALUE(L"Variation :", 1087, 1088, 192),
    KV_CHECK(1089, L"Only Surface", 204),
    KV_GROUP(L"Noise", 218, 88),
    {IDC_NOISE_TYPE, L"ComboBox", L"", 6, 228, 96, 60, CBS_DROPDOWNLIST},
    {IDC_NOISE_FREQUENCY_LABEL, L"Static", L"Frequency :", 6, 243, 48, 8},
    KV_SPIN(1103, 1104, 242),
    {IDC_NOISE_LOW_LABEL, L"Static", L"Low :", 6, 257, 48, 8},
    KV_SPIN(1106, 1107, 256),
    {IDC_NOISE_HIGH_LABEL, L"Static", L"High :", 6, 271, 48, 8},
    KV_SPIN(IDC_NOISE_HIGH_EDIT, 1109, 270),
    {IDC_NOISE_ROUGHNESS_LABEL, L"Static", L"Roughness :", 6, 285, 48, 8},
    KV_SPIN(1112, IDC_NOISE_ROUGHNESS, 284),
    KV_CHECK(1114, L"Only Surface", 296),
    KV_GROUP(L"Options", 310, 70),
    KV_CHECK(1116, L"Invert", 320),
    KV_CHECK(1115, L"Invert Gizmo", 332),
    KV_VALUE(L"Seed :", 1119, 1120, 344),
    KV_VALUE(L"Min. Tets :", 1118, 1117, 358),
    {IDC_SNAPSHOT, L"CustButton", L"Snapshot", 4, 384, 100, 14},
};

// The texture-map group ends at 86 and the rows start at 92; without the group they start at 22,
// so everything from Radial down moves up by 70 units. The debris entries are offsets from
// KV_ROW(12), the top of their frame, and move along with it.
const KvDialogControl kClusters[] = {
    {IDC_CLUSTERS, L"CustButton", L"Cluster", 4, 4, 82, 14},
    {IDC_CLUSTERS_UPDATE, L"CustButton", L"", 90, 4, 14, 14},
#ifndef KV_SHATTER_V100
    KV_GROUP(L"By Texture Map", 22, 64),
    KV_CHECK(1176, L"Enable", 32),
    {1181, L"CustButton", L"", 6, 44, 96, 12},
    KV_VALUE(L"Threshold :", 1179, 1180, 58),
    {1177, L"Button", L"Black as Debris", 6, 72, 56, 10, BS_AUTOCHECKBOX},
    {1178, L"Button", L"Tile", 64, 72, 38, 10, BS_AUTOCHECKBOX},
#define KV_ROW(n) short(92 + 14 * (n))
#else
#define KV_ROW(n) short(22 + 14 * (n))
#endif
    KV_VALUE(L"Radial :", 1024, 1025, KV_ROW(0)),
    KV_VALUE(L"By Half :", 1026, 1027, KV_ROW(1)),
    KV_VALUE(L"Chaos :", 1028, 1029, KV_ROW(2)),
    KV_VALUE(L"Variation :", 1030, 1031, KV_ROW(3)),
    KV_VALUE(L"Noise Str. :", 1033, 1032, KV_ROW(4)),
    KV_VALUE(L"Noise Scale :", 1034, 1035, KV_ROW(5)),
    KV_VALUE(L"Point Cloud :", 1036, 1037, KV_ROW(6)),
    KV_VALUE(L"Bias :", 1039, 1040, KV_ROW(7)),
    KV_VALUE(L"Seed :", 1041, 1042, KV_ROW(8)),
    {IDC_USE_DAMAGE_LABEL, L"Static", L"Use Damage :", 6, short(KV_ROW(9) + 1), 48, 8},
    {1044, L"Button", L"", 56, KV_ROW(9), 12, 10, BS_AUTOCHECKBOX},
    KV_VALUE(L"Preview Scale :", 1056, 1057, KV_ROW(10)),
    KV_CHECK(1058, L"Preview Color", KV_ROW(11)),
    KV_GROUP(L"Debris", KV_ROW(12), 102),
    KV_VALUE(L"Layers :", 1045, 1046, short(KV_ROW(12) + 10)),
    KV_VALUE(L"Amount :", 1047, 1048, short(KV_ROW(12) + 24)),
    KV_VALUE(L"Scale :", 1053, 1054, short(KV_ROW(12) + 38)),
    KV_CHECK(1051, L"Tessellate", short(KV_ROW(12) + 52)),
    KV_CHECK(1055, L"Remove", short(KV_ROW(12) + 64)),
    KV_VALUE(L"Crumb Min :", 1156, 1157, short(KV_ROW(12) + 76)),
    KV_VALUE(L"Crumb Max :", 1158, 1159, short(KV_ROW(12) + 90)),
};
// KV_ROW(12) is 260, so the debris frame ends at 362 and the height is 368; without the
// texture-map group it is 298.
constexpr short kClustersHeight = short(KV_ROW(12) + 108);
#undef KV_ROW

// Relax and Tessellate have labels with ids of their own, so code can reach them along with their
// fields. The PreShatter frame ends at 142, level with its last check box.
const KvDialogControl kMesh[] = {
    KV_CHECK(IDC_GLUE, L"Glue", 4),
    {IDC_RELAX_LABEL, L"Static", L"Relax :", 6, 17, 48, 8},
    KV_SPIN(1061, 1062, 16),
    {IDC_TESSELLATE_LABEL, L"Static", L"Tessellate :", 6, 31, 48, 8},
    KV_SPIN(1064, 1065, 30),
    KV_VALUE(L"Material ID :", 1066, 1067, 44),
    KV_VALUE(L"Map Scale :", 1068, 1069, 58),
    KV_CHECK(1074, L"Preserve Normals", 72),
    KV_GROUP(L"PreShatter", 86, 56),
    KV_CHECK(1155, L"PreShatter Operations", 96),
    KV_CHECK(IDC_PRE_WELD, L"PreWeld Check", 108),
    KV_VALUE(L"Threshold :", IDC_PRE_WELD_THRESHOLD_EDIT, IDC_PRE_WELD_THRESHOLD, 120),
    KV_CHECK(IDC_PRE_CAP, L"PreCap Check", 132),
};

// The name suffix is free text, so its edit field stands without a spinner and is wider than the
// numeric ones.
const KvDialogControl kExplode[] = {
    {IDC_EXPLODE, L"CustButton", L"Explode to Objects", 4, 4, 100, 14},
    {-1, L"Static", L"Name Suffix :", 6, 23, 48, 8},
    {IDC_SUFFIX, L"CustEdit", L"", 56, 22, 46, 10},
    KV_CHECK(1125, L"Delete After Explode", 36),
    KV_CHECK(1126, L"Assign Random Colors", 48),
    KV_CHECK(1124, L"Glue before Explode", 60),
    KV_CHECK(1160, L"Explode by elements", 72),
};

// Text only: no entry has a usable id, and BeginEditParams sets no dialog procedure for it.
const KvDialogControl kAbout[] = {
    {-1, L"Static", L"Kestrov Shatter", 4, 8, 100, 8, SS_CENTER},
    {-1, L"Static", kVersionText, 4, 20, 100, 8, SS_CENTER},
    {-1, L"Static", L"Kestrov", 4, 36, 100, 8, SS_CENTER},
    {-1, L"Static", L"Tetrahedral fragmentation,", 4, 48, 100, 8, SS_CENTER},
    {-1, L"Static", L"damage and clustering", 4, 58, 100, 8, SS_CENTER},
};

#undef KV_GROUP
#undef KV_CHECK
#undef KV_VALUE
#undef KV_SPIN
#undef KV_LABEL

// Control counts come from the arrays, so adding an entry needs no change here, but the literal
// heights do not follow. Damage is 402 because Snapshot ends at 398 and 4 units are left below it.
const KvDialogTemplate kDialogs[] = {
    {IDD_LATTICE, L"", 108, kLatticeHeight, kLattice, KV_RESOURCE_COUNT(kLattice)},
    {IDD_DAMAGE, L"", 108, 402, kDamage, KV_RESOURCE_COUNT(kDamage)},
    {IDD_CLUSTERS, L"", 108, kClustersHeight, kClusters, KV_RESOURCE_COUNT(kClusters)},
    {IDD_MESH, L"", 108, 146, kMesh, KV_RESOURCE_COUNT(kMesh)},
    {IDD_EXPLODE, L"", 108, 86, kExplode, KV_RESOURCE_COUNT(kExplode)},
    {IDD_ABOUT, L"", 108, 72, kAbout, KV_RESOURCE_COUNT(kAbout)},
};

// The artwork is not needed headless: the sizes give the image counts
// (four 44 x 44 toolbar images, four 22 x 22 button images).
const KvBitmapResource kBitmaps[] = {
    {IDB_TOOLBAR_MASK, 176, 44},
    {IDB_TOOLBAR, 176, 44},
    {IDB_BUTTONS, 88, 22},
    {IDB_BUTTONS_MASK, 88, 22},
};

}  // namespace

// The span refers to static tables, so it stays valid while the module is loaded and nothing has
// to be freed.
std::span<const KvDialogTemplate> ShatterDialogs() { return kDialogs; }
std::span<const KvBitmapResource> ShatterBitmaps() { return kBitmaps; }

}  // namespace shatter
