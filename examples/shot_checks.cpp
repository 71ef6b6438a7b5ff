/*
 * Splits a triangle mesh into connected pieces, measures them and compares sets of pieces. Faces
 * that share a vertex index are joined by union-find, numbered by group and copied out as separate
 * meshes, each then reduced to a PieceMeasure. The checks read those measures: a piece passes when
 * its edges balance and its volume is above zero, and two sets match when each piece finds a
 * partner not yet taken. Partners are looked up through an index sorted by centre x, and
 * CompareByPieces also tests the vertices themselves through a hash grid. No state is kept between
 * calls.
 */
#include "examples/shot_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace shot {

namespace {

// Climbs to the set's representative, the vertex that is its own parent. Each step also points v
// at its grandparent, which shortens the chain for later calls: with 3->2->1->0, asking for 3 sets
// parent[3] to 1 and ends at 0.
int Root(std::vector<int>& parent, int v) {
  while (parent[size_t(v)] != v) v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
  return v;
}

// Goes by vertex index, not position: a face with two distinct vertices in the same place is not
// degenerate here.
bool Degenerate(const Face& f) { return f.v[0] == f.v[1] || f.v[1] == f.v[2] || f.v[2] == f.v[0]; }

// Tests each axis on its own, so the allowed region is a cube, not a ball. A NaN coordinate
// compares false and so never matches.
bool Near(const Point3& a, const Point3& b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The vertices of a mesh in cells of the tolerance's size, for the nearest
// vertex within the tolerance.
class VertexGrid {
 public:
  // The lower limit of 1e-12 keeps Cell from dividing by zero when the tolerance is 0. The grid
  // refers to m, which has to outlive it.
  VertexGrid(const Mesh& m, float tolerance) : m_(m), cell_(std::max(tolerance, 1e-12f)) {
    for (size_t i = 0; i < m.verts.size(); ++i) cells_[Key(Cell(m.verts[i]))].push_back(int(i));
  }
  // Whether a vertex lies within tolerance of p.
  bool HasNear(const Point3& p, float tolerance) const {
    const std::array<int64_t, 3> c = Cell(p);
    // A vertex in reach is at most one cell away on each axis: with tolerance 0.1, x = 0.25 lies
    // in cell 2 and its matches, 0.15 to 0.35, in cells 1 to 3. This holds only while tolerance
    // does not exceed the one the grid was built with.
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto it = cells_.find(Key({c[0] + dx, c[1] + dy, c[2] + dz}));
          if (it == cells_.end()) continue;
          for (int v : it->second)
            if ((m_.verts[size_t(v)] - p).Length() <= tolerance) return true;
        }
    return false;
  }

 private:
  std::array<int64_t, 3> Cell(const Point3& p) const {
    // Rounding down, not towards zero, keeps the cells equally wide across the origin: with cell
    // size 1, -0.5 falls in cell -1 and 0.5 in cell 0.
    return {int64_t(std::floor(double(p.x) / cell_)), int64_t(std::floor(double(p.y) / cell_)),
            int64_t(std::floor(double(p.z) / cell_))};
  }
  static uint64_t Key(const std::array<int64_t, 3>& c) {
    // Different cells may share a key. That only adds candidates to a bucket, and the distance
    // test in HasNear rejects them.
    return uint64_t(c[0]) * 73856093u ^ uint64_t(c[1]) * 19349663u ^ uint64_t(c[2]) * 83492791u;
  }
  const Mesh& m_;
  double cell_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
};

bool VerticesWithin(const Mesh& a, const Mesh& b, float tolerance) {
  const VertexGrid grid(b, tolerance);
  for (const Point3& p : a.verts)
    if (!grid.HasNear(p, tolerance)) return false;
  return true;
}

// Pieces ordered by the x of their centres, for the candidates of a match.
class ByCentreX {
 public:
  explicit ByCentreX(const std::vector<PieceMeasure>& pieces) : pieces_(pieces), order_(pieces.size()) {
    std::iota(order_.begin(), order_.end(), 0);
    std::sort(order_.begin(), order_.end(),
              [&](size_t a, size_t b) { return pieces_[a].centre.x < pieces_[b].centre.x; });
  }
  // The first piece, by centre x, within tolerance of x that accepts, or -1.
  template <class Accept>
  int First(float x, float tolerance, Accept accept) const {
    // Skips to the first centre at or above x - tolerance; the scan then ends past x + tolerance,
    // so for x = 5 and tolerance 0.1 accept sees only centres from 4.9 to 5.1.
    auto it = std::lower_bound(order_.begin(), order_.end(), x - tolerance,
                               [&](size_t a, float v) { return pieces_[a].centre.x < v; });
    for (; it != order_.end() && pieces_[*it].centre.x <= x + tolerance; ++it)
      if (accept(*it)) return int(*it);
    return -1;
  }

 private:
  const std::vector<PieceMeasure>& pieces_;
  std::vector<size_t> order_;
};

}  // namespace

std::vector<Mesh> SplitFaces(const Mesh& m, const std::vector<int>& groupOf, int groups) {
  std::vector<std::vector<int>> facesOf(size_t(std::max(groups, 0)));
  for (size_t f = 0; f < m.faces.size() && f < groupOf.size(); ++f)
    if (groupOf[f] >= 0 && groupOf[f] < groups) facesOf[size_t(groupOf[f])].push_back(int(f));
  // mapped[v] means something only while owner[v] is the current group. This saves clearing the
  // table for each group, and a vertex used by two groups gets a copy in both.
  std::vector<int> owner(m.verts.size(), -1), mapped(m.verts.size());
  std::vector<Mesh> out(facesOf.size());
  for (size_t g = 0; g < facesOf.size(); ++g) {
    std::vector<Point3> verts;
    std::vector<Face> faces;
    for (int f : facesOf[g]) {
      Face nf = m.faces[size_t(f)];
      for (DWORD& v : nf.v) {
        if (owner[v] != int(g)) {
          owner[v] = int(g);
          mapped[v] = int(verts.size());
          verts.push_back(m.verts[v]);
        }
        v = DWORD(mapped[v]);
      }
      faces.push_back(nf);
    }
    Mesh& piece = out[g];
    piece.setNumVerts(int(verts.size()));
    piece.setNumFaces(int(faces.size()));
    std::copy(verts.begin(), verts.end(), piece.verts.begin());
    std::copy(faces.begin(), faces.end(), piece.faces.begin());
  }
  return out;
}

std::vector<Mesh> Pieces(const Mesh& m) {
  std::vector<int> parent(m.verts.size());
  std::iota(parent.begin(), parent.end(), 0);
  // Puts the second and third corners into the first corner's set, so faces touching at a single
  // vertex end up in one piece.
  for (const Face& f : m.faces)
    for (int c = 1; c < 3; ++c) parent[size_t(Root(parent, int(f.v[c])))] = Root(parent, int(f.v[0]));
  std::vector<int> pieceOfRoot(m.verts.size(), -1), groupOf;
  int pieces = 0;
  for (const Face& f : m.faces) {
    int& p = pieceOfRoot[size_t(Root(parent, int(f.v[0])))];
    if (p < 0) p = pieces++;
    groupOf.push_back(p);
  }
  return SplitFaces(m, groupOf, pieces);
}

void AppendMesh(Mesh& into, const Mesh& m) {
  // Both counts are taken before the resize because they are the offsets for the new data: with 8
  // vertices already there, corner 2 of an added face becomes 10.
  const int base = into.getNumVerts(), firstFace = into.getNumFaces();
  into.setNumVerts(base + m.getNumVerts(), true);
  into.setNumFaces(firstFace + m.getNumFaces(), true);
  std::copy(m.verts.begin(), m.verts.end(), into.verts.begin() + base);
  for (size_t f = 0; f < m.faces.size(); ++f) {
    Face nf = m.faces[f];
    for (DWORD& v : nf.v) v += DWORD(base);
    into.faces[size_t(firstFace) + f] = nf;
  }
}

int OpenEdges(const Mesh& m) {
  // +1 for each use from the lower vertex to the higher, -1 the other way.
  std::map<std::pair<DWORD, DWORD>, int> balance;
  for (const Face& f : m.faces) {
    if (Degenerate(f)) continue;
    for (int c = 0; c < 3; ++c) {
      const DWORD a = f.v[c], b = f.v[(c + 1) % 3];
      // Two neighbours that wind alike cross their shared edge in opposite directions, giving +1 -
      // 1 = 0. If one is flipped the edge ends at 2 or -2 and counts as one open edge.
      balance[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : -1;
    }
  }
  return int(std::count_if(balance.begin(), balance.end(), [](const auto& e) { return e.second != 0; }));
}

double Volume(const Mesh& m) {
  if (m.verts.empty()) return 0;
  // About a vertex of the mesh, so that far-off meshes keep their digits.
  const Point3 o = m.verts[0];
  double six = 0;
  // Sums the signed tetrahedra between o and each face, as six times their volume. For the corner
  // tetrahedron with unit legs and o at the right angle, only the slanted face adds anything: 1,
  // so the volume is 1/6.
  for (const Face& f : m.faces) {
    const Point3 a = m.verts[f.v[0]] - o, b = m.verts[f.v[1]] - o, c = m.verts[f.v[2]] - o;
    six += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
           double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
  }
  return six / 6;
}

PieceMeasure Measure(const Mesh& piece) {
  PieceMeasure p;
  double sum[3] = {0, 0, 0};
  for (const Point3& v : piece.verts) {
    p.box += v;
    sum[0] += v.x;
    sum[1] += v.y;
    sum[2] += v.z;
  }
  // An empty piece divides by 1 instead of 0 and gets its centre at the origin.
  const double n = double(std::max<size_t>(piece.verts.size(), 1));
  p.centre = Point3(float(sum[0] / n), float(sum[1] / n), float(sum[2] / n));
  p.volume = Volume(piece);
  p.openEdges = OpenEdges(piece);
  p.verts = int(piece.verts.size());
  p.faces = int(piece.faces.size());
  return p;
}

std::vector<PieceMeasure> MeasurePieces(const std::vector<Mesh>& pieces) {
  std::vector<PieceMeasure> out;
  out.reserve(pieces.size());
  for (const Mesh& m : pieces) out.push_back(Measure(m));
  return out;
}

int FirstOpenPiece(const std::vector<PieceMeasure>& pieces) {
  // Written as !(volume > 0) so that a NaN volume is reported too, along with zero and negative
  // ones.
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].openEdges != 0 || !(pieces[i].volume > 0)) return int(i);
  return -1;
}

bool SameVolume(double a, double b, double relative) {
  // The relative part scales with the larger volume: at 1e-4, 1000 and 1000.05 agree since 0.1 is
  // allowed. The constant 1e-9 lets volumes at or next to zero agree.
  return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b)) + 1e-9;
}

int FirstUnmatched(const std::vector<PieceMeasure>& pieces, const std::vector<PieceMeasure>& among, float tolerance) {
  const ByCentreX order(among);
  std::vector<bool> used(among.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const PieceMeasure& p = pieces[i];
    const int match = order.First(p.centre.x, tolerance, [&](size_t j) {
      const PieceMeasure& q = among[j];
      return !used[j] && Near(p.centre, q.centre, tolerance) && Near(p.box.pmin, q.box.pmin, tolerance) &&
             Near(p.box.pmax, q.box.pmax, tolerance) && SameVolume(p.volume, q.volume);
    });
    if (match < 0) return int(i);
    // A taken partner is not offered again, so two identical pieces need two counterparts. Pieces
    // of among left over at the end are not reported.
    used[size_t(match)] = true;
  }
  return -1;
}

std::string CompareByPieces(const Mesh& a, const Mesh& b, float tolerance) {
  const std::vector<Mesh> pa = Pieces(a), pb = Pieces(b);
  // With equal counts and distinct partners, matching every piece of a also uses up every piece of
  // b, so one loop covers both sides.
  if (pa.size() != pb.size())
    return std::to_string(pa.size()) + " pieces where " + std::to_string(pb.size()) + " were expected";
  const std::vector<PieceMeasure> ma = MeasurePieces(pa), mb = MeasurePieces(pb);
  const ByCentreX order(mb);
  std::vector<bool> used(mb.size());
  for (size_t i = 0; i < pa.size(); ++i) {
    const PieceMeasure& p = ma[i];
    const int match = order.First(p.centre.x, tolerance, [&](size_t j) {
      // The cheap tests come first, since each VerticesWithin call builds a grid. Both directions
      // are needed: if several vertices of one piece crowd round a single vertex of the other, one
      // direction alone could pass.
      return !used[j] && mb[j].verts == p.verts && Near(p.centre, mb[j].centre, tolerance) &&
             VerticesWithin(pa[i], pb[j], tolerance) && VerticesWithin(pb[j], pa[i], tolerance);
    });
    if (match < 0) {
      char where[96];
      std::snprintf(where, sizeof where, "(%.3f, %.3f, %.3f)", double(p.centre.x), double(p.centre.y),
                    double(p.centre.z));
      return "piece " + std::to_string(i + 1) + " at " + where + " has no counterpart within " +
             std::to_string(tolerance);
    }
    used[size_t(match)] = true;
  }
  return {};
}

}  // namespace shot
