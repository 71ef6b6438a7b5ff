// The library's entry points: the module handle, the description and the
// one class. LibVersion is built per host year (per_year/lib_version.cpp).
#include "bomb/object/bomb_classdesc.h"
#include "bomb/object/bomb_strings.h"
#include "host/core/plugin.h"
#include "host/win/imagelist.h"

namespace {
bool g_controlsInitialised = false;
}  // namespace

KV_PLUGIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    MaxSDK::Util::UseLanguagePackLocale();
    bomb::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  // Once per process, whatever the first call was.
  if (!g_controlsInitialised) {
    g_controlsInitialised = true;
    InitCommonControls();
  }
  return TRUE;
}

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return bomb::GetString(bomb::IDS_LIBDESCRIPTION); }
KV_PLUGIN_EXPORT int LibNumberClasses() { return 1; }
// Every index answers with the one descriptor (the host asks only for 0).
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int) { return bomb::GetBombDesc(); }
KV_PLUGIN_EXPORT int LibInitialize() { return TRUE; }
KV_PLUGIN_EXPORT int LibShutdown() { return TRUE; }
