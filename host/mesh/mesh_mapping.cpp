/*
 * Generates texture coordinates for one map channel by projecting the mesh through a UVWMapper,
 * replacing the channel's previous mapping; planar mapping shares one map vertex per mesh vertex,
 * while box mapping gives each face corner its own.
 */
#include "host/mesh/mesh.h"
#include "host/mesh/uvwmapper.h"

void Mesh::ApplyUVWMap(int type, float utile, float vtile, float wtile, int uflip, int vflip, int wflip,
                       int cap, const Matrix3& tm, int channel) {
  if (type != MAP_PLANAR && type != MAP_BOX) return;  // the only types plug-ins ask for
  if (channel < -NUM_HIDDENMAPS || channel >= MAX_MESHMAPS) return;
  setMapSupport(channel);
  MeshMap& m = Map(channel);
  UVWMapper mapper(type, tm, cap, utile, vtile, wtile, uflip, vflip, wflip);
  if (type == MAP_PLANAR) {
    m.setNumVerts(getNumVerts());
    for (int v = 0; v < getNumVerts(); ++v) m.tv[size_t(v)] = mapper.MapPoint(verts[size_t(v)], Point3::ZAxis);
    for (int f = 0; f < getNumFaces(); ++f) m.tf[size_t(f)].setTVerts(faces[size_t(f)].v);
    return;
  }
  // Box: the side is chosen per face, so each corner gets its own map vertex.
  m.setNumVerts(3 * getNumFaces());
  for (int f = 0; f < getNumFaces(); ++f) {
    Point3 n = FaceNormal(f, false);
    for (int k = 0; k < 3; ++k) {
      DWORD v = faces[size_t(f)].v[k];
      Point3 p = v < verts.size() ? verts[v] : Point3();
      // Corner k of face f owns entry 3 * f + k, so face 2 fills 6, 7 and 8.
      m.tv[size_t(3 * f + k)] = mapper.MapPoint(p, n);
      m.tf[size_t(f)].t[k] = DWORD(3 * f + k);
    }
  }
}
