/*
 * Loads resource texts through a stored module handle, so SetModuleInstance must run before
 * GetString.
 */
#include "trace/object/trace_strings.h"

namespace trace {

namespace {
HINSTANCE g_instance = nullptr;
constexpr int kBufferSize = 512;
}  // namespace

void SetModuleInstance(HINSTANCE h) { g_instance = h; }
HINSTANCE ModuleInstance() { return g_instance; }

const MCHAR* GetString(UINT id) {
  static MCHAR buffer[kBufferSize];
  // LoadStringW cuts longer texts to 511 characters plus the terminator.
  if (!g_instance || LoadStringW(g_instance, id, buffer, kBufferSize) == 0) return nullptr;
  return buffer;
}

}  // namespace trace
