#pragma once
// The class descriptor through which the host creates cache objects.
#include "host/paramblk2/classdesc2.h"

namespace kvcache {

class kvCache_objClassDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return TRUE; }
  void* Create(BOOL loading = FALSE) override;
  const MCHAR* ClassName() override;
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
  Class_ID ClassID() override;
  const MCHAR* Category() override;
  const MCHAR* InternalName() override;
  HINSTANCE HInstance() override;
};

// The one descriptor, made on first use and destroyed at unload.
kvCache_objClassDesc* GetCacheClassDesc();

}  // namespace kvcache
