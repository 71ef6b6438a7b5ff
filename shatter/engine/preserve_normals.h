#pragma once
// Transfer of the input mesh's specified normals onto the faces of the
// original surface in an output mesh: every corner of a surface face gets the
// input normal interpolated at its vertex inside the input face it was cut
// from (caps get none), and corners meeting at a vertex from the same input
// face share one computed normal. A mesh carries mesh flag bit 25 while its
// normals are the transferred ones.
#include "host/mesh/mesh.h"

inline constexpr const wchar_t* kPreserveNormalsPrompt = L"Preserve Normals process...";

// Transfers the normals and sets bit 25; false, with the output's normals
// untouched, when the output has no face data channel or no faces or the
// input yields no normal faces. The input gets its specified-normal record.
bool PreserveNormals(Mesh& output, Mesh& input);
