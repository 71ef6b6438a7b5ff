#pragma once
// The remove and optimise stage: deletes the interior or the exterior faces
// when asked, merges the coplanar faces of the sides to optimise with the
// host's mesh optimiser, removes border vertices that lie on straight runs,
// and sets which edges show. Material id 0 is the interior, 1 the exterior;
// faces of other ids are never optimised, tested or changed here.
#include "host/geom/point.h"
#include "host/mesh/mesh.h"
#include "host/util/bitarray.h"
#include "trace/engine/trace_escape.h"

namespace trace {

// Bit 0: the interior (material id 0) is optimised, bit 1: the exterior (1).
enum OptimizeClass : unsigned { kOptimizeInteriorClass = 1, kOptimizeExteriorClass = 2 };

struct OptimizeSettings {
  bool removeInterior = false, removeExterior = false;
  // As in force: off for a removed side.
  bool optimizeInterior = true, optimizeExterior = true;
  float bias = 0.1f;
  bool autoEdge = true, removeCollinear = true;
  unsigned Classes() const {
    return (optimizeInterior ? kOptimizeInteriorClass : 0u) | (optimizeExterior ? kOptimizeExteriorClass : 0u);
  }
};

// True when p1, p2, p3 lie on one straight line in that order (a turn at p2
// of less than about 0.1 degrees), or when two consecutive points coincide.
bool IsCollinear(const Point3& p1, const Point3& p2, const Point3& p3);

// Border edges (one face) of a face of an optimised class become visible in
// it; with autoEdge the inner edges of optimised classes become invisible
// on their side. Other edges keep their visibility.
void SetBoundaryEdgeVisibility(Mesh& m, bool autoEdge, unsigned classes);

// Removes the vertices of open borders that lie on a straight run between
// their neighbours along the border, where the border's face belongs to an
// optimised class; the faces around each are merged and triangulated
// again. Esc is polled after each vertex: false when it aborted (m is then
// left as it was).
bool RemoveCollinearBorderVerts(Mesh& m, unsigned classes, TraceEscapeState& esc);

// The whole stage on m, a copy of the fracture stage's mesh whose faces are
// those of the grid (interior and exterior: the classified face sets).
// False when Esc aborted it.
bool RemoveAndOptimize(Mesh& m, const BitArray& interior, const BitArray& exterior, const OptimizeSettings& s,
                       TraceEscapeState& esc);

}  // namespace trace
