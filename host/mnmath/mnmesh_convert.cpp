// Conversion between the triangle mesh and the polygon mesh, both ways.
#include <vector>

#include "host/mesh/mesh.h"
#include "host/mnmath/mnmesh.h"
#include "host/mnmath/polygon_triangulate.h"

// Converts both ways between triangle and polygon meshes. On the way in, each triangle becomes a
// degree-3 face with the same index, edges are built from those faces, and only then are
// per-triangle edge visibility and selection gathered onto the shared edges. On the way out, live
// vertices are renumbered without gaps, polygons are cut into triangles, and one triangle list
// then drives the faces, edge flags, map faces and face data, so they all agree on the order.
MNMesh::MNMesh(const Mesh& from) : MNMesh() { SetFromTri(from); }

void MNMesh::SetFromTri(const Mesh& from) {
  ClearAndFree();
  int nv = from.getNumVerts(), nf = from.getNumFaces();
  v.SetCount(nv);
  for (int i = 0; i < nv; ++i) {
    v[i].p = from.verts[size_t(i)];
    if (from.vertSel[i]) v[i].SetFlag(MN_SEL);
  }
  f.SetCount(nf);
  for (int i = 0; i < nf; ++i) {
    const Face& tf = from.faces[size_t(i)];
    MNFace& fc = f[i];
    fc.SetDeg(3);
    for (int c = 0; c < 3; ++c) {
      fc.vtx[c] = int(tf.v[c]);
      // No edge exists yet; FillInMesh below replaces the -1 with real indices.
      fc.edg[c] = -1;
    }
    fc.material = tf.getMatID();
    fc.smGroup = tf.smGroup;
    if (from.faceSel[i]) fc.SetFlag(MN_SEL);
    if (tf.Hidden()) fc.SetFlag(MN_HIDDEN);
  }
  // Hidden channels have negative numbers, so the array holds NUM_HIDDENMAPS extra entries in
  // front of channel 0.
  maps_.assign(size_t(NUM_HIDDENMAPS + std::max(from.getNumMaps(), 0)), MNMap());
  for (int mp = -NUM_HIDDENMAPS; mp < from.getNumMaps(); ++mp) {
    if (!from.mapSupport(mp)) continue;
    const MeshMap& src = from.Map(mp);
    MNMap& dst = *M(mp);
    dst.ClearFlag(MN_MAP_DEAD);
    dst.v.vec().assign(src.tv.begin(), src.tv.end());
    dst.setNumFaces(nf);
    for (int i = 0; i < nf; ++i) {
      int tv[3] = {0, 0, 0};
      // Triangles past the end of the channel's own face list keep map vertex 0 at all three
      // corners.
      for (int c = 0; c < 3 && i < src.getNumFaces(); ++c) tv[c] = int(src.tf[size_t(i)].t[c]);
      dst.F(i)->MakePoly(3, tv);
    }
  }
  faceData_.CopyFrom(from.FaceData());
  FillInMesh();
  // Visibility and selection of edges, from the triangles that use them.
  std::vector<char> visible(size_t(ENum()), 0), selected(size_t(ENum()), 0);
  // Needs the edge indices from FillInMesh and relies on face i still being triangle i. Flags are
  // OR-ed, so an edge hidden in one triangle but shown in its neighbour ends up visible.
  for (int i = 0; i < nf; ++i) {
    const MNFace& fc = f[i];
    if (fc.GetFlag(MN_DEAD)) continue;
    const Face& tf = from.faces[size_t(i)];
    for (int c = 0; c < 3; ++c) {
      int x = fc.edg[c];
      if (x < 0) continue;
      visible[size_t(x)] |= tf.getEdgeVis(c) != 0;
      selected[size_t(x)] |= from.edgeSel[3 * i + c];
    }
  }
  for (int x = 0; x < ENum(); ++x) {
    e[x].SetFlag(MN_EDGE_INVIS, !visible[size_t(x)]);
    if (selected[size_t(x)]) e[x].SetFlag(MN_SEL);
  }
}

namespace {

struct TriOut {
  int face;     // source polygon
  int corner[3];
};

}  // namespace

void MNMesh::OutToTri(Mesh& out) const {
  std::vector<int> vmap(size_t(VNum()), -1);
  int nv = 0;
  // Dead vertices keep -1. FaceUsable admits only faces on live vertices, so no output corner ever
  // reads that -1.
  for (int i = 0; i < VNum(); ++i)
    if (!v[i].GetFlag(MN_DEAD)) vmap[size_t(i)] = nv++;
  // First triangle of every live face in face order, then the others.
  std::vector<TriOut> first, extra;
  std::vector<int> tris;
  std::vector<Point3> pts;
  BitArray dead(FNum());
  for (int i = 0; i < FNum(); ++i) {
    const MNFace& fc = f[i];
    if (!FaceUsable(i)) { dead.Set(i); continue; }
    pts.resize(size_t(fc.deg));
    for (int c = 0; c < fc.deg; ++c) pts[size_t(c)] = v[fc.vtx[c]].p;
    TriangulatePolygon(pts.data(), fc.deg, tris);
    // The triangles hold corner positions within the polygon, not vertex indices, so they can also
    // look up edges and map vertices. With a quad as face 0 and a triangle as face 1, the output
    // is quad, triangle, then the quad's second half.
    for (size_t t = 0; t < tris.size(); t += 3)
      (t == 0 ? first : extra).push_back({i, {tris[t], tris[t + 1], tris[t + 2]}});
  }
  std::vector<TriOut> all(first);
  all.insert(all.end(), extra.begin(), extra.end());
  int nt = int(all.size());

  out.setNumVerts(nv);
  out.setNumFaces(nt);
  out.vertSel.SetSize(nv);
  out.faceSel.SetSize(nt);
  out.edgeSel.SetSize(3 * nt);
  for (int i = 0; i < VNum(); ++i) {
    if (vmap[size_t(i)] < 0) continue;
    out.verts[size_t(vmap[size_t(i)])] = v[i].p;
    if (v[i].GetFlag(MN_SEL)) out.vertSel.Set(vmap[size_t(i)]);
  }
  for (int t = 0; t < nt; ++t) {
    const TriOut& tr = all[size_t(t)];
    const MNFace& fc = f[tr.face];
    Face& tf = out.faces[size_t(t)];
    tf = Face();
    for (int c = 0; c < 3; ++c) {
      int a = tr.corner[c], b = tr.corner[(c + 1) % 3];
      tf.v[c] = DWORD(vmap[size_t(fc.vtx[a])]);
      // In a quad cut into 0,1,2 and 0,2,3, the run 2 to 0 is a diagonal since (2+1)%4 is 3, while
      // 3 to 0 is a side since (3+1)%4 is 0.
      bool side = b == (a + 1) % fc.deg;  // a side of the polygon, not a diagonal
      int x = side && a < fc.edg.Count() ? fc.edg[a] : -1;
      if (x >= ENum()) x = -1;
      // A side without a valid edge index counts as visible; a diagonal never does.
      tf.setEdgeVis(c, side && (x < 0 || !e[x].GetFlag(MN_EDGE_INVIS)));
      if (side && x >= 0 && e[x].GetFlag(MN_SEL)) out.edgeSel.Set(3 * t + c);
    }
    tf.setMatID(fc.material);
    tf.smGroup = fc.smGroup;
    tf.SetHide(fc.GetFlag(MN_HIDDEN));
    if (fc.GetFlag(MN_SEL)) out.faceSel.Set(t);
  }
  out.setNumMaps(std::max(MNum(), 2), false);
  for (int mp = -NUM_HIDDENMAPS; mp < out.getNumMaps(); ++mp) {
    if (!MapSupported(mp)) {
      if (out.mapSupport(mp)) out.setMapSupport(mp, false);
      continue;
    }
    const MNMap& src = *M(mp);
    out.setMapSupport(mp, true);
    MeshMap& dst = out.Map(mp);
    dst.tv.assign(src.v.begin(), src.v.end());
    dst.tf.assign(size_t(nt), TVFace());
    // Corners without a valid map vertex (a channel the caller left short)
    // share one map vertex at the origin rather than pointing nowhere.
    DWORD origin = UNDEFINED;
    // The origin vertex is appended on first need, so a channel gains at most one and a complete
    // channel gains none.
    auto fallback = [&]() {
      if (origin == UNDEFINED) { origin = DWORD(dst.tv.size()); dst.tv.emplace_back(0.f, 0.f, 0.f); }
      return origin;
    };
    for (int t = 0; t < nt; ++t) {
      const TriOut& tr = all[size_t(t)];
      const MNMapFace* mf = tr.face < src.FNum() ? src.F(tr.face) : nullptr;
      for (int c = 0; c < 3; ++c) {
        int k = tr.corner[c];
        bool ok = mf && k < mf->deg && mf->tv[k] >= 0 && mf->tv[k] < src.VNum();
        dst.tf[size_t(t)].t[c] = ok ? DWORD(mf->tv[k]) : fallback();
      }
    }
  }
  // Face records: one per live face in order, then copies for the extras.
  FaceDataMgr& fd = out.FaceData();
  // The order matters: the copied records still follow polygon numbering, and deleting the dead
  // ones leaves one per first triangle, so the extras can be added right behind them.
  fd.CopyFrom(faceData_);
  if (dead.AnyBitSet()) fd.FacesDeleted(dead);
  if (!extra.empty()) {
    std::vector<int> liveIndex(size_t(FNum()), -1);
    int n = 0;
    // Copy sources must be numbered as after the deletion: if face 0 is dead, face 1 has its
    // record at 0.
    for (int i = 0; i < FNum(); ++i)
      if (!dead[i]) liveIndex[size_t(i)] = n++;
    fd.FacesCreated(ULONG(first.size()), ULONG(extra.size()));
    for (size_t k = 0; k < extra.size(); ++k)
      fd.FaceCopy(ULONG(liveIndex[size_t(extra[k].face)]), ULONG(first.size() + k));
  }
  out.InvalidateGeomCache();
  out.InvalidateTopologyCache();
}
