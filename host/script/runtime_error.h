#pragma once
// Script runtime errors raised from published functions. The function
// records the error and returns (FPS_FAIL or any status); the host reports
// the text to the script, which stops. The record is per thread and belongs
// to the call in progress: FPInterface::Invoke clears it before calling.
#include "host/script/fpvalue.h"

// The message as given.
void RaiseRuntimeError(const MCHAR* message);
// The message followed by the printed form of the offending value.
void RaiseRuntimeError(const MCHAR* message, const FPValue& value);
// A range error: message, " < ", low, " or > ", high, ": ", value, each
// number formatted with %g.
void RaiseRangeError(const MCHAR* message, double value, double low, double high);
// The host's conversion error: "Unable to convert: <value> to type: <type>".
void RaiseConversionError(const FPValue& value, int type);

namespace kv {
bool RuntimeErrorPending();
// The pending message (empty when none); clears it.
MSTR TakeRuntimeError();
void ClearRuntimeError();
}  // namespace kv
