#pragma once
// The sizes a lattice build derives from the object box before it grows the
// cells: the box grown by the offset, stretched per axis, and the cell counts
// that fit the box's proportions.
#include <array>

#include "host/geom/box3.h"

// The smallest normal float: what a size that is not positive becomes.
inline constexpr float kLatticeTinySize = 1.1754944e-38f;

struct LatticeFrame {
  Point3 centre;       // c, the object box's centre
  float growth = 0;    // g, the offset growth added to every axis
  Point3 size;         // latticeSize: the object box's size grown by g
  Point3 stretch;      // st per axis, below 1
  Point3 stretched;    // S = size / (1 - st)
  Box3 gizmoBox;       // S around c
  Box3 latticeBox;     // S around the origin
};

// offsetPercent and stretchPercent are the parameter values (percentages); a
// stretching of 100 % or more acts as 99 %.
LatticeFrame ComputeLatticeFrame(const Box3& objectBox, int offsetPercent, const std::array<int, 3>& stretchPercent);

// Cell edge lengths for the counts: S / n per axis.
Point3 LatticeCellSize(const LatticeFrame& frame, const std::array<int, 3>& counts);

// The counts that fit latticeSize: about 10 cubes (type 0) or 7 density cells
// (type 1) along the longest axis, the other axes in proportion. Counts are
// at least 1 and never overflow.
std::array<int, 3> FitLatticeCounts(int32_t fragmentType, const Point3& latticeSize);
