// The library's entry points: the module handle, the description and the one
// class. LibVersion is built per host year (per_year/lib_version.cpp).
#include "cache/object/cache_classdesc.h"
#include "cache/object/cache_services.h"
#include "cache/object/cache_strings.h"
#include "host/core/plugin.h"

KV_PLUGIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    kvcache::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return kvcache::GetString(kvcache::IDS_LIBDESCRIPTION); }
KV_PLUGIN_EXPORT int LibNumberClasses() { return 1; }
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? kvcache::GetCacheClassDesc() : nullptr; }
KV_PLUGIN_EXPORT BOOL LibInitialize() { return TRUE; }
KV_PLUGIN_EXPORT BOOL LibShutdown() {
  kvcache::ReleaseRolloutImages();
  return TRUE;
}
