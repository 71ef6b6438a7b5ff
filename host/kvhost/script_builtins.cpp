// The interpreter's own functions: print, format, throw, the status
// panel's progress bar and the value constructors color, quat, eulerAngles
// and interval.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/core/interface.h"
#include "host/geom/quat.h"
#include "host/kvhost/script_interp.h"
#include "host/script/runtime_error.h"
#include "host/script/listener.h"
#include "host/win/msgbox.h"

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

std::vector<float> Numbers(Interpreter& in, const CallArgs& a, const wchar_t* fn, size_t lo, size_t hi) {
  if (a.positional.size() < lo || a.positional.size() > hi)
    in.Fail(std::wstring(L"Argument count error: ") + fn + L" wanted " + std::to_wstring(lo) + L", got " +
            std::to_wstring(a.positional.size()));
  std::vector<float> out;
  for (const FPValue& v : a.positional) {
    if (!v.IsNumber() || !std::isfinite(v.Number()))
      in.Fail(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Float");
    out.push_back(float(v.Number()));
  }
  return out;
}

// color r g b: channels 0-255.
FPValue MakeColor(Interpreter& in, const CallArgs& a) {
  std::vector<float> c = Numbers(in, a, L"color", 3, 4);
  FPValue v;
  v.Load(TYPE_COLOR, Point3(c[0], c[1], c[2]));
  return v;
}

FPValue MakeQuat(Interpreter& in, const CallArgs& a) {
  std::vector<float> c = Numbers(in, a, L"quat", 4, 4);
  FPValue v;
  v.Load(TYPE_QUAT, Quat(c[0], c[1], c[2], c[3]));
  return v;
}

// eulerAngles x y z: degrees about X, then Y, then Z.
FPValue MakeEuler(Interpreter& in, const CallArgs& a) {
  std::vector<float> c = Numbers(in, a, L"eulerAngles", 3, 3);
  constexpr float kRad = float(std::numbers::pi / 180.0);
  Quat q = Quat(AngAxis(1, 0, 0, c[0] * kRad)) * Quat(AngAxis(0, 1, 0, c[1] * kRad)) *
           Quat(AngAxis(0, 0, 1, c[2] * kRad));
  FPValue v;
  v.Load(TYPE_QUAT, q);
  return v;
}

// answerMessageBox #yes: the answer of the next message box (#ok, #cancel,
// #yes, #no, #abort, #retry, #ignore); boxes without a queued answer take
// their default button.
FPValue AnswerMessageBox(Interpreter& in, const CallArgs& a) {
  static const std::pair<const wchar_t*, int> answers[] = {{L"ok", IDOK},       {L"cancel", IDCANCEL},
                                                           {L"yes", IDYES},     {L"no", IDNO},
                                                           {L"abort", IDABORT}, {L"retry", IDRETRY},
                                                           {L"ignore", IDIGNORE}};
  if (a.positional.size() == 1 && a.positional[0].type == TYPE_NAME)
    for (const auto& [name, id] : answers)
      if (kv::EqualNoCase(a.positional[0].s, MSTR(name))) {
        kv::QueueMessageBoxAnswer(id);
        return FPValue();
      }
  in.Fail(L"answerMessageBox needs one of #ok, #cancel, #yes, #no, #abort, #retry, #ignore");
}

// interval start end: times, or numbers counted in frames.
FPValue MakeInterval(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 2)
    in.Fail(L"Argument count error: interval wanted 2, got " + std::to_wstring(a.positional.size()));
  TimeValue ends[2];
  for (int k = 0; k < 2; ++k) {
    FPValue t;
    if (!kv::ConvertValue(a.positional[size_t(k)], TYPE_TIMEVALUE, t)) in.Fail(kv::TakeRuntimeError().str());
    ends[k] = t.t;
  }
  FPValue v;
  v.Load(TYPE_INTERVAL, Interval(ends[0], ends[1]));
  return v;
}

// throw "text": a runtime error with the text, which stops the run.
FPValue Throw(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 1)
    in.Fail(L"Argument count error: throw wanted 1, got " + std::to_wstring(a.positional.size()));
  in.Fail(kv::DisplayValue(a.positional[0]).str());
}

// progressStart "caption", progressUpdate percent, progressEnd(): the
// status panel's progress bar over a long loop of a script; true.
FPValue ProgressStart(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 1 || a.positional[0].type != TYPE_STRING) in.Fail(L"progressStart needs a caption");
  GetCOREInterface()->ProgressStart(a.positional[0].s.data());
  return FPValue::Bool(true);
}

FPValue ProgressUpdate(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 1 || !a.positional[0].IsNumber() || !std::isfinite(a.positional[0].Number()))
    in.Fail(L"progressUpdate needs a percentage");
  GetCOREInterface()->ProgressUpdate(int(std::clamp(a.positional[0].Number(), 0.0, 100.0)));
  return FPValue::Bool(true);
}

FPValue ProgressEnd(Interpreter&, const CallArgs&) {
  GetCOREInterface()->ProgressEnd();
  return FPValue::Bool(true);
}

}  // namespace

void AddImageBuiltins(Interpreter& in);
void AddShapeBuiltins(Interpreter& in);

void AddStandardBuiltins(Interpreter& in) {
  AddImageBuiltins(in);
  AddShapeBuiltins(in);
  in.AddBuiltin(L"interval", MakeInterval);
  in.AddBuiltin(L"answerMessageBox", AnswerMessageBox);
  in.AddBuiltin(L"print", Print);
  in.AddBuiltin(L"format", Format);
  in.AddBuiltin(L"throw", Throw);
  in.AddBuiltin(L"progressStart", ProgressStart);
  in.AddBuiltin(L"progressUpdate", ProgressUpdate);
  in.AddBuiltin(L"progressEnd", ProgressEnd);
  in.AddBuiltin(L"color", MakeColor);
  in.AddBuiltin(L"quat", MakeQuat);
  in.AddBuiltin(L"eulerAngles", MakeEuler);
}

}  // namespace kvhost::script
