// Splitting polygons into triangles, keeping map faces, flags and face data.
#include <vector>

#include "host/mnmath/mnmesh.h"
#include "host/mnmath/pair_map.h"
#include "host/mnmath/polygon_triangulate.h"

// The first triangle takes slot ff and the rest are appended: a quad at index 7 of 10 faces
// becomes faces 7 and 10. Edges are not rebuilt here, so the caller must pass memo to RebuildEdges
// afterwards.
void MNMesh::SplitFaceToTriangles(int ff, VertPairMap& memo) {
  // A copy, because slot ff is overwritten and appending may move the face array.
  MNFace src = f[ff];
  if (src.GetFlag(MN_DEAD) || src.deg <= 3) return;
  std::vector<Point3> pts(size_t(src.deg));
  for (int c = 0; c < src.deg; ++c) pts[size_t(c)] = v[src.vtx[c]].p;
  std::vector<int> tris;
  TriangulatePolygon(pts.data(), src.deg, tris);
  int k = int(tris.size() / 3);
  for (int t = 0; t < k; ++t)
    for (int j = 0; j < 3; ++j) {
      int ca = tris[size_t(3 * t + j)], cb = tris[size_t(3 * t + (j + 1) % 3)];
      // Corners that do not follow each other form a new diagonal. In triangle 0, 2, 3 of a quad,
      // 0 to 2 is one, while 3 to 0 is an old side.
      if (cb != (ca + 1) % src.deg) memo.Insert(src.vtx[ca], src.vtx[cb], int(MN_EDGE_INVIS));
    }
  int first = FNum();
  for (int t = 1; t < k; ++t) f.Append(src);
  for (int t = 0; t < k; ++t) {
    MNFace& out = f[t == 0 ? ff : first + t - 1];
    out.SetDeg(3);
    for (int j = 0; j < 3; ++j) {
      int ca = tris[size_t(3 * t + j)], cb = tris[size_t(3 * t + (j + 1) % 3)];
      out.vtx[j] = src.vtx[ca];
      out.edg[j] = cb == (ca + 1) % src.deg && ca < src.edg.Count() ? src.edg[ca] : -1;
    }
  }
  for (auto& m : maps_) {
    if (m.GetFlag(MN_MAP_DEAD) || ff >= m.FNum()) continue;
    MNMapFace msrc = *m.F(ff);
    if (msrc.deg != src.deg) continue;
    if (m.FNum() < first) continue;
    m.setNumFaces(first + k - 1);
    for (int t = 0; t < k; ++t) {
      int tv[3];
      for (int j = 0; j < 3; ++j) tv[j] = msrc.tv[tris[size_t(3 * t + j)]];
      m.F(t == 0 ? ff : first + t - 1)->MakePoly(3, tv);
    }
  }
  for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) DefaultMapFaces(mp, first);
  if (k > 1) {
    faceData_.FacesCreated(ULONG(first), ULONG(k - 1));
    for (int t = first; t < first + k - 1; ++t) faceData_.FaceCopy(ULONG(ff), ULONG(t));
  }
  // The vertex lists still describe the undivided face.
  vlistsValid_ = false;
}

void MNMesh::TriangulateFace(int ff) {
  VertPairMap diagonals{16};
  SplitFaceToTriangles(ff, diagonals);
  RebuildEdges(&diagonals);
}

void MNMesh::Triangulate() {
  VertPairMap memo{64};
  bool any = false;
  // Fixed before splitting, since the appended faces are already triangles.
  int nf = FNum();
  for (int i = 0; i < nf; ++i)
    if (!f[i].GetFlag(MN_DEAD) && f[i].deg > 3) {
      SplitFaceToTriangles(i, memo);
      any = true;
    }
  // One rebuild serves all the splits.
  if (any || !GetFlag(MN_MESH_FILLED_IN)) RebuildEdges(&memo);
}
