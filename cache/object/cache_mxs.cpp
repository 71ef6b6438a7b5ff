#include "cache/object/cache_mxs.h"

#include <cwctype>

#include "cache/object/cache_classdesc.h"
#include "cache/object/cache_ids.h"

namespace kvcache {
namespace {

class CacheFnsDesc : public FPInterfaceDesc {
 public:
  CacheFnsDesc() : FPInterfaceDesc(kCacheFnsID, L"KV_Cache_Fns", 0, GetCacheClassDesc(), FP_MIXIN) {
    AppendFunction(kv_record, L"record", 0, TYPE_BOOL, 0, 1, L"fileName", 0, TYPE_FILENAME);
    SetKeyArgDefault(kv_record, 0, FPValue());
  }
};

}  // namespace

FPInterfaceDesc* GetCacheFnsDesc() {
  static CacheFnsDesc desc;
  return &desc;
}

// Built by the library's static initialisers, after the block descriptor.
[[maybe_unused]] FPInterfaceDesc* const g_cacheFns = GetCacheFnsDesc();

FPInterfaceDesc* kvCache_mxs::GetDesc() { return GetCacheFnsDesc(); }

FPStatus kvCache_mxs::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
  switch (fid) {
    case kv_record: {
      const FPValue none;
      const FPValue& name = p ? p->Param(0) : none;
      const bool given = (name.type == TYPE_FILENAME || name.type == TYPE_STRING) && !name.s.isNull();
      result.Load(TYPE_BOOL, record(given ? name.s.data() : nullptr) != FALSE);
      return FPS_OK;
    }
    default: return FPS_NO_SUCH_FUNCTION;
  }
}

MSTR RecordFileName(const MSTR& name) {
  const std::wstring& s = name.str();
  if (s.size() > 4) {
    std::wstring tail = s.substr(s.size() - 4);
    for (wchar_t& c : tail) c = wchar_t(std::towlower(wint_t(c)));
    if (tail == L".kvc") return name;
  }
  return MSTR(s + L".kvc");
}

}  // namespace kvcache
