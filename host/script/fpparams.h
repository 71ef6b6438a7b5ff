#pragma once
// The argument list of a published-function call: every declared argument
// in declaration order, key arguments included (with their defaults when
// the caller gave none).
#include "host/script/fpvalue.h"
#include "host/util/tab.h"

class FPParams {
 public:
  FPParams() = default;
  explicit FPParams(std::vector<FPValue> values) { params.vec() = std::move(values); }
  int Count() const { return params.Count(); }
  // Bounds-checked access: an index outside the list yields an undefined
  // (TYPE_VOID) value instead of reading past the end.
  const FPValue& Param(int i) const;
  FPValue* GetParam(int i) { return i >= 0 && i < params.Count() ? &params[i] : nullptr; }

  Tab<FPValue> params;
};
