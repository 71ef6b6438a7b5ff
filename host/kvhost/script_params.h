#pragma once
// Parameter-block parameters by their internal names, as scripts see them:
// angles in degrees, percentages 0-100, colours 0-255 per channel, times
// in ticks, Tab parameters as arrays. Reads go through the block (its
// accessors apply); writes are refused with the parameter's type when the
// value does not convert.
#include <string>

#include "host/core/animatable.h"
#include "host/script/fpvalue.h"

namespace kvhost::script {

// False when no parameter block of obj has a parameter of that name.
bool GetParamByName(Animatable* obj, const std::wstring& name, TimeValue t, FPValue& out);
// False when no block has the name; throws ScriptError when the value does
// not fit the parameter.
bool SetParamByName(Animatable* obj, const std::wstring& name, TimeValue t, const FPValue& v);

}  // namespace kvhost::script
