#pragma once
// Tetrahedra of the lattice and the edge and face records they share with
// their neighbours. Records point at each other with plain pointers; the
// lattice record owns all three containers (lists for edges and faces, so
// their addresses never move while records are added).
#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tbb/spin_mutex.h>

#include "host/geom/box3.h"
#include "host/geom/point.h"

struct LatticeVertex;
struct TetEdge;
struct TetFace;
struct Tetrahedron;
class Cluster;
class ClusterLevel;

using TetrahedronVector = std::vector<Tetrahedron>;
using TetEdgeList = std::list<TetEdge>;
using TetFaceList = std::list<TetFace>;
// Tetrahedron face number (0..3, or -1 for surface faces) -> fragment mesh face.
using FaceIndexMap = std::unordered_multimap<int32_t, int32_t>;

// Tetrahedron flags.
inline constexpr uint32_t TET_DAMAGED = 0x08000000;  // selected by the damage stage
inline constexpr uint32_t TET_SURFACE = 0x20000000;  // fragment holds input-surface faces
inline constexpr uint32_t TET_EMPTY = 0x40000000;    // fragment is empty
// Edge flag: `side` is current.
inline constexpr uint32_t EDGE_CLASSIFIED = 0x40000000;
// Lattice point flags.
inline constexpr uint32_t POINT_TESTED = 0x4;
inline constexpr uint32_t POINT_INSIDE = 0x40000000;

inline constexpr int kClusterSlotCount = 255;

// Corner triples of the four faces; for the lattice's tetrahedra (negative
// signed volume) (Vb - Va) x (Vc - Va) of face (a, b, c) points outward.
inline constexpr int TetFaceCorners[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
// Edge e of a tetrahedron joins corners TetEdgeCorners[e].
inline constexpr int TetEdgeCorners[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
// Edges of each face, in the order the face stores them.
inline constexpr int TetFaceEdges[4][3] = {{0, 1, 2}, {3, 4, 0}, {4, 5, 1}, {5, 3, 2}};

struct TetEdge {
  uint64_t id = 0;
  std::array<LatticeVertex*, 2> ends{};
  std::unordered_set<Tetrahedron*> tetrahedra;
  std::unordered_set<TetFace*> faces;
  int32_t side = -2;
  uint32_t flags = 0;
  TetEdgeList* owner = nullptr;
  tbb::spin_mutex lock;
};

struct TetFace {
  uint64_t id = 0;
  std::array<LatticeVertex*, 3> corners{};
  std::array<TetEdge*, 3> edges{};
  Tetrahedron* first = nullptr;
  Tetrahedron* second = nullptr;
};

struct Tetrahedron {
  uint32_t id = 0;
  std::array<LatticeVertex*, 4> corners{};
  std::array<TetEdge*, 6> edges{};
  std::array<TetFace*, 4> faces{};
  uint32_t flags = 0;
  FaceIndexMap faceIndex;
  std::vector<Cluster*> clusterSlots;
  uint32_t clusterLevelMask = 0;
  int32_t seed = -1;
  float size = 0.0f;
  Point3 centre;
  Box3 box;
  TetrahedronVector* owner = nullptr;

  explicit Tetrahedron(TetrahedronVector* ownerVector = nullptr);
  // A copy starts with an empty faceIndex and an empty box.
  Tetrahedron(const Tetrahedron& o);
  Tetrahedron& operator=(const Tetrahedron& o);
  Tetrahedron(Tetrahedron&&) noexcept = default;
  Tetrahedron& operator=(Tetrahedron&&) noexcept = default;

  // The tetrahedron across face f, or null on the lattice hull.
  Tetrahedron* GetNeighbour(int f) const;
  const Point3* GetVertexPos(int corner) const;
  Cluster* GetCluster(uint32_t level) const;
  bool HasCluster(uint32_t level) const { return GetCluster(level) != nullptr; }
  bool IsInCluster(const Cluster* c) const;
  void SetCluster(Cluster* c);
  // Only when the level's slot holds this very cluster.
  void RemoveCluster(Cluster* c);

  // Flag bits written from worker threads go through atomic views.
  void SetFlags(uint32_t bits) { std::atomic_ref<uint32_t>(flags).fetch_or(bits, std::memory_order_relaxed); }
  void ClearFlags(uint32_t bits) { std::atomic_ref<uint32_t>(flags).fetch_and(~bits, std::memory_order_relaxed); }
  bool HasFlags(uint32_t bits) const { return (flags & bits) != 0; }
};

// Resizes to count: surplus elements are destroyed, missing ones are copies of a
// default tetrahedron owned by the vector; elements already there stay.
// Seeds the platform run-time library's generator (crt_srand) with 0.
void AllocateTetrahedra(size_t count, TetrahedronVector& tetrahedra);

TetEdge* FindOrAddEdge(TetEdgeList& edges, LatticeVertex* a, LatticeVertex* b, Tetrahedron* t);
TetFace* FindOrAddFace(TetFaceList& faces, LatticeVertex* a, LatticeVertex* b, LatticeVertex* c,
                       const std::array<TetEdge*, 3>& edges, Tetrahedron* t);

// Fills element id of the vector with its corners, shared edges and faces.
// An id outside the vector (or a null corner) builds nothing and returns false.
bool BuildTetrahedron(TetrahedronVector& tetrahedra, TetEdgeList& edges, TetFaceList& faces,
                      const std::array<LatticeVertex*, 4>& corners, uint32_t id, int32_t seed);

// Detaches the tetrahedra from the lattice points and the cluster tree, then
// destroys tetrahedra, faces and edges. Nothing happens when all three are empty.
void ClearTetrahedra(std::vector<LatticeVertex>& points, TetrahedronVector& tetrahedra, TetEdgeList& edges,
                     TetFaceList& faces, ClusterLevel* root);

// ((V1 - V0) x (V2 - V0)) . (V3 - V0) on world positions.
float SignedTetraVolume6(const Tetrahedron& t);
// Sets `box` to the corners' world box and returns the tetrahedron's volume.
float TetraVolume(Tetrahedron& t);
