// Projecting a mapping gizmo onto the polygon mesh's map channels.
#include "host/mesh/uvwmapper.h"
#include "host/mnmath/mnmesh.h"

void MNMesh::ApplyMapper(const UVWMapper& mapper, int channel, BOOL useSel) {
  if (channel < -NUM_HIDDENMAPS) return;
  if (!MapSupported(channel)) InitMap(channel);
  MNMap& m = *M(channel);
  // Has to come before the loop, which reads a map face for every mesh face.
  if (m.FNum() < FNum()) DefaultMapFaces(channel, m.FNum());
  for (int i = 0; i < FNum(); ++i) {
    const MNFace& fc = f[i];
    if (fc.GetFlag(MN_DEAD) || (useSel && !fc.GetFlag(MN_SEL))) continue;
    MNMapFace& mf = *m.F(i);
    // Corners are paired by slot, so a map face with another corner count is passed over and its
    // map vertices are not written through it.
    if (mf.deg != fc.deg) continue;
    Point3 n = GetFaceNormal(i, true);
    for (int c = 0; c < fc.deg; ++c) {
      int tv = mf.tv[c];
      if (tv >= 0 && tv < m.VNum()) m.V(tv) = mapper.MapPoint(v[fc.vtx[c]].p, n);
    }
  }
}
