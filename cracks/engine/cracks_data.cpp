/*
 * Fills the per-context cache of face selection, centres and normals, and tells whether a mesh
 * still has the cached counts.
 */
#include "cracks/engine/cracks_data.h"

#include "host/mnmath/mnmesh.h"

namespace cracks {

// Compares counts only: a mesh whose vertices merely moved still matches, so validity has to cover
// that.
bool kvCracksData::CountsMatch(const MNMesh& m) const {
  return vertCount == m.VNum() && edgeCount == m.ENum() && faceCount == m.FNum();
}

void kvCracksData::Rebuild(const MNMesh& m) {
  vertCount = m.VNum();
  edgeCount = m.ENum();
  faceCount = m.FNum();
  faceSel.ClearAll();
  m.getFacesByFlag(faceSel, MN_SEL);
  centres.assign(size_t(faceCount), Point3());
  normals.assign(size_t(faceCount), Point3());
  for (int i = 0; i < faceCount; ++i) {
    if (!m.FaceUsable(i)) continue;
    centres[size_t(i)] = m.GetFaceCenter(i);
    normals[size_t(i)] = m.GetFaceNormal(i, true);
  }
  ++rebuilds;
}

}  // namespace cracks
