#include "shatter/engine/tetra_build.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "host/geom/random.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/buckets.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/lattice.h"

namespace {

void ClearAll(LatticeData& lattice, ClusterLevel& root) {
  ClearTetrahedra(lattice.points, lattice.tetrahedra, lattice.edgeList, lattice.faceList, &root);
  root.ClearTetras();
  root.Clear();
}

bool CellCorners(const LatticeData& lattice, const std::vector<int32_t>& cellCorners, const int (&row)[4],
                 std::array<LatticeVertex*, 4>& out) {
  for (size_t c = 0; c < 4; ++c) {
    const size_t slot = size_t(row[c]);
    if (slot >= cellCorners.size()) return false;
    const int32_t p = cellCorners[slot];
    if (p < 0 || size_t(p) >= lattice.points.size()) return false;
    out[c] = const_cast<LatticeVertex*>(&lattice.points[size_t(p)]);
  }
  return true;
}

// The shared records (edges or faces) the uses of the tetrahedra name: use u
// (tetrahedron x slots + slot) has a key of N point numbers, sorted. Records
// are numbered in the order of their first use, the order in which building
// the tetrahedra one by one creates them.
struct Numbered {
  std::vector<uint32_t> record;  // per use
  std::vector<uint32_t> first;   // per record: its first use
  Buckets uses;                  // per record: its uses, ascending
};

template <size_t N, class KeyOf>
Numbered NumberByFirstUse(size_t useCount, size_t pointCount, const KeyOf& keyOf) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs(useCount);
  for (uint32_t u = 0; u < useCount; ++u) pairs[u] = {keyOf(u)[0], u};
  const Buckets byPoint = Group(pointCount, pairs);
  // A point starts few keys: the rest of the key is matched by a scan.
  std::vector<uint32_t> firstUse(useCount);
  ParallelOver(pointCount, [&](size_t p) {
    std::vector<std::pair<std::array<uint32_t, N>, uint32_t>> seen;
    byPoint.ForEach(p, [&](uint32_t u) {
      const std::array<uint32_t, N> key = keyOf(u);
      const auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == key; });
      if (it != seen.end()) {
        firstUse[u] = it->second;
      } else {
        firstUse[u] = u;
        seen.emplace_back(key, u);
      }
    });
  });
  Numbered n;
  n.record.resize(useCount);
  for (uint32_t u = 0; u < useCount; ++u) {
    if (firstUse[u] == u) {
      n.record[u] = uint32_t(n.first.size());
      n.first.push_back(u);
    } else {
      n.record[u] = n.record[firstUse[u]];  // firstUse[u] < u
    }
  }
  for (uint32_t u = 0; u < useCount; ++u) pairs[u] = {n.record[u], u};
  n.uses = Group(n.first.size(), pairs);
  return n;
}

// Shares edges and faces between the tetrahedra (whose ids, seeds and corners
// are set) and fills every incidence set. The result is the one building the
// tetrahedra one by one in id order gives, down to the order of the records
// and of the insertions into each set, but the sets fill in parallel.
void LinkTetrahedra(LatticeData& lattice) {
  TetrahedronVector& tets = lattice.tetrahedra;
  const size_t P = lattice.points.size();
  const LatticeVertex* base = lattice.points.data();
  const auto point = [&](const LatticeVertex* v) { return uint32_t(v - base); };

  const auto edgeKey = [&](uint32_t u) {
    const Tetrahedron& t = tets[u / 6];
    const uint32_t a = point(t.corners[size_t(TetEdgeCorners[u % 6][0])]);
    const uint32_t b = point(t.corners[size_t(TetEdgeCorners[u % 6][1])]);
    return std::array<uint32_t, 2>{std::min(a, b), std::max(a, b)};
  };
  const Numbered E = NumberByFirstUse<2>(6 * tets.size(), P, edgeKey);
  std::vector<TetEdge*> edges;
  edges.reserve(E.first.size());
  for (const uint32_t at : E.first) {
    const Tetrahedron& t = tets[at / 6];
    TetEdge& e = lattice.edgeList.emplace_back();
    e.owner = &lattice.edgeList;
    e.ends = {t.corners[size_t(TetEdgeCorners[at % 6][0])], t.corners[size_t(TetEdgeCorners[at % 6][1])]};
    e.id = lattice.edgeList.size();
    edges.push_back(&e);
  }
  ParallelOver(edges.size(), [&](size_t k) {
    E.uses.ForEach(k, [&](uint32_t u) {
      Tetrahedron& t = tets[u / 6];
      t.edges[u % 6] = edges[k];
      edges[k]->tetrahedra.insert(&t);
    });
  });

  const auto faceKey = [&](uint32_t u) {
    std::array<uint32_t, 3> key;
    for (size_t c = 0; c < 3; ++c) key[c] = point(tets[u / 4].corners[size_t(TetFaceCorners[u % 4][c])]);
    std::sort(key.begin(), key.end());
    return key;
  };
  const Numbered F = NumberByFirstUse<3>(4 * tets.size(), P, faceKey);
  std::vector<TetFace*> faces;
  faces.reserve(F.first.size());
  for (size_t k = 0; k < F.first.size(); ++k) {
    const uint32_t at = F.first[k];
    Tetrahedron& t = tets[at / 4];
    TetFace& f = lattice.faceList.emplace_back();
    for (size_t c = 0; c < 3; ++c) {
      f.corners[c] = t.corners[size_t(TetFaceCorners[at % 4][c])];
      f.edges[c] = t.edges[size_t(TetFaceEdges[at % 4][c])];
    }
    f.id = lattice.faceList.size();
    f.first = &t;
    // Every later use of a face names itself its second tetrahedron.
    const uint32_t last = F.uses.values[F.uses.start[k + 1] - 1];
    if (last != at) f.second = &tets[last / 4];
    faces.push_back(&f);
  }
  ParallelOver(faces.size(), [&](size_t k) {
    F.uses.ForEach(k, [&](uint32_t u) { tets[u / 4].faces[u % 4] = faces[k]; });
  });

  // Incidence sets, each filled in creation order by one task.
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t i = 0; i < tets.size(); ++i)
    for (const LatticeVertex* v : tets[i].corners) pairs.emplace_back(point(v), i);
  const Buckets tetsAtPoint = Group(P, pairs);
  pairs.clear();
  for (uint32_t k = 0; k < edges.size(); ++k)
    for (const LatticeVertex* v : edges[k]->ends) pairs.emplace_back(point(v), k);
  const Buckets edgesAtPoint = Group(P, pairs);
  pairs.clear();
  for (uint32_t k = 0; k < faces.size(); ++k)
    for (const LatticeVertex* v : faces[k]->corners) pairs.emplace_back(point(v), k);
  const Buckets facesAtPoint = Group(P, pairs);
  pairs.clear();
  for (uint32_t k = 0; k < faces.size(); ++k)
    for (const TetEdge* e : faces[k]->edges) pairs.emplace_back(uint32_t(e->id - 1), k);
  const Buckets facesAtEdge = Group(edges.size(), pairs);

  ParallelOver(P, [&](size_t p) {
    LatticeVertex& v = lattice.points[p];
    tetsAtPoint.ForEach(p, [&](uint32_t i) { v.tetrahedra.insert(&tets[i]); });
    edgesAtPoint.ForEach(p, [&](uint32_t k) { v.edges.insert(edges[k]); });
    facesAtPoint.ForEach(p, [&](uint32_t k) { v.faces.insert(faces[k]); });
  });
  ParallelOver(edges.size(), [&](size_t k) {
    facesAtEdge.ForEach(k, [&](uint32_t f) { edges[k]->faces.insert(faces[f]); });
  });
}

}  // namespace

bool BuildLatticeTetrahedra(LatticeData& lattice, ClusterLevel& root, int32_t fragmentSeed,
                            const std::function<bool()>& cancelled) {
  ClearAll(lattice, root);
  const auto table = CellTetraTable(lattice.fragmentType);
  const uint32_t perCell = uint32_t(table.size());
  const size_t count = lattice.CellCount() * perCell;
  if (count > std::numeric_limits<uint32_t>::max() / 6) return false;  // beyond what the records can number
  AllocateTetrahedra(count, lattice.tetrahedra);
  Random random;
  random.srand(uint32_t(fragmentSeed));
  uint32_t cell = 0;
  for (const auto& [i, plane] : lattice.cells) {
    for (const auto& [j, row] : plane) {
      for (const auto& [k, corners] : row) {
        for (uint32_t r = 0; r < perCell; ++r) {
          Tetrahedron& t = lattice.tetrahedra[cell * perCell + r];
          t.id = cell * perCell + r;
          t.seed = random.rand() % (Random::s_rand_max + 1);
          if (!CellCorners(lattice, corners, table[r], t.corners)) {
            ClearAll(lattice, root);
            return false;
          }
        }
        ++cell;
        if (cancelled && cancelled()) {
          ClearAll(lattice, root);
          return false;
        }
      }
    }
  }
  LinkTetrahedra(lattice);
  return true;
}
