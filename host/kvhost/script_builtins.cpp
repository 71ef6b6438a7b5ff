// The interpreter's own functions: print and format.
#include "host/kvhost/script_interp.h"
#include "host/script/listener.h"

namespace kvhost::script {

namespace {

FPValue Print(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 1)
    in.Fail(L"Argument count error: print wanted 1, got " + std::to_wstring(a.positional.size()));
  WindowStream* out = the_listener->edit_stream;
  out->puts(kv::PrintValue(a.positional[0]).data());
  out->putch(L'\n');
  out->flush();
  return a.positional[0];
}

// format "text with % for each value" v1 v2 ... (a literal percent sign
// is passed as a value: format "%\n" "50%").
FPValue Format(Interpreter& in, const CallArgs& a) {
  if (a.positional.empty() || (a.positional[0].type != TYPE_STRING && a.positional[0].type != TYPE_FILENAME))
    in.Fail(L"format needs a format string");
  const std::wstring& f = a.positional[0].s.str();
  std::wstring text;
  size_t next = 1;
  for (wchar_t c : f) {
    if (c != L'%') {
      text += c;
      continue;
    }
    if (next >= a.positional.size()) in.Fail(L"Too few arguments for format string: " + f);
    text += kv::DisplayValue(a.positional[next++]).str();
  }
  WindowStream* out = the_listener->edit_stream;
  out->puts(text.c_str());
  out->flush();
  return FPValue();
}

}  // namespace

void AddStandardBuiltins(Interpreter& in) {
  in.AddBuiltin(L"print", Print);
  in.AddBuiltin(L"format", Format);
}

}  // namespace kvhost::script
