/*
 * Keeps the module handle and loads texts through it; until SetModuleInstance has run, GetString
 * gives empty text.
 */
#include "shatter/modifier/shatter_strings.h"

namespace shatter {

namespace {
HINSTANCE g_instance = nullptr;
constexpr int kBufferSize = 256;
}  // namespace

void SetModuleInstance(HINSTANCE h) { g_instance = h; }
HINSTANCE ModuleInstance() { return g_instance; }

const MCHAR* GetString(UINT id) {
  static MCHAR buffer[kBufferSize];
  // A text of 300 characters is cut to 255 and still returned.
  if (!g_instance || LoadStringW(g_instance, id, buffer, kBufferSize) == 0) return L"";
  return buffer;
}

}  // namespace shatter
