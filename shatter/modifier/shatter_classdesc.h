#pragma once
// The class descriptor through which the host creates the shatter modifier.
#include "host/paramblk2/classdesc2.h"

namespace shatter {

class KestrovShatterClassDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return TRUE; }
  void* Create(BOOL loading = FALSE) override;
  const MCHAR* ClassName() override;
  SClass_ID SuperClassID() override;
  Class_ID ClassID() override;
  const MCHAR* Category() override;
  const MCHAR* InternalName() override;
  HINSTANCE HInstance() override;
};

// The one descriptor, made on first use and destroyed at unload.
KestrovShatterClassDesc* GetKestrovShatterDesc();

}  // namespace shatter
