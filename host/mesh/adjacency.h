#pragma once
// Edge and face adjacency of a Mesh. Edges are made in face order, corner
// order; an edge joins the first two faces that use it (a third face on the
// same vertex pair starts another edge). Missing faces are UNDEFINED.
#include <cstddef>
#include <vector>

#include "host/mesh/face.h"

class Mesh;

struct MEdge {
  DWORD f[2] = {UNDEFINED, UNDEFINED};
  DWORD v[2] = {0, 0};
  // Visible when the edge is visible on either of its faces.
  bool Visible(const Face* faces) const;
  int EdgeIndex(const Face* faces, int side) const;  // corner on face f[side]
  DWORD OtherVert(DWORD vv) const { return v[0] == vv ? v[1] : v[0]; }
  DWORD OtherFace(DWORD ff) const { return f[0] == ff ? f[1] : f[0]; }
};

class AdjEdgeList {
 public:
  explicit AdjEdgeList(const Mesh& m);
  std::vector<std::vector<DWORD>> list;  // per vertex: its edges, in creation order
  std::vector<MEdge> edges;
  int nverts = 0;
  // The edge on vertices a and b, or UNDEFINED.
  DWORD FindEdge(DWORD a, DWORD b) const;
};

struct AdjFace {
  DWORD f[3] = {UNDEFINED, UNDEFINED, UNDEFINED};  // neighbour across edge k
};

class AdjFaceList {
 public:
  AdjFaceList(const Mesh& m, const AdjEdgeList& el);
  std::vector<AdjFace> list;
  AdjFace& operator[](int i) { return list[size_t(i)]; }
  const AdjFace& operator[](int i) const { return list[size_t(i)]; }
};
