#include "shatter/modifier/shatter_moddata.h"

namespace shatter {

ShatterModData::~ShatterModData() {
  // Tetrahedra hang in the cluster tree and on the lattice points: detach
  // them before the containers go.
  ClearTetrahedra(lattice.points, lattice.tetrahedra, lattice.edgeList, lattice.faceList, &clusters.root);
}

void InvalidateDamageStage(DamageStageData& d) {
  for (Interval* i : {&d.totalValidity, &d.innerValidity, &d.randomValidity, &d.bySizeValidity,
                      &d.scratchesValidity, &d.chunksValidity, &d.noiseValidity, &d.materialValidity,
                      &d.strValidity})
    *i = NEVER;
}

}  // namespace shatter
