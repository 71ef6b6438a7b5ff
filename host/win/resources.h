#pragma once
// Module handles and string resources. A plug-in keeps its resources in a
// table it exports as KvModuleResources (see KV_MODULE_RESOURCES); the host
// gives each loaded module a handle bound to that table.
#include <string>

#include "host/win/wintypes.h"

struct KvStringResource {
  UINT id;
  const wchar_t* text;
};

struct KvResourceTable {
  const KvStringResource* strings = nullptr;
  int stringCount = 0;
};

// Copies string id of the module into buf (at most cch - 1 characters, always
// terminated) and returns its length; 0 when the handle is null, the string
// is missing or cch < 1. With cch == 0, buf receives a pointer to the
// module's read-only text instead (as on the platform).
int LoadStringW(HINSTANCE hInstance, UINT id, LPWSTR buf, int cch);
#define LoadString LoadStringW

BOOL DisableThreadLibraryCalls(HMODULE hModule);

namespace kv {
// Creates a module handle bound to a resource table (the host does this for
// every library it loads; tests do it for code they link directly).
HINSTANCE CreateModuleHandle(const KvResourceTable* resources, const std::string& path = {});
void DestroyModuleHandle(HINSTANCE h);
const KvResourceTable* ModuleResources(HINSTANCE h);
std::string ModulePath(HINSTANCE h);
}  // namespace kv

// Declares the module's resource table and its exported accessor.
#define KV_MODULE_RESOURCES(stringArray)                                                             \
  extern "C" __attribute__((visibility("default"))) const KvResourceTable* KvModuleResources() {  \
    static const KvResourceTable table{stringArray, int(sizeof(stringArray) / sizeof(stringArray[0]))}; \
    return &table;                                                                                   \
  }
