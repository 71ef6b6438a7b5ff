#pragma once
// KV_Cache_Fns, the script interface every cache object carries as a mixin:
// its descriptor (built when the library loads) and the dispatch from
// function ids to the object's operations.
#include "host/script/fpinterface.h"
#include "host/win/wintypes.h"

namespace kvcache {

enum CacheFunction : FunctionID {
  kv_record = 0,
};

class kvCache_mxs : public FPMixinInterface {
 public:
  FPInterfaceDesc* GetDesc() override;
  // Records into fileName (".kvc" appended unless it ends in it), into the
  // object's file, or into a file chosen in the save dialog; no message box.
  virtual BOOL record(const MCHAR* fileName) = 0;

 protected:
  FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The descriptor (registered with the class by being built).
FPInterfaceDesc* GetCacheFnsDesc();

// The file a script's record writes: the name unchanged when it is longer
// than four characters and ends in ".kvc" in any letter case, otherwise the
// name with ".kvc" appended.
MSTR RecordFileName(const MSTR& name);

}  // namespace kvcache
