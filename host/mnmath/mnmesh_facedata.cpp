/*
 * Defines the face data notifications with empty bodies, so the mesh can report face changes while
 * no per-face record is touched.
 */
#include "host/mnmath/mnmesh_facedata.h"

#include "host/mnmath/mnmesh.h"

MNMeshFaceData::~MNMeshFaceData() = default;
void MNMeshFaceData::CopyFrom(const MNMeshFaceData&) {}
void MNMeshFaceData::FacesCreated(int, int) {}
void MNMeshFaceData::FacesDeleted(const BitArray&) {}
void MNMeshFaceData::FaceCopy(int, int) {}
void MNMeshFaceData::AllFacesDeleted() {}
void MNMeshFaceData::Append(const MNMeshFaceData&, int, int) {}
