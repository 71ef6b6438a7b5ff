#pragma once
// The output side of the clustering: debris faces removed (the tiny ones,
// or all), clusters shrunk about their centres and coloured for preview.
// Each finds a face's tetrahedron through the face data channel's record
// (ids outside the lattice are left alone) and its cluster at the final
// level (FindLevel of the mask without creation). Nothing here touches the
// host's interface: callers show the failure text.
#include <cstdint>
#include <vector>

#include "host/geom/box3.h"
#include "host/mesh/mesh.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/relax.h"
#include "shatter/engine/tetrahedron.h"

inline constexpr const wchar_t* kRemoveSingleTetsFailed = L"Remove Single Tets Failed";  // 2000 ms

enum class DebrisResult {
  NoData,     // nothing to work on: false, no text
  NoChannel,  // the mesh has no face data channel: show kRemoveSingleTetsFailed
  Skipped,    // the level has no debris to remove
  Done,
};

// Deletes the faces of single-tetrahedron debris whose tetrahedron's box is
// below 0.0005 of the object box's smallest extent, and the vertices left
// without faces.
DebrisResult RemoveTinyDebrisFaces(uint32_t mask, Mesh& mesh, ClusterLevel& root, const TetrahedronVector& tets,
                                   const Box3& objectBox);
// Deletes the faces of every debris cluster of the final level (crumbs
// too) and the vertices left without faces. Only levels made by debris
// layers, or by a texture map keeping black as debris, have any.
DebrisResult RemoveSingleTetsFromClusters(uint32_t mask, bool blackAsDebris, Mesh& mesh, ClusterLevel& root,
                                          const TetrahedronVector& tets);

// Splits the inner faces of single-tetrahedron debris (with glue on, of the
// first member of every debris cluster) and relaxes the vertices that lie
// only inside them, two passes at 0.3. False without the face data channel.
bool TessellateDebris(TimeValue t, uint32_t mask, Mesh& mesh, ClusterLevel& root, const TetrahedronVector& tets,
                      RelaxCache& cache, bool glue);

// Shrinks clusters about the mean of their vertices for preview: every
// cluster by previewScale when it is below 1, debris by a factor between
// singleScale and 1 (fixed per tetrahedron by its seed) times previewScale,
// except debris that carries input surface, which keeps previewScale.
void ApplyPreviewScale(uint32_t mask, Mesh& mesh, float singleScale, float previewScale, ClusterLevel& root,
                       const TetrahedronVector& tets);

// The place in the final level's list of the cluster each face lies on
// (-1 for a face without one).
std::vector<int32_t> FaceClusters(const Mesh& mesh, uint32_t mask, ClusterLevel& root, const TetrahedronVector& tets);

// Gives every cluster of the final level a colour (drawn for each cluster
// in order from the seed, kept by a cluster that has one) and writes it to
// the vertex colours (map channel 0) of the faces on its tetrahedra.
void ApplyPreviewColors(uint32_t mask, Mesh& mesh, int32_t seed, ClusterLevel& root, const TetrahedronVector& tets);
