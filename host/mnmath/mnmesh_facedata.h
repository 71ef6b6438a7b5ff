#pragma once
// The face data channels of one polygon mesh. The mesh tells this object of
// every face it creates, deletes, copies or appends, and it passes the news
// on to each attached channel so per-face records stay in step with faces.
#include "host/util/bitarray.h"

class MNMesh;

class MNMeshFaceData {
 public:
  explicit MNMeshFaceData(MNMesh& owner) : owner_(owner) {}
  MNMeshFaceData(const MNMeshFaceData&) = delete;
  MNMeshFaceData& operator=(const MNMeshFaceData&) = delete;
  ~MNMeshFaceData();

  // Replaces this mesh's channels with clones of those of src.
  void CopyFrom(const MNMeshFaceData& src);
  void FacesCreated(int at, int num);
  void FacesDeleted(const BitArray& set);
  void FaceCopy(int from, int to);
  void AllFacesDeleted();
  // Appends src's records after this mesh's faces; channels present on one
  // side only get default records for the other side's faces.
  void Append(const MNMeshFaceData& src, int ownFaces, int srcFaces);

 private:
  MNMesh& owner_;
};
