#include "host/kvhost/script_runner.h"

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
    std::ifstream f(item.text, std::ios::binary);
    if (!f) {
      the_listener->edit_stream->printf(L"-- Runtime error: cannot open script file \"%ls\"\n",
                                        kv::FromUTF8(item.text).c_str());
      the_listener->edit_stream->flush();
      return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    if (!in.Run(kv::FromUTF8(ss.str()), kv::FromUTF8(item.text))) return false;
  }
  return true;
}

}  // namespace kvhost
