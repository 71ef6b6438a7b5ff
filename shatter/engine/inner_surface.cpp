/*
 * Splits the selected inner faces of a mesh and box-maps them. Both steps start from the mesh's
 * face selection, and the split also reads the vertex selection, so these must be set before the
 * calls. Splitting ends by rebuilding the vertex and edge selections from the face records, when
 * the mesh carries them. Mapping takes the matrix InnerMappingMatrix builds and writes only to map
 * vertices that no unselected face uses.
 */
#include "shatter/engine/inner_surface.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "host/mesh/meshdelta.h"
#include "host/mesh/uvwmapper.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/mesh_finish.h"

namespace {

// Vertex and edge selection of the inner faces, from the records.
void SelectInnerVertsAndEdges(Mesh& mesh, const FaceDataChanel& channel) {
  // Everything starts selected and each face with a negative tetFace clears its own corners, so a
  // vertex shared by both kinds of face ends up unselected. Faces beyond the last record clear
  // nothing.
  mesh.vertSel.SetSize(mesh.getNumVerts());
  mesh.vertSel.SetAll();
  mesh.edgeSel.SetSize(3 * mesh.getNumFaces());
  mesh.edgeSel.SetAll();
  const size_t n = std::min<size_t>(channel.Count(), mesh.faces.size());
  for (size_t f = 0; f < n; ++f) {
    if (channel.Records()[f].tetFace >= 0) continue;
    for (int k = 0; k < 3; ++k) {
      mesh.vertSel.Clear(int(mesh.faces[f].v[k]));
      mesh.edgeSel.Clear(int(3 * f) + k);
    }
  }
}

// Gives the corners of the faces in `sel` their own copies of the map
// vertices that faces outside it use too (shared among the selected corners).
void SplitSharedMapVerts(MeshMap& map, const BitArray& sel) {
  const int nt = map.getNumVerts(), nf = map.getNumFaces();
  BitArray usedOutside(nt);
  for (int f = 0; f < nf; ++f)
    if (!sel[f])
      for (DWORD t : map.tf[size_t(f)].t) usedOutside.Set(int(t));
  if (!usedOutside.AnyBitSet()) return;
  std::unordered_map<DWORD, DWORD> copyOf;
  for (int f = 0; f < nf; ++f) {
    if (!sel[f]) continue;
    for (DWORD& t : map.tf[size_t(f)].t) {
      if (t >= DWORD(nt) || !usedOutside[int(t)]) continue;
      // The current map vertex count becomes the copy's index, so the push must follow at once.
      // With 10 map vertices the first copy is number 10, and later selected corners that used the
      // same original reuse it.
      auto [it, fresh] = copyOf.try_emplace(t, DWORD(map.tv.size()));
      if (fresh) map.tv.push_back(map.tv[t]);
      t = it->second;
    }
  }
}

}  // namespace

bool TessellateInnerFaces(Mesh& mesh, float tension) {
  if (tension == 0 || mesh.getNumVerts() == 0) return false;
  mesh.ClearFlag(kNormalsTransferred);
  BitArray faces = mesh.faceSel;
  faces.SetSize(mesh.getNumFaces(), true);
  for (int f = 0; f < mesh.getNumFaces(); ++f) {
    const Face& fc = mesh.faces[size_t(f)];
    if (!mesh.vertSel[int(fc.v[0])] || !mesh.vertSel[int(fc.v[1])] || !mesh.vertSel[int(fc.v[2])]) faces.Clear(f);
  }
  const bool split = faces.AnyBitSet();
  if (split) {
    MeshDelta delta(mesh);
    // The sign of the tension is dropped: -2 gives 100 * 0.0025 = 0.25.
    delta.EdgeTessellate(mesh, faces, std::fabs(tension * 50) * 0.0025f);
    delta.Apply(mesh);
  }
  // Fetched only after the delta is applied, because the selections must be sized and filled for
  // the faces that exist now.
  if (const FaceDataChanel* channel = GetFaceDataChanel(mesh)) SelectInnerVertsAndEdges(mesh, *channel);
  mesh.InvalidateGeomCache();
  mesh.InvalidateTopologyCache();
  return split;
}

float InnerMapScale(float mapScale) {
  const float s = mapScale * 39.37f;
  // A NaN scale fails this comparison too and takes the fallback.
  return s > 0 ? s : 39.37f * FLT_MIN;
}

Matrix3 InnerMappingMatrix(const Matrix3& gizmo, const Matrix3* contextTM, float mapScale) {
  Matrix3 m = gizmo;
  if (contextTM) m = m * Inverse(*contextTM);
  // Scaling before the inversion makes the mapping divide by s: at map scale 1, a step of 39.37
  // along a unit gizmo axis becomes a step of 1.
  const float s = InnerMapScale(mapScale);
  m.Scale(Point3(s, s, s), false);
  m.Invert();
  return m;
}

void MapInnerFaces(Mesh& mesh, const Matrix3& matrix) {
  struct Corner {
    DWORD vertex = 0;
    Point3 normal;
  };
  BitArray sel = mesh.faceSel;
  sel.SetSize(mesh.getNumFaces(), true);
  const UVWMapper mapper(MAP_BOX, matrix, 0, 1, 1, 1, 0, 0, 0);
  const int nv = mesh.getNumVerts();
  for (int ch = -NUM_HIDDENMAPS; ch < mesh.getNumMaps(); ++ch) {
    if (ch == 0 || !mesh.mapSupport(ch)) continue;
    MeshMap& map = mesh.Map(ch);
    SplitSharedMapVerts(map, sel);
    std::unordered_map<DWORD, Corner> corners(8);
    const int nf = std::min(mesh.getNumFaces(), map.getNumFaces());
    for (int f = 0; f < nf; ++f) {
      if (!sel[f]) continue;
      const Face& fc = mesh.faces[size_t(f)];
      if (fc.v[0] >= DWORD(nv) || fc.v[1] >= DWORD(nv) || fc.v[2] >= DWORD(nv)) continue;
      const Point3 p0 = mesh.verts[fc.v[0]], p1 = mesh.verts[fc.v[1]], p2 = mesh.verts[fc.v[2]];
      const Point3 n = Normalize(CrossProd(p1 - p0, p2 - p0));
      for (int k = 0; k < 3; ++k) {
        const DWORD t = map.tf[size_t(f)].t[k];
        if (t >= DWORD(map.getNumVerts())) continue;
        Corner& c = corners[t];
        // Each face adds a unit normal, so large and small faces weigh the same. The position
        // comes from the last face visited that uses this map vertex.
        c.normal += n;
        c.vertex = fc.v[k];
      }
    }
    for (const auto& [t, c] : corners) map.tv[t] = mapper.MapPoint(mesh.verts[c.vertex], Normalize(c.normal));
  }
}
