#include "host/win/resources.h"

#include <cwchar>

struct HINSTANCE__ {
  const KvResourceTable* resources;
  std::string path;
};

namespace kv {
HINSTANCE CreateModuleHandle(const KvResourceTable* resources, const std::string& path) {
  return new HINSTANCE__{resources, path};
}
void DestroyModuleHandle(HINSTANCE h) { delete h; }
const KvResourceTable* ModuleResources(HINSTANCE h) { return h ? h->resources : nullptr; }
std::string ModulePath(HINSTANCE h) { return h ? h->path : std::string(); }
}  // namespace kv

int LoadStringW(HINSTANCE h, UINT id, LPWSTR buf, int cch) {
  if (!h || !h->resources || !buf || cch < 0) return 0;
  const KvResourceTable& t = *h->resources;
  for (int i = 0; i < t.stringCount; ++i) {
    if (t.strings[i].id != id || !t.strings[i].text) continue;
    const wchar_t* text = t.strings[i].text;
    int len = int(std::wcslen(text));
    if (cch == 0) {
      *reinterpret_cast<const wchar_t**>(buf) = text;
      return len;
    }
    int n = len < cch - 1 ? len : cch - 1;
    std::wmemcpy(buf, text, size_t(n));
    buf[n] = 0;
    return n;
  }
  if (cch > 0) buf[0] = 0;
  return 0;
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }
