/*
 * Fills one box's vertices and faces into slots that the caller has already sized.
 */
#include "cache/engine/cache_mesh.h"

namespace KestrovTools {

void BuildBox(const Box3& b, CacheMesh& mesh, size_t v, size_t f, uint16_t id) {
  for (int k = 0; k < 8; ++k) mesh.verts[v + size_t(k)] = b[k];
  static constexpr int kFaces[12][3] = {{0, 2, 3}, {3, 1, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                                        {1, 3, 7}, {7, 5, 1}, {3, 2, 6}, {6, 7, 3}, {2, 0, 4}, {4, 6, 2}};
  for (int i = 0; i < 12; ++i) {
    CacheFace& face = mesh.faces[f + size_t(i)];
    for (int c = 0; c < 3; ++c) face.v[size_t(c)] = int32_t(v) + kFaces[i][c];
    face.materialID = id;
    // The two triangles of a side share one smoothing bit: faces 0 and 1 get 2, faces 10 and 11
    // get 64.
    face.smoothingGroups = 2u << (i / 2);
    face.edgeVisibility = 3;
    face.selected = false;
    face.extraFlags = 0x40;
  }
}

}  // namespace KestrovTools
