/*
 * Calls published functions and properties with script values and reports the outcome as an
 * FPCallResult. CallFunction converts positional arguments, then keyword arguments, fills the
 * remaining slots with defaults and invokes the function; GetProperty and SetProperty invoke a
 * property's getter or setter. ConvertValue treats arrays item by item through ConvertScalar and
 * raises an error when a value does not fit. That error, or one raised during the call, travels
 * through the runtime error state and is taken from there into the result.
 */
#include "host/script/fpcall.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "host/script/runtime_error.h"
#include "host/util/time.h"

namespace kv {
namespace {

bool IsFloatType(int t) {
  return t == TYPE_FLOAT || t == TYPE_ANGLE || t == TYPE_PCNT_FRAC || t == TYPE_WORLD || t == TYPE_COLOR_CHANNEL ||
         t == TYPE_DOUBLE;
}
// Time and bool types are in neither number list, so ConvertScalar reaches their own cases in its
// switch instead of the plain number path.
bool IsIntType(int t) {
  return t == TYPE_INT || t == TYPE_INDEX || t == TYPE_RADIOBTN_INDEX || t == TYPE_ENUM || t == TYPE_DWORD;
}
bool IsColorType(int t) { return t == TYPE_RGBA || t == TYPE_FRGBA || t == TYPE_COLOR || t == TYPE_HSV; }
bool IsText(const FPValue& v) { return v.type == TYPE_STRING || v.type == TYPE_FILENAME || v.type == TYPE_NAME; }
bool IsIntValue(const FPValue& v) { return IsIntType(v.type); }

// No published function here documents taking NaN or an infinity, so none
// is handed one: a float argument must be finite in the type it arrives as.
bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const Point4& p) { return Finite(Point3(p.x, p.y, p.z)) && std::isfinite(p.w); }
bool Finite(const Quat& q) { return Finite(Point4(q.x, q.y, q.z, q.w)); }
bool Finite(const Matrix3& m) { return Finite(m[0]) && Finite(m[1]) && Finite(m[2]) && Finite(m[3]); }
// The magnitude test matters for values such as 1e39, finite as a double but beyond FLT_MAX: it is
// accepted for TYPE_DOUBLE and refused for the other types.
bool FiniteIn(double x, int type) {
  return std::isfinite(x) && (type == TYPE_DOUBLE || std::fabs(x) <= double(FLT_MAX));
}

// A result's array gets items of its own, so a script changing it never
// changes a value the plug-in keeps.
void OwnItems(FPValue& v) {
  if (IsTabType(v.type)) v.tab = v.tab.Copy();
}

// Script items count from 1 and bits from 0, so the array {1, 3} gives a BitArray of size 3 with
// bits 0 and 2 set. Items must already be of an integer type; a float 2.0 is refused. An empty
// array gives an empty BitArray.
bool ToBitArray(const FPValue& v, FPValue& out) {
  if (v.type == TYPE_BITARRAY) { out = v; return true; }
  if (!IsTabType(v.type)) return false;
  BitArray b;
  for (const FPValue& item : v.tab) {
    if (!IsIntValue(item)) return false;
    // Checked before SetSize, so a single huge item cannot decide the size, and item.i - 1 cannot
    // go negative.
    if (item.i < 1 || item.i > kMaxBitArrayItem) {
      RaiseRuntimeError(WFormat(L"BitArray item out of range (1 to %d): %d", kMaxBitArrayItem, item.i).c_str());
      return false;
    }
    if (b.GetSize() < item.i) b.SetSize(item.i, true);
    b.Set(item.i - 1);
  }
  out.Load(TYPE_BITARRAY, b);
  return true;
}

// Writes out only when it returns true. TYPE_VALUE takes any value as it is, without the finite
// checks made for the other types.
bool ConvertScalar(const FPValue& v, int type, FPValue& out) {
  if (type == TYPE_VALUE) { out = v; return true; }
  if (IsFloatType(type) || IsIntType(type)) {
    if (!v.IsNumber()) return false;
    if (IsFloatType(type) && !FiniteIn(v.Number(), type)) return false;
    if (type == TYPE_DOUBLE) {
      out.Load(type, v.Number());
    } else if (IsIntType(type)) {
      int i = 0;
      if (!TruncToInt(v.Number(), i)) return false;
      out.Load(type, i);
    } else {
      out.Load(type, float(v.Number()));
    }
    return true;
  }
  switch (type) {
    case TYPE_TIMEVALUE: {
      if (v.type == TYPE_TIMEVALUE) { out = v; return true; }
      TimeValue t = 0;
      // A plain number counts as frames, whereas a time value was already passed through unchanged
      // above.
      if (!v.IsNumber() || !FramesToTicks(v.Number(), t)) return false;
      out = FPValue::Time(t);
      return true;
    }
    case TYPE_BOOL: case TYPE_bool:
      // Numbers do not stand in for bools: an integer 1 is refused here.
      if (v.type != TYPE_BOOL && v.type != TYPE_bool) return false;
      out.Load(type, v.i != 0);
      return true;
    case TYPE_STRING: case TYPE_FILENAME: case TYPE_NAME:
      if (!IsText(v)) return false;
      out.Load(type, v.s);
      return true;
    case TYPE_POINT3:
      // Points and colours share v.p and convert either way with their components unchanged; the
      // colour branch under default is the counterpart.
      if ((v.type != TYPE_POINT3 && !IsColorType(v.type)) || !Finite(v.p)) return false;
      out.Load(type, v.p);
      return true;
    case TYPE_POINT4:
      if (v.type != TYPE_POINT4 || !Finite(v.p4)) return false;
      out = v;
      return true;
    case TYPE_MATRIX3:
      if (v.type != type || !Finite(v.m)) return false;
      out = v;
      return true;
    case TYPE_QUAT:
      if (v.type != type || !Finite(v.q)) return false;
      out = v;
      return true;
    case TYPE_INTERVAL:
      if (v.type != type) return false;
      out = v;
      return true;
    case TYPE_BITARRAY: return ToBitArray(v, out);
    case TYPE_INODE:
      // A node that left the scene is not handed to a function.
      if ((v.type != TYPE_INODE && !v.IsVoid()) || (v.n && !IsLiveNode(v.n))) return false;
      out.Load(type, v.n);
      return true;
    case TYPE_CONTROL:
      if (v.type != TYPE_CONTROL && !v.IsVoid()) return false;
      out.Load(type, v.ctrl);
      return true;
    case TYPE_INTERFACE:
      if (v.type != TYPE_INTERFACE && !v.IsVoid()) return false;
      out.Load(type, v.fpi);
      return true;
    case TYPE_MTL: case TYPE_TEXMAP: case TYPE_BITMAP: case TYPE_REFTARG: case TYPE_PBLOCK2:
      // Apart from void, the type must match exactly: a TYPE_MTL value is refused for a
      // TYPE_REFTARG parameter although both are carried in v.r.
      if (v.type != type && !v.IsVoid()) return false;
      out.Load(type, v.r);
      return true;
    default:
      if (IsColorType(type)) {
        if ((v.type != TYPE_POINT3 && !IsColorType(v.type)) || !Finite(v.p)) return false;
        out.Load(type, v.p);
        return true;
      }
      if (v.type != type) return false;
      out = v;
      return true;
  }
}

MSTR InterfaceName(FPInterface* iface) {
  FPInterfaceDesc* d = iface ? iface->GetDesc() : nullptr;
  return d ? d->internal_name : MSTR(L"<interface>");
}

// A pending runtime error outranks the status, so a function that raised one and still returned
// FPS_OK is reported as failed, with the raised text.
FPCallResult StatusToResult(FPStatus st, FPInterface* iface, const MSTR& name) {
  MSTR err = TakeRuntimeError();
  if (!err.isNull()) return FPCallResult::Fail(err);
  if (st == FPS_NO_SUCH_FUNCTION)
    return FPCallResult::Fail(MSTR(L"No such function: ") + InterfaceName(iface) + MSTR(L".") + name);
  if (st == FPS_ACTION_DISABLED) return FPCallResult::Fail(MSTR(L"Function disabled: ") + name);
  if (st != FPS_OK) return FPCallResult::Fail(MSTR(L"Function failed: ") + name);
  return {};
}

}  // namespace

bool TruncToInt(double x, int& out) {
  double t = std::trunc(x);
  // The range is tested after truncation, so 2147483647.9 still passes as INT_MAX, and before the
  // cast, which is undefined for values out of range.
  if (!(t >= double(INT_MIN) && t <= double(INT_MAX))) return false;  // NaN fails here too
  out = int(t);
  return true;
}

// Rounds to the nearest tick: at 160 ticks per frame, 10.003 frames are 1600.48 ticks and become
// 1600. A NaN or a result outside int returns false and leaves out alone.
bool FramesToTicks(double frames, TimeValue& out) {
  double ticks = std::round(frames * GetTicksPerFrame());
  if (!(ticks >= double(INT_MIN) && ticks <= double(INT_MAX))) return false;
  out = TimeValue(ticks);
  return true;
}

bool ConvertValue(const FPValue& v, int type, FPValue& out) {
  bool ok;
  if (IsTabType(type) && type != TYPE_VALUE_TAB) {
    ok = IsTabType(v.type);
    std::vector<FPValue> items;
    // One item that does not convert fails the whole array and leaves out untouched: for
    // TYPE_INT_TAB, {1, 2.9} becomes {1, 2}, while an array containing a string is refused.
    for (size_t k = 0; ok && k < v.tab.size(); ++k) {
      FPValue item;
      ok = ConvertScalar(v.tab[k], BaseType(type), item);
      items.push_back(std::move(item));
    }
    if (ok) out.Load(type, std::move(items));
  } else if (type == TYPE_VALUE_TAB) {
    ok = IsTabType(v.type);
    if (ok) out.Load(type, v.tab.Items());  // items of its own: the callee cannot change the script's array
  } else {
    ok = ConvertScalar(v, type, out);
  }
  // Callers rely on this error being raised for every failure, since they build their result from
  // TakeRuntimeError.
  if (!ok) RaiseConversionError(v, type);
  return ok;
}

FPCallResult CallFunction(FPInterface* iface, FPFunctionDef& fn, TimeValue t, const std::vector<FPValue>& args,
                          const std::vector<FPKeyArg>& keys, FPValue& result) {
  // An error left from earlier work would otherwise be reported by StatusToResult as a failure of
  // this call.
  ClearRuntimeError();
  int required = fn.RequiredCount();
  if (int(args.size()) != required)
    return FPCallResult::Fail(MSTR(WFormat(L"Argument count error: %ls wanted %d, got %d", fn.internal_name.data(),
                                           required, int(args.size()))));
  FPParams p;
  p.params.SetCount(int(fn.params.size()));
  std::vector<bool> given(fn.params.size(), false);
  size_t next = 0;
  // Keyword parameters are passed over without advancing next. With parameters a, keyword k, b and
  // two arguments, args[0] fills slot 0 and args[1] fills slot 2. The count check above has to
  // agree with this walk, or args would be read past its end.
  for (size_t k = 0; k < fn.params.size(); ++k) {
    const FPParamDef& d = fn.params[k];
    if (d.keyArg) continue;
    if (!ConvertValue(args[next++], d.type, p.params[int(k)])) return FPCallResult::Fail(TakeRuntimeError());
    given[k] = true;
  }
  for (const FPKeyArg& ka : keys) {
    int k = fn.FindParam(ka.name);
    // Naming a positional parameter as a keyword is refused just like an unknown name. A keyword
    // given twice keeps its last value.
    if (k < 0 || !fn.params[size_t(k)].keyArg)
      return FPCallResult::Fail(MSTR(L"Unknown keyword argument: ") + ka.name + MSTR(L" for ") + fn.internal_name);
    if (!ConvertValue(ka.value, fn.params[size_t(k)].type, p.params[k])) return FPCallResult::Fail(TakeRuntimeError());
    given[size_t(k)] = true;
  }
  for (size_t k = 0; k < fn.params.size(); ++k)
    if (!given[k]) p.params[int(k)] = fn.params[k].keyDefault;
  // Cleared only once all arguments are accepted, so a call refused earlier leaves the caller's
  // result as it was.
  result = FPValue();
  FPStatus st = iface->Invoke(fn.ID, t, result, &p);
  OwnItems(result);
  return StatusToResult(st, iface, fn.internal_name);
}

FPCallResult CallFunction(FPInterface* iface, const MCHAR* name, TimeValue t, const std::vector<FPValue>& args,
                          const std::vector<FPKeyArg>& keys, FPValue& result) {
  FPInterfaceDesc* d = iface ? iface->GetDesc() : nullptr;
  FPFunctionDef* fn = d ? d->FindFunction(name) : nullptr;
  // A null interface, an absent descriptor and an unknown name all end here; InterfaceName copes
  // with the first two when the message is built.
  if (!fn)
    return FPCallResult::Fail(MSTR(L"Unknown property: \"") + MSTR(name) + MSTR(L"\" in <Interface:") +
                              InterfaceName(iface) + MSTR(L">"));
  return CallFunction(iface, *fn, t, args, keys, result);
}

FPCallResult GetProperty(FPInterface* iface, const MCHAR* name, TimeValue t, FPValue& result) {
  FPInterfaceDesc* d = iface ? iface->GetDesc() : nullptr;
  FPPropDef* pd = d ? d->FindProperty(name) : nullptr;
  if (!pd)
    return FPCallResult::Fail(MSTR(L"Unknown property: \"") + MSTR(name) + MSTR(L"\" in <Interface:") +
                              InterfaceName(iface) + MSTR(L">"));
  result = FPValue();
  FPParams none;
  FPStatus st = iface->Invoke(pd->getter_ID, t, result, &none);
  OwnItems(result);
  return StatusToResult(st, iface, pd->internal_name);
}

FPCallResult SetProperty(FPInterface* iface, const MCHAR* name, TimeValue t, const FPValue& value) {
  FPInterfaceDesc* d = iface ? iface->GetDesc() : nullptr;
  FPPropDef* pd = d ? d->FindProperty(name) : nullptr;
  if (!pd)
    return FPCallResult::Fail(MSTR(L"Unknown property: \"") + MSTR(name) + MSTR(L"\" in <Interface:") +
                              InterfaceName(iface) + MSTR(L">"));
  // Tested before conversion, so a read-only property gives this message even when the value has
  // the wrong type.
  if (pd->setter_ID == FP_NO_FUNCTION)
    return FPCallResult::Fail(MSTR(L"Cannot set read-only property: ") + pd->internal_name);
  ClearRuntimeError();
  FPParams p;
  p.params.SetCount(1);
  // The setter receives its single argument already in the property's type; a value that does not
  // convert never reaches Invoke.
  if (!ConvertValue(value, pd->prop_type, p.params[0])) return FPCallResult::Fail(TakeRuntimeError());
  FPValue ignored;
  FPStatus st = iface->Invoke(pd->setter_ID, t, ignored, &p);
  return StatusToResult(st, iface, pd->internal_name);
}

}  // namespace kv
