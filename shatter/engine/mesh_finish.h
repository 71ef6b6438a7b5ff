#pragma once
// The operations that finish a stage's result mesh: glue the clusters that
// stay into closed shells (deleting the faces of those that go), select and
// mark the inner faces, give new faces a material, optimise the inner
// surfaces of input faces, clear mesh flags. Each works in place on a host
// mesh whose faces carry the face data channel and reads its records through
// the channel, bound-checked; a mesh without the channel is left unchanged
// (except by the material and flag calls, which do not use it). Nothing here
// touches the host's interface: callers show the texts.
#include <cstdint>
#include <functional>
#include <vector>

#include "host/mesh/mesh.h"

#include "host/util/bitarray.h"

class Cluster;
class MNMesh;
class FaceDataChanel;
struct Tetrahedron;

inline constexpr DWORD kNewFaceFlag = 0x8000;          // face flag: an inner face
inline constexpr DWORD kNormalsTransferred = 0x2000000;  // mesh flag bit 25
inline constexpr const wchar_t* kOptimizeFailedText = L"OptimizeMesh failed";  // 10000 ms

// One face-connected part of a cluster: its members in walk order and a
// membership bit per tetrahedron id.
struct ClusterComponent {
  std::vector<const Tetrahedron*> tets;
  BitArray members;
};
// The members of c split into face-connected parts: each member not yet
// taken starts one, which grows breadth first through faces 0 to 3 to the
// neighbours inside c. In the order of each part's first member; members
// with ids at or above tetCount are left out.
std::vector<ClusterComponent> ClusterComponents(const Cluster& c, size_t tetCount);

// Deletes every face of the clusters in `remove`, then glues each cluster of
// `glue`: its members split into face-connected components, and within each
// component the faces between its tetrahedra go, the corners of whole inside
// tetrahedra are joined by their lattice-point keys and the vertices that lay
// on deleted inner faces are welded within absErr (components of two or
// more tetrahedra only). Components never weld to each other. Tetrahedron
// ids at or above tetCount (in clusters or records) are ignored. False only
// when the mesh has no face data channel (and something was asked); true
// with nothing done when both lists are empty.
bool GlueClusterFaces(Mesh& mesh, const std::vector<Cluster*>& remove, const std::vector<Cluster*>& glue,
                      size_t tetCount, float absErr);

// Face selection = the inner faces (records with a tetrahedron face) with
// bit 15 set on them and cleared on the others; vertex selection = the
// vertices no surface face uses; edge selection = the edges of inner faces.
// Nothing changes without the channel or without vertices.
void SelectInnerFaces(Mesh& mesh);

// The material of every face carrying bit 15.
void SetMaterialIdOfNewFaces(MtlID material, Mesh& mesh);
// The host's 0-based material index of mesh_material_id (1-based; 0 stays 0).
inline MtlID NewFaceMaterialIndex(int meshMaterialId) {
  return MtlID(meshMaterialId > 0 ? meshMaterialId - 1 : meshMaterialId);
}

void ClearMeshFlags(Mesh& mesh, DWORD bits);

enum class OptimizeResult {
  NoChannel,  // show kOptimizeFailedText; the mesh is unchanged
  Unchanged,  // no edge between two pieces of one input face: byte for byte as it was
  Optimized,
};

// Hides the edges between two pieces of one input face, removes the cut
// points inside input faces and re-triangulates the merged polygons. When
// the mesh carried transferred normals (bit 25), `transferNormals` (when
// given) is run on the result, which lost them.
OptimizeResult OptimizeOutputMesh(Mesh& mesh, const std::function<void(Mesh&)>& transferNormals = {});
// The polygon-mesh step of OptimizeOutputMesh: whether any edge was hidden
// (the mesh is changed only then).
bool OptimizePolyMesh(MNMesh& mesh, FaceDataChanel* channel);
