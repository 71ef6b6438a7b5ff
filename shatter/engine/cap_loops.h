#pragma once
// The plane geometry of capping a cut: border loops in the cut plane's frame,
// which loops lie inside which, and one polygon per outer loop with its holes
// joined to it along the shortest bridges.
#include <cstdint>
#include <vector>

#include "host/geom/matrix3.h"

struct LoopPoint {
  int32_t vertex = -1;  // vertex of the piece
  double x = 0, y = 0;  // position in the plane frame
};
using BorderLoop = std::vector<LoopPoint>;

struct LoopGroup {
  const std::vector<BorderLoop>* loops = nullptr;
  std::vector<uint64_t> indices;  // outer loop first, then its holes ascending
};

struct CapLoops {
  Matrix3 frame;  // Z axis the plane normal, translation (0, 0, d)
  std::vector<BorderLoop> loops;
  std::vector<LoopGroup> groups;
};

// Sort record of the loop ordering: more contained loops first.
struct splineDataSortStruct {
  uint64_t index = 0;
  int32_t count = 0;
  // Ties broken by index, so the order (and the caps) never depend on the sort.
  bool operator<(const splineDataSortStruct& o) const {
    return count != o.count ? count > o.count : index < o.index;
  }
};

struct LoopBridge {
  int32_t loop = 0, point = 0;            // position in the group, index in that loop
  int32_t otherLoop = 0, otherPoint = 0;
  float distance = 0;                      // squared, in the plane
};

// Crossing-number test in double precision.
bool PointInLoop(const BorderLoop& loop, double px, double py);
// Groups the loops even-odd: each outer loop with the loops directly inside it
// as holes, outer loops counter-clockwise and holes clockwise in the frame.
// True when at least one group was made.
bool OrderBorderLoops(CapLoops& caps);
void CopyLoopVertices(const BorderLoop& loop, std::vector<int>& out);
// One polygon through the outer loop and all holes of a group, entering each
// hole along a bridge and coming back along it. Holes that cannot be bridged
// are left out.
std::vector<int> BridgedLoopPolygon(const LoopGroup& group);
// The polygon of a group: its only loop, or the bridged polygon.
std::vector<int> GroupPolygon(const LoopGroup& group, bool outerOnly);
