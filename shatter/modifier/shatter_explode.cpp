/*
 * Prepares the pieces of an explode: which faces a cluster owns, the selection they keep, a
 * centred pivot and a random colour. Faces reach their cluster through the tetrahedron index in
 * the face data channel, and a face without a record joins no piece.
 */
#include "shatter/modifier/shatter_explode.h"

#include <algorithm>

#include "host/win/crt.h"
#include "shatter/damage/cluster.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/mesh_finish.h"

namespace shatter {

std::vector<BitArray> PieceFaceSets(const Mesh& mesh, const FaceDataChanel& channel, const TetrahedronVector& tets,
                                    const Cluster& c, bool byElements) {
  const int faces = mesh.getNumFaces();
  const size_t records = std::min<size_t>(channel.Count(), size_t(faces));
  std::vector<BitArray> out;
  if (!byElements) {
    BitArray set(faces);
    for (size_t f = 0; f < records; ++f) {
      const uint32_t tet = channel.Records()[f].tetrahedron;
      if (tet < tets.size() && tets[tet].IsInCluster(&c)) set.Set(int(f));
    }
    out.push_back(std::move(set));
    return out;
  }
  for (const ClusterComponent& part : ClusterComponents(c, tets.size())) {
    BitArray set(faces);
    for (size_t f = 0; f < records; ++f) {
      const uint32_t tet = channel.Records()[f].tetrahedron;
      if (part.members[int(tet)]) set.Set(int(f));  // out of range reads as not a member
    }
    out.push_back(std::move(set));
  }
  return out;
}

// Assumes the piece keeps its faces in source order: a set of faces 2, 5 and 9 fills piece faces
// 0, 1 and 2.
BitArray PieceSelection(const Mesh& from, const BitArray& set, int pieceFaces) {
  BitArray sel(pieceFaces);
  int k = 0;
  for (int f = 0; f < from.getNumFaces() && k < pieceFaces; ++f) {
    if (!set[f]) continue;
    sel.Set(k, from.faceSel[f]);
    ++k;
  }
  return sel;
}

// Vertices move by -c and the matrix adds c back first, so the piece stays where it was in the
// world.
Matrix3 CentrePiece(Mesh& piece, const Matrix3& objectTM) {
  const Box3 box = piece.getBoundingBox();
  const Point3 c = box.IsEmpty() ? Point3(0, 0, 0) : (box.pmin + box.pmax) * 0.5f;
  for (Point3& v : piece.verts) v -= c;
  piece.InvalidateGeomCache();
  return TransMatrix(c) * objectTM;
}

DWORD RandomWireColor() {
  DWORD channel[3];  // b, g, r in draw order
  // Rounds to the nearest step: a draw of 0 gives 0 and 32767 gives 255.
  for (DWORD& v : channel) v = DWORD(int(double(crt_rand()) * (1.0 / 32767.0) * 255.0 + 0.5) & 0xFF);
  return channel[2] | (channel[1] << 8) | (channel[0] << 16);
}

}  // namespace shatter
