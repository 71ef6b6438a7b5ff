#pragma once
// The host's triangle mesh: vertices, faces, selections, map channels, vertex
// data channels, specified normals and face data channels, kept in step by
// every operation. Reads are safe from many threads at once; writes are not.
#include <memory>
#include <mutex>
#include <vector>

#include "host/core/baseinterface.h"
#include "host/geom/box3.h"
#include "host/geom/matrix3.h"
#include "host/geom/point.h"
#include "host/geom/ray.h"
#include "host/mesh/face.h"
#include "host/mesh/facedata.h"
#include "host/mesh/meshmap.h"
#include "host/mesh/specified_normals.h"
#include "host/util/bitarray.h"

class AdjFaceList;
class MeshRayBVH;
class GraphicsWindow;
class Material;
struct HitRegion;
struct RECT;

// Components of Mesh::render.
constexpr int COMP_TRANSFORM = 0x0001;
constexpr int COMP_HITTEST = 0x0002;
constexpr int COMP_OBJSELECTED = 0x0004;
constexpr int COMP_OBJFROZEN = 0x0008;
constexpr int COMP_ALL = 0x01ff;

// Selection levels (Mesh::selLevel).
constexpr DWORD MESH_OBJECT = 1 << 0;
constexpr DWORD MESH_VERTEX = 1 << 1;
constexpr DWORD MESH_FACE = 1 << 2;
constexpr DWORD MESH_EDGE = 1 << 3;

// Display flags (Mesh::dispFlags).
constexpr DWORD DISP_VERTTICKS = 1 << 0;
constexpr DWORD DISP_SELVERTS = 1 << 10;
constexpr DWORD DISP_SELFACES = 1 << 11;
constexpr DWORD DISP_SELEDGES = 1 << 12;
constexpr DWORD DISP_SELPOLYS = 1 << 13;

// Vertex data channels. Channel 0 holds the soft-selection weights.
constexpr int VDATA_SELECT = 0;
constexpr int VDATA_WEIGHT = 1;
constexpr int VDATA_ALPHA = 2;
constexpr int MAX_VERTDATA = 100;

// Mapping types of ApplyUVWMap and UVWMapper.
constexpr int MAP_PLANAR = 0;
constexpr int MAP_CYLINDRICAL = 1;
constexpr int MAP_SPHERICAL = 2;
constexpr int MAP_BALL = 3;
constexpr int MAP_BOX = 4;
constexpr int MAP_FACE = 5;

// Flags of Mesh::Optimize.
constexpr DWORD OPTIMIZE_SAVEMATBOUNDARIES = 1 << 0;
constexpr DWORD OPTIMIZE_SAVESMOOTHBOUNDARIES = 1 << 1;
constexpr DWORD OPTIMIZE_AUTOEDGE = 1 << 2;

class MeshOpProgress;

class Mesh : public InterfaceServer {
 public:
  // Geometry. Resize only through setNumVerts/setNumFaces so that every
  // per-vertex and per-face array stays the same length.
  std::vector<Point3> verts;
  std::vector<Face> faces;

  BitArray vertSel;   // one bit per vertex
  BitArray faceSel;   // one bit per face
  BitArray edgeSel;   // bit 3*f+k: edge k of face f
  BitArray vertHide;  // one bit per vertex
  DWORD selLevel = MESH_OBJECT;
  DWORD dispFlags = 0;

  Mesh();
  Mesh(const Mesh& o);
  Mesh& operator=(const Mesh& o);
  ~Mesh() override;

  // Face data manager (FACEDATAMGR_INTERFACE); everything else null.
  BaseInterface* GetInterface(Interface_ID id) override;
  FaceDataMgr& FaceData() { return faceData_; }
  const FaceDataMgr& FaceData() const { return faceData_; }

  // --- counts and elements ---
  int getNumVerts() const { return int(verts.size()); }
  int getNumFaces() const { return int(faces.size()); }
  // keep false: contents become undefined (zeroed). New elements are zero /
  // default faces. Selections, vertex data, map faces, normal faces and face
  // data channels follow.
  bool setNumVerts(int n, bool keep = false);
  bool setNumFaces(int n, bool keep = false);
  Point3& getVert(int i) { return verts[size_t(i)]; }
  const Point3& getVert(int i) const { return verts[size_t(i)]; }
  // Moving vertices through verts[] directly? Call InvalidateGeomCache
  // after, as the host requires: ray queries use a cached face tree.
  void setVert(int i, const Point3& p) { verts[size_t(i)] = p; InvalidateGeomCache(); }
  void setVert(int i, float x, float y, float z) { setVert(i, Point3(x, y, z)); }
  MtlID getFaceMtlIndex(int f) const { return faces[size_t(f)].getMatID(); }
  void setFaceMtlIndex(int f, MtlID id) { faces[size_t(f)].setMatID(id); }
  void FreeAll();

  // --- mesh flag word (bit 25, 0x2000000, is the plug-ins') ---
  void SetFlag(DWORD f) { flags_ |= f; }
  void ClearFlag(DWORD f) { flags_ &= ~f; }
  DWORD GetFlag(DWORD f) const { return flags_ & f; }
  DWORD GetFlags() const { return flags_; }

  void SetDispFlag(DWORD f) { dispFlags |= f; }
  void ClearDispFlag(DWORD f) { dispFlags &= ~f; }
  DWORD GetDispFlag(DWORD f) const { return dispFlags & f; }

  // --- selections ---
  BitArray& VertSel() { return vertSel; }
  BitArray& FaceSel() { return faceSel; }
  BitArray& EdgeSel() { return edgeSel; }
  // Faces whose flag word has any bit of flag set.
  void getFacesByFlag(BitArray& set, DWORD flag) const;

  // --- map channels: -NUM_HIDDENMAPS .. getNumMaps()-1 ---
  int getNumMaps() const { return int(maps_.size()) - NUM_HIDDENMAPS; }
  // Channels at and above n are freed; new ones start unused.
  void setNumMaps(int n, bool keep = true);
  bool mapSupport(int ch) const;
  // Turning a channel on gives it one map vertex per vertex (zero; white for
  // channel 0) and map faces equal to the geometry faces. Turning it off
  // frees it. Channels above getNumMaps() grow the channel count.
  void setMapSupport(int ch, bool support = true);
  MeshMap& Map(int ch) { return maps_[size_t(ch + NUM_HIDDENMAPS)]; }
  const MeshMap& Map(int ch) const { return maps_[size_t(ch + NUM_HIDDENMAPS)]; }
  UVVert* mapVerts(int ch) { return mapSupport(ch) ? Map(ch).tv.data() : nullptr; }
  TVFace* mapFaces(int ch) { return mapSupport(ch) ? Map(ch).tf.data() : nullptr; }
  int getNumMapVerts(int ch) const { return mapSupport(ch) ? Map(ch).getNumVerts() : 0; }
  void setNumMapVerts(int ch, int n, bool keep = false);
  // Map faces of a supported channel (enables it when off).
  void setNumMapFaces(int ch, int n, bool keep = false);
  // Channel 1 under its older names.
  int getNumTVerts() const { return getNumMapVerts(1); }
  bool setNumTVerts(int n, bool keep = false) { setNumMapVerts(1, n, keep); return true; }
  void setTVert(int i, const UVVert& uv) { Map(1).tv[size_t(i)] = uv; }

  // --- vertex data channels (float per vertex) ---
  bool vDataSupport(int ch) const;
  void setVDataSupport(int ch, bool support = true);
  float* vertexFloat(int ch);
  const float* vertexFloat(int ch) const;
  float* getVSelectionWeights() { return vertexFloat(VDATA_SELECT); }
  void SupportVSelectionWeights() { setVDataSupport(VDATA_SELECT); }

  // --- normals ---
  // Face normals (unit) and vertex normals: for each vertex the normalised
  // angle-weighted sum of the normals of the faces around it.
  void buildNormals();
  void buildRenderNormals() { buildNormals(); }
  // Unit normal of face f from the current vertices (computed on demand).
  Point3 getFaceNormal(int f) const;
  Point3 FaceNormal(int f, bool normalize = true) const;
  // Vertex normal from the last buildNormals (built when missing; not
  // to be called from several threads on one mesh).
  const Point3& getNormal(int v);
  Point3 FaceCenter(int f) const;

  // Specified normals.
  void SpecifyNormals();
  void ClearSpecifiedNormals();
  MeshNormalSpec* GetSpecifiedNormals() { return normalSpec_.get(); }
  const MeshNormalSpec* GetSpecifiedNormals() const { return normalSpec_.get(); }
  bool HasSpecifiedNormals() const { return normalSpec_ && normalSpec_->GetNumFaces() > 0; }

  // --- bounds and caches ---
  // Box of the vertices used (tm: of their transforms); empty without verts.
  Box3 getBoundingBox(const Matrix3* tm = nullptr) const;
  void buildBoundingBox() {}
  // Drop derived data (normals, the ray query tree) after vertices moved
  // or topology changed. Required after writing verts[] or faces[] directly.
  void InvalidateGeomCache();
  void InvalidateTopologyCache();
  void BuildStripsAndEdges() {}

  // --- ray queries ---
  // Nearest hit of the ray on a face turned towards it (normal . dir < 0);
  // faces seen edge-on or from behind are never hit. at is the ray parameter
  // (the distance when dir is unit), at >= 0; norm is the face's unit
  // normal. Hits exactly on an edge or vertex count; a tie in distance goes
  // to the lower face index. Safe to call concurrently; large meshes build
  // a face tree on the first query (kept until the next invalidation).
  // Draws the mesh into a viewport's graphics window (recorded there, in
  // its material or, in wireframe, its line colour), or with the window in
  // pick mode tests it against the window's hit region.
  void render(GraphicsWindow* gw, Material* ma, RECT* rp, int compFlags, int numMat = 1);
  // Hit tests the mesh's faces against the region; TRUE on a hit (the
  // window's hit code and distance say it too).
  BOOL select(GraphicsWindow* gw, Material* ma, HitRegion* hr, int abortOnHit = FALSE, int numMat = 1);
  BOOL IntersectRay(const Ray& ray, float& at, Point3& norm) const;
  BOOL IntersectRay(const Ray& ray, float& at, Point3& norm, DWORD& fi, Point3& bary) const;

  // --- deletion (every channel, selection and face data channel follows) ---
  // Deletes the faces in set. isoVert (when given) receives, sized to the
  // vertex count, the vertices used by a deleted face and by no kept face.
  void DeleteFaceSet(const BitArray& set, BitArray* isoVert = nullptr);
  // Deletes the vertices in set and every face that uses one, renumbering.
  void DeleteVertSet(const BitArray& set);
  // Deletes vertices no face uses.
  void DeleteIsoVerts();
  // Deletes, in every supported channel (or only ch when ch >= -2 is given),
  // map vertices no map face uses, renumbering.
  void DeleteIsoMapVerts(int ch = -NUM_HIDDENMAPS - 1);
  void DeleteSelected();

  // --- face operations ---
  // Appends a clone of every face in set, in index order, with copies of
  // the vertices they use (one copy per vertex) and of their map vertices.
  void CloneFaces(const BitArray& set);
  // Reverses face f (swaps corners 1 and 2), with its map faces, normal face
  // and edge visibility.
  void FlipNormal(int f);
  // Adds to set every face connected to face f across shared edges.
  void ElementFromFace(int f, BitArray& set, AdjFaceList* af = nullptr);
  // Appends the faces and vertices of another mesh (all channels follow).
  void Append(const Mesh& o);

  // --- mapping ---
  // Applies planar (MAP_PLANAR) or box (MAP_BOX) mapping to channel ch,
  // giving it one map vertex per vertex (planar) or per face corner (box).
  void ApplyUVWMap(int type, float utile, float vtile, float wtile, int uflip, int vflip, int wflip,
                   int cap, const Matrix3& tm, int channel = 1);

  // --- optimisation ---
  // Merges faces that lie exactly in one plane (normals within normThresh)
  // into fewer triangles, on the selected faces at face level, else on all.
  // With OPTIMIZE_SAVEMATBOUNDARIES faces of different material never merge.
  void Optimize(float normThresh, float edgeThresh, float bias, float maxEdge, DWORD flags,
                MeshOpProgress* prog = nullptr);

  // Renumbering helpers used by the deletion calls and by MeshDelta.
  // Keeps the faces whose bit is clear in del, in order.
  void RemoveFaces(const BitArray& del);
  // Keeps the vertices whose bit is clear; faces must no longer use deleted
  // vertices (they are remapped through the new numbering).
  void RemoveVerts(const BitArray& del);

 private:
  void ResizeFaceArrays(int n, bool keep);
  void CopyFrom(const Mesh& o);

  DWORD flags_ = 0;
  std::vector<MeshMap> maps_;                    // index ch + NUM_HIDDENMAPS
  std::vector<std::vector<float>> vdata_;        // empty vector: unsupported
  std::vector<bool> vdataOn_;
  std::vector<Point3> vertNormals_;              // from buildNormals
  bool normalsBuilt_ = false;
  std::unique_ptr<MeshNormalSpec> normalSpec_;
  FaceDataMgr faceData_;
  std::shared_ptr<const MeshRayBVH> RayTree() const;
  mutable std::mutex rayMutex_;
  mutable std::shared_ptr<const MeshRayBVH> rayTree_;
};
