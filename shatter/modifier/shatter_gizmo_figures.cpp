/*
 * Turns boxes and lattice hull faces into polylines for the gizmos. Fixed index tables say which
 * corners to join, and the coordinates come from the box or from the lattice's points. The hull
 * figure goes from boundary face to cell, to a corner list, to a polyline, and drops an outline it
 * can't complete. The other figures are computed directly, and callers place and join them with
 * TransformFigure and Append.
 */
#include "shatter/modifier/shatter_gizmo_figures.h"

#include <algorithm>

namespace shatter {

namespace {

constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Corner lists of a cube cell's six faces, closed.
constexpr int kCubeFaces[6][5] = {{0, 4, 7, 3, 0}, {1, 5, 6, 2, 1}, {2, 3, 7, 6, 2},
                                  {0, 1, 5, 4, 0}, {0, 1, 2, 3, 0}, {4, 5, 6, 7, 4}};

// The cube face drawn for a hull face direction; neighbouring cells are
// mirrored, so their corner numbering alternates with the parity.
int CubeFace(const BoundaryFace& f) {
  // The comparison with 0 also holds for negative sums, where an odd sum gives -1. Cell (1,0,0) is
  // odd, so its +x direction takes face 0, while cell (0,0,0) takes face 2.
  const bool even = (f.i + f.j + f.k) % 2 == 0;
  if (f.dx == 1) return even ? 2 : 0;
  if (f.dx == -1) return even ? 3 : 1;
  if (f.dy == 1) return even ? 1 : 2;
  if (f.dy == -1) return even ? 0 : 3;
  if (f.dz == -1) return 4;
  if (f.dz == 1) return 5;
  return -1;
}

// The corner list of a density cell's face for a hull face direction.
std::vector<int> DensityFace(const BoundaryFace& f) {
  if (f.dx == 1) return {6, 7, 8, 9, 10, 11, 6};
  if (f.dx == -1) return {0, 1, 2, 3, 4, 5, 0};
  if (f.dy == 1) return {2, 3, 9, 8, 2};
  if (f.dy == -1) return {0, 5, 11, 6, 0};
  if (f.dz == -1) return {0, 1, 2, 8, 7, 6, 0};
  if (f.dz == 1) return {3, 4, 5, 11, 10, 9, 3};
  // Without a direction the list is empty, and the caller's test for an empty line drops it.
  return {};
}

}  // namespace

Figure BoxEdges(const Box3& b) {
  const Point3 lo = b.pmin, hi = b.pmax;
  const Point3 c[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                       {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
  Figure f;
  for (const auto& e : kBoxEdges) f.push_back({c[e[0]], c[e[1]]});
  return f;
}

Figure LatticeCellsFigure(const LatticeData& lattice) {
  Figure f;
  if (lattice.fragmentType != 0 && lattice.fragmentType != 1) return f;
  const size_t corners = lattice.fragmentType == 0 ? 8 : 12;
  for (const BoundaryFace& face : lattice.boundaryFaces) {
    const LatticeCorners* cell = FindCell(lattice.cells, face.i, face.j, face.k);
    // Keeps every index in the corner lists below inside the cell: at most 7 for type 0, 11 for
    // type 1.
    if (!cell || cell->size() < corners) continue;
    std::vector<int> order;
    if (lattice.fragmentType == 0) {
      const int n = CubeFace(face);
      if (n < 0) continue;
      order.assign(std::begin(kCubeFaces[n]), std::end(kCubeFaces[n]));
    } else {
      order = DensityFace(face);
    }
    Polyline line;
    for (int k : order) {
      const int32_t p = (*cell)[size_t(k)];
      if (p < 0 || size_t(p) >= lattice.points.size()) break;
      line.push_back(lattice.points[size_t(p)].latticePos);
    }
    // A bad point index ends the loop early, so a shorter line means a broken outline and isn't
    // drawn.
    if (line.size() == order.size() && !line.empty()) f.push_back(std::move(line));
  }
  return f;
}

Figure MappingFigure(const Point3& latticeSize) {
  // Size (2,6,4) gives h = 3, a cube from -3 to 3.
  const float h = std::max({latticeSize.x, latticeSize.y, latticeSize.z}) * 0.5f;
  return BoxEdges(Box3(Point3(-h, -h, -h), Point3(h, h, h)));
}

Figure UnitCubeFigure() { return BoxEdges(Box3(Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f))); }

Figure CentreMarker(const Matrix3& m) {
  Figure f = {{{-25, 0, 0}, {25, 0, 0}},
              {{0, -25, 0}, {0, 25, 0}},
              {{0, 0, -25}, {0, 0, 25}},
              {{-5, 0, 17.5f}, {0, 0, 25}},
              {{5, 0, 17.5f}, {0, 0, 25}}};
  TransformFigure(f, m);
  return f;
}

Figure MapFigure(const Box3& b) {
  const float z = b.pmin.z + (b.pmax.z - b.pmin.z) * 0.5f;
  const float x0 = b.pmin.x, x1 = b.pmax.x, y0 = b.pmin.y, y1 = b.pmax.y;
  // One stroke of eight points: five close the rectangle, the sixth draws a diagonal, the seventh
  // goes back along the y1 edge and the eighth draws the other diagonal.
  return {{{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}, {x1, y1, z}, {x0, y1, z}, {x1, y0, z}}};
}

void TransformFigure(Figure& f, const Matrix3& m) {
  for (Polyline& line : f)
    for (Point3& p : line) p = p * m;
}

void Append(Figure& to, Figure more) {
  for (Polyline& line : more) to.push_back(std::move(line));
}

}  // namespace shatter
