#pragma once
// What `kvhost` does with its command line once the plug-ins are loaded:
// run -e snippets and script files in the order given, in one interpreter,
// stopping at the first error.
#include <string>
#include <vector>

#include "host/kvhost/script_interp.h"

namespace kvhost {

struct ScriptItem {
  bool isSnippet = false;
  std::string text;  // the snippet, or the script's path
};

// Runs the items; false after the first failure (its error is already on
// the listener). A script file that cannot be read is an error too.
bool RunScripts(script::Interpreter& in, const std::vector<ScriptItem>& items);

}  // namespace kvhost
