/*
 * Loads the module's texts by id through LoadStringW. SetModuleInstance has to run first: until it
 * stores a handle, both loaders treat every id as missing.
 */
#include "cache/object/cache_strings.h"

namespace kvcache {

namespace {
HINSTANCE g_instance = nullptr;
// Counts the terminating null, so LoadStringW cuts a longer text to 511 characters.
constexpr int kBufferSize = 512;
MCHAR g_buffer[kBufferSize];
}  // namespace

void SetModuleInstance(HINSTANCE h) { g_instance = h; }
HINSTANCE ModuleInstance() { return g_instance; }

const MCHAR* GetString(UINT id) {
  if (!g_instance || LoadStringW(g_instance, id, g_buffer, kBufferSize) == 0) return nullptr;
  return g_buffer;
}

MSTR LoadText(UINT id) {
  MCHAR buffer[kBufferSize];
  if (!g_instance || LoadStringW(g_instance, id, buffer, kBufferSize) == 0) return MSTR();
  return MSTR(buffer);
}

}  // namespace kvcache
