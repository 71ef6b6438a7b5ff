/*
 * Turns each item into source text and a display name for the interpreter; a file is read only
 * when its turn comes, so a missing later script does not keep earlier items from running.
 */
#include "host/kvhost/script_runner.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/script/listener.h"

namespace kvhost {

bool RunScripts(script::Interpreter& in, const std::vector<ScriptItem>& items) {
  int snippet = 0;
  for (const ScriptItem& item : items) {
    if (item.isSnippet) {
      std::wstring name = L"-e #" + std::to_wstring(++snippet);
      if (!in.Run(kv::FromUTF8(item.text), name)) return false;
      continue;
    }
    // A directory opens as a stream but reads as nothing: it is no script.
    std::error_code ec;
    // The error_code form does not throw: if the path cannot be examined, the stream test below
    // reports it.
    const bool directory = std::filesystem::is_directory(item.text, ec);
    std::ifstream f(item.text, std::ios::binary);
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on f, so it runs as an empty script.
    if (!directory && f) ss << f.rdbuf();
    if (directory || !f || f.bad()) {
      the_listener->edit_stream->printf(L"-- Runtime error: cannot open script file \"%ls\"%ls\n",
                                        kv::FromUTF8(item.text).c_str(), directory ? L": it is a directory" : L"");
      the_listener->edit_stream->flush();
      return false;
    }
    if (!in.Run(kv::FromUTF8(ss.str()), kv::FromUTF8(item.text))) return false;
  }
  return true;
}

}  // namespace kvhost
