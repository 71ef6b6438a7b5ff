#include "host/kvhost/session.h"

#include "host/bmm/bitmap.h"
#include "host/bmm/texmaps.h"
#include "host/core/coreclasses.h"
#include "host/core/interface.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitive_objects.h"
#include "host/script/listener.h"
#include "host/win/dialog.h"
#include "host/win/msgbox.h"
#include "host/win/shell.h"

namespace kvhost {

namespace {

// Headless message boxes appear in the listener with the answer taken.
void PrintMessageBox(const kv::MessageBoxRecord& box) {
  static const wchar_t* names[] = {L"", L"OK", L"Cancel", L"Abort", L"Retry", L"Ignore", L"Yes", L"No"};
  const wchar_t* answer = box.answer >= 1 && box.answer <= 7 ? names[box.answer] : L"?";
  the_listener->edit_stream->printf(L"-- Message box \"%ls\": %ls [%ls]\n", box.caption.c_str(), box.text.c_str(),
                                    answer);
  the_listener->edit_stream->flush();
}

// Headless modal dialogs appear in the listener with how they ended.
void PrintDialog(const kv::DialogRecord& d) {
  WindowStream* out = the_listener->edit_stream;
  out->printf(L"-- Dialog \"%ls\": %lld\n", d.title.c_str(), static_cast<long long>(d.result));
  if (!d.error.empty()) out->printf(L"-- Dialog \"%ls\": %ls\n", d.title.c_str(), d.error.c_str());
  out->flush();
}

// Headless frame-buffer windows appear in the listener with their size.
void PrintFrameBuffer(const FrameBufferWindow& w) {
  the_listener->edit_stream->printf(L"-- Frame buffer \"%ls\": %d x %d\n", w.title.c_str(), w.width, w.height);
  the_listener->edit_stream->flush();
}

// Programs the plug-ins ask the shell to start are not started headless;
// the listener shows what was asked.
void PrintShellExecute(const kv::ShellExecuteRecord& r) {
  the_listener->edit_stream->printf(L"-- Shell \"%ls\" %ls %ls\n", r.operation.c_str(), r.file.c_str(),
                                    r.parameters.c_str());
  the_listener->edit_stream->flush();
}

// Registered before the loader and the interpreter are made.
bool StartHost() {
  the_listener->edit_stream->SetEcho(stdout);
  RegisterCoreClasses();
  RegisterPrimitiveClasses();
  RegisterTexmapClasses();
  kv::SetMessageBoxObserver(PrintMessageBox);
  kv::SetDialogObserver(PrintDialog);
  TheManager->SetWindowObserver(PrintFrameBuffer);
  kv::SetShellExecuteObserver(PrintShellExecute);
  return true;
}

}  // namespace

Session::Session() : started_(StartHost()), scene_(script::MakeSceneBinding()) { interp_.SetScene(scene_.get()); }

Session::~Session() {
  the_listener->edit_stream->flush();
  GetCOREInterface()->SetStatusPanelObserver(nullptr);
  GetCOREInterface()->ResetScene();
}

}  // namespace kvhost
