// The listener's functions for the host's bitmaps, texture maps and
// frame-buffer windows:
// - openBitmap "a.png" [display:true]: loads the image (an error names the
//   reason when it is refused), shows it in a frame buffer when asked, and
//   returns the file name (what a bitmap parameter takes);
// - renderMap map [size:[w,h]] [scale:s] [filter:b] [display:b]
//   [fileName:"b.png"]: renders a texture map over a square of side s (1)
//   into a w x h (256 x 256) bitmap, as Interface::RenderTexmap does, at
//   the script's time; shows it and writes it as a PNG file when asked;
// - saveFrameBuffer "c.png" [index:n]: writes the picture of a frame-buffer
//   window (the last one shown, or the n-th, 1-based) as a PNG file;
// - reloadChangedBitmaps(): tells the users of bitmaps whose files changed
//   on disk (their notify targets) and returns how many it told.
#include <cmath>

#include "host/bmm/bitmap.h"
#include "host/bmm/texmap.h"
#include "host/core/interface.h"
#include "host/kvhost/script_interp.h"

namespace kvhost::script {
namespace {

std::wstring FileArg(Interpreter& in, const CallArgs& a, const wchar_t* fn) {
  if (a.positional.size() != 1 || (a.positional[0].type != TYPE_STRING && a.positional[0].type != TYPE_FILENAME))
    in.Fail(std::wstring(fn) + L" needs a file name");
  return a.positional[0].s.str();
}

bool BoolKey(Interpreter& in, const CallArgs& a, const wchar_t* key, const wchar_t* fn) {
  const FPValue* v = a.Key(key);
  if (!v) return false;
  if (v->type != TYPE_BOOL) in.Fail(std::wstring(fn) + L": " + key + L": wants true or false");
  return v->i != 0;
}

FPValue OpenBitmap(Interpreter& in, const CallArgs& a) {
  const std::wstring file = FileArg(in, a, L"openBitmap");
  const bool display = BoolKey(in, a, L"display", L"openBitmap");
  BitmapInfo bi(file.c_str());
  Bitmap* bm = TheManager->Load(&bi);
  if (!bm) in.Fail(L"openBitmap: " + TheManager->GetLastError());
  if (display) bm->Display(file.c_str());
  bm->DeleteThis();
  return FPValue::String(file.c_str());
}

FPValue RenderMap(Interpreter& in, const CallArgs& a) {
  Texmap* map = a.positional.size() == 1 && a.positional[0].type == TYPE_REFTARG
                    ? dynamic_cast<Texmap*>(a.positional[0].r)
                    : nullptr;
  if (!map) in.Fail(L"renderMap needs a texture map");
  int w = 256, h = 256;
  if (const FPValue* size = a.Key(L"size")) {
    if (size->type != TYPE_POINT3) in.Fail(L"renderMap: size: wants [width, height]");
    const double sw = size->p.x, sh = size->p.y;
    if (!(sw >= 1 && sw <= 8192 && sh >= 1 && sh <= 8192)) in.Fail(L"renderMap: width and height must be 1 to 8192");
    w = int(sw);
    h = int(sh);
  }
  float scale = 1.f;
  if (const FPValue* s = a.Key(L"scale")) {
    if (!s->IsNumber() || !std::isfinite(s->Number())) in.Fail(L"renderMap: scale: wants a number");
    scale = float(s->Number());
  }
  const bool filter = BoolKey(in, a, L"filter", L"renderMap"), display = BoolKey(in, a, L"display", L"renderMap");
  std::wstring file;
  if (const FPValue* f = a.Key(L"fileName")) {
    if (f->type != TYPE_STRING && f->type != TYPE_FILENAME) in.Fail(L"renderMap: fileName: wants a file name");
    file = f->s.str();
  }
  BitmapInfo bi;
  bi.SetWidth(WORD(w));
  bi.SetHeight(WORD(h));
  bi.SetType(BMM_TRUE_64);
  Bitmap* bm = TheManager->Create(&bi);
  if (!bm) in.Fail(L"renderMap: " + TheManager->GetLastError());
  GetCOREInterface()->RenderTexmap(map, bm, scale, filter, display, 0.f, in.Time());
  std::string error;
  bool ok = true;
  if (!file.empty()) {
    std::vector<BMM_Color_64> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) bm->GetLinearPixels(0, y, w, pixels.data() + size_t(y) * size_t(w));
    ok = WritePixelsPng(pixels, w, h, kv::ToUTF8(file), &error);
  }
  bm->DeleteThis();
  if (!ok) in.Fail(L"renderMap: " + kv::FromUTF8(error));
  return FPValue::Bool(true);
}

FPValue SaveFrameBuffer(Interpreter& in, const CallArgs& a) {
  const std::wstring file = FileArg(in, a, L"saveFrameBuffer");
  const auto& windows = TheManager->Windows();
  if (windows.empty()) in.Fail(L"saveFrameBuffer: no frame buffer is shown");
  double index = double(windows.size());
  if (const FPValue* k = a.Key(L"index")) {
    if (!k->IsNumber()) in.Fail(L"saveFrameBuffer: index: wants a number");
    index = k->Number();
    if (!(index >= 1 && index <= double(windows.size())) || index != std::floor(index))
      in.Fail(L"saveFrameBuffer: no frame buffer " + kv::PrintValue(*k).str());
  }
  std::string error;
  if (!windows[size_t(index) - 1].Save(kv::ToUTF8(file), &error)) in.Fail(L"saveFrameBuffer: " + kv::FromUTF8(error));
  return FPValue::Bool(true);
}

FPValue ReloadChangedBitmaps(Interpreter& in, const CallArgs& a) {
  if (!a.positional.empty()) in.Fail(L"Argument count error: reloadChangedBitmaps wanted 0");
  return FPValue::Int(TheManager->NotifyChangedFiles());
}

}  // namespace

void AddImageBuiltins(Interpreter& in) {
  in.AddBuiltin(L"openBitmap", OpenBitmap);
  in.AddBuiltin(L"renderMap", RenderMap);
  in.AddBuiltin(L"saveFrameBuffer", SaveFrameBuffer);
  in.AddBuiltin(L"reloadChangedBitmaps", ReloadChangedBitmaps);
}

}  // namespace kvhost::script
