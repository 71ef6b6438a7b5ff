#pragma once
// Map channels of the polygon mesh: map vertices (UVW) and one map face per
// mesh face, whose corner i carries the map vertex of the face's corner i.
// Channels below 0 are the host's hidden ones (-2 alpha, -1 illumination),
// numbered as in the triangle mesh.
#include "host/geom/point.h"
#include "host/mesh/meshmap.h"
#include "host/mnmath/index_list.h"
#include "host/util/tab.h"
#include "host/win/wintypes.h"

constexpr DWORD MN_MAP_DEAD = 1u << 1;

struct MNMapFace {
  int deg = 0;
  MNIndexList tv;
  void SetSize(int d) { deg = d; tv.SetCount(d); }
  // Inserts num corners at position pos, copies of the corner before them
  // (or of corner 0 when pos is 0); an empty face gets corners of map vertex 0.
  void Insert(int pos, int num = 1);
  void Delete(int pos, int num = 1);
  void MakePoly(int d, const int* list) { SetSize(d); for (int i = 0; i < d; ++i) tv[i] = list[i]; }
  int& operator[](int i) { return tv[i]; }
  int operator[](int i) const { return tv[i]; }
};

class MNMap {
 public:
  int VNum() const { return v.Count(); }
  int FNum() const { return f.Count(); }
  void setNumVerts(int n) { v.SetCount(n); }
  void setNumFaces(int n) { f.SetCount(n); }
  UVVert& V(int i) { return v[i]; }
  const UVVert& V(int i) const { return v[i]; }
  MNMapFace* F(int i) { return &f[i]; }
  const MNMapFace* F(int i) const { return &f[i]; }
  int NewVert(const UVVert& p) { return v.Append(p); }
  bool GetFlag(DWORD fl) const { return (flags & fl) != 0; }
  void SetFlag(DWORD fl, bool on = true) { on ? flags |= fl : flags &= ~fl; }
  void ClearFlag(DWORD fl) { flags &= ~fl; }
  void ClearAndFree() { v.ZeroCount(); f.ZeroCount(); }

  Tab<UVVert> v;
  Tab<MNMapFace> f;
  DWORD flags = MN_MAP_DEAD;
};
