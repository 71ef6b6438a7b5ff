#pragma once
// The kvbp core interface: 54 published functions, dispatched by id to the
// world, body creation and the simulation step.
#include "host/script/fpinterface.h"

namespace kvbp {

inline const Interface_ID KVBP_INTERFACE_ID(0x02cd7640, 0x72161f35);
constexpr int kNumKvbpFunctions = 54;

class KVBulletStaticInterface : public FPInterfaceDesc {
 public:
  // Registers the interface with the host and appends its functions.
  KVBulletStaticInterface();
  ~KVBulletStaticInterface() override = default;

 protected:
  FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The host year the deliverable was built for (2013, 2014, 2015 or 2017).
int KvbpHostYear();

}  // namespace kvbp
