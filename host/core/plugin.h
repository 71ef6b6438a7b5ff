#pragma once
// The entry points a plug-in library exports to the host, and the host SDK
// version constant of the build (chosen by KV_HOST_SDK, the host year).
#include "host/core/classdesc.h"
#include "host/win/resources.h"

#define KV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

constexpr ULONG KvSdkVersionOf(int year) {
  switch (year) {
    case 2013: return 0x3A982800;
    case 2014: return 0x3E802A00;
    case 2015: return 0x42682C00;
    case 2016: return 0x46502E00;
    case 2017: return 0x4A383000;
    case 2018: return 0x4E203200;
    default: return 0;
  }
}
// Host year of a version constant, 0 when unknown.
constexpr int KvSdkYearOf(ULONG version) {
  for (int y = 2013; y <= 2018; ++y)
    if (KvSdkVersionOf(y) == version) return y;
  return 0;
}

#ifdef KV_HOST_SDK
#define VERSION_3DSMAX KvSdkVersionOf(KV_HOST_SDK)
static_assert(KvSdkVersionOf(KV_HOST_SDK) != 0, "KV_HOST_SDK must be a host year from 2013 to 2018");
#endif

namespace MaxSDK::Util {
// Applies the host's language-pack locale for a module; the stand-in host
// has a single locale, so nothing changes.
inline void UseLanguagePackLocale(bool = true) {}
}  // namespace MaxSDK::Util
