#pragma once
// The inner surfaces of a finished mesh: their tessellation and their box
// mapping through the Mapping gizmo, in every map channel but the vertex
// colours.
#include "host/geom/matrix3.h"
#include "host/mesh/mesh.h"

// Splits the selected inner faces that touch no surface vertex (all three
// corners in the vertex selection) with the host's edge tessellation at
// tension |x| x 0.125, then selects again the vertices and edges of inner
// faces from the records. False, with nothing done, for tension 0 or a mesh
// without vertices; true when faces were split.
bool TessellateInnerFaces(Mesh& mesh, float tension);

// The inner-face map scale: mesh_map_scale in inches, or 39.37 x the smallest
// normal float when it is not above 0, so the matrix never becomes singular.
float InnerMapScale(float mapScale);
// The matrix MapInnerFaces maps with: the mapping gizmo's transform in the
// input's space (times the inverse of the context's transform, when there is
// one), its axes scaled by InnerMapScale, inverted.
Matrix3 InnerMappingMatrix(const Matrix3& gizmo, const Matrix3* contextTM, float mapScale);

// Box-maps the selected faces in every supported map channel from -2 up,
// except channel 0: each map vertex takes the box side of the summed normals
// of the selected faces that use it. Map vertices the selected faces share
// with other faces are first given to the selected faces as copies of their
// own, so the surface's coordinates stay as they were.
void MapInnerFaces(Mesh& mesh, const Matrix3& matrix);
