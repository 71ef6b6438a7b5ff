#pragma once
// The mesh as the cache stores it: a plain record the writer takes from a
// node snapshot and the reader builds per element and merged. The cache
// object converts it to and from the host's Mesh.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "host/geom/box3.h"
#include "host/geom/point.h"

namespace KestrovTools {

struct CacheFace {
  std::array<int32_t, 3> v{0, 0, 0};
  uint16_t materialID = 0;
  uint32_t smoothingGroups = 0;
  uint8_t edgeVisibility = 7;  // bits 0..2: edges 0..2 visible
  bool selected = false;
  uint8_t extraFlags = 0;  // host flag bits above the edge bits (box faces set 0x40)
  // Host face flags: material id in the high 16 bits, edge bits below.
  uint32_t Flags() const { return uint32_t(materialID) << 16 | (edgeVisibility & 7u) | extraFlags; }
};

struct CacheMapChannel {
  std::vector<Point3> verts;
  std::vector<std::array<int32_t, 3>> faces;  // one per mesh face
};

struct CacheMesh {
  std::vector<Point3> verts;
  std::vector<CacheFace> faces;
  std::map<int, CacheMapChannel> maps;  // channel 0 colours, 1..99 texture channels
  // Specified normals, three corners per face; empty when the mesh has none.
  std::vector<std::array<Point3, 3>> normals;
  // Per face: 1 when its normals are specified (merged meshes only; empty = all).
  std::vector<uint8_t> normalSpecified;

  bool HasNormals() const { return !normals.empty() && normals.size() == faces.size(); }
  Box3 BoundingBox() const {
    Box3 b;
    for (const Point3& p : verts) b += p;
    return b;
  }
};

// Writes the 8 corners and 12 faces of box b at vertex v and face f of mesh
// (which must have room): corner k takes x from bit 0, y from bit 1, z from
// bit 2; faces carry material id `id`, edges 0 and 1 visible.
void BuildBox(const Box3& b, CacheMesh& mesh, size_t v, size_t f, uint16_t id);

}  // namespace KestrovTools
