/*
 * Holds the modifier's parameter, rollout and clamp tables and the lookups over them. Parameters
 * are found by id or by name with a linear search, and the results point into constant tables that
 * last as long as the program. Clamping takes a separate path: an id leads to its group in
 * kClampGroups, and the group's bounds limit the value. The bounds written in the parameter rows
 * play no part in that, so a changed limit has to be entered in both tables.
 */
#include "shatter/modifier/shatter_params.h"

#include <climits>
#include <cwchar>

namespace shatter {

namespace {

// Rows are filled by position and aren't sorted by id. The first flag after the two bounds is true
// in exactly the rows whose id stands in kClampGroups, so change both together. Of the two numbers
// after the Edit value, a spinner row has its own id second, other controls have it first with 0
// behind, and Ctl::None rows have 0 in both and -1 before the control. Names are lookup keys, odd
// spellings included, such as the double underscore in damage_noise_fractal__type. The table has
// no version switch: texture-map and density rows are present under KV_SHATTER_V100 too.
const ParamInfo kParams[] = {
    {1001, L"fragment_go", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 0, Ctl::CheckButton, Edit::None, 1001, 0, 300, 301},
    {1002, L"fragment_update", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 0, Ctl::CheckButton, Edit::None, 1002, 0, 302, 303},
    {1188, L"fragment_type", PType::Int, false, 0, nullptr, false, 0, 0, false, true, -1, Ctl::None, Edit::None, 0, 0, 304, 0},
    {1009, L"num_cubes_x", PType::Int, false, 3, nullptr, true, 1, 2147483647, true, false, 0, Ctl::Spinner, Edit::Int, 1006, 1009, 305, 306},
    {1010, L"num_cubes_y", PType::Int, false, 3, nullptr, true, 1, 2147483647, true, false, 0, Ctl::Spinner, Edit::Int, 1007, 1010, 307, 308},
    {1011, L"num_cubes_z", PType::Int, false, 3, nullptr, true, 1, 2147483647, true, false, 0, Ctl::Spinner, Edit::Int, 1008, 1011, 309, 310},
    {1171, L"fragment_density_x", PType::Int, false, 3, nullptr, true, 1, 2147483647, true, true, 0, Ctl::Spinner, Edit::Int, 1168, 1171, 311, 312},
    {1172, L"fragment_density_y", PType::Int, false, 3, nullptr, true, 1, 2147483647, true, true, 0, Ctl::Spinner, Edit::Int, 1169, 1172, 313, 314},
    {1173, L"fragment_density_z", PType::Int, false, 3, nullptr, true, 1, 2147483647, true, true, 0, Ctl::Spinner, Edit::Int, 1170, 1173, 315, 316},
    {1183, L"fragment_stretching_x", PType::Int, false, 0, nullptr, true, 0, 100, true, true, 0, Ctl::Spinner, Edit::Int, 1182, 1183, 317, 318},
    {1185, L"fragment_stretching_y", PType::Int, false, 0, nullptr, true, 0, 100, true, true, 0, Ctl::Spinner, Edit::Int, 1184, 1185, 319, 320},
    {1187, L"fragment_stretching_z", PType::Int, false, 0, nullptr, true, 0, 100, true, true, 0, Ctl::Spinner, Edit::Int, 1186, 1187, 321, 322},
    {1020, L"max_tet_amount", PType::Int, false, 200000, nullptr, true, 1000, 9000000, true, false, 0, Ctl::Spinner, Edit::Int, 1019, 1020, 323, 324},
    {1012, L"lock_spin", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 0, Ctl::CheckButton, Edit::None, 1012, 0, 325, 326},
    {1014, L"offset", PType::Int, false, 5, nullptr, true, 0, 100, true, false, 0, Ctl::Spinner, Edit::Int, 1013, 1014, 327, 328},
    {1021, L"button_reset", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 0, Ctl::CheckButton, Edit::None, 1021, 0, 329, 330},
    {1161, L"abs_err", PType::Float, false, 0.01, nullptr, true, 1.1920929e-07, kLargestFloat, true, false, -1, Ctl::None, Edit::None, 0, 0, 331, 332},
    {1016, L"noise_scale", PType::Int, false, 100, nullptr, true, 0, 100, true, false, 0, Ctl::Spinner, Edit::Int, 1015, 1016, 333, 334},
    {1018, L"fragment_seed", PType::Int, false, 1, nullptr, true, 0, 2147483647, true, false, 0, Ctl::Spinner, Edit::Int, 1017, 1018, 335, 336},
    {1076, L"damage_go", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 1, Ctl::CheckButton, Edit::None, 1076, 0, 80, 81},
    {1077, L"update_damage", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 1, Ctl::CheckButton, Edit::None, 1077, 0, 337, 338},
    {1078, L"damage_all_inner", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 1, Ctl::CheckBox, Edit::None, 1078, 0, 339, 340},
    {1080, L"damage_random", PType::Float, true, 0.0, nullptr, true, 0.0, 100.0, true, false, 1, Ctl::Spinner, Edit::Float, 1079, 1080, 341, 342},
    {1082, L"damage_by_size", PType::Float, true, 0.1, nullptr, true, 0.0, 100.0, true, false, 1, Ctl::Spinner, Edit::Float, 1081, 1082, 343, 344},
    {1091, L"damage_scr_count", PType::Int, true, 0, nullptr, true, 0, 2147483647, true, false, 1, Ctl::Spinner, Edit::Int, 1090, 1091, 345, 346},
    {1093, L"damage_scr_length", PType::Float, true, 20.0, nullptr, true, 0.0, kLargestFloat, true, false, 1, Ctl::Spinner, Edit::Float, 1092, 1093, 347, 348},
    {1095, L"damage_scr_width", PType::Float, true, 1.0, nullptr, true, 0.0, kLargestFloat, true, false, 1, Ctl::Spinner, Edit::Float, 1094, 1095, 349, 350},
    {1097, L"damage_scr_bend", PType::Float, true, 0.9, nullptr, true, 0.0, 1.0, true, false, 1, Ctl::Spinner, Edit::Float, 1096, 1097, 351, 352},
    {1099, L"damage_scr_var", PType::Float, true, 0.0, nullptr, true, 0.0, 100.0, true, false, 1, Ctl::Spinner, Edit::Float, 1098, 1099, 353, 354},
    {1100, L"damage_scr_only_surf", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 1, Ctl::CheckBox, Edit::None, 1100, 0, 355, 356},
    {1084, L"damage_chnk_count", PType::Int, true, 0, nullptr, true, 0, 2147483647, true, false, 1, Ctl::Spinner, Edit::Int, 1083, 1084, 357, 358},
    {1086, L"damage_chnk_size", PType::Float, true, 1.0, nullptr, true, 0.0, kLargestFloat, true, false, 1, Ctl::Spinner, Edit::Float, 1085, 1086, 359, 360},
    {1088, L"damage_chnk_var", PType::Float, true, 0.0, nullptr, true, 0.0, 100.0, true, false, 1, Ctl::Spinner, Edit::Float, 1087, 1088, 361, 362},
    {1089, L"damage_chnk_only_surf", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 1, Ctl::CheckBox, Edit::None, 1089, 0, 363, 364},
    {1162, L"damage_noise_octaves", PType::Int, false, 3, nullptr, true, 0, 100, false, false, -1, Ctl::None, Edit::None, 0, 0, 365, 366},
    {1163, L"damage_noise_lacunarity", PType::Float, false, 5.0, nullptr, true, 0.0, kLargestFloat, false, false, -1, Ctl::None, Edit::None, 0, 0, 367, 368},
    {1164, L"damage_noise_fractal__type", PType::Int, false, 0, nullptr, true, 0, 2, false, false, -1, Ctl::None, Edit::None, 0, 0, 369, 370},
    {1165, L"damage_noise_interp_type", PType::Int, false, 0, nullptr, true, 0, 2, false, false, -1, Ctl::None, Edit::None, 0, 0, 371, 372},
    {1166, L"damage_noise_distance_type", PType::Int, false, 2, nullptr, true, 0, 2, false, false, -1, Ctl::None, Edit::None, 0, 0, 373, 374},
    {1167, L"damage_noise_return_type", PType::Int, false, 2, nullptr, true, 0, 7, false, false, -1, Ctl::None, Edit::None, 0, 0, 375, 376},
    {1101, L"damage_noise_type_ui", PType::Int, true, 0, nullptr, true, 0, 4, true, false, 1, Ctl::IntCombo, Edit::None, 1101, 0, 377, 378},
    {1104, L"damage_noise_frequence", PType::Float, true, 5.0, nullptr, true, 0.0, kLargestFloat, true, false, 1, Ctl::Spinner, Edit::Float, 1103, 1104, 379, 380},
    {1107, L"damage_noise_low", PType::Float, true, 0.8, nullptr, true, 0.0, 2.0, true, false, 1, Ctl::Spinner, Edit::Float, 1106, 1107, 381, 382},
    {1109, L"damage_noise_high", PType::Float, true, 1.2, nullptr, true, 0.0, 2.0, true, false, 1, Ctl::Spinner, Edit::Float, 1110, 1109, 383, 384},
    {1113, L"damage_noise_gain", PType::Float, true, 0.15, nullptr, true, 0.0, kLargestFloat, true, false, 1, Ctl::Spinner, Edit::Float, 1112, 1113, 385, 386},
    {1114, L"damage_noise_only_surf", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 1, Ctl::CheckBox, Edit::None, 1114, 0, 387, 388},
    {1116, L"damage_opt_inv", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 1, Ctl::CheckBox, Edit::None, 1116, 0, 389, 390},
    {1115, L"damage_opt_invert_gizmo", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 1, Ctl::CheckBox, Edit::None, 1115, 0, 391, 392},
    {1120, L"damage_opt_seed", PType::Int, true, 1, nullptr, true, 0, 2147483647, true, false, 1, Ctl::Spinner, Edit::Int, 1119, 1120, 393, 394},
    {1117, L"damage_opt_min_tets", PType::Int, true, 10, nullptr, true, 2, 9999, true, false, 1, Ctl::Spinner, Edit::Int, 1118, 1117, 395, 396},
    {1121, L"damage_opt_snapshot", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 1, Ctl::CheckButton, Edit::None, 1121, 0, 397, 398},
    {1022, L"clusters_go", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 2, Ctl::CheckButton, Edit::None, 1022, 0, 399, 400},
    {1023, L"clusters_update", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 2, Ctl::CheckButton, Edit::None, 1023, 0, 401, 402},
    {1176, L"clusters_by_texture_map_enable", PType::Bool, true, 0, nullptr, false, 0, 0, true, true, 2, Ctl::CheckBox, Edit::None, 1176, 0, 403, 404},
    {1181, L"clusters_by_texture_map", PType::Texmap, false, 0, nullptr, false, 0, 0, false, true, 2, Ctl::TexmapButton, Edit::None, 1181, 0, 405, 406},
    {1180, L"clusters_by_texture_map_threshold", PType::Float, true, 0.5, nullptr, true, 0.01, 0.99, true, true, 2, Ctl::Spinner, Edit::Float, 1179, 1180, 407, 408},
    {1177, L"clusters_by_texture_map_black_as_debris", PType::Bool, true, 0, nullptr, false, 0, 0, true, true, 2, Ctl::CheckBox, Edit::None, 1177, 0, 409, 410},
    {1178, L"clusters_by_texture_map_tile", PType::Bool, true, 0, nullptr, false, 0, 0, true, true, 2, Ctl::CheckBox, Edit::None, 1178, 0, 411, 412},
    {1025, L"clusters_by_radial_count", PType::Int, true, 0, nullptr, true, 0, 9999, true, false, 2, Ctl::Spinner, Edit::Int, 1024, 1025, 413, 414},
    {1027, L"clusters_by_half_count", PType::Int, true, 0, nullptr, true, 0, 9999, true, false, 2, Ctl::Spinner, Edit::Int, 1026, 1027, 415, 416},
    {1029, L"clusters_chaos", PType::Int, true, 20, nullptr, true, 0, 45, true, false, 2, Ctl::Spinner, Edit::Int, 1028, 1029, 417, 418},
    {1031, L"clusters_var_by_half", PType::Int, true, 30, nullptr, true, 0, 100, true, false, 2, Ctl::Spinner, Edit::Int, 1030, 1031, 419, 420},
    {1035, L"clusters_noise_scale", PType::Float, true, 0.2, nullptr, true, 0.0, 1.0, true, false, 2, Ctl::Spinner, Edit::Float, 1034, 1035, 421, 422},
    {1032, L"clusters_noise_strength", PType::Float, true, 0.7, nullptr, true, 0.0, 1.0, true, false, 2, Ctl::Spinner, Edit::Float, 1033, 1032, 423, 424},
    {1037, L"clusters_by_pcloud_count", PType::Int, true, 0, nullptr, true, 0, 9999, true, false, 2, Ctl::Spinner, Edit::Int, 1036, 1037, 425, 426},
    {1040, L"clusters_bias", PType::Float, true, 0.0, nullptr, true, -1.0, 0.99, true, false, 2, Ctl::Spinner, Edit::Float, 1039, 1040, 427, 428},
    {1042, L"clusters_seed", PType::Int, true, 1, nullptr, true, 1, 99, true, false, 2, Ctl::Spinner, Edit::Int, 1041, 1042, 429, 430},
    {1044, L"clusters_use_damage", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 2, Ctl::CheckBox, Edit::None, 1044, 0, 431, 432},
    {1057, L"clusters_preview_scale", PType::Int, true, 100, nullptr, true, 1, 100, true, false, 2, Ctl::Spinner, Edit::Int, 1056, 1057, 433, 434},
    {1058, L"clusters_preview_color", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 2, Ctl::CheckBox, Edit::None, 1058, 0, 435, 436},
    {1046, L"clusters_single_layers_count", PType::Int, true, 0, nullptr, true, 0, 999, true, false, 2, Ctl::Spinner, Edit::Int, 1045, 1046, 437, 438},
    {1048, L"clusters_single_amount", PType::Int, true, 0, nullptr, true, 0, 100, true, false, 2, Ctl::Spinner, Edit::Int, 1047, 1048, 439, 440},
    {1054, L"clusters_single_scale", PType::Float, true, 0.5, nullptr, true, 0.1, 1.0, true, false, 2, Ctl::Spinner, Edit::Float, 1053, 1054, 441, 442},
    {1051, L"clusters_single_tessellate", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 2, Ctl::CheckBox, Edit::None, 1051, 0, 443, 444},
    {1055, L"clusters_single_remove", PType::Bool, true, 0, nullptr, false, 0, 0, true, false, 2, Ctl::CheckBox, Edit::None, 1055, 0, 445, 446},
    {1157, L"clusters_crumb_min", PType::Int, true, 1, nullptr, true, 1, 9999, true, false, 2, Ctl::Spinner, Edit::Int, 1156, 1157, 447, 448},
    {1159, L"clusters_crumb_max", PType::Int, true, 25, nullptr, true, 1, 9999, true, false, 2, Ctl::Spinner, Edit::Int, 1158, 1159, 449, 450},
    {1059, L"mesh_glue", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 3, Ctl::CheckBox, Edit::None, 1059, 0, 451, 452},
    {1062, L"mesh_relax", PType::Float, true, 0.3, nullptr, true, 0.0, 1.0, true, false, 3, Ctl::Spinner, Edit::Float, 1061, 1062, 453, 454},
    {1065, L"tesselate", PType::Float, true, 0.0, nullptr, true, 0.0, 1.0, true, false, 3, Ctl::Spinner, Edit::Float, 1064, 1065, 455, 456},
    {1067, L"mesh_material_id", PType::Int, true, 1, nullptr, true, 1, 32767, true, false, 3, Ctl::Spinner, Edit::Int, 1066, 1067, 457, 458},
    {1069, L"mesh_map_scale", PType::Float, true, 1.0, nullptr, true, 0.001, kLargestFloat, true, false, 3, Ctl::Spinner, Edit::Float, 1068, 1069, 459, 460},
    {1155, L"mesh_pre_shatter", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 3, Ctl::CheckBox, Edit::None, 1155, 0, 461, 462},
    {1070, L"mesh_pre_weld", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 3, Ctl::CheckBox, Edit::None, 1070, 0, 463, 464},
    {1072, L"mesh_pre_weld_threshold", PType::Float, false, 0.1, nullptr, true, 0.0, kLargestFloat, false, false, 3, Ctl::Spinner, Edit::Float, 1071, 1072, 465, 466},
    {1073, L"mesh_pre_cap", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 3, Ctl::CheckBox, Edit::None, 1073, 0, 467, 468},
    {1074, L"preserve_normals", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 3, Ctl::CheckBox, Edit::None, 1074, 0, 469, 470},
    {1075, L"mesh_optimize", PType::Bool, false, 0, nullptr, false, 0, 0, true, false, -1, Ctl::None, Edit::None, 0, 0, 471, 472},
    {1122, L"explode_go", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 4, Ctl::CheckButton, Edit::None, 1122, 0, 473, 474},
    {1123, L"explode_suffix", PType::String, false, 0, L"_s_", false, 0, 0, false, false, 4, Ctl::EditBox, Edit::None, 1123, 0, 475, 476},
    {1125, L"explode_delete", PType::Bool, false, 0, nullptr, false, 0, 0, false, false, 4, Ctl::CheckBox, Edit::None, 1125, 0, 477, 478},
    {1126, L"explode_assign_rnd_color", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 4, Ctl::CheckBox, Edit::None, 1126, 0, 479, 480},
    {1124, L"explode_glue", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 4, Ctl::CheckBox, Edit::None, 1124, 0, 481, 482},
    {1160, L"explode_by_elements", PType::Bool, false, 1, nullptr, false, 0, 0, false, false, 4, Ctl::CheckBox, Edit::None, 1160, 0, 483, 484},
};

// The first number of each row equals its place in the array, 0 to 5, so a row put in between
// means renumbering those behind it. The second and third numbers can't be worked out from the
// place: row 4 has 958 and 9, while row 5 has 954 and 8.
const RolloutInfo kRollouts[] = {
    {0, 950, 4, false}, {1, 951, 5, true}, {2, 952, 6, true},
    {3, 953, 7, true},  {4, 958, 9, true}, {5, 954, 8, true},
};

// Ids sharing one pair of bounds; unused slots stay 0, which is no parameter.
struct ClampGroup {
  // Aggregate initialization sets the slots a group doesn't list to 0. The largest group lists 14
  // ids, which leaves two free slots; a seventeenth id would not compile until the array grows.
  int ids[16];
  // Both ends are inclusive. They are held wide enough for INT_MAX to be exact, which a float
  // can't do: it would round to 2147483648, one more than an int can hold.
  ClampBounds bounds;
};

// The search stops at the first group containing an id, so an id belongs in one group only; a
// second entry would have no effect. An id in no group isn't limited at all: 1162 has the bounds 0
// and 100 in its parameter row, yet ClampParamInt(1162, 500) returns 500. The group with bounds 0
// and 1 and fourteen ids holds switches, where 7 becomes 1 and -3 becomes 0. Not every Bool
// parameter is in it; 1059, for one, is passed through unchanged.
const ClampGroup kClampGroups[] = {
    {{1009, 1010, 1011, 1171, 1172, 1173}, {1, INT_MAX}},
    {{1014, 1016, 1031, 1048, 1183, 1185, 1187}, {0, 100}},
    {{1018, 1084, 1091, 1120}, {0, INT_MAX}},
    {{1020}, {1000, 9000000}},
    {{1025, 1027, 1037}, {0, 9999}},
    {{1029}, {0, 45}},
    {{1042}, {1, 99}},
    {{1046}, {0, 999}},
    {{1057}, {1, 100}},
    {{1067}, {1, 32767}},
    {{1101}, {0, 4}},
    {{1117}, {2, 9999}},
    {{1157, 1159}, {1, 9999}},
    {{1044, 1051, 1055, 1058, 1075, 1078, 1089, 1100, 1114, 1115, 1116, 1176, 1177, 1178}, {0, 1}},
    {{1032, 1035, 1062, 1065, 1097}, {0.0, 1.0}},
    {{1040}, {-1.0, 1.0}},
    {{1054}, {0.1, 1.0}},
    {{1069}, {0.001, kLargestFloat}},
    {{1080, 1082, 1088, 1099}, {0.0, 100.0}},
    {{1086, 1093, 1095, 1104, 1113}, {0.0, kLargestFloat}},
    {{1107, 1109}, {0.0, 2.0}},
    {{1161}, {1.1920929e-07, kLargestFloat}},
    {{1180}, {0.01, 0.99}},
};

}  // namespace

// The span refers to the table itself, without a copy, and runs in table order. Code that needs a
// certain parameter should look it up by id, since its place moves when rows are added.
std::span<const ParamInfo> ShatterParams() { return kParams; }
std::span<const RolloutInfo> ShatterRollouts() { return kRollouts; }

// Returns the row itself, or null for an unknown id, so callers must test the result before using
// it. Ids have to be unique in the table, because the first match ends the search and a later row
// with the same id would not be reached.
const ParamInfo* FindShatterParam(int id) {
  for (const ParamInfo& p : kParams)
    if (p.id == id) return &p;
  return nullptr;
}

const ParamInfo* FindShatterParam(const MCHAR* name) {
  // wcscmp needs a real string, so a null name is answered here like an unknown one.
  if (!name) return nullptr;
  // The comparison is exact and takes case into account: "offset" finds parameter 1014, "Offset"
  // finds nothing. Renaming a row therefore breaks each lookup that still uses the old name.
  for (const ParamInfo& p : kParams)
    if (std::wcscmp(p.name, name) == 0) return &p;
  return nullptr;
}

// Null means the parameter has no clamp, which both clamp functions take as leave the value alone.
// It doesn't mean that the id is unknown: 1072 is a parameter without a group.
const ClampBounds* FindClampBounds(int id) {
  // The test for 0 keeps the unused slots from matching. Without it, id 0 would hit the first
  // group, which lists six ids and ends in ten zeros, and would be given the bounds 1 to INT_MAX.
  for (const ClampGroup& g : kClampGroups)
    for (int member : g.ids)
      if (member != 0 && member == id) return &g.bounds;
  return nullptr;
}

// Meant for whole-number and switch parameters. A bound is cut towards zero when it is returned,
// so a group with fractional bounds gives a result outside its range: for 1054, with low 0.1, a
// value of 0 comes back as 0.
int ClampParamInt(int id, int value) {
  const ClampBounds* b = FindClampBounds(id);
  if (!b) return value;
  // Compares as double, in which both an int and the bounds are exact. For 1020, 500 becomes 1000
  // and 10000000 becomes 9000000. An upper bound of INT_MAX converts back to the same int, and no
  // value can exceed it.
  if (double(value) < b->low) return int(b->low);
  if (double(value) > b->high) return int(b->high);
  return value;
}

// The float counterpart, using the same groups. An id without a group returns its value untouched,
// and that includes NaN and infinity, so the protection below covers grouped parameters only.
float ClampParamFloat(int id, float value) {
  const ClampBounds* b = FindClampBounds(id);
  if (!b) return value;
  // The bounds are rounded to float before comparing, so the value is tested against the very
  // numbers that can be returned, and clamping a result again changes nothing. For 1180, 0.99
  // becomes the nearest float, slightly above 0.99, and that float counts as within range.
  const float low = float(b->low), high = float(b->high);
  // Written as a negation so that NaN, for which each comparison is false, also ends at the low
  // bound; value < low would let it through. For 1180, NaN and 0 both give 0.01, and for 1161 a
  // value of 0 becomes 1.1920929e-07, so the result stays above zero.
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

}  // namespace shatter
