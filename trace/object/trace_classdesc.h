#pragma once
// The class descriptor through which the host creates trace objects.
#include "host/paramblk2/classdesc2.h"

namespace trace {

class kvTrace_objClassDesc : public ClassDesc2 {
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
kvTrace_objClassDesc* GetTraceDesc();

}  // namespace trace
