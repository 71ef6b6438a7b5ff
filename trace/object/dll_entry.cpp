// The library's entry points: the module handle, the description and the one
// class. LibVersion is built per host year (per_year/lib_version.cpp).
#include "host/core/plugin.h"
#include "trace/object/trace_classdesc.h"
#include "trace/object/trace_strings.h"

KV_PLUGIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    trace::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return trace::GetString(trace::IDS_LIBDESCRIPTION); }
KV_PLUGIN_EXPORT int LibNumberClasses() { return 1; }
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? trace::GetTraceDesc() : nullptr; }
KV_PLUGIN_EXPORT int LibInitialize() { return TRUE; }
KV_PLUGIN_EXPORT int LibShutdown() { return TRUE; }
