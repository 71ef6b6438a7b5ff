#pragma once
// Parameter and value types shared by parameter blocks and published
// functions, the parameter flags, the descriptor tags and the UI control
// types of automatic rollouts. A "_TAB" type is its base type with
// TYPE_TAB set.
#include <cstdint>

enum ParamType2 : int {
  TYPE_FLOAT = 0, TYPE_INT = 1, TYPE_RGBA = 2, TYPE_POINT3 = 3, TYPE_BOOL = 4, TYPE_ANGLE = 5,
  TYPE_PCNT_FRAC = 6, TYPE_WORLD = 7, TYPE_STRING = 8, TYPE_FILENAME = 9, TYPE_HSV = 10,
  TYPE_COLOR_CHANNEL = 11, TYPE_TIMEVALUE = 12, TYPE_RADIOBTN_INDEX = 13, TYPE_MTL = 14, TYPE_TEXMAP = 15,
  TYPE_BITMAP = 16, TYPE_INODE = 17, TYPE_REFTARG = 18, TYPE_INDEX = 19, TYPE_MATRIX3 = 20, TYPE_PBLOCK2 = 21,
  TYPE_POINT4 = 22, TYPE_FRGBA = 23,
  // Published-function types (not stored in blocks).
  TYPE_ENUM = 24, TYPE_VOID = 25, TYPE_INTERVAL = 26, TYPE_ANGAXIS = 27, TYPE_QUAT = 28, TYPE_RAY = 29,
  TYPE_POINT2 = 30, TYPE_BITARRAY = 31, TYPE_CLASS = 32, TYPE_MESH = 33, TYPE_OBJECT = 34, TYPE_CONTROL = 35,
  TYPE_POINT = 36, TYPE_TSTR = 37, TYPE_IOBJECT = 38, TYPE_INTERFACE = 39, TYPE_HWND = 40, TYPE_NAME = 41,
  TYPE_COLOR = 42, TYPE_FPVALUE = 43, TYPE_VALUE = 44, TYPE_DWORD = 45, TYPE_bool = 46, TYPE_INTPTR = 47,
  TYPE_INT64 = 48, TYPE_DOUBLE = 49,
  TYPE_TAB = 0x800,
  TYPE_FLOAT_TAB = TYPE_FLOAT | TYPE_TAB, TYPE_INT_TAB = TYPE_INT | TYPE_TAB, TYPE_RGBA_TAB = TYPE_RGBA | TYPE_TAB,
  TYPE_POINT3_TAB = TYPE_POINT3 | TYPE_TAB, TYPE_BOOL_TAB = TYPE_BOOL | TYPE_TAB,
  TYPE_ANGLE_TAB = TYPE_ANGLE | TYPE_TAB, TYPE_PCNT_FRAC_TAB = TYPE_PCNT_FRAC | TYPE_TAB,
  TYPE_WORLD_TAB = TYPE_WORLD | TYPE_TAB, TYPE_STRING_TAB = TYPE_STRING | TYPE_TAB,
  TYPE_FILENAME_TAB = TYPE_FILENAME | TYPE_TAB, TYPE_TIMEVALUE_TAB = TYPE_TIMEVALUE | TYPE_TAB,
  TYPE_MTL_TAB = TYPE_MTL | TYPE_TAB, TYPE_TEXMAP_TAB = TYPE_TEXMAP | TYPE_TAB,
  TYPE_INODE_TAB = TYPE_INODE | TYPE_TAB, TYPE_REFTARG_TAB = TYPE_REFTARG | TYPE_TAB,
  TYPE_INDEX_TAB = TYPE_INDEX | TYPE_TAB, TYPE_MATRIX3_TAB = TYPE_MATRIX3 | TYPE_TAB,
  TYPE_POINT4_TAB = TYPE_POINT4 | TYPE_TAB, TYPE_FRGBA_TAB = TYPE_FRGBA | TYPE_TAB,
  TYPE_INTERVAL_TAB = TYPE_INTERVAL | TYPE_TAB, TYPE_POINT2_TAB = TYPE_POINT2 | TYPE_TAB,
  TYPE_TSTR_TAB = TYPE_TSTR | TYPE_TAB, TYPE_NAME_TAB = TYPE_NAME | TYPE_TAB,
  TYPE_VALUE_TAB = TYPE_VALUE | TYPE_TAB, TYPE_FPVALUE_TAB = TYPE_FPVALUE | TYPE_TAB,
  TYPE_DOUBLE_TAB = TYPE_DOUBLE | TYPE_TAB, TYPE_bool_TAB = TYPE_bool | TYPE_TAB,
  // By-reference and by-value forms of published-function arguments.
  TYPE_BY_REF = 0x1000, TYPE_BY_VAL = 0x2000, TYPE_BY_PTR = 0x4000,
};
constexpr bool is_tab(int t) { return (t & TYPE_TAB) != 0; }
constexpr int base_type(int t) { return t & ~(TYPE_TAB | TYPE_BY_REF | TYPE_BY_VAL | TYPE_BY_PTR); }

// Block flags.
constexpr int P_CLASS_PARAMS = 0x01;
constexpr int P_AUTO_CONSTRUCT = 0x02;
constexpr int P_AUTO_UI = 0x04;
constexpr int P_USE_PARAMS = 0x08;
constexpr int P_INCLUDE_PARAMS = 0x10;
constexpr int P_MULTIMAP = 0x20;
constexpr int P_CALLSETS_ON_LOAD = 0x40;
constexpr int P_HASCATEGORY = 0x80;
constexpr int P_TEMPLATE_UI = 0x100;
constexpr int P_VERSION = 0x200;

// Parameter flags.
constexpr int P_ANIMATABLE = 0x1;
constexpr int P_TRANSIENT = 0x2;
constexpr int P_NO_INIT = 0x4;
constexpr int P_COMPUTED_NAME = 0x8;
constexpr int P_INVISIBLE = 0x10;
constexpr int P_RESET_DEFAULT = 0x20;
constexpr int P_SUBANIM = 0x40;
constexpr int P_TV_SHOW_ALL = 0x80;
constexpr int P_NO_REF = 0x100;
constexpr int P_OWNERS_REF = 0x200;
constexpr int P_CAN_CONVERT = 0x400;
constexpr int P_SUBTEX = 0x800;
constexpr int P_VARIABLE_SIZE = 0x1000;
constexpr int P_NO_AUTO_LABELS = 0x2000;
constexpr int P_SHORT_LABELS = 0x4000;
constexpr int P_READ_ONLY = 0x8000;

// Descriptor tags (the variable argument list of ParamBlockDesc2). Each is
// followed by its arguments:
//   p_default <value>        int for int/bool/index/timevalue types, double for float/angle/world/percent
//                            types, const MCHAR* for strings and file names, Point3 / Color / AColor /
//                            Point4 by value for point and colour types
//   p_ms_default <value>     as p_default (script default; kept)
//   p_range <low> <high>     as p_default (double for point and colour types, applied per component)
//   p_ui [map id if P_MULTIMAP] <ControlType2> <control arguments, see ControlType2>
//   p_validator PBValidator*   p_accessor PBAccessor*   p_dim ParamDimension*
//   p_classID Class_ID   p_sclassID SClass_ID   p_enabled BOOL
//   p_enable_ctrls <count> <param ids...>   p_prompt <string id>   p_caption <string id>
//   p_tooltip <string id>   p_vals <one int per radio button>   p_items <count> <string ids...>
//   p_assetTypeID <int>   p_refno <int>   p_subtexno <int>   p_submtlno <int>
//   p_end (ends the parameter; a further p_end ends the list)
enum ParamTag : int {
  p_end = -1,
  p_default = -100, p_ms_default, p_range, p_ui, p_validator, p_accessor, p_dim, p_classID, p_sclassID,
  p_enabled, p_enable_ctrls, p_prompt, p_caption, p_tooltip, p_vals, p_items, p_assetTypeID, p_refno,
  p_subtexno, p_submtlno, p_uix,
};

// Automatic rollout controls. Arguments after p_ui <map> <type>:
//   TYPE_SPINNER, TYPE_SLIDER: <EditSpinnerType> then per component <edit id> <spinner id>, then
//                <scale (double)> (TYPE_SLIDER: <ticks (int)> instead)
//   TYPE_RADIO: <count> <control ids...>
//   TYPE_INT_COMBOBOX: <control id> <count> <string ids...>
//   TYPE_NODELISTBOX: <list id> <add id> <replace id> <delete id>
//   every other type: <control id>
enum ControlType2 : int {
  TYPE_SPINNER = 1, TYPE_RADIO, TYPE_SINGLECHEKBOX, TYPE_MULTILISTBOX, TYPE_COLORSWATCH, TYPE_EDITBOX,
  TYPE_CHECKBUTTON, TYPE_PICKNODEBUTTON, TYPE_TEXMAPBUTTON, TYPE_MTLBUTTON, TYPE_BITMAPBUTTON,
  TYPE_INTLISTBOX, TYPE_NODELISTBOX, TYPE_MAPLISTBOX, TYPE_MTLLISTBOX, TYPE_SLIDER, TYPE_INT_COMBOBOX,
  TYPE_FILEOPENBUTTON, TYPE_FILESAVEBUTTON, TYPE_FILEPATHBUTTON, TYPE_STRINGLISTBOX,
  TYPE_SINGLECHECKBOX = TYPE_SINGLECHEKBOX,
};
enum EditSpinnerType : int {
  EDITTYPE_INT = 1, EDITTYPE_FLOAT, EDITTYPE_UNIVERSE, EDITTYPE_POS_INT, EDITTYPE_POS_FLOAT,
  EDITTYPE_POS_UNIVERSE, EDITTYPE_TIME, EDITTYPE_PERCENT,
};
constexpr double SPIN_AUTOSCALE = -1.0;
// Rollup flags of a parameter map.
constexpr int APPENDROLL_CLOSED = 1;
constexpr int ROLLUP_CAT_STANDARD = 4000;
