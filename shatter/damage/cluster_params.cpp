#include "shatter/damage/cluster_params.h"

void ClusterParams::Reset() {
  count = 0;
  bias = -2.0f;
  seed = -1;
  useDamage = false;
  gizmoTM = Matrix3();
}

void ClusterParams::CopyBase(const ClusterParams& o) {
  count = o.count;
  bias = o.bias;
  seed = o.seed;
  centre = o.centre;
  gizmoTM = o.gizmoTM;
  useDamage = o.useDamage;
}

std::unique_ptr<ClusterParams> CreateClusterParams(int32_t method) {
  switch (method) {
    default: return nullptr;  // each clustering method's settings class adds its case
  }
}
