#pragma once
// The slicing's output: the triangles of every piece in tetrahedron order,
// with the face record of each triangle. Pieces keep their own vertices.
#include <array>
#include <cstdint>
#include <vector>

#include "host/geom/point.h"
#include "shatter/engine/face_record.h"

struct PieceTriangle {
  std::array<int32_t, 3> v{};
  uint32_t flags = 0;     // polygon-mesh face flags; 0x8000 marks a cap
  uint16_t material = 0;
  uint32_t smGroup = 0;
  uint8_t visibleEdges = 0x7;  // edge k (corner k to k + 1) visible: bit k
};

// A map channel of the input: map vertices and one map triangle per face.
struct PieceMapChannel {
  int32_t channel = 1;
  std::vector<Point3> verts;
  std::vector<std::array<int32_t, 3>> faces;
};

struct FragmentPieces {
  std::vector<Point3> verts;
  std::vector<PieceTriangle> tris;
  std::vector<FaceRecord> records;  // one per triangle
  // Per input map channel (in the cutter's order): three map values per
  // triangle, so no map vertex is shared between faces.
  std::vector<std::vector<Point3>> mapCorners;
  int capFailures = 0;              // openings no cap could close

  FragmentPieces& operator+=(const FragmentPieces& o);
};
