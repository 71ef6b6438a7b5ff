/*
 * Appends one batch of pieces to another: copied triangles have their vertex indices shifted past
 * the vertices already present, so 10 existing vertices turn index 2 into 12, while records and
 * map corners follow in the same order.
 */
#include "shatter/engine/fragment_pieces.h"

FragmentPieces& FragmentPieces::operator+=(const FragmentPieces& o) {
  const int32_t base = int32_t(verts.size());
  verts.insert(verts.end(), o.verts.begin(), o.verts.end());
  tris.reserve(tris.size() + o.tris.size());
  for (PieceTriangle t : o.tris) {
    for (int32_t& v : t.v) v += base;
    tris.push_back(t);
  }
  records.insert(records.end(), o.records.begin(), o.records.end());
  if (mapCorners.size() < o.mapCorners.size()) mapCorners.resize(o.mapCorners.size());
  for (size_t c = 0; c < o.mapCorners.size(); ++c)
    mapCorners[c].insert(mapCorners[c].end(), o.mapCorners[c].begin(), o.mapCorners[c].end());
  capFailures += o.capFailures;
  return *this;
}
