#pragma once
// A shape fragmented on a small cube lattice by the fragment engine, with
// the measures the finishing and damage checks use: faces grouped by
// tetrahedron, closed shells by edge pairing, enclosed volume, and a mesh
// as bytes (geometry, selections, maps, flags and face records).
#include <map>
#include <memory>
#include <vector>

#include "host/mesh/mesh_storage.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/fragment.h"
#include "shatter/engine/lattice.h"
#include "tests/shatter/engine/lattice_fixture.h"
#include "tests/shatter/engine/shape_fixture.h"

namespace kvtest {

// The fragment stage's records for one shape: lattice of n^3 cube cells of
// size `cell` from `origin`, its tetrahedra and the root cluster of them all.
struct Fragmented {
  Mesh input;
  LatticeData lattice;
  ClusterLevel root;
  FragmentResult result;

  Fragmented(const TriShape& shape, int cells, float cell, const Point3& origin = {0, 0, 0}, int type = 0)
      : input(ToMesh(shape)) {
    lattice = MakeLattice(type, cells, cells, cells, {cell, cell, cell});
    FragmentSettings s;
    s.maxTetAmount = 1000000;
    s.fragmentSeed = 5;
    s.tolerance = 0.0001f;
    s.meshMaterialId = 3;
    s.cellSize = {cell, cell, cell};
    s.latticeTM.SetTrans(origin);
    result = Fragment(s, input, lattice, root, {});
  }
  Fragmented(const Fragmented&) = delete;
  Mesh& mesh() { return result.mesh; }
  TetrahedronVector& tets() { return lattice.tetrahedra; }
  const std::vector<int32_t>& surface() const { return result.sliceTetLists[1]; }
  const std::vector<int32_t>& inner() const { return result.sliceTetLists[2]; }
  const std::vector<int32_t>& empty() const { return result.sliceTetLists[0]; }
};

inline const FaceRecord& RecordOf(Mesh& m, int face) { return GetFaceDataChanel(m)->Records()[size_t(face)]; }

// Faces by the tetrahedron their record names.
inline std::map<uint32_t, std::vector<int>> FacesByTet(Mesh& m) {
  std::map<uint32_t, std::vector<int>> out;
  const FaceDataChanel* ch = GetFaceDataChanel(m);
  if (!ch) return out;
  for (int f = 0; f < m.getNumFaces() && f < int(ch->Count()); ++f) out[ch->Records()[size_t(f)].tetrahedron].push_back(f);
  return out;
}

inline std::vector<int> AllFaces(const Mesh& m) {
  std::vector<int> f(size_t(m.getNumFaces()));
  for (size_t i = 0; i < f.size(); ++i) f[i] = int(i);
  return f;
}

// Faces whose record names one of the tetrahedra.
template <class Ids>
std::vector<int> FacesOf(Mesh& m, const Ids& tets) {
  std::vector<int> out;
  const auto byTet = FacesByTet(m);
  for (auto id : tets)
    if (auto it = byTet.find(uint32_t(id)); it != byTet.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

// Every directed edge of the faces is matched by its reverse as often as it is
// used, and no face lies on its own reverse: closed, consistently oriented shells.
inline bool ClosedShell(const Mesh& m, const std::vector<int>& faces) {
  std::map<std::pair<DWORD, DWORD>, int> balance;
  for (int f : faces)
    for (int k = 0; k < 3; ++k) {
      const DWORD a = m.faces[size_t(f)].v[k], b = m.faces[size_t(f)].v[(k + 1) % 3];
      if (a == b) return false;
      ++balance[{a, b}];
      --balance[{b, a}];
    }
  for (const auto& [e, n] : balance)
    if (n != 0) return false;
  return !faces.empty();
}

inline double Volume(const Mesh& m, const std::vector<int>& faces) {
  double v = 0;
  for (int f : faces) {
    const Face& fc = m.faces[size_t(f)];
    v += double(m.verts[fc.v[0]] % (m.verts[fc.v[1]] ^ m.verts[fc.v[2]]));
  }
  return v / 6;
}

inline std::vector<uint8_t> MeshBytes(Mesh& m) {
  ISave s;
  SaveMesh(s, m);
  std::vector<uint8_t> bytes = s.Bytes();
  if (const FaceDataChanel* ch = GetFaceDataChanel(m)) {
    const auto* p = reinterpret_cast<const uint8_t*>(ch->Records().data());
    bytes.insert(bytes.end(), p, p + ch->Records().size() * sizeof(FaceRecord));
  }
  return bytes;
}

// A new cluster of the given tetrahedra on level L.
template <class Ids>
Cluster* ClusterOf(ClusterLevel& level, TetrahedronVector& tets, const Ids& ids) {
  Cluster* c = level.AddCluster(nullptr);
  for (auto id : ids) c->AddTetra(&tets[size_t(id)]);
  return c;
}

}  // namespace kvtest
