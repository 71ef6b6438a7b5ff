// The listener's functions for the host's bitmaps and frame-buffer windows:
// saveFrameBuffer "a.png" [index:n] writes the picture of a frame-buffer
// window (the last one shown, or the n-th, 1-based) as a PNG file;
// reloadChangedBitmaps() tells the users of bitmaps whose files changed on
// disk (their notify targets) and returns how many it told.
#include "host/bmm/bitmap.h"
#include "host/kvhost/script_interp.h"

namespace kvhost::script {
namespace {

FPValue SaveFrameBuffer(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 1 || (a.positional[0].type != TYPE_STRING && a.positional[0].type != TYPE_FILENAME))
    in.Fail(L"saveFrameBuffer needs a file name");
  const auto& windows = TheManager->Windows();
  if (windows.empty()) in.Fail(L"saveFrameBuffer: no frame buffer is shown");
  double index = double(windows.size());
  if (const FPValue* k = a.Key(L"index")) {
    if (!k->IsNumber()) in.Fail(L"saveFrameBuffer: index: wants a number");
    index = k->Number();
  }
  if (!(index >= 1 && index <= double(windows.size())) || index != double(size_t(index)))
    in.Fail(L"saveFrameBuffer: no frame buffer " + kv::PrintValue(*a.Key(L"index")).str());
  std::string error;
  if (!windows[size_t(index) - 1].Save(a.positional[0].s.ToUTF8(), &error))
    in.Fail(L"saveFrameBuffer: " + kv::FromUTF8(error));
  return FPValue::Bool(true);
}

FPValue ReloadChangedBitmaps(Interpreter& in, const CallArgs& a) {
  if (!a.positional.empty()) in.Fail(L"Argument count error: reloadChangedBitmaps wanted 0");
  return FPValue::Int(TheManager->NotifyChangedFiles());
}

}  // namespace

void AddImageBuiltins(Interpreter& in) {
  in.AddBuiltin(L"saveFrameBuffer", SaveFrameBuffer);
  in.AddBuiltin(L"reloadChangedBitmaps", ReloadChangedBitmaps);
}

}  // namespace kvhost::script
