/*
 * Copies meshes between the host's form and the cache record, face by face and corner by corner.
 * Map channels are stored sparsely, and normals are taken only when they cover the whole face
 * list. ToHostMesh sizes the target arrays before filling them, since it copies into existing
 * elements.
 */
#include "cache/engine/mesh_convert.h"

#include <algorithm>

namespace KestrovTools {

CacheMesh FromHostMesh(const Mesh& mesh) {
  CacheMesh out;
  out.verts = mesh.verts;
  out.faces.resize(mesh.faces.size());
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    const Face& src = mesh.faces[f];
    CacheFace& dst = out.faces[f];
    for (int c = 0; c < 3; ++c) dst.v[size_t(c)] = int32_t(src.v[c]);
    dst.materialID = src.getMatID();
    dst.smoothingGroups = src.smGroup;
    // Only the edge bits are kept; other bits of the face flags do not reach the record.
    dst.edgeVisibility = uint8_t(src.flags & EDGE_ALL);
    dst.selected = mesh.faceSel[int(f)];
  }
  for (int ch = 0; ch < std::min(mesh.getNumMaps(), MAX_MESHMAPS); ++ch) {
    if (!mesh.mapSupport(ch)) continue;
    const MeshMap& map = mesh.Map(ch);
    CacheMapChannel& dst = out.maps[ch];
    dst.verts = map.tv;
    dst.faces.reserve(map.tf.size());
    for (const TVFace& tf : map.tf) dst.faces.push_back({int32_t(tf.t[0]), int32_t(tf.t[1]), int32_t(tf.t[2])});
  }
  // A normal spec with another face count cannot be matched face by face, so the record then goes
  // without normals.
  if (const MeshNormalSpec* spec = mesh.GetSpecifiedNormals(); spec && spec->GetNumFaces() == mesh.getNumFaces()) {
    out.normals.resize(mesh.faces.size());
    for (int f = 0; f < mesh.getNumFaces(); ++f)
      for (int c = 0; c < 3; ++c) out.normals[size_t(f)][size_t(c)] = spec->GetNormal(f, c);
  }
  return out;
}

void ToHostMesh(const CacheMesh& in, Mesh& out) {
  out.FreeAll();
  out.setNumVerts(int(in.verts.size()));
  out.setNumFaces(int(in.faces.size()));
  std::copy(in.verts.begin(), in.verts.end(), out.verts.begin());
  for (size_t f = 0; f < in.faces.size(); ++f) {
    const CacheFace& src = in.faces[f];
    Face& dst = out.faces[f];
    dst.setVerts(src.v[0], src.v[1], src.v[2]);
    dst.smGroup = src.smoothingGroups;
    dst.flags = src.Flags();
    out.faceSel.Set(int(f), src.selected);
  }
  // The channels are sorted, so the last key is the highest: channels 1 and 3 ask for 4 maps.
  if (!in.maps.empty()) out.setNumMaps(in.maps.rbegin()->first + 1);
  for (const auto& [ch, map] : in.maps) {
    out.setMapSupport(ch);
    out.setNumMapVerts(ch, int(map.verts.size()));
    std::copy(map.verts.begin(), map.verts.end(), out.Map(ch).tv.begin());
    out.setNumMapFaces(ch, int(map.faces.size()));
    for (size_t f = 0; f < map.faces.size(); ++f)
      out.Map(ch).tf[f] = TVFace(DWORD(map.faces[f][0]), DWORD(map.faces[f][1]), DWORD(map.faces[f][2]));
  }
  if (!in.HasNormals()) return;
  out.SpecifyNormals();
  MeshNormalSpec* spec = out.GetSpecifiedNormals();
  spec->SetNumFaces(out.getNumFaces());
  for (int f = 0; f < out.getNumFaces(); ++f) {
    // An empty normalSpecified means that every face has normals; otherwise faces marked false are
    // passed over and get no explicit normals.
    if (!in.normalSpecified.empty() && !in.normalSpecified[size_t(f)]) continue;
    for (int c = 0; c < 3; ++c) {
      spec->SetNormal(f, c, in.normals[size_t(f)][size_t(c)]);
      spec->Face(f).SetSpecified(c);
    }
  }
  spec->CheckNormals();
}

}  // namespace KestrovTools
