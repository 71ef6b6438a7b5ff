/*
 * Keeps the two records of membership in step while tetrahedra are added, moved, copied or
 * dropped. AddTetra, Assign, TakeMembers and the copy constructor write both the list and the
 * slots, so the cluster that wrote last holds the slot. RemoveTetra and AddTetras change the list
 * alone and leave the slots to the caller. After a removal the box stays too large until
 * UpdateBBox rebuilds it.
 */
#include "shatter/damage/cluster.h"

#include <algorithm>

#include "host/mesh/mesh.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/tetrahedron.h"

Cluster::Cluster(ClusterLevel* owner_, Cluster* source_) : owner(owner_), source(source_) {}

Cluster::Cluster(const Cluster& o)
    : splitIndex(o.splitIndex), color(o.color), owner(o.owner), source(o.source), tetras(o.tetras), bbox(o.bbox),
      flags(o.flags) {
  for (Tetrahedron* t : tetras) t->SetCluster(this);
}

Cluster::~Cluster() {
  // After MergeInto this list still names members whose slots now point at the target; those slots
  // must survive.
  for (Tetrahedron* t : tetras) t->RemoveCluster(this);
}

uint32_t Cluster::GetLevel() const { return owner ? owner->GetLevel() : 0; }

void Cluster::IncludeTetra(const Tetrahedron& t) {
  for (int c = 0; c < 4; ++c) bbox += *t.GetVertexPos(c);
}

void Cluster::AddTetra(Tetrahedron* t) {
  tetras.push_back(t);
  t->SetCluster(this);
  IncludeTetra(*t);
}

void Cluster::AddTetras(const std::vector<Tetrahedron*>& ts) { tetras.insert(tetras.begin(), ts.begin(), ts.end()); }

bool Cluster::RemoveTetra(Tetrahedron* t) {
  auto it = std::find(tetras.begin(), tetras.end(), t);
  if (it == tetras.end()) return false;
  // Debris peeling follows this with AddTetra on the new cluster, which overwrites the slot.
  tetras.erase(it);
  return true;
}

void Cluster::UpdateBBox() {
  bbox.Init();
  for (const Tetrahedron* t : tetras) IncludeTetra(*t);
}

void Cluster::MergeInto(Cluster& target) {
  for (Tetrahedron* t : tetras) t->SetCluster(&target);
  target.tetras.insert(target.tetras.end(), tetras.begin(), tetras.end());
  // With more members, a cut that failed before may now succeed.
  target.ClearFlags(CLUSTER_NO_SPLIT);
  target.bbox += bbox;
}

void Cluster::Assign(const Cluster& other) {
  bbox = other.bbox;
  flags = other.flags;
  tetras = other.tetras;
  for (Tetrahedron* t : tetras) t->SetCluster(this);
}

void Cluster::TakeMembers(const Cluster& other) {
  bbox = other.bbox;
  tetras = other.tetras;
  for (Tetrahedron* t : tetras) t->SetCluster(this);
}

void Cluster::MarkFaces(BitArray& faces) const {
  for (const Tetrahedron* t : tetras)
    for (const auto& [tetFace, meshFace] : t->faceIndex) faces.Set(meshFace);  // out of range: ignored
}

void Cluster::MarkInnerFaces(const Mesh& mesh, BitArray& faces, BitArray& verts) const {
  for (const Tetrahedron* t : tetras)
    for (int f = 0; f < 4; ++f) {
      const Tetrahedron* nb = t->GetNeighbour(f);
      if (!nb || !nb->IsInCluster(this)) continue;
      // One tetrahedron face can carry several mesh faces, so the whole key range is walked.
      const auto [first, last] = t->faceIndex.equal_range(f);
      for (auto it = first; it != last; ++it) {
        const int face = it->second;
        if (face < 0 || face >= mesh.getNumFaces()) continue;
        faces.Set(face);
        for (DWORD v : mesh.faces[size_t(face)].v) verts.Set(int(v));
      }
    }
}
