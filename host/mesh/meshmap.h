#pragma once
// One map channel of a Mesh: map vertices (UVW or colours) and one TVFace per
// geometry face. Channel 0 holds vertex colours, 1 and up texture coordinates,
// -1 and -2 the hidden illumination and alpha channels.
#include <vector>

#include "host/geom/point.h"
#include "host/mesh/face.h"

using UVVert = Point3;
using VertColor = Point3;

constexpr int MAX_MESHMAPS = 100;
constexpr int NUM_HIDDENMAPS = 2;
constexpr int MAP_SHADING = -1;
constexpr int MAP_ALPHA = -2;

constexpr DWORD MESHMAP_USED = 0x1;

class MeshMap {
 public:
  DWORD flags = 0;
  std::vector<UVVert> tv;
  std::vector<TVFace> tf;

  bool IsUsed() const { return (flags & MESHMAP_USED) != 0; }
  int getNumVerts() const { return int(tv.size()); }
  int getNumFaces() const { return int(tf.size()); }
  // Resizing with keep false clears the array first; new entries are zero.
  void setNumVerts(int n, bool keep = false);
  void setNumFaces(int n, bool keep = false);
  void Clear() { flags = 0; tv.clear(); tf.clear(); }
  bool operator==(const MeshMap&) const = default;
};
