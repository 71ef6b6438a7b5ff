#pragma once
// A group of tetrahedra on one level of the cluster tree. Membership is stated
// twice: the tetrahedron in the cluster's list and the cluster in the
// tetrahedron's slot for the level.
#include <cstdint>
#include <vector>

#include "host/geom/box3.h"
#include "host/geom/color.h"
#include "host/util/bitarray.h"

struct Tetrahedron;
class ClusterLevel;
class Mesh;

inline constexpr uint32_t CLUSTER_NO_SPLIT = 0x00800000;
inline constexpr uint32_t CLUSTER_OFF_SURFACE = 0x02000000;
inline constexpr uint32_t CLUSTER_OUTSIDE_GIZMO = 0x04000000;
inline constexpr uint32_t CLUSTER_DEBRIS = 0x08000000;
inline constexpr uint32_t CLUSTER_DAMAGED = 0x10000000;
inline constexpr uint32_t CLUSTER_ABSORBED = 0x40000000;

class Cluster {
 public:
  Cluster(ClusterLevel* owner, Cluster* source);
  // The copy takes over the members' slots.
  Cluster(const Cluster& o);
  Cluster& operator=(const Cluster&) = delete;
  // Clears the members' slots that still point here.
  virtual ~Cluster();

  int32_t NumTetras() const { return int32_t(tetras.size()); }
  Tetrahedron* GetTetra(int32_t i) const { return tetras[size_t(i)]; }
  const std::vector<Tetrahedron*>& Tetras() const { return tetras; }
  uint32_t GetLevel() const;
  ClusterLevel* GetOwner() const { return owner; }
  Cluster* GetSource() const { return source; }
  void SetSource(Cluster* s) { source = s; }

  void AddTetra(Tetrahedron* t);
  // Inserts before the existing members; slots and box untouched.
  void AddTetras(const std::vector<Tetrahedron*>& ts);
  bool RemoveTetra(Tetrahedron* t);
  // The same members in another order; slots and box untouched.
  void ReorderTetras(std::vector<Tetrahedron*> reordered) { tetras = std::move(reordered); }
  void ClearTetras() { tetras.clear(); }
  void IncludeBox(const Box3& b) { bbox += b; }
  void UpdateBBox();
  const Box3& BBox() const { return bbox; }
  void MergeInto(Cluster& target);
  void Assign(const Cluster& other);
  // Takes over the other's box and member list (not its flags); the members'
  // slots move here.
  void TakeMembers(const Cluster& other);

  void SetFlags(uint32_t bits) { flags |= bits; }
  void ClearFlags(uint32_t bits) { flags &= ~bits; }
  bool HasFlag(uint32_t bits) const { return (flags & bits) != 0; }
  uint32_t Flags() const { return flags; }

  // Sets the bit of every mesh face that lies on a member tetrahedron.
  void MarkFaces(BitArray& faces) const;
  // Sets the bits of the mesh faces between two members, and of their
  // vertices (indices outside the arrays are skipped).
  void MarkInnerFaces(const Mesh& mesh, BitArray& faces, BitArray& verts) const;

  int32_t splitIndex = 0;
  Color color{0.0f, 0.0f, 0.0f};

 private:
  void IncludeTetra(const Tetrahedron& t);

  ClusterLevel* owner = nullptr;
  Cluster* source = nullptr;
  std::vector<Tetrahedron*> tetras;
  Box3 bbox;
  uint32_t flags = 0;
};
