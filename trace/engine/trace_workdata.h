#pragma once
// The trace object's working record: the source image's description, the
// pixel grid built from it with every pixel's colour, the result of each
// pipeline stage and the side data later stages hand to each other. All
// geometry lies in the unit square of the XY plane centred on the origin;
// only the output is scaled to the object's size.
//
// Stage results are shared, read-only meshes: a stage that leaves its
// input unchanged hands the same mesh on instead of copying it.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "host/bmm/bitmap.h"
#include "host/mesh/adjacency.h"
#include "host/mesh/mesh.h"
#include "host/util/bitarray.h"
#include "trace/engine/trace_color.h"

namespace trace {

struct PixelRecord {
  int32_t firstFace = 0;  // the pixel's two grid faces are firstFace and firstFace + 1
  int32_t pixelIndex = 0;  // row-major
  int32_t column = 0, row = 0;
  int32_t pieceId = -1;   // fracture piece, -1 for none
  bool operator==(const PixelRecord&) const = default;
};

// One connected border region of a shelled face set.
struct TraceRegion {
  std::vector<std::array<int32_t, 3>> border;  // (face on the border, edge's first vertex, its second)
  uint8_t faceOnRight = 0;  // the first entry's face lies right of its edge, seen from +Z
  int32_t startOffset = 0;
  std::set<int> frontVerts, backVerts;
};

struct TraceWorkData {
  TraceWorkData();
  TraceWorkData(const TraceWorkData&) = delete;
  TraceWorkData& operator=(const TraceWorkData&) = delete;

  std::unique_ptr<BitmapInfo> sourceInfo;  // absent without a source
  uint32_t gridWidth = 0, gridHeight = 0;
  std::vector<std::vector<PixelRecord>> pixelRows;  // top row first, left to right
  std::vector<HSV> pixelColors;                     // row-major; empty for the fallback grid
  BitArray frameVerts;                              // grid vertices on the outer frame
  std::shared_ptr<Mesh> gridMesh;
  std::shared_ptr<const Mesh> relaxMesh, fractureMesh, optimizeMesh, extendMesh;
  std::shared_ptr<Mesh> shellMesh;                  // the offsets stage moves it in place
  BitArray interiorFaces, exteriorFaces;            // grid faces as classified
  std::array<int32_t, 4> cornerVerts{-1, -1, -1, -1};
  std::array<int32_t, 4> cornerBackVerts{-1, -1, -1, -1};
  std::vector<TraceRegion> interiorRegions, exteriorRegions;
  std::vector<std::array<int32_t, 5>> cornerWallMaps;  // four map vertices and a frame side
  std::vector<std::array<int32_t, 4>> wallMapPairs;    // (vertex, map vertex) twice
  std::vector<std::vector<int>> boundaryLoops;
  BitArray extendFrameVerts;
  // False from a source stage that found no usable image (or ran disabled)
  // until the source stage runs again: the image stages then do no work.
  bool sourceUsable = false;

  // Clears the frame and face sets (keeping their sizes), the source's
  // description and the pixels.
  void ResetSourceData();
  // Empties the grid mesh and frees its adjacency and every stage mesh.
  void ResetStageMeshes();

  // The edge adjacency of the grid of a loaded source, made when a stage
  // first asks for it (for a large image it costs more than the whole grid)
  // and kept until the source stage runs again. Null without a usable source.
  const AdjEdgeList* GridEdges();

 private:
  std::unique_ptr<AdjEdgeList> gridEdges_;
};

}  // namespace trace
