#include "shatter/engine/lattice_grow.h"

#include <array>
#include <deque>
#include <tuple>

#include "shatter/engine/cell_tables.h"
#include "shatter/engine/lattice_cell.h"

namespace {

using CellKey = std::array<int32_t, 3>;

// The box a cell occupies once placed: the (turned) cell box moved to the
// cell's centre.
Box3 PlacedCellBox(const LatticeData& grid, const LatticeGrowth& g, const Box3& cellBox, const CellKey& c) {
  const Point3 centre = (g.rotation * g.cellSize) * 0.5f +
                        LatticeCellOffset(grid, float(c[0]), float(c[1]), float(c[2]), g.rotation, g.cellSize);
  return Box3(cellBox.pmin + centre, cellBox.pmax + centre);
}

// The cell box: the cell centred on the origin; for a turned gizmo the box of
// its turned corners.
Box3 CellBox(const LatticeGrowth& g) {
  const Box3 plain(-g.cellSize * 0.5f, g.cellSize * 0.5f);
  if (g.rotation.IsIdentity(0.0f)) return plain;
  return plain * g.rotation;
}

struct Neighbour {
  CellKey key;
  const LatticeCorners* corners;
};

class Grower {
 public:
  Grower(const LatticeGrowth& g, LatticeData& grid)
      : g_(g), grid_(grid), cellBox_(CellBox(g)), cornerCount_(LatticeCornerCount(g.fragmentType)) {
    if (g.jitter) random_.srand(g.seed);
  }

  bool Run(const LatticeCancel& cancelled) {
    Cell({0, 0, 0});
    queue_.push_back({0, 0, 0});
    for (size_t q = 0; q < queue_.size(); ++q) {
      BuildCell(queue_[q]);
      if (cancelled && cancelled()) return false;
    }
    if (g_.jitter) Unfold();
    return true;
  }

 private:
  LatticeCorners& Cell(const CellKey& c) { return grid_.cells[c[0]][c[1]][c[2]]; }

  void BuildCell(const CellKey c) {
    std::vector<Neighbour> built;
    built.reserve(26);
    ScanNeighbours(c, built);
    LatticeCorners corners(size_t(cornerCount_), -1);
    ShareCorners(c, built, corners);
    AddNewPoints(c, corners);
    Cell(c) = std::move(corners);
  }

  void ScanNeighbours(const CellKey& c, std::vector<Neighbour>& built) {
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0 && dz == 0) continue;
          const CellKey n{c[0] + dx, c[1] + dy, c[2] + dz};
          if (const LatticeCorners* corners = FindCell(grid_.cells, n[0], n[1], n[2])) {
            if (!corners->empty()) built.push_back({n, corners});
          } else if (g_.latticeBox.Intersects(PlacedCellBox(grid_, g_, cellBox_, n))) {
            Cell(n);
            queue_.push_back(n);
          } else if ((dx != 0) + (dy != 0) + (dz != 0) == 1) {
            grid_.boundaryFaces.push_back({dx, dy, dz, c[0], c[1], c[2]});
          }
        }
  }

  void ShareCorners(const CellKey& c, const std::vector<Neighbour>& built, LatticeCorners& corners) const {
    for (int s = 0; s < cornerCount_; ++s) {
      const LatticeLocation mine = LatticeCornerLocation(g_.fragmentType, c[0], c[1], c[2], s);
      for (const Neighbour& n : built) {
        for (int r = 0; r < cornerCount_ && corners[s] < 0; ++r)
          if (LatticeCornerLocation(g_.fragmentType, n.key[0], n.key[1], n.key[2], r) == mine)
            corners[s] = (*n.corners)[r];
        if (corners[s] >= 0) break;
      }
    }
  }

  void AddNewPoints(const CellKey& c, LatticeCorners& corners) {
    const Point3 origin = LatticeCellOffset(grid_, float(c[0]), float(c[1]), float(c[2]), g_.rotation, g_.cellSize);
    const bool even = ((int64_t(c[0]) + c[1] + c[2]) & 1) == 0;
    for (int s = 0; s < cornerCount_; ++s) {
      if (corners[s] >= 0) continue;
      const int32_t index = int32_t(grid_.points.size());
      corners[s] = index;
      Point3 p = origin + g_.rotation * (g_.cellSize * LatticeCorner(g_.fragmentType, even, s));
      unjittered_.push_back(p);
      if (g_.jitter) {
        const float r1 = RandomRange(random_, g_.amplitude, -g_.amplitude);
        const float r2 = RandomRange(random_, g_.amplitude, -g_.amplitude);
        const float r3 = RandomRange(random_, g_.amplitude, -g_.amplitude);
        p += Point3(r3, r2, r1);
      }
      grid_.points.emplace_back(index, p);
    }
  }

  // Jitter can carry a corner of a tetrahedron through its opposite face: the
  // lattice then folds over itself and neighbouring fragments overlap. The
  // corners of such a tetrahedron are pulled halfway back to their unjittered
  // places until every tetrahedron keeps the orientation of its cell table
  // (with a little volume to spare); all other points keep their jitter.
  void Unfold() {
    const auto rows = CellTetraTable(g_.fragmentType);
    for (int pass = 0; pass < 60; ++pass) {
      bool moved = false;
      for (const CellKey& c : queue_) {
        const LatticeCorners& corners = Cell(c);
        for (const int(&row)[4] : rows) {
          std::array<int32_t, 4> p{};
          for (size_t k = 0; k < 4; ++k) p[k] = corners[size_t(row[k])];
          const double planned = Orientation(p, [&](int32_t i) { return unjittered_[size_t(i)]; });
          const double now = Orientation(p, [&](int32_t i) { return grid_.points[size_t(i)].latticePos; });
          if (!(planned < 0) || now < kKeptVolume * planned) continue;
          for (int32_t i : p) {
            Point3& at = grid_.points[size_t(i)].latticePos;
            at = unjittered_[size_t(i)] + (at - unjittered_[size_t(i)]) * 0.5f;
          }
          moved = true;
        }
      }
      if (!moved) return;
    }
  }
  static constexpr double kKeptVolume = 1e-3;

  // Six times the signed volume of (V0, V1, V2, V3); negative in table order.
  template <class At>
  static double Orientation(const std::array<int32_t, 4>& p, const At& at) {
    const Point3 a = at(p[0]), b = at(p[1]), c = at(p[2]), d = at(p[3]);
    const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double w[3] = {double(d.x) - a.x, double(d.y) - a.y, double(d.z) - a.z};
    return (u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] + (u[0] * v[1] - u[1] * v[0]) * w[2];
  }

  const LatticeGrowth& g_;
  LatticeData& grid_;
  std::vector<Point3> unjittered_;  // by point index
  const Box3 cellBox_;
  const int cornerCount_;
  Random random_;
  std::deque<CellKey> queue_;
};

}  // namespace

bool GrowLattice(const LatticeGrowth& growth, LatticeData& grid, const LatticeCancel& cancelled) {
  grid.ClearGeometry();
  grid.fragmentType = growth.fragmentType;
  // Without a cell shape nothing would ever cover the box: refuse the type.
  if (LatticeCornerCount(growth.fragmentType) == 0) return false;
  return Grower(growth, grid).Run(cancelled);
}
