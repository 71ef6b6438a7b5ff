#include "host/mesh/adjacency.h"

#include "host/mesh/mesh.h"

bool MEdge::Visible(const Face* faces) const {
  for (int s = 0; s < 2; ++s) {
    int k = EdgeIndex(faces, s);
    if (k >= 0 && faces[f[s]].getEdgeVis(k)) return true;
  }
  return false;
}

int MEdge::EdgeIndex(const Face* faces, int side) const {
  return f[side] == UNDEFINED ? -1 : faces[f[side]].GetEdgeIndex(v[0], v[1]);
}

AdjEdgeList::AdjEdgeList(const Mesh& m) : list(size_t(m.getNumVerts())), nverts(m.getNumVerts()) {
  const DWORD nv = DWORD(nverts);
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const Face& fc = m.faces[size_t(f)];
    for (int k = 0; k < 3; ++k) {
      DWORD a = fc.v[k], b = fc.v[(k + 1) % 3];
      if (a >= nv || b >= nv || a == b) continue;
      DWORD found = UNDEFINED;
      for (DWORD e : list[a]) {
        const MEdge& me = edges[e];
        if (me.OtherVert(a) == b && me.f[1] == UNDEFINED && me.f[0] != DWORD(f)) { found = e; break; }
      }
      if (found != UNDEFINED) { edges[found].f[1] = DWORD(f); continue; }
      MEdge me;
      me.v[0] = a;
      me.v[1] = b;
      me.f[0] = DWORD(f);
      DWORD id = DWORD(edges.size());
      edges.push_back(me);
      list[a].push_back(id);
      list[b].push_back(id);
    }
  }
}

DWORD AdjEdgeList::FindEdge(DWORD a, DWORD b) const {
  if (a >= list.size()) return UNDEFINED;
  for (DWORD e : list[a])
    if (edges[e].OtherVert(a) == b) return e;
  return UNDEFINED;
}

AdjFaceList::AdjFaceList(const Mesh& m, const AdjEdgeList& el) : list(size_t(m.getNumFaces())) {
  const Face* faces = m.faces.data();
  for (const MEdge& e : el.edges) {
    if (e.f[0] == UNDEFINED || e.f[1] == UNDEFINED) continue;
    int k0 = e.EdgeIndex(faces, 0), k1 = e.EdgeIndex(faces, 1);
    if (k0 >= 0) list[e.f[0]].f[k0] = e.f[1];
    if (k1 >= 0) list[e.f[1]].f[k1] = e.f[0];
  }
}
