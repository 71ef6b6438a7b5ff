/*
 * Finds a parameter by name in an object's parameter blocks and moves its value between the
 * block's units and the script's. Reading and writing both start at FindParam, whose block, ID and
 * type steer ReadCell or WriteCell. Those two mirror each other, so a unit change in one needs its
 * inverse in the other. A Tab parameter runs the same cell code once per element. An unknown name
 * comes back as false, while a value that does not fit throws ScriptError.
 */
#include "host/kvhost/script_params.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "host/bmm/pbbitmap.h"
#include "host/core/inode.h"
#include "host/geom/color.h"
#include "host/kvhost/script_interp.h"
#include "host/paramblk2/paramblock2.h"
#include "host/script/fpcall.h"
#include "host/script/runtime_error.h"

namespace kvhost::script {
namespace {

// Degrees in one radian, about 57.29578: reads multiply by it and writes divide, so a script's 90
// is stored as about 1.5708.
constexpr float kDegPerRad = float(180.0 / std::numbers::pi);

// The result of a name search; a null pb means nothing matched, and id and type then keep their
// placeholder values.
struct Found {
  IParamBlock2* pb = nullptr;
  ParamID id = -1;
  int type = TYPE_VOID;
};

// Compares names without regard to case and returns the first match in block order, so a later
// block with the same name is not reached. Blocks without a descriptor are passed over, and a null
// obj skips the loop and counts as not found.
Found FindParam(Animatable* obj, const std::wstring& name) {
  for (int b = 0; obj && b < obj->NumParamBlocks(); ++b) {
    IParamBlock2* pb = obj->GetParamBlock(b);
    if (!pb || !pb->GetDesc()) continue;
    for (int i = 0; i < pb->NumParams(); ++i) {
      const ParamDef* d = pb->GetDesc()->GetParamDefByIndex(i);
      if (d && kv::EqualNoCase(MSTR(d->int_name), MSTR(name))) return {pb, d->ID, d->type};
    }
  }
  return {};
}

// A Boolean-typed parameter whose range reaches past 1 holds a small
// integer (a choice of radio buttons): scripts read and set it as one.
bool HoldsChoice(IParamBlock2* pb, ParamID id) {
  // The descriptor's range decides: 0 to 2 makes a choice, 0 to 1 a plain Boolean, and a parameter
  // with no range is a plain Boolean too.
  const ParamDef* d = pb->GetDesc()->FindParam(id);
  return d && d->hasRange && (d->range_low.i < 0 || d->range_high.i > 1);
}

// Reads one element: tab is the index within a Tab parameter and 0 for a plain one. The type may
// still be a Tab type, as the switch looks at its base type. The validity interval is only there
// to satisfy GetValue. A null node, bitmap or reference leaves v void, which scripts see as
// undefined.
FPValue ReadCell(IParamBlock2* pb, ParamID id, int type, TimeValue t, int tab) {
  Interval iv = FOREVER;
  FPValue v;
  switch (BaseType(type)) {
    case TYPE_BOOL: {
      int x = 0;
      pb->GetValue(id, t, x, iv, tab);
      v = HoldsChoice(pb, id) ? FPValue::Int(x) : FPValue::Bool(x != 0);
      break;
    }
    case TYPE_INT: case TYPE_INDEX: case TYPE_RADIOBTN_INDEX: {
      int x = 0;
      pb->GetValue(id, t, x, iv, tab);
      v = FPValue::Int(x);
      break;
    }
    case TYPE_TIMEVALUE: { int x = 0; pb->GetValue(id, t, x, iv, tab); v = FPValue::Time(x); break; }
    case TYPE_FLOAT: case TYPE_WORLD: case TYPE_COLOR_CHANNEL: {
      float x = 0;
      pb->GetValue(id, t, x, iv, tab);
      v = FPValue::Float(x);
      break;
    }
    case TYPE_ANGLE: { float x = 0; pb->GetValue(id, t, x, iv, tab); v = FPValue::Float(x * kDegPerRad); break; }
    case TYPE_PCNT_FRAC: { float x = 0; pb->GetValue(id, t, x, iv, tab); v = FPValue::Float(x * 100.0f); break; }
    case TYPE_POINT3: { Point3 x; pb->GetValue(id, t, x, iv, tab); v = FPValue::Point(x); break; }
    case TYPE_RGBA: case TYPE_FRGBA: {
      Color c;
      pb->GetValue(id, t, c, iv, tab);
      // Stored channels run 0 to 1 and are scaled without rounding, so 0.5 reads as 127.5.
      v.Load(TYPE_COLOR, Point3(c.r * 255.0f, c.g * 255.0f, c.b * 255.0f));
      break;
    }
    case TYPE_STRING: case TYPE_FILENAME: {
      const MCHAR* s = nullptr;
      pb->GetValue(id, t, s, iv, tab);
      v = FPValue::String(s ? s : L"");
      break;
    }
    case TYPE_INODE: {
      INode* n = nullptr;
      pb->GetValue(id, t, n, iv, tab);
      if (n) v.Load(TYPE_INODE, n);
      break;
    }
    case TYPE_MATRIX3: { Matrix3 m; pb->GetValue(id, t, m, iv, tab); v.Load(TYPE_MATRIX3, m); break; }
    case TYPE_BITMAP: {  // the image's file name
      PBBitmap* bm = nullptr;
      pb->GetValue(id, t, bm, iv, tab);
      if (bm) v = FPValue::String(bm->bi.Name());
      break;
    }
    default: {
      // Maps, materials and other references share this path; the value carries only a general
      // reference type, so FitsReference tells kinds apart by superclass ID.
      ReferenceTarget* r = nullptr;
      pb->GetValue(id, t, r, iv, tab);
      if (r) v.Load(TYPE_REFTARG, r);
      break;
    }
  }
  return v;
}

// Never returns, so callers can use the value right after the check without an else.
[[noreturn]] void Refuse(const FPValue& v, int type) {
  throw ScriptError{L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: " + ParamTypeName(type), 0};
}

// The limit is tested while the number is still a double: 1e39 is finite there but has no float
// equivalent, so it is refused before the narrowing cast.
float Finite(const FPValue& v, int type) {
  double x = v.Number();
  if (!v.IsNumber() || !std::isfinite(x) || std::fabs(x) > double(FLT_MAX)) Refuse(v, type);
  return float(x);
}

// A scene object that may go into a reference parameter of this type: a
// map or material slot takes only its own kind, as a loaded scene file
// insists too; undefined empties any slot.
bool FitsReference(const FPValue& v, int type) {
  if (v.IsVoid()) return true;
  if (BaseType(type) == TYPE_INODE) return v.type == TYPE_INODE;
  if (v.type != TYPE_REFTARG || !v.r) return false;
  if (BaseType(type) == TYPE_TEXMAP) return v.r->SuperClassID() == TEXMAP_CLASS_ID;
  if (BaseType(type) == TYPE_MTL) return v.r->SuperClassID() == MATERIAL_CLASS_ID;
  return true;
}

// Picks the check SetParamByName makes for array items: for these types undefined is a legal item
// that empties the slot, for the others it is refused.
bool IsReferenceType(int type) {
  switch (BaseType(type)) {
    case TYPE_INODE: case TYPE_TEXMAP: case TYPE_MTL: case TYPE_REFTARG: case TYPE_PBLOCK2: return true;
    default: return false;
  }
}

// Converts v to the stored form, the reverse of ReadCell, and refuses it before SetValue when the
// type is wrong. The runtime error is cleared first so that a message left from earlier work
// cannot pass for this validator's reason.
void WriteCell(IParamBlock2* pb, ParamID id, int type, TimeValue t, int tab, const FPValue& v) {
  BOOL ok = TRUE;
  kv::ClearRuntimeError();  // a validator that refuses may say why
  switch (BaseType(type)) {
    case TYPE_BOOL: {
      // true/false are 1/0; a choice also takes a whole number (its owner
      // keeps it in range, as for Integer parameters).
      int x = 0;
      if (v.type == TYPE_BOOL) x = v.i != 0;
      else if (!HoldsChoice(pb, id) || v.type != TYPE_INT || !kv::TruncToInt(v.Number(), x)) Refuse(v, type);
      ok = pb->SetValue(id, t, x, tab);
      break;
    }
    case TYPE_INT: case TYPE_INDEX: case TYPE_RADIOBTN_INDEX: {
      int x = 0;
      if (!v.IsNumber() || !kv::TruncToInt(v.Number(), x)) Refuse(v, type);
      ok = pb->SetValue(id, t, x, tab);
      break;
    }
    case TYPE_TIMEVALUE: {
      FPValue tv;
      // A failed conversion leaves its own runtime error pending; it is dropped so that the script
      // gets the same wording as for other types.
      if (!kv::ConvertValue(v, TYPE_TIMEVALUE, tv)) { kv::ClearRuntimeError(); Refuse(v, type); }
      ok = pb->SetValue(id, t, int(tv.t), tab);
      break;
    }
    case TYPE_FLOAT: case TYPE_WORLD: case TYPE_COLOR_CHANNEL: ok = pb->SetValue(id, t, Finite(v, type), tab); break;
    case TYPE_ANGLE: ok = pb->SetValue(id, t, Finite(v, type) / kDegPerRad, tab); break;
    case TYPE_PCNT_FRAC: ok = pb->SetValue(id, t, Finite(v, type) / 100.0f, tab); break;
    case TYPE_POINT3:
      if (v.type != TYPE_POINT3 || !std::isfinite(v.p.x) || !std::isfinite(v.p.y) || !std::isfinite(v.p.z))
        Refuse(v, type);
      ok = pb->SetValue(id, t, v.p, tab);
      break;
    case TYPE_RGBA: case TYPE_FRGBA:
      if ((v.type != TYPE_COLOR && v.type != TYPE_POINT3) || !std::isfinite(v.p.x) || !std::isfinite(v.p.y) ||
          !std::isfinite(v.p.z))
        Refuse(v, type);
      // Colours and points are both accepted, and 255 becomes 1.0.
      ok = pb->SetValue(id, t, Color(v.p.x / 255.0f, v.p.y / 255.0f, v.p.z / 255.0f), tab);
      break;
    case TYPE_STRING: case TYPE_FILENAME:
      if (v.type != TYPE_STRING && v.type != TYPE_NAME && v.type != TYPE_FILENAME) Refuse(v, type);
      ok = pb->SetValue(id, t, v.s.data(), tab);
      break;
    case TYPE_INODE:
      if (!FitsReference(v, type)) Refuse(v, type);
      ok = pb->SetValue(id, t, static_cast<ReferenceTarget*>(v.n), tab);
      break;
    case TYPE_MATRIX3:
      if (v.type != TYPE_MATRIX3) Refuse(v, type);
      ok = pb->SetValue(id, t, v.m, tab);
      break;
    case TYPE_BITMAP: {  // an image's file name, or undefined for none
      if (v.IsVoid()) {
        // The cast gives the null a type, which selects the bitmap overload of SetValue.
        ok = pb->SetValue(id, t, static_cast<PBBitmap*>(nullptr), tab);
        break;
      }
      if (v.type != TYPE_STRING && v.type != TYPE_FILENAME) Refuse(v, type);
      PBBitmap value{BitmapInfo(v.s.data())};
      ok = pb->SetValue(id, t, &value, tab);
      break;
    }
    default:
      if (!FitsReference(v, type)) Refuse(v, type);
      ok = pb->SetValue(id, t, v.r, tab);
      break;
  }
  // When the block says no, a reason left by the validator is preferred; without one the message
  // can only name the value.
  if (!ok && kv::RuntimeErrorPending()) throw ScriptError{kv::TakeRuntimeError().str(), 0};
  if (!ok) throw ScriptError{L"The value " + kv::PrintValue(v).str() + L" was refused", 0};
}

}  // namespace

// Leaves out untouched when the name is unknown. A Tab parameter becomes an array with one item
// per element, so an empty Tab gives an empty array, not undefined.
bool GetParamByName(Animatable* obj, const std::wstring& name, TimeValue t, FPValue& out) {
  Found f = FindParam(obj, name);
  if (!f.pb) return false;
  if (!IsTabType(f.type)) {
    out = ReadCell(f.pb, f.id, f.type, t, 0);
    return true;
  }
  std::vector<FPValue> items;
  for (int i = 0; i < f.pb->Count(f.id); ++i) items.push_back(ReadCell(f.pb, f.id, f.type, t, i));
  out = FPValue::Array(std::move(items));
  return true;
}

// A plain parameter goes straight to WriteCell, while a Tab parameter accepts only an array, so a
// single value is refused even for a one-element Tab.
bool SetParamByName(Animatable* obj, const std::wstring& name, TimeValue t, const FPValue& v) {
  Found f = FindParam(obj, name);
  if (!f.pb) return false;
  if (!IsTabType(f.type)) {
    WriteCell(f.pb, f.id, f.type, t, 0, v);
    return true;
  }
  if (!IsTabType(v.type)) Refuse(v, f.type);
  // Check every item before changing anything, so a bad item changes nothing.
  for (const FPValue& item : v.tab) {
    bool fits = IsReferenceType(f.type) ? FitsReference(item, f.type) : !item.IsVoid();
    if (!fits) Refuse(item, BaseType(f.type));
  }
  // The count is set before the writes so that every index exists. It also shrinks: three items
  // given to a five-element Tab leave three, and an empty array leaves none.
  f.pb->SetCount(f.id, int(v.tab.size()));
  for (size_t i = 0; i < v.tab.size(); ++i) WriteCell(f.pb, f.id, f.type, t, int(i), v.tab[i]);
  return true;
}

}  // namespace kvhost::script
