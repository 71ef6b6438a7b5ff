#pragma once
// Value types of published-function arguments, results and properties (and
// of parameter-block parameters). A Tab form is the base type with TYPE_TAB
// set. The numeric values are this host's own; code compares names only.
enum ParamType2 : int {
  TYPE_FLOAT = 0,
  TYPE_INT,
  TYPE_RGBA,
  TYPE_POINT3,
  TYPE_BOOL,
  TYPE_ANGLE,
  TYPE_PCNT_FRAC,
  TYPE_WORLD,
  TYPE_STRING,
  TYPE_FILENAME,
  TYPE_HSV,
  TYPE_COLOR_CHANNEL,
  TYPE_TIMEVALUE,
  TYPE_RADIOBTN_INDEX,
  TYPE_MTL,
  TYPE_TEXMAP,
  TYPE_BITMAP,
  TYPE_INODE,
  TYPE_REFTARG,
  TYPE_INDEX,
  TYPE_MATRIX3,
  TYPE_PBLOCK2,
  TYPE_POINT4,
  TYPE_FRGBA,
  TYPE_ENUM,
  TYPE_VOID,
  TYPE_INTERVAL,
  TYPE_ANGAXIS,
  TYPE_QUAT,
  TYPE_POINT2,
  TYPE_BITARRAY,
  TYPE_CONTROL,
  TYPE_INTERFACE,
  TYPE_NAME,
  TYPE_COLOR,
  TYPE_VALUE,  // any script value: the FPValue carries its own concrete type
  TYPE_DWORD,
  TYPE_bool,
  TYPE_DOUBLE,
  TYPE_UNSPECIFIED = 0x7ff,

  TYPE_TAB = 0x800,
  TYPE_FLOAT_TAB = TYPE_FLOAT | TYPE_TAB,
  TYPE_INT_TAB = TYPE_INT | TYPE_TAB,
  TYPE_RGBA_TAB = TYPE_RGBA | TYPE_TAB,
  TYPE_POINT3_TAB = TYPE_POINT3 | TYPE_TAB,
  TYPE_BOOL_TAB = TYPE_BOOL | TYPE_TAB,
  TYPE_ANGLE_TAB = TYPE_ANGLE | TYPE_TAB,
  TYPE_PCNT_FRAC_TAB = TYPE_PCNT_FRAC | TYPE_TAB,
  TYPE_WORLD_TAB = TYPE_WORLD | TYPE_TAB,
  TYPE_STRING_TAB = TYPE_STRING | TYPE_TAB,
  TYPE_FILENAME_TAB = TYPE_FILENAME | TYPE_TAB,
  TYPE_TIMEVALUE_TAB = TYPE_TIMEVALUE | TYPE_TAB,
  TYPE_MTL_TAB = TYPE_MTL | TYPE_TAB,
  TYPE_TEXMAP_TAB = TYPE_TEXMAP | TYPE_TAB,
  TYPE_INODE_TAB = TYPE_INODE | TYPE_TAB,
  TYPE_REFTARG_TAB = TYPE_REFTARG | TYPE_TAB,
  TYPE_INDEX_TAB = TYPE_INDEX | TYPE_TAB,
  TYPE_MATRIX3_TAB = TYPE_MATRIX3 | TYPE_TAB,
  TYPE_POINT4_TAB = TYPE_POINT4 | TYPE_TAB,
  TYPE_FRGBA_TAB = TYPE_FRGBA | TYPE_TAB,
  TYPE_NAME_TAB = TYPE_NAME | TYPE_TAB,
  TYPE_VALUE_TAB = TYPE_VALUE | TYPE_TAB,  // a script array
};

constexpr bool IsTabType(int t) { return (t & TYPE_TAB) != 0; }
constexpr ParamType2 BaseType(int t) { return ParamType2(t & ~TYPE_TAB); }
constexpr ParamType2 TabTypeOf(int t) { return ParamType2(t | TYPE_TAB); }

// The script-facing name of a type ("Float", "Integer", "Array" ...), used in
// conversion errors and self-descriptions.
const wchar_t* ParamTypeName(int t);
