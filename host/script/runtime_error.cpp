/*
 * Each raising function builds its full text and passes it to Raise, which fills the calling
 * thread's one slot.
 */
#include "host/script/runtime_error.h"

#include <optional>

namespace {
// The optional tells an error with an empty message from no error at all.
thread_local std::optional<MSTR> t_pending;

void Raise(MSTR text) {
  // The first error of a call is the one reported.
  if (!t_pending) t_pending = std::move(text);
}
}  // namespace

void RaiseRuntimeError(const MCHAR* message) { Raise(MSTR(message)); }

void RaiseRuntimeError(const MCHAR* message, const FPValue& value) {
  Raise(MSTR(message) + kv::PrintValue(value));
}

void RaiseRangeError(const MCHAR* message, double value, double low, double high) {
  // A value of 12 with limits 1 and 10 and message Index gives "Index < 1 or > 10: 12".
  Raise(MSTR(kv::WFormat(L"%ls < %g or > %g: %g", message ? message : L"", low, high, value)));
}

void RaiseConversionError(const FPValue& value, int type) {
  Raise(MSTR(L"Unable to convert: ") + kv::PrintValue(value) + MSTR(L" to type: ") + MSTR(ParamTypeName(type)));
}

namespace kv {
bool RuntimeErrorPending() { return t_pending.has_value(); }
MSTR TakeRuntimeError() {
  MSTR s = t_pending.value_or(MSTR());
  t_pending.reset();
  return s;
}
void ClearRuntimeError() { t_pending.reset(); }
}  // namespace kv
