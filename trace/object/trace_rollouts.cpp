// The trace object's rollouts: the user procedures, the control enabling,
// and the commands they run (Show Current, the aspect buttons).
#include "trace/object/trace_rollouts.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/bmm/pbbitmap.h"
#include "host/bmm/texmap.h"
#include "host/core/hold.h"
#include "host/core/interface.h"
#include "host/win/custcont.h"
#include "host/win/keys.h"
#include "host/win/process.h"
#include "host/win/shell.h"
#include "trace/engine/trace_grid.h"
#include "trace/engine/trace_param_ids.h"
#include "trace/object/kv_trace.h"
#include "trace/object/trace_controls.h"
#include "trace/object/trace_pblock.h"
#include "trace/object/trace_strings.h"

namespace trace {

namespace {

// GetICustButton hands out an interface that has to be given back with ReleaseICustButton. It
// gives null when the dialog has no such custom button, and then nothing is set.
void SetButtonTooltip(HWND dlg, int id, const MCHAR* text) {
  if (ICustButton* b = GetICustButton(GetDlgItem(dlg, id))) {
    b->SetTooltip(TRUE, text);
    ReleaseICustButton(b);
  }
}

// A command from a control of the rollout: its id, or 0.
int CommandOf(UINT msg, WPARAM wParam) { return msg == WM_COMMAND ? int(LOWORD(wParam)) : 0; }

// Base of the rollout procedures. They are made with new in InstallRolloutProcs, so DeleteThis may
// delete them; a procedure on the stack or in a static would break that.
class RolloutProc : public ParamMap2UserDlgProc {
 public:
  explicit RolloutProc(kvTrace_obj* obj) : obj_(obj) {}
  void DeleteThis() override { delete this; }

 protected:
  // Not owned: the procedure must not be called after this object is gone.
  kvTrace_obj* obj_;
};

class kvTraceDlgProc_main : public RolloutProc {
 public:
  using RolloutProc::RolloutProc;
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) override {
    // The buttons exist only once the dialog is being initialized, so their tooltips cannot be set
    // earlier. CommandOf gives 0 for this message and the switch below then does nothing.
    if (msg == WM_INITDIALOG) {
      SetButtonTooltip(hWnd, IDC_WIDTH_FROM_ASPECT, L"Set width using Bitmap/Texture aspect ratio");
      SetButtonTooltip(hWnd, IDC_LENGTH_FROM_ASPECT, L"Set length using Bitmap/Texture aspect ratio");
    }
    switch (CommandOf(msg, wParam)) {
      case IDC_WIDTH_FROM_ASPECT: obj_->SetSizeFromAspect(true); break;
      case IDC_LENGTH_FROM_ASPECT: obj_->SetSizeFromAspect(false); break;
      default: break;
    }
    return FALSE;
  }
};

class kvTraceDlgProc_source : public RolloutProc {
 public:
  using RolloutProc::RolloutProc;
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT msg, WPARAM wParam, LPARAM) override {
    if (CommandOf(msg, wParam) == IDC_SHOW_CURRENT) obj_->ShowCurrent();
    return FALSE;
  }
};

class kvTraceDlgProc_interior : public RolloutProc {
 public:
  using RolloutProc::RolloutProc;
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT msg, WPARAM wParam, LPARAM) override {
    if (CommandOf(msg, wParam) == IDC_CREATE_SHAPE) obj_->CreateShapeFromInterior();
    return FALSE;
  }
};

class kvTraceDlgProc_advanced : public RolloutProc {
 public:
  using RolloutProc::RolloutProc;
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT msg, WPARAM wParam, LPARAM) override {
    if (CommandOf(msg, wParam) == IDC_RELOAD) obj_->ReloadSource();
    return FALSE;
  }
};

// Acts on no message; the state of this rollout's labels and spinners is set by
// UpdateControlEnables.
class kvTraceDlgProc_process : public RolloutProc {
 public:
  using RolloutProc::RolloutProc;
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT, WPARAM, LPARAM) override { return FALSE; }
};

// A control of an open rollout enabled or disabled; one that cannot be
// found is skipped.
void Enable(HWND rollout, int id, bool on) {
  if (!rollout) return;
  if (HWND c = GetDlgItem(rollout, id)) EnableWindow(c, on ? TRUE : FALSE);
}
// Goes through the single-control overload for each id, so one missing control does not stop the
// others.
void Enable(HWND rollout, std::initializer_list<int> ids, bool on) {
  for (int id : ids) Enable(rollout, id, on);
}

// The longest image path handed to the shell, in characters.
constexpr size_t kMaxShellPath = 1024;

// A path that can stand inside the shell's quotes: not empty, bounded, and
// free of quotes and control characters (which would end the quoted
// argument or start others).
bool SafeForShell(const std::wstring& path) {
  if (path.empty() || path.size() > kMaxShellPath) return false;
  // A space (0x20) passes because the path will stand in quotes, while a tab or a line break does
  // not.
  for (wchar_t c : path)
    if (c == L'"' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// The text stays on the prompt line for 5000 milliseconds.
void Report(const std::wstring& text) { GetCOREInterface()->DisplayTempPrompt(text.c_str(), 5000); }

// A path as the prompt line may show it: bounded, control characters as '?'.
std::wstring Shown(const std::wstring& path) {
  // For display only: after the cut or a replaced character the result may no longer name the
  // file.
  std::wstring s = path.substr(0, kMaxShellPath);
  for (wchar_t& c : s)
    if (c < 0x20 || c == 0x7F) c = L'?';
  return s;
}

}  // namespace

// The block descriptor is fetched without naming an object, so it is the procedures that carry
// obj. Working on another object needs another call, which puts in new procedures holding that
// one. The exterior, selection and Kestrov rollouts get none here.
void InstallRolloutProcs(kvTrace_obj* obj) {
  ParamBlockDesc2* desc = TraceBlockDesc();
  desc->SetUserDlgProc(kMapMain, new kvTraceDlgProc_main(obj));
  desc->SetUserDlgProc(kMapProcess, new kvTraceDlgProc_process(obj));
  desc->SetUserDlgProc(kMapAdvanced, new kvTraceDlgProc_advanced(obj));
  desc->SetUserDlgProc(kMapSource, new kvTraceDlgProc_source(obj));
  desc->SetUserDlgProc(kMapInterior, new kvTraceDlgProc_interior(obj));
}

// Derives the state of the controls afresh from the parameter values at the current time, so it
// can be called after any change. It returns early when there is no parameter block or no rollout
// window is open.
void kvTrace_obj::UpdateControlEnables(bool tooltips) {
  if (!pblock2 || !std::any_of(rolloutWindows_.begin(), rolloutWindows_.end(), [](HWND h) { return h != nullptr; }))
    return;
  const TimeValue t = GetCOREInterface()->GetTime();
  auto on = [&](ParamID id) { return pblock2->GetInt(id, t) != 0; };
  auto above0 = [&](ParamID id) { return pblock2->GetFloat(id, t) > 0; };
  const bool removeInterior = on(kRemoveInterior), removeExterior = on(kRemoveExterior);
  const bool shellInterior = on(kShellInterior), shellExterior = on(kShellExterior), lock = on(kShellLock);
  const int mode = pblock2->GetInt(kMode, t);

  HWND source = RolloutWindow(kMapSource);
  Enable(source, IDC_THRESHOLD_H_LABEL, on(kUseColorThresholdH));
  Enable(source, IDC_THRESHOLD_S_LABEL, on(kUseColorThresholdS));
  // Mode 0 uses the bitmap controls and mode 1 the texture map controls; with another value both
  // sets are greyed.
  Enable(source, {IDC_BITMAP, IDC_BITMAP_RELOAD, IDC_BITMAP_GROUP}, mode == 0);
  Enable(source,
         {IDC_TEXMAP, IDC_TEXMAP_WIDTH_SPIN, IDC_TEXMAP_HEIGHT_SPIN, IDC_TEXMAP_SIZE_SPIN, IDC_TEXMAP_GROUP,
          IDC_TEXMAP_WIDTH_LABEL, IDC_TEXMAP_HEIGHT_LABEL, IDC_TEXMAP_SIZE_LABEL},
         mode == 1);

  HWND interior = RolloutWindow(kMapInterior);
  Enable(interior, IDC_RELAX_ITERATIONS_LABEL, on(kRelax));
  Enable(interior, {IDC_OPTIMIZE_INTERIOR, IDC_FRACTURE}, !removeInterior);
  Enable(interior, {IDC_FRACTURE_GROUP, IDC_FRACTURE_COUNT_LABEL, IDC_FRACTURE_VAR_LABEL},
         !removeInterior && on(kFractureInterior));
  Enable(interior, IDC_CREATE_SHAPE, on(kEnabled) && !removeInterior);
  // The tooltip belongs to the button's window, so the caller asks for it when the rollout has
  // been opened anew.
  if (tooltips && interior)
    SetButtonTooltip(interior, IDC_CREATE_SHAPE,
                     L"Creates a shape from the interior boundaries.\nHold SHIFT to create a curved shape.");

  Enable(RolloutWindow(kMapExterior), IDC_OPTIMIZE_EXTERIOR, !removeExterior);

  HWND selection = RolloutWindow(kMapSelection);
  // Extended sides count as exterior output even when the exterior is removed. With Remove on,
  // Extend on and only the top above 0, the Exterior label stays live; with all four sides at 0 it
  // is greyed.
  const bool extended = on(kExtend) && (above0(kExtendTop) || above0(kExtendLeft) || above0(kExtendBottom) ||
                                        above0(kExtendRight));
  Enable(selection, IDC_SELECT_INTERIOR_LABEL, !removeInterior);
  Enable(selection, IDC_SELECT_EXTERIOR_LABEL, !removeExterior || extended);

  HWND process = RolloutWindow(kMapProcess);
  Enable(process,
         {IDC_EXTEND_TOP_LABEL, IDC_EXTEND_RIGHT_LABEL, IDC_EXTEND_BOTTOM_LABEL, IDC_EXTEND_LEFT_LABEL,
          IDC_EXTEND_CREATE_LABEL},
         on(kExtend));
  Enable(process, {IDC_OFFSET_INTERIOR_LABEL, IDC_OFFSET_INTERIOR_VAR_LABEL}, shellInterior);
  Enable(process, {IDC_OFFSET_EXTERIOR_LABEL, IDC_OFFSET_EXTERIOR_VAR_LABEL}, shellExterior);
  // Lock shifts the interior shell to the exterior's settings. With interior on, exterior off and
  // lock on, the interior variation label is greyed, the exterior variation and map size labels
  // are live, and the interior spinners are disabled.
  Enable(process, IDC_SHELL_INTERIOR_VAR_LABEL, shellInterior && !lock);
  Enable(process, IDC_SHELL_EXTERIOR_VAR_LABEL, shellExterior || (shellInterior && lock));
  Enable(process, IDC_SHELL_MAPSIZE_LABEL, shellInterior || shellExterior);
  Enable(process, {IDC_SHELL_INTERIOR_SPIN, IDC_SHELL_INTERIOR_VAR_SPIN}, !lock);
}

// Changes one side and keeps the other, by the width-to-height ratio of the source image. For an
// 800 by 400 image the ratio is 2: a length of 50 gives a width of 100, and a width of 100 gives a
// length of 50.
void kvTrace_obj::SetSizeFromAspect(bool width) {
  if (!pblock2) return;
  const TimeValue t = GetCOREInterface()->GetTime();
  const float w = pblock2->GetFloat(kWidth, t), l = pblock2->GetFloat(kLength, t);
  const int mode = pblock2->GetInt(kMode, t);
  // The image as the viewports show it: built now when nothing has asked
  // for the mesh since the image was picked.
  if (mode == 0) UpdateMesh(t);
  int64_t iw = 0, ih = 0;
  if (mode == 1) {
    iw = pblock2->GetInt(kTexmapWidth, t);
    ih = pblock2->GetInt(kTexmapHeight, t);
  } else if (mode == 0 && pblock2->GetBitmap(kBitmap, t) && workData_.sourceInfo) {
    iw = workData_.sourceInfo->Width();
    ih = workData_.sourceInfo->Height();
  }
  // No image size (or one no image has, set by a script): nothing to go by.
  if (iw < 1 || ih < 1) return;
  const float aspect = float(iw) / float(ih);
  // Begin and Accept enclose the one change, so a single undo takes it back. Every path after
  // Begin must reach Accept.
  theHold.Begin();
  if (width) pblock2->SetValue(kWidth, t, aspect * l);
  else pblock2->SetValue(kLength, t, w / aspect);
  const MCHAR* name = GetString(IDS_UNDO_PARAM_CHANGE);
  theHold.Accept(name ? name : L"");
}

// The bitmap is deleted only if the manager still knows this pointer under the serial noted when
// it was made, since it may have gone by other hands. Both fields are cleared either way, so a
// second call does nothing.
void kvTrace_obj::ForgetShownMap() {
  if (shownMap_ && TheManager->IsLive(shownMap_, shownMapSerial_)) shownMap_->DeleteThis();
  shownMap_ = nullptr;
  shownMapSerial_ = 0;
}

// Texture map mode renders the map into a new bitmap and shows that. Bitmap mode shows the loaded
// image or, with SHIFT held, selects its file in Explorer.
void kvTrace_obj::ShowCurrent() {
  if (!pblock2) return;
  const bool shift = GetAsyncKeyState(VK_SHIFT) != 0;
  Interface* ip = GetCOREInterface();
  const TimeValue t = ip->GetTime();
  const int mode = pblock2->GetInt(kMode, t);
  PBBitmap* bitmap = pblock2->GetBitmap(kBitmap, t);
  Texmap* map = pblock2->GetTexmap(kTextureMap, t);
  if (mode != 0) {
    if (!map) return;
    const int64_t w = pblock2->GetInt(kTexmapWidth, t), h = pblock2->GetInt(kTexmapHeight, t);
    // The sides must pass these limits before they are narrowed to WORD below, and the pixel count
    // is multiplied in 64 bits so it cannot wrap.
    if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide || w * h > kMaxTracePixels) return;
    BitmapInfo bi;
    bi.SetWidth(WORD(w));
    bi.SetHeight(WORD(h));
    bi.SetType(BMM_TRUE_32);
    // Made before the previous bitmap is dropped, so a failure here leaves that one as it was.
    Bitmap* bm = TheManager->Create(&bi);
    if (!bm) return;
    // The window shows the rendered bitmap; the object keeps it until it
    // shows another one or goes.
    ForgetShownMap();
    shownMap_ = bm;
    // Kept with the pointer for the check in ForgetShownMap; the two must be set together.
    shownMapSerial_ = bm->Serial();
    // Rendering comes before Display, so the window opens on finished pixels.
    ip->RenderTexmap(map, bm, pblock2->GetFloat(kTexmapSize, t) * 2.f, FALSE, FALSE, 0.f, t, false);
    bm->Display(L"Kestrov Trace - TextureMap", BMM_CENTER, FALSE, TRUE);
    return;
  }
  if (!bitmap) return;
  if (shift) {
    const std::wstring path = bitmap->bi.GetPathEx().str();
    std::error_code ec;
    // The text of the path is checked before the disk is asked. With the error code overload a
    // failed query does not throw and counts as no file. The message below tests an empty path
    // first, because SafeForShell refuses that too.
    if (!SafeForShell(path) || !std::filesystem::is_regular_file(std::filesystem::path(path), ec)) {
      Report(L"KV Trace: cannot show \"" + Shown(path) + L"\" in Explorer: " +
             (path.empty() ? L"no file" :
              !SafeForShell(path) ? L"the path holds a quote or a control character, or is too long" :
                                    L"there is no such file"));
      return;
    }
    // Explorer starts in a folder of its own: a relative path is handed on
    // as the full path of the file the object loaded.
    const std::wstring full = std::filesystem::absolute(std::filesystem::path(path), ec).lexically_normal().wstring();
    // Checked again because the full path is longer than a relative one: 20 characters below a
    // folder of 1010 pass the first check but come to 1031 here, over the limit of 1024.
    if (ec || !SafeForShell(full)) {
      Report(L"KV Trace: cannot show \"" + Shown(path) + L"\" in Explorer: its full path is too long");
      return;
    }
    // For C:\maps\a.png this gives /select,"C:\maps\a.png", which opens the folder with the file
    // selected. The quotes keep a path with spaces or commas in one piece.
    const std::wstring params = L"/select,\"" + full + L"\"";
    ShellExecuteW(GetDesktopWindow(), L"open", L"explorer.exe", params.c_str(), nullptr, SW_SHOWDEFAULT);
    return;
  }
  // This bitmap belongs to the parameter's PBBitmap, so it is not noted in shownMap_. If no image
  // is loaded, nothing is shown.
  if (bitmap->bm) bitmap->bm->Display(L"Kestrov Trace - Bitmap", BMM_CENTER, FALSE, TRUE);
}

}  // namespace trace
