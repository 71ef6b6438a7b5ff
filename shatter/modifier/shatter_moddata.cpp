/*
 * Holds the teardown of a context's cache and the invalidation of its stages. Setting an interval
 * to NEVER marks that piece of work as out of date, while the cached data itself stays. Each
 * procedure also drops the results built on its piece, so a caller names only what changed.
 */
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

// Leaves the intervals of the single selection methods alone. After a noise change, noise, total,
// material and STR are NEVER, while random, by size, scratches, chunks and inner keep theirs.
void InvalidateDamTotal(ShatterModData& d) {
  d.damage.totalValidity = d.damage.materialValidity = d.damage.strValidity = NEVER;
}
void InvalidateDamInner(ShatterModData& d) {
  d.damage.innerValidity = NEVER;
  InvalidateDamTotal(d);
}
void InvalidateDamRandom(ShatterModData& d) {
  d.damage.randomValidity = NEVER;
  InvalidateDamTotal(d);
}
void InvalidateDamBySize(ShatterModData& d) {
  d.damage.bySizeValidity = NEVER;
  InvalidateDamTotal(d);
}
void InvalidateDamScratches(ShatterModData& d) {
  d.damage.scratchesValidity = NEVER;
  InvalidateDamTotal(d);
}
void InvalidateDamChunks(ShatterModData& d) {
  d.damage.chunksValidity = NEVER;
  InvalidateDamTotal(d);
}
void InvalidateDamNoise(ShatterModData& d) {
  d.damage.noiseValidity = NEVER;
  InvalidateDamTotal(d);
}
// Drops neither the selection nor the STR interval.
void InvalidateDamMaterial(ShatterModData& d) { d.damage.materialValidity = NEVER; }
void InvalidateDamSTR(ShatterModData& d) { d.damage.strValidity = NEVER; }

void InvalidateClClustering(ShatterModData& d) {
  ClusterStageData& c = d.clusters;
  c.clusteringValidity = c.colorValidity = c.materialValidity = c.strValidity = NEVER;
}
void InvalidateClSTR(ShatterModData& d) { d.clusters.strValidity = NEVER; }
void InvalidateClColor(ShatterModData& d) { d.clusters.colorValidity = NEVER; }
void InvalidateClMaterial(ShatterModData& d) { d.clusters.materialValidity = NEVER; }

// Copies the backup, which stays available for another restore. No interval changes here.
void ClRestoreDebris(ShatterModData& d) { d.clusters.workMesh = d.clusters.debrisBackupMesh; }

}  // namespace shatter
