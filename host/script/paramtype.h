#pragma once
// Value types of published-function arguments, results and properties (and
// of parameter-block parameters). A Tab form is the base type with TYPE_TAB
// set; TYPE_VALUE_TAB is a script array. The one list of types lives with
// the parameter blocks; this adds what function publishing needs on top.
#include "host/paramblk2/paramtype.h"

constexpr bool IsTabType(int t) { return (t & TYPE_TAB) != 0; }
// The type without its Tab and by-reference/value/pointer bits.
constexpr ParamType2 BaseType(int t) { return ParamType2(t & ~(TYPE_TAB | TYPE_BY_REF | TYPE_BY_VAL | TYPE_BY_PTR)); }
constexpr ParamType2 TabTypeOf(int t) { return ParamType2(t | TYPE_TAB); }

// The script-facing name of a type ("Float", "Integer", "Array" ...), used in
// conversion errors and self-descriptions.
const wchar_t* ParamTypeName(int t);
