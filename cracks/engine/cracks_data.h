#pragma once
// kvCracksData: what the cracks modifier keeps per modifier context between
// evaluations - the counts of the polygon mesh it was made from, the faces
// selected in it, and their centres and unit normals - so that parameter
// changes and moves of the centre gizmo do not recompute them.
#include <vector>

#include "host/core/modifier.h"
#include "host/geom/interval.h"
#include "host/geom/point.h"
#include "host/util/bitarray.h"

class MNMesh;

namespace cracks {

class kvCracksData : public LocalModData {
 public:
  Interval validity = NEVER;
  int vertCount = 0, edgeCount = 0, faceCount = 0;
  BitArray faceSel;
  std::vector<Point3> centres, normals;
  // How many times the arrays were made (for tests of the cache's reuse).
  int rebuilds = 0;

  // A copy starts empty and is made again at its first evaluation.
  LocalModData* Clone() override { return new kvCracksData(); }

  bool CountsMatch(const MNMesh& m) const;
  // Counts, selection (faces with MN_SEL), and the centre and unit normal of
  // every usable face (zero for the others). Validity is the caller's.
  void Rebuild(const MNMesh& m);
};

}  // namespace cracks
