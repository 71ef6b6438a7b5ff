// Splitting polygons into triangles, keeping map faces, flags and face data.
#include <vector>

#include "host/mnmath/mnmesh.h"
#include "host/mnmath/mnmesh_facedata.h"
#include "host/mnmath/pair_map.h"
#include "host/mnmath/polygon_triangulate.h"

void MNMesh::SplitFaceToTriangles(int ff, VertPairMap& memo) {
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
      if (cb != (ca + 1) % src.deg) memo.Insert(src.vtx[ca], src.vtx[cb], int(MN_EDGE_INVIS));
    }
  int first = FNum();
  for (int t = 1; t < k; ++t) f.Append(src);
  for (int t = 0; t < k; ++t) {
    MNFace& out = f[t == 0 ? ff : first + t - 1];
    out.SetDeg(3);
    for (int j = 0; j < 3; ++j) {
      out.vtx[j] = src.vtx[tris[size_t(3 * t + j)]];
      out.edg[j] = -1;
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
    fdata_->FacesCreated(first, k - 1);
    for (int t = first; t < first + k - 1; ++t) fdata_->FaceCopy(ff, t);
  }
  vlistsValid_ = false;
}

void MNMesh::TriangulateFace(int ff) {
  VertPairMap memo{size_t(ENum())};
  for (const MNEdge& ed : e)
    if (!ed.GetFlag(MN_DEAD)) memo.Set(ed.v1, ed.v2, int(ed.flags));
  SplitFaceToTriangles(ff, memo);
  RebuildEdges(memo);
}

void MNMesh::Triangulate() {
  VertPairMap memo{size_t(ENum())};
  for (const MNEdge& ed : e)
    if (!ed.GetFlag(MN_DEAD)) memo.Set(ed.v1, ed.v2, int(ed.flags));
  bool any = false;
  int nf = FNum();
  for (int i = 0; i < nf; ++i)
    if (!f[i].GetFlag(MN_DEAD) && f[i].deg > 3) {
      SplitFaceToTriangles(i, memo);
      any = true;
    }
  if (any || !GetFlag(MN_MESH_FILLED_IN)) RebuildEdges(memo);
}
