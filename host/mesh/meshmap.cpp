/*
 * Resizes a map channel's two arrays, treating a negative count as zero.
 */
#include "host/mesh/meshmap.h"

#include <algorithm>

void MeshMap::setNumVerts(int n, bool keep) {
  n = std::max(n, 0);
  if (keep) tv.resize(size_t(n));
  else tv.assign(size_t(n), UVVert());
}

void MeshMap::setNumFaces(int n, bool keep) {
  n = std::max(n, 0);
  if (keep) tf.resize(size_t(n));
  else tf.assign(size_t(n), TVFace());
}
