// The library's entry points: the module handle, the description and the one
// class. LibVersion is built per host year (per_year/lib_version.cpp).
#include "host/core/plugin.h"
#include "shatter/modifier/shatter_classdesc.h"
#include "shatter/modifier/shatter_strings.h"

namespace {
// The host's common controls need one initialisation per process; the
// stand-in's controls need none, so the flag only marks that it was done.
bool g_controlsInitialised = false;
}  // namespace

KV_PLUGIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    MaxSDK::Util::UseLanguagePackLocale();
    shatter::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
    g_controlsInitialised = true;
  }
  return TRUE;
}

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return shatter::GetString(shatter::IDS_LIBDESCRIPTION); }
KV_PLUGIN_EXPORT int LibNumberClasses() { return 1; }
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? shatter::GetKestrovShatterDesc() : nullptr; }
