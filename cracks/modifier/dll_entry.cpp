// The library's entry points: the module handle, the description and the
// one class. LibVersion is built per host year (per_year/lib_version.cpp).
#include "cracks/modifier/cracks_classdesc.h"
#include "cracks/modifier/cracks_strings.h"
#include "host/core/plugin.h"

KV_PLUGIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    cracks::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return cracks::GetString(cracks::IDS_LIBDESCRIPTION); }
KV_PLUGIN_EXPORT int LibNumberClasses() { return 1; }
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? cracks::GetCracksDesc() : nullptr; }
KV_PLUGIN_EXPORT int LibInitialize() { return TRUE; }
KV_PLUGIN_EXPORT int LibShutdown() { return TRUE; }
