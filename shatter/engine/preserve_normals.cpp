/*
 * Carries normals from an input mesh over to the faces cut from it, walking the output vertex by
 * vertex. The face data channel names the input face behind an output face, and that face's three
 * corner normals are blended at the vertex by barycentric weights. Records and output faces are
 * read by the same index, so the two must still be in step when this runs.
 */
#include "shatter/engine/preserve_normals.h"

#include <unordered_map>

#include "host/geom/barycentric.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/mesh_finish.h"

bool PreserveNormals(Mesh& out, Mesh& input) {
  const FaceDataChanel* channel = GetFaceDataChanel(out);
  input.SpecifyNormals();
  MeshNormalSpec* from = input.GetSpecifiedNormals();
  if (from) from->CheckNormals();
  // Every check that can refuse comes before the output's normals are cleared.
  if (!channel || !from || from->GetNumFaces() == 0 || out.getNumFaces() == 0) return false;

  const int nv = out.getNumVerts(), nf = out.getNumFaces(), inputFaces = input.getNumFaces();
  std::vector<std::vector<int>> facesAt(static_cast<size_t>(nv));
  for (int f = 0; f < nf; ++f)
    for (DWORD v : out.faces[size_t(f)].v)
      if (v < DWORD(nv)) facesAt[v].push_back(f);

  out.ClearSpecifiedNormals();
  out.SpecifyNormals();
  MeshNormalSpec* to = out.GetSpecifiedNormals();
  to->ClearFlag(MESH_NORMAL_NORMALS_BUILT | MESH_NORMAL_NORMALS_COMPUTED);
  to->SetFlag(MESH_NORMAL_MODIFIER_SUPPORT);
  to->SetParent(&out);
  to->CheckNormals();

  struct Transferred {
    bool specified;
    Point3 normal;
  };
  std::unordered_map<int, Transferred> byInputFace;
  const size_t records = channel->Count();
  for (int v = 0; v < nv; ++v) {
    // The blend depends on the vertex position, so cached normals hold for one vertex only. Two
    // faces cut from input face 7 share one normal here, while a neighbour from input face 8 gets
    // its own.
    byInputFace.clear();
    for (int f : facesAt[size_t(v)]) {
      // Caps, and faces past the last record, end up with -1 and are skipped.
      const int s = size_t(f) < records ? channel->Records()[size_t(f)].sourceFace : -1;
      if (s < 0 || s >= inputFaces || s >= from->GetNumFaces()) continue;
      const int c = out.faces[size_t(f)].GetVertIndex(DWORD(v));
      auto it = byInputFace.find(s);
      if (it == byInputFace.end()) {
        const Face& src = input.faces[size_t(s)];
        const Point3 b = BaryCoords(input.verts[src.v[0]], input.verts[src.v[1]], input.verts[src.v[2]],
                                    out.verts[size_t(v)]);
        Transferred t{out.vertSel[v], from->GetNormal(s, 0) * b.x + from->GetNormal(s, 1) * b.y +
                                          from->GetNormal(s, 2) * b.z};
        // One specified corner in the input face is enough to mark the blended normal as
        // specified.
        for (int k = 0; k < 3; ++k) t.specified |= from->Face(s).GetSpecified(k);
        it = byInputFace.emplace(s, t).first;
      }
      to->SetNormal(f, c, it->second.normal);  // explicit
      to->Face(f).SetSpecified(c, it->second.specified);
    }
  }
  to->MakeNormalsExplicit(false, nullptr, true);
  out.SetFlag(kNormalsTransferred);
  return true;
}
