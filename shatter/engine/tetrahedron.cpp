/*
 * Links tetrahedra to the edges, faces and lattice points they share, tracks their clusters by
 * level, and measures their volume. The vector is sized before anything is built, because points,
 * edges and faces store the addresses of its elements. Building then looks up shared records
 * through the sets held at the lattice points, edges first, since a face stores its edges.
 * Clearing empties those sets before the records they point to are destroyed.
 */
#include "shatter/engine/tetrahedron.h"

#include <cmath>

#include "host/win/crt.h"
#include "shatter/damage/cluster.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/lattice.h"

Tetrahedron::Tetrahedron(TetrahedronVector* ownerVector)
    : clusterSlots(kClusterSlotCount, nullptr), owner(ownerVector) {}

Tetrahedron::Tetrahedron(const Tetrahedron& o)
    : id(o.id), corners(o.corners), edges(o.edges), faces(o.faces), flags(o.flags),
      clusterSlots(o.clusterSlots), clusterLevelMask(o.clusterLevelMask), seed(o.seed), size(o.size),
      centre(o.centre), owner(o.owner) {}

// Going through the copy constructor gives assignment the same rule as copying: faceIndex and box
// end up empty rather than taken from o. The move then hands over the copy's slots without a
// second allocation.
Tetrahedron& Tetrahedron::operator=(const Tetrahedron& o) {
  if (this != &o) {
    Tetrahedron copy(o);
    *this = std::move(copy);
  }
  return *this;
}

Tetrahedron* Tetrahedron::GetNeighbour(int f) const {
  if (f < 0 || f > 3 || !faces[size_t(f)]) return nullptr;
  const TetFace* face = faces[size_t(f)];
  // A face records at most two tetrahedra, so the one that is not this is the neighbour. On the
  // hull second is still null, and that null is the answer.
  return face->first != this ? face->first : face->second;
}

const Point3* Tetrahedron::GetVertexPos(int corner) const { return &corners[size_t(corner)]->worldPos; }

// Levels count from 1 and slots from 0: level 1 reads slot 0, level 255 slot 254. Level 0 or 256
// gives null, which callers see as no cluster.
Cluster* Tetrahedron::GetCluster(uint32_t level) const {
  if (level < 1 || level > uint32_t(kClusterSlotCount)) return nullptr;
  return clusterSlots[level - 1];
}

bool Tetrahedron::IsInCluster(const Cluster* c) const { return c && GetCluster(c->GetLevel()) == c; }

void Tetrahedron::SetCluster(Cluster* c) {
  const uint32_t level = c->GetLevel();
  if (level < 1 || level > uint32_t(kClusterSlotCount)) return;
  clusterSlots[level - 1] = c;
  clusterLevelMask |= level;
}

void Tetrahedron::RemoveCluster(Cluster* c) {
  const uint32_t level = c->GetLevel();
  // The slot may have passed to another cluster of the same level since; that newer membership
  // must survive.
  if (GetCluster(level) != c) return;
  clusterSlots[level - 1] = nullptr;
  clusterLevelMask &= ~level;
}

void AllocateTetrahedra(size_t count, TetrahedronVector& tetrahedra) {
  const Tetrahedron prototype(&tetrahedra);
  // Growing may move the elements, which leaves pointers to them stale, so this has to come before
  // any linking.
  tetrahedra.resize(count, prototype);
  crt_srand(0);
}

// Searching the edges at a is enough, because a new edge is entered at both of its ends. The ends
// match in either order, so a tetrahedron that names the edge as (b, a) gets the same record.
TetEdge* FindOrAddEdge(TetEdgeList& edges, LatticeVertex* a, LatticeVertex* b, Tetrahedron* t) {
  for (TetEdge* e : a->edges) {
    const bool endsMatch = (e->ends[0] == a || e->ends[0] == b) && (e->ends[1] == a || e->ends[1] == b);
    if (endsMatch) {
      e->tetrahedra.insert(t);
      return e;
    }
  }
  TetEdge& e = edges.emplace_back();
  e.owner = &edges;
  e.ends = {a, b};
  a->edges.insert(&e);
  b->edges.insert(&e);
  // Taken after the insertion, so ids start at 1 and the edge's position in the list is id - 1.
  e.id = edges.size();
  e.tetrahedra.insert(t);
  return &e;
}

// The first tetrahedron to name a face creates it and fixes its corner order; a later one, with
// the corners in any order, finds it through a and becomes second.
TetFace* FindOrAddFace(TetFaceList& faces, LatticeVertex* a, LatticeVertex* b, LatticeVertex* c,
                       const std::array<TetEdge*, 3>& edges, Tetrahedron* t) {
  auto isCorner = [&](const LatticeVertex* v) { return v == a || v == b || v == c; };
  for (TetFace* f : a->faces) {
    if (isCorner(f->corners[0]) && isCorner(f->corners[1]) && isCorner(f->corners[2])) {
      f->second = t;
      return f;
    }
  }
  TetFace& f = faces.emplace_back();
  const std::array<LatticeVertex*, 3> corners{a, b, c};
  for (size_t i = 0; i < 3; ++i) {
    f.corners[i] = corners[i];
    corners[i]->faces.insert(&f);
    f.edges[i] = edges[i];
    edges[i]->faces.insert(&f);
  }
  f.id = faces.size();
  f.first = t;
  return &f;
}

bool BuildTetrahedron(TetrahedronVector& tetrahedra, TetEdgeList& edges, TetFaceList& faces,
                      const std::array<LatticeVertex*, 4>& corners, uint32_t id, int32_t seed) {
  // Both checks come before the first write, so a refused call leaves the element and the shared
  // records as they were.
  if (id >= tetrahedra.size()) return false;
  for (LatticeVertex* v : corners)
    if (!v) return false;
  Tetrahedron& t = tetrahedra[id];
  t.id = id;
  t.seed = seed;
  for (size_t i = 0; i < 4; ++i) {
    t.corners[i] = corners[i];
    corners[i]->tetrahedra.insert(&t);
  }
  for (size_t e = 0; e < 6; ++e)
    t.edges[e] = FindOrAddEdge(edges, corners[size_t(TetEdgeCorners[e][0])], corners[size_t(TetEdgeCorners[e][1])], &t);
  for (size_t f = 0; f < 4; ++f) {
    const int* c = TetFaceCorners[f];
    const int* fe = TetFaceEdges[f];
    t.faces[f] = FindOrAddFace(faces, corners[size_t(c[0])], corners[size_t(c[1])], corners[size_t(c[2])],
                               {t.edges[size_t(fe[0])], t.edges[size_t(fe[1])], t.edges[size_t(fe[2])]}, &t);
  }
  return true;
}

void ClearTetrahedra(std::vector<LatticeVertex>& points, TetrahedronVector& tetrahedra, TetEdgeList& edges,
                     TetFaceList& faces, ClusterLevel* root) {
  // With no records left, the points' sets and the cluster tree are not visited either.
  if (edges.empty() && faces.empty() && tetrahedra.empty()) return;
  for (LatticeVertex& p : points) {
    p.edges.clear();
    p.faces.clear();
    p.tetrahedra.clear();
  }
  // The tree lets go of the tetrahedra while they still exist.
  if (root) root->ClearTetras();
  tetrahedra.clear();
  faces.clear();
  edges.clear();
}

// Six times the volume, with a sign that depends on corner order: the origin and the unit points
// on x, y and z give 1, for a volume of 1/6. Swapping two corners gives -1.
float SignedTetraVolume6(const Tetrahedron& t) {
  const Point3& v0 = t.corners[0]->worldPos;
  return ((t.corners[1]->worldPos - v0) ^ (t.corners[2]->worldPos - v0)) % (t.corners[3]->worldPos - v0);
}

float TetraVolume(Tetrahedron& t) {
  // The box only grows when points are added, so without this reset a second call would keep the
  // extent of earlier positions.
  t.box.Init();
  for (const LatticeVertex* v : t.corners) t.box += v->worldPos;
  // Measured in world space, the same space as the box: the gizmo's scale and
  // the context transform change the size of a fragment.
  return std::fabs(SignedTetraVolume6(t)) * 0.16666667f;
}
