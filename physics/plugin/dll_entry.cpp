// The extension's entry points; compiled once per host year.
#include "host/core/plugin.h"
#include "physics/plugin/kvbp_interface.h"

namespace {
HINSTANCE hInstance = nullptr;
}

// KV_HOST_SDK is fixed at compile time, so each host year's build reports its own year, which
// describeme prints.
int kvbp::KvbpHostYear() { return KV_HOST_SDK; }

KV_PLUGIN_EXPORT BOOL DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
#if KV_HOST_SDK >= 2017
    MaxSDK::Util::UseLanguagePackLocale(inst);
#else
    MaxSDK::Util::UseLanguagePackLocale();
#endif
    hInstance = inst;
  }
  return TRUE;
}

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return L"Interval Array Function"; }
// No plug-in class is offered: scripts reach the functions through the interface object that
// registers itself at load.
KV_PLUGIN_EXPORT int LibNumberClasses() { return 0; }
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int) { return nullptr; }
KV_PLUGIN_EXPORT ULONG LibVersion() { return VERSION_3DSMAX; }
KV_PLUGIN_EXPORT void LibInit() {}
