#include "host/mesh/adjacency.h"

#include <algorithm>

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
  // While the edges are made, each vertex chains the edges of which it is
  // the lower end, in creation order, in flat arrays: a large mesh costs no
  // allocation per vertex until the lists are filled, each at its size.
  std::vector<DWORD> head(size_t(nv), UNDEFINED), tail(size_t(nv), UNDEFINED), next;
  edges.reserve(size_t(m.getNumFaces()) * 3 / 2 + 3);
  next.reserve(edges.capacity());
  std::vector<DWORD> degree(size_t(nv), 0);
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const Face& fc = m.faces[size_t(f)];
    for (int k = 0; k < 3; ++k) {
      DWORD a = fc.v[k], b = fc.v[(k + 1) % 3];
      if (a >= nv || b >= nv || a == b) continue;
      const DWORD lo = std::min(a, b), hi = std::max(a, b);
      // The first edge on this pair still open to another face joins it.
      DWORD found = UNDEFINED;
      for (DWORD e = head[lo]; e != UNDEFINED; e = next[e]) {
        const MEdge& me = edges[e];
        if (std::max(me.v[0], me.v[1]) == hi && me.f[1] == UNDEFINED && me.f[0] != DWORD(f)) {
          found = e;
          break;
        }
      }
      if (found != UNDEFINED) {
        edges[found].f[1] = DWORD(f);
        continue;
      }
      MEdge me;
      me.v[0] = a;
      me.v[1] = b;
      me.f[0] = DWORD(f);
      const DWORD id = DWORD(edges.size());
      edges.push_back(me);
      next.push_back(UNDEFINED);
      if (tail[lo] == UNDEFINED) head[lo] = id;
      else next[tail[lo]] = id;
      tail[lo] = id;
      ++degree[a];
      ++degree[b];
    }
  }
  for (DWORD v = 0; v < nv; ++v) list[v].reserve(degree[v]);
  for (DWORD e = 0; e < DWORD(edges.size()); ++e) {
    list[edges[e].v[0]].push_back(e);
    list[edges[e].v[1]].push_back(e);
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
