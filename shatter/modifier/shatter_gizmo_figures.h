#pragma once
// The figures the gizmos are drawn with, as open polylines in the gizmo's
// frame (a closed figure repeats its first point): the lattice box, the
// lattice's hull faces, the mapping cube, the unit cube of the damage and
// clusters gizmos, the centre marker and the map rectangle. Display, hit
// testing and the bound box all draw these.
#include <vector>

#include "host/geom/box3.h"
#include "host/geom/matrix3.h"
#include "shatter/engine/lattice.h"

namespace shatter {

using Polyline = std::vector<Point3>;
using Figure = std::vector<Polyline>;

// The 12 edges of a box as two-point polylines. Corners: 0 (min x, min y,
// min z), 1 (min x, max y), 2 (max x, max y), 3 (max x, min y), 4 to 7 the
// same at max z; edges (0,1) (1,2) (2,3) (3,0) (4,5) (5,6) (6,7) (7,4)
// (0,4) (1,5) (2,6) (3,7).
Figure BoxEdges(const Box3& box);
// One closed polyline per hull face of the lattice through the lattice
// positions of its cell's corners; nothing for an unknown fragment type.
Figure LatticeCellsFigure(const LatticeData& lattice);
// The cube centred on the origin whose edge is the largest size component.
Figure MappingFigure(const Point3& latticeSize);
// The cube from -0.5 to 0.5.
Figure UnitCubeFigure();
// Axis lines from -25 to 25 and an arrowhead on z, each point times m.
Figure CentreMarker(const Matrix3& m);
// The rectangle of the box's x and y at its mid-height, with its diagonals.
Figure MapFigure(const Box3& latticeBox);

void TransformFigure(Figure& f, const Matrix3& m);
void Append(Figure& to, Figure more);

}  // namespace shatter
