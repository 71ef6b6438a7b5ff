#pragma once
// The class descriptor through which the host creates bombs.
#include "host/paramblk2/classdesc2.h"

namespace bomb {

class KVBombObjClassDesc : public ClassDesc2 {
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
KVBombObjClassDesc* GetBombDesc();

}  // namespace bomb
