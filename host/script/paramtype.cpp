/*
 * Turns a type code into its script-facing name by testing for a Tab first and then switching on
 * the code without its flag bits. Several codes share a name, so the result is for messages and
 * cannot be mapped back to a type.
 */
#include "host/script/paramtype.h"

const wchar_t* ParamTypeName(int t) {
  // Must come before the switch: BaseType strips the Tab bit, so a Tab of floats would otherwise
  // be reported as Float.
  if (IsTabType(t)) return L"Array";
  switch (BaseType(t)) {
    case TYPE_FLOAT: case TYPE_ANGLE: case TYPE_PCNT_FRAC: case TYPE_WORLD: case TYPE_COLOR_CHANNEL:
    case TYPE_DOUBLE:
      return L"Float";
    case TYPE_INT: case TYPE_INDEX: case TYPE_RADIOBTN_INDEX: case TYPE_ENUM: case TYPE_DWORD: return L"Integer";
    case TYPE_BOOL: case TYPE_bool: return L"Boolean";
    case TYPE_RGBA: case TYPE_FRGBA: case TYPE_COLOR: case TYPE_HSV: return L"Color";
    case TYPE_POINT3: return L"Point3";
    case TYPE_POINT2: return L"Point2";
    case TYPE_POINT4: return L"Point4";
    case TYPE_STRING: return L"String";
    case TYPE_FILENAME: return L"FileName";
    case TYPE_TIMEVALUE: return L"Time";
    case TYPE_MTL: return L"Material";
    case TYPE_TEXMAP: return L"TextureMap";
    case TYPE_BITMAP: return L"Bitmap";
    case TYPE_INODE: return L"Node";
    case TYPE_REFTARG: return L"MAXObject";
    case TYPE_MATRIX3: return L"Matrix3";
    case TYPE_PBLOCK2: return L"ParamBlock2";
    case TYPE_VOID: return L"undefined";
    case TYPE_INTERVAL: return L"Interval";
    case TYPE_ANGAXIS: return L"AngleAxis";
    case TYPE_QUAT: return L"Quat";
    case TYPE_BITARRAY: return L"BitArray";
    case TYPE_CONTROL: return L"Controller";
    case TYPE_INTERFACE: return L"Interface";
    case TYPE_NAME: return L"Name";
    case TYPE_VALUE: return L"Value";
    // Unlisted codes get the same name as TYPE_VALUE, so callers never receive null.
    default: return L"Value";
  }
}
