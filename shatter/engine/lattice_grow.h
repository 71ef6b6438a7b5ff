#pragma once
// Breadth-first growth of the lattice from cell (0, 0, 0) until the cells
// cover the lattice box, sharing corners between neighbours and jittering new
// points with the host's seeded generator.
#include <functional>

#include "host/geom/box3.h"
#include "shatter/engine/lattice.h"

struct LatticeGrowth {
  int32_t fragmentType = 0;
  Point3 cellSize{1, 1, 1};
  Box3 latticeBox;        // region to cover, in the (unturned) lattice frame
  Matrix3 rotation;       // the lattice gizmo's rotation only
  bool jitter = false;
  float amplitude = 0.0f;  // largest jitter along each axis
  unsigned int seed = 1;
};

// Polled after every finished cell; true stops the growth.
using LatticeCancel = std::function<bool()>;

// Replaces the grid's points, cells and hull faces and sets its type. Returns
// false when cancelled (the grid then holds the cells grown so far) and when
// the type has no cell shape (the grid is left empty).
bool GrowLattice(const LatticeGrowth& growth, LatticeData& grid, const LatticeCancel& cancelled = {});
