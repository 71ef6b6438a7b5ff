#pragma once
// The class descriptor through which the host creates the cracks modifier.
#include "host/paramblk2/classdesc2.h"

namespace cracks {

class kvCracks_modClassDesc : public ClassDesc2 {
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

// The one descriptor, made on first use.
kvCracks_modClassDesc* GetCracksDesc();

}  // namespace cracks
