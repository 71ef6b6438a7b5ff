#pragma once
// Triangle faces of the host's Mesh and of its map channels.
#include "host/win/wintypes.h"

using MtlID = WORD;

// Face flag word: edge visibility in bits 0-2 (edge k runs from corner k to
// corner k+1), the hidden bit, free bits the plug-ins use (bit 15 marks a new
// inner face), and the material id in the high 16 bits.
constexpr DWORD EDGE_A = 0x1;
constexpr DWORD EDGE_B = 0x2;
constexpr DWORD EDGE_C = 0x4;
constexpr DWORD EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;
constexpr DWORD FACE_HIDDEN = 0x8;  // value chosen by the stand-in
constexpr DWORD FACE_WORK = 0x10;   // scratch bit, never kept by an operation
constexpr DWORD FACE_MATID_SHIFT = 16;
constexpr DWORD FACE_MATID_MASK = 0xFFFF0000u;
constexpr DWORD UNDEFINED = 0xFFFFFFFFu;

struct Face {
  DWORD v[3] = {0, 0, 0};
  DWORD smGroup = 0;
  DWORD flags = EDGE_ALL;

  void setVerts(int a, int b, int c) { v[0] = DWORD(a); v[1] = DWORD(b); v[2] = DWORD(c); }
  void setVerts(const DWORD* vv) { v[0] = vv[0]; v[1] = vv[1]; v[2] = vv[2]; }
  DWORD getVert(int corner) const { return v[corner]; }
  DWORD* getAllVerts() { return v; }
  // The corner (0-2) at which vertex vert sits, or -1 when the face lacks it.
  int GetVertIndex(DWORD vert) const {
    for (int k = 0; k < 3; ++k) if (v[k] == vert) return k;
    return -1;
  }
  // The corner at which the edge from a to b (either way round) starts, or -1.
  int GetEdgeIndex(DWORD a, DWORD b) const {
    for (int k = 0; k < 3; ++k) {
      DWORD p = v[k], q = v[(k + 1) % 3];
      if ((p == a && q == b) || (p == b && q == a)) return k;
    }
    return -1;
  }

  void setEdgeVis(int edge, bool vis) { vis ? flags |= (EDGE_A << edge) : flags &= ~(EDGE_A << edge); }
  void setEdgeVisFlags(int va, int vb, int vc) { setEdgeVis(0, va); setEdgeVis(1, vb); setEdgeVis(2, vc); }
  DWORD getEdgeVis(int edge) const { return flags & (EDGE_A << edge); }

  MtlID getMatID() const { return MtlID(flags >> FACE_MATID_SHIFT); }
  void setMatID(MtlID id) { flags = (flags & ~FACE_MATID_MASK) | (DWORD(id) << FACE_MATID_SHIFT); }
  DWORD getSmGroup() const { return smGroup; }
  void setSmGroup(DWORD g) { smGroup = g; }

  void Hide() { flags |= FACE_HIDDEN; }
  void Show() { flags &= ~FACE_HIDDEN; }
  void SetHide(bool h) { h ? Hide() : Show(); }
  bool Hidden() const { return (flags & FACE_HIDDEN) != 0; }

  void SetFlag(DWORD f) { flags |= f; }
  void ClearFlag(DWORD f) { flags &= ~f; }
  bool GetFlag(DWORD f) const { return (flags & f) != 0; }

  bool operator==(const Face&) const = default;
};

// A face of a map channel: three indices into the channel's map vertices.
struct TVFace {
  DWORD t[3] = {0, 0, 0};
  TVFace() = default;
  TVFace(DWORD a, DWORD b, DWORD c) : t{a, b, c} {}
  void setTVerts(int a, int b, int c) { t[0] = DWORD(a); t[1] = DWORD(b); t[2] = DWORD(c); }
  void setTVerts(const DWORD* tt) { t[0] = tt[0]; t[1] = tt[1]; t[2] = tt[2]; }
  DWORD getTVert(int corner) const { return t[corner]; }
  DWORD* getAllTVerts() { return t; }
  bool operator==(const TVFace&) const = default;
};
