#pragma once
// Calling published functions and properties by name with script values:
// positional arguments fill the required arguments in order, key arguments
// are matched by name (ignoring case) and take their declared defaults
// when absent; every value is converted to the declared type first. A call
// whose arguments do not fit is refused before the function runs.
#include <vector>

#include "host/script/fpinterface.h"

namespace kv {

struct FPKeyArg {
  MSTR name;
  FPValue value;
};

struct FPCallResult {
  bool ok = true;
  MSTR error;  // the script's error text when !ok
  static FPCallResult Fail(MSTR e) { return {false, std::move(e)}; }
};

// The largest item of a script array handed over as a BitArray: the bits
// are sized from it, so it bounds what a script can make the host allocate
// (16777216 bits, 2 MB) well above any mesh a plug-in here selects in.
constexpr int kMaxBitArrayItem = 1 << 24;

// Converts v to the declared type: numbers between int, float and time
// (a plain number given for a time counts frames; one that has no int or
// time value, NaN or beyond the 32-bit range, is refused), strings and names both
// ways, undefined for an object type (a null pointer), arrays to Tab forms
// item by item, an array of integers 1 to kMaxBitArrayItem to a BitArray (1-based);
// TYPE_VALUE takes anything. False, with the host's conversion error
// raised, when it cannot.
bool ConvertValue(const FPValue& v, int type, FPValue& out);

// A script number as an int, truncated toward zero; false for NaN, the
// infinities and numbers beyond the int range, which have no int to give.
bool TruncToInt(double x, int& out);
// A number of frames as ticks at the scene's frame rate, rounded to the
// nearest tick; false when the result is not a TimeValue.
bool FramesToTicks(double frames, TimeValue& out);

FPCallResult CallFunction(FPInterface* iface, const MCHAR* name, TimeValue t, const std::vector<FPValue>& args,
                          const std::vector<FPKeyArg>& keys, FPValue& result);
FPCallResult CallFunction(FPInterface* iface, FPFunctionDef& fn, TimeValue t, const std::vector<FPValue>& args,
                          const std::vector<FPKeyArg>& keys, FPValue& result);
FPCallResult GetProperty(FPInterface* iface, const MCHAR* name, TimeValue t, FPValue& result);
FPCallResult SetProperty(FPInterface* iface, const MCHAR* name, TimeValue t, const FPValue& value);

}  // namespace kv
