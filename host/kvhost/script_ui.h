#pragma once
// The listener's user-interface calls: acting on the host's windows as a
// user would (see kvhost --help for the list). Registered as built-in
// functions of the interpreter.
#include "host/kvhost/script_interp.h"

namespace kvhost::script {
void AddUIBuiltins(Interpreter& in);
}  // namespace kvhost::script
