#pragma once
// A set of edits to a Mesh, built up by calls and written with Apply. The
// stand-in records the edits on a working copy of the mesh it was
// initialised from (or first given); Apply replaces the target with that
// result, so apply a delta to the mesh it was made from. Face data channels
// are notified of every face the edits create, copy or delete.
#include <map>
#include <vector>

#include "host/geom/point.h"
#include "host/mesh/mesh.h"
#include "host/util/bitarray.h"

class AdjEdgeList;
class AdjFaceList;
class MeshOpProgress;
class MeshDelta;

// Map-channel edits of a MeshDelta.
class MapDelta {
 public:
  // Append map vertices / faces to the channel; return the first new index.
  DWORD VCreate(const UVVert* v, int num = 1);
  DWORD FCreate(const TVFace* f, int num = 1);
  // Replace the map face of face f.
  void FSet(int f, const TVFace& tf);
  int outVNum() const;
  int outFNum() const;

 private:
  friend class MeshDelta;
  MeshDelta* owner_ = nullptr;
  int ch_ = 0;
};

class MeshDelta {
 public:
  MeshDelta() = default;
  explicit MeshDelta(const Mesh& m) { InitToMesh(m); }
  void InitToMesh(const Mesh& m);

  // Merges the vertices of vset that lie within thresh of each other (each
  // cluster keeps its lowest-numbered vertex at its place), removes faces
  // left with two equal corners and the vertices left unused. True when
  // anything changed.
  bool WeldByThreshold(const Mesh& m, const BitArray& vset, float thresh);
  // Splits every edge of the faces in fset at its middle (each face into 4;
  // a neighbour outside the set that shares a split edge into 2). Tension 0
  // places the new vertex at the edge's middle; larger values bulge it out
  // along the surface's curve (Hermite midpoint of the vertex normals).
  void EdgeTessellate(const Mesh& m, const BitArray& fset, float tension, AdjEdgeList* ae = nullptr,
                      AdjFaceList* af = nullptr, bool stopAtElementBoundary = false);
  // With out: copies the faces of fset (detachFaces) and the vertices and map
  // vertices they use, with their face data records, into out. delFaces
  // removes them here (and the vertices left unused). makeElement without
  // out and with delFaces keeps the faces in place (same indices) but gives
  // the vertices they share with faces outside the set copies of their own.
  void Detach(const Mesh& m, Mesh* out, const BitArray& fset, bool detachFaces, bool delFaces,
              bool makeElement);

  // Creation on the working mesh; return the first new index.
  DWORD VCreate(const Point3* p, int num = 1, const BitArray* sel = nullptr);
  DWORD FCreate(const Face* f, int num = 1);
  // Deletes faces from the working mesh now (the rest are renumbered).
  void FDelete(const BitArray& fdel);
  void Move(int v, const Point3& d);
  MapDelta& Map(int ch);
  bool getMapSupport(int ch) const { return work_.mapSupport(ch); }
  void setMapSupport(int ch, bool on = true) { work_.setMapSupport(ch, on); }

  int outVNum() const { return work_.getNumVerts(); }
  int outFNum() const { return work_.getNumFaces(); }
  // Writes the edits into m.
  void Apply(Mesh& m);
  // The working mesh (what Apply will write).
  const Mesh& Result() const { return work_; }

 private:
  friend class MapDelta;
  void Begin(const Mesh& m);
  Mesh work_;
  bool started_ = false;
  int createdFrom_ = 0;           // first face this delta created
  std::map<int, MapDelta> maps_;
  std::map<int, int> mapCursor_;  // next map face MapDelta::FCreate fills
};
