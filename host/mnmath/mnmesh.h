#pragma once
// The host's polygon mesh with full topology: vertices, edges (two ends, a
// face on each side) and faces (ordered vertex and edge lists, flags,
// material, smoothing). Edge i of a face joins vtx[i] and vtx[(i+1)%deg], so
// f1 of an edge runs v1 -> v2 and f2 (when present) runs v2 -> v1.
// Dead components (MN_DEAD) stay in the arrays until CollapseDeadStructs and
// are skipped by every operation.
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/baseinterface.h"
#include "host/geom/point.h"
#include "host/mesh/face.h"
#include "host/mesh/facedata.h"
#include "host/mnmath/index_list.h"
#include "host/mnmath/mnmap.h"
#include "host/util/bitarray.h"
#include "host/util/tab.h"
#include "host/win/wintypes.h"

// Component flags shared by vertices, edges and faces.
constexpr DWORD MN_SEL = 1u << 0;
constexpr DWORD MN_DEAD = 1u << 1;
constexpr DWORD MN_TARG = 1u << 2;
constexpr DWORD MN_HIDDEN = 1u << 4;
// Edge-only: the edge is not drawn (an inner diagonal of a polygon).
constexpr DWORD MN_EDGE_INVIS = 1u << 8;
// First of the bits left to plug-ins on every component.
constexpr DWORD MN_USER = 1u << 24;
// Mesh flag: the edge table matches the faces.
constexpr DWORD MN_MESH_FILLED_IN = 1u << 14;

// Selection levels of the flag and border calls.
constexpr int MNM_SL_OBJECT = 0;
constexpr int MNM_SL_VERTEX = 1;
constexpr int MNM_SL_EDGE = 2;
constexpr int MNM_SL_FACE = 3;

struct MNFlagged {
  DWORD flags = 0;
  void SetFlag(DWORD f, bool on = true) { on ? flags |= f : flags &= ~f; }
  void ClearFlag(DWORD f) { flags &= ~f; }
  bool GetFlag(DWORD f) const { return (flags & f) != 0; }
  DWORD ExportFlags() const { return flags; }
  void ImportFlags(DWORD f) { flags = f; }
};

struct MNVert : MNFlagged {
  Point3 p;
};

struct MNEdge : MNFlagged {
  int v1 = -1, v2 = -1, f1 = -1, f2 = -1;
  int OtherVert(int v) const { return v == v1 ? v2 : v1; }
  int OtherFace(int f) const { return f == f1 ? f2 : f1; }
  bool Uses(int v) const { return v == v1 || v == v2; }
};

struct MNFace : MNFlagged {
  int deg = 0;
  MNIndexList vtx;  // deg vertex indices, counter-clockwise seen from outside
  MNIndexList edg;  // deg edge indices, edg[i] joins vtx[i] and vtx[i+1]
  MtlID material = 0;
  DWORD smGroup = 0;
  void SetDeg(int d) { deg = d; vtx.SetCount(d); edg.SetCount(d); }
  // Position of vertex v in this face, or -1.
  int VertIndex(int v) const;
  void SetAlloc(int d) { vtx.Resize(d); edg.Resize(d); }
  MtlID GetMatID() const { return material; }
  void SetMatID(MtlID m) { material = m; }
};

// Ordered open-border loops, each a list of edge indices where every edge's
// v2 is the next edge's v1 (the border runs along its faces' winding).
class MNMeshBorder {
 public:
  int Num() const { return int(loops_.size()); }
  Tab<int>* Loop(int i) { return &loops_[size_t(i)]; }
  const Tab<int>* Loop(int i) const { return &loops_[size_t(i)]; }
  void Clear() { loops_.clear(); }
  void Append(Tab<int> loop) { loops_.push_back(std::move(loop)); }

 private:
  std::vector<Tab<int>> loops_;
};

class Mesh;
class UVWMapper;
class VertPairMap;

// Face data channels (FaceDataMgr, reached through GetInterface with
// FACEDATAMGR_INTERFACE) are told of every face this mesh creates, deletes,
// copies or appends, in the conversions both ways too.
class MNMesh : public InterfaceServer {
 public:
  MNMesh();
  // Every triangle of the mesh becomes a face; vertex and face selections
  // become MN_SEL, hidden faces MN_HIDDEN, an edge invisible in all its
  // triangles MN_EDGE_INVIS. Map channels and face data channels come along.
  explicit MNMesh(const Mesh& from);
  MNMesh(const MNMesh& from) = default;
  MNMesh& operator=(const MNMesh& from) = default;
  ~MNMesh() override = default;

  BaseInterface* GetInterface(Interface_ID id) override;
  FaceDataMgr& FaceData() { return faceData_; }
  const FaceDataMgr& FaceData() const { return faceData_; }

  // Replaces this mesh by the triangles of from (see the constructor).
  void SetFromTri(const Mesh& from);
  // Writes the live part into a triangle mesh: polygons are triangulated
  // (diagonals invisible, the first triangle of face i is triangle i's
  // position among live faces, further triangles follow all of those), dead
  // components are left out, and maps and face data follow.
  void OutToTri(Mesh& out) const;
  // Writes the mapper's coordinates into the map vertices the corners of
  // every face (only faces with MN_SEL when useSel) use, in place; a channel
  // that is off is first turned on with one map vertex per vertex. Box
  // mapping picks the side by the face's normal.
  void ApplyMapper(const UVWMapper& mapper, int channel = 1, BOOL useSel = FALSE);
  // This stand-in keeps no specified normals on polygon meshes: nothing to clear.
  void ClearSpecifiedNormals() {}

  // --- sizes and access ---------------------------------------------------
  int VNum() const { return v.Count(); }
  int ENum() const { return e.Count(); }
  int FNum() const { return f.Count(); }
  MNVert* V(int i) { return &v[i]; }
  const MNVert* V(int i) const { return &v[i]; }
  MNEdge* E(int i) { return &e[i]; }
  const MNEdge* E(int i) const { return &e[i]; }
  MNFace* F(int i) { return &f[i]; }
  const MNFace* F(int i) const { return &f[i]; }
  Point3& P(int i) { return v[i].p; }
  const Point3& P(int i) const { return v[i].p; }
  // Resizing keeps the leading components; new ones are empty, and new faces
  // get edges at the next FillInMesh (the topology calls run it when due).
  // Face data channels are told of every face added or removed.
  void setNumVerts(int n);
  void setNumFaces(int n);
  void setNumEdges(int n) { e.SetCount(n); }
  int NewVert(const Point3& p);
  void ClearAndFree();

  // --- map channels (-NUM_HIDDENMAPS .. MNum()-1) ---------------------------
  int MNum() const { return int(maps_.size()) - NUM_HIDDENMAPS; }
  // Channels added here are on, with no map vertices or faces until the
  // caller gives them some (the host's choice for this stand-in); channels
  // at and above n go.
  void SetMapNum(int n);
  MNMap* M(int mp);
  const MNMap* M(int mp) const;
  // Turns a channel on (with one map vertex per mesh vertex, faces copying
  // the vertex lists) or off.
  void InitMap(int mp);
  void ClearMap(int mp);
  bool MapSupported(int mp) const;

  // --- building -----------------------------------------------------------
  // Appends a triangle without topology; FillInMesh builds the edges.
  int AddTri(int a, int b, int c, DWORD flags = 0, MtlID mat = 0, DWORD smGroup = 0);
  // Rebuilds edges and vertex lists from the faces. Edge flags of surviving
  // vertex pairs are kept. An edge used by a third face gets a second edge.
  void FillInMesh();
  bool GetFlag(DWORD fl) const { return (flags_ & fl) != 0; }
  void SetFlag(DWORD fl, bool on = true) { on ? flags_ |= fl : flags_ &= ~fl; }
  void ClearFlag(DWORD fl) { flags_ &= ~fl; }
  // Makes a face on existing vertices, joining existing open edges that run
  // the other way. Refuses (returns -1) fewer than 3 vertices, a bad index,
  // a repeated neighbour, an edge already between two faces, or an edge run
  // in the same direction as its existing face (bad orientation).
  int CreateFace(int degg, const int* vv);
  // Drops the vertex-edge and vertex-face lists; the next call that needs
  // them rebuilds them. The edge table stays unless full is set and the
  // faces no longer agree with it, in which case FillInMesh runs.
  void InvalidateTopoCache(bool full = true);
  void InvalidateGeomCache() {}
  const Tab<int>& vedg(int vi);
  const Tab<int>& vfac(int vi);
  // Cleans the mesh for the modifier pipeline: dead structures collapsed and
  // topology filled in.
  void PrepForPipeline();

  // --- flags --------------------------------------------------------------
  void ClearVFlags(DWORD fl);
  void ClearEFlags(DWORD fl);
  void ClearFFlags(DWORD fl);
  // Sets flTo on (or clears it from) every component of level slTo whose
  // neighbours of level slFrom carry flFrom: any of them, or all of them
  // when ampersand is set. Same level: copies. Returns the count changed.
  int PropegateComponentFlags(int slTo, DWORD flTo, int slFrom, DWORD flFrom,
                              bool ampersand = false, bool set = true);
  bool getFacesByFlag(BitArray& fset, DWORD fl, DWORD fmask = 0) const;
  bool getVerticesByFlag(BitArray& vset, DWORD fl, DWORD fmask = 0) const;
  bool getEdgesByFlag(BitArray& eset, DWORD fl, DWORD fmask = 0) const;
  void SetEdgeVis(int ee, bool vis = true);
  bool GetEdgeVis(int ee) const { return !e[ee].GetFlag(MN_EDGE_INVIS); }

  // --- geometry -----------------------------------------------------------
  Point3 GetFaceCenter(int ff) const;
  // Unnormalised: the Newell sum, twice the area for a planar polygon.
  Point3 GetFaceNormal(int ff, bool nrmlz = false) const;
  float FaceArea(int ff) const { return GetFaceNormal(ff).Length() * 0.5f; }

  // --- editing ------------------------------------------------------------
  // Removes the side N·X < offset (remove) and/or splits the mesh along the
  // plane (split: the two sides no longer share vertices). Vertices within
  // tol of the plane count as on it. New vertices on the cut, and existing
  // vertices left on it, get flag MN_SEL. With allFaces off only faces
  // carrying fflag are cut; the others just receive the cut vertices on
  // their edges. Returns whether anything was cut or removed.
  bool Slice(const Point3& N, float offset, float tol, bool split, bool remove,
             bool allFaces = true, DWORD fflag = MN_SEL);
  // Kills faces carrying fl, then the edges and vertices no live face uses.
  bool DeleteFlaggedFaces(DWORD fl);
  void CollapseDeadVerts();
  void CollapseDeadEdges();
  void CollapseDeadFaces();
  void CollapseDeadStructs();
  // Appends another mesh: components, map channels (a channel one side lacks
  // gets default map faces there) and face data.
  MNMesh& operator+=(const MNMesh& from);

  // --- borders and welding ------------------------------------------------
  // Open edges (no second face) form the border; at MNM_SL_EDGE loops start
  // only from open edges carrying fl but follow the border wherever it goes,
  // so a loop may hold unflagged edges for the caller to judge. Each loop is ordered (see MNMeshBorder);
  // a vertex shared by two loops is passed through its own face fan, so
  // pinched borders split into separate loops.
  void GetBorder(MNMeshBorder& brd, int selLevel = MNM_SL_OBJECT, DWORD fl = MN_SEL);
  // Caps every closed border loop with one polygon; returns the number made.
  int FillInBorders(MNMeshBorder* b = nullptr);
  // Joins open edges carrying fl to open edges with the same two vertices in
  // the opposite direction. Returns whether any were joined.
  bool WeldOpposingEdges(DWORD fl);
  // Merges border vertices carrying fl that lie within thresh of each other
  // (clusters grow from the lowest index) and rebuilds topology. Faces left
  // degenerate are removed. A vertex at infinity or NaN is at no distance
  // from any other and is never merged. Returns whether anything changed.
  bool WeldBorderVerts(float thresh, DWORD fl = MN_SEL);

  // --- polygons -----------------------------------------------------------
  // Splits every face of more than three vertices into triangles (ear
  // clipping in the face's plane); map faces follow, diagonals are
  // invisible and face data records are copied to the new faces.
  void Triangulate();
  void TriangulateFace(int ff);
  // Removes vertex vv, merging the faces around it into one polygon. Returns
  // false (and changes nothing) when the faces do not form one fan.
  bool RemoveVertex(int vv);
  // Merges the faces on each side of every hidden edge (MN_EDGE_INVIS)
  // into one polygon, as the host does turning a triangle mesh into a
  // polygon mesh: only faces of one material that share no vertex but the
  // edge's two ends merge, so every polygon stays simple. Map faces merge
  // alike; the merged face keeps the first face's flags and face data.
  // Dead structures are collapsed afterwards.
  void MakePolyMesh();
  // Removes vertices with exactly two edges that lie on the straight line
  // between their neighbours; returns whether any were removed.
  bool EliminateCollinearVerts();
  // Drops map vertices no map face uses, renumbering the map faces.
  void EliminateIsoMapVerts();
  void EliminateIsoMapVerts(int mp);

  // Checks the invariants the other calls rely on; returns a description of
  // the first problem, or an empty string. Meant for tests and debugging.
  std::string CheckTopology() const;

  // A face every call may follow: live, of degree 3 or more, its corners on
  // live vertices of this mesh. The others (dead, or damaged by a caller:
  // a corner out of range or on a dead vertex) are skipped everywhere and
  // die at the next FillInMesh or CollapseDeadStructs.
  bool FaceUsable(int ff) const;
  // A live edge whose ends are vertices of this mesh.
  bool EdgeUsable(int ee) const;

  Tab<MNVert> v;
  Tab<MNEdge> e;
  Tab<MNFace> f;

 private:
  friend struct MNSlicer;
  void BuildVertLists();
  // Faces added without topology (AddTri, setNumFaces) get their edges now.
  void EnsureFilledIn();
  // Edge flags come from memo where it has the pair, else from the edge the
  // face side listed before when it joins the same two vertices.
  void RebuildEdges(const VertPairMap* memo);
  // Replaces face ff by triangles (the first keeps index ff, the others are
  // appended); diagonals are entered in memo as invisible. No topology update.
  void SplitFaceToTriangles(int ff, VertPairMap& memo);
  int FindEdge(int a, int b) const;  // uses vertex-edge lists
  int NewEdge(int a, int b, int face);
  void KillUnusedEdgesAndVerts();
  void DefaultMapFaces(int mp, int from);

  std::vector<MNMap> maps_;
  std::vector<Tab<int>> vedg_, vfac_;
  bool vlistsValid_ = false;
  DWORD flags_ = 0;
  FaceDataMgr faceData_;
};
