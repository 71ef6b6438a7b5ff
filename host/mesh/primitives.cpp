// Primitive meshes are built from quad grids (each quad two triangles with
// an invisible diagonal); corners that coincide exactly are then welded,
// which also drops the triangles that collapse at poles and cap centres.
// Positions at shared corners are computed from the same index so they
// coincide bit for bit.
#include "host/mesh/primitives.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "host/mesh/meshdelta.h"

namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;

struct Grid {
  int rows = 1, cols = 1;  // quads
  std::function<Point3(int i, int j)> pos;  // i in 0..rows, j in 0..cols
  MtlID mat = 0;
  DWORD smGroup = 1;
};

// Appends a grid; its map vertices run 0..1 in u along j and v along i.
void AddGrid(Mesh& m, const Grid& g) {
  const int nv = m.getNumVerts(), nf = m.getNumFaces();
  const int w = g.cols + 1;
  m.setNumVerts(nv + (g.rows + 1) * w, true);
  const int nt = m.Map(1).getNumVerts();
  m.Map(1).setNumVerts(nt + (g.rows + 1) * w, true);
  for (int i = 0; i <= g.rows; ++i)
    for (int j = 0; j <= g.cols; ++j) {
      m.verts[size_t(nv + i * w + j)] = g.pos(i, j);
      m.Map(1).tv[size_t(nt + i * w + j)] = UVVert(float(j) / float(g.cols), float(i) / float(g.rows), 0.f);
    }
  m.setNumFaces(nf + 2 * g.rows * g.cols, true);
  int f = nf;
  for (int i = 0; i < g.rows; ++i)
    for (int j = 0; j < g.cols; ++j) {
      const int a = i * w + j, b = a + 1, c = a + w + 1, d = a + w;
      const int tri[2][3] = {{a, b, c}, {a, c, d}};
      for (int k = 0; k < 2; ++k, ++f) {
        Face& fc = m.faces[size_t(f)];
        fc.setVerts(nv + tri[k][0], nv + tri[k][1], nv + tri[k][2]);
        k == 0 ? fc.setEdgeVisFlags(1, 1, 0) : fc.setEdgeVisFlags(0, 1, 1);
        fc.setMatID(g.mat);
        fc.smGroup = g.smGroup;
        m.Map(1).tf[size_t(f)].setTVerts(nt + tri[k][0], nt + tri[k][1], nt + tri[k][2]);
      }
    }
}

void Begin(Mesh& m) {
  m.FreeAll();
  m.setMapSupport(1);
}

void WeldCoincident(Mesh& m) {
  BitArray all(m.getNumVerts());
  all.SetAll();
  MeshDelta md(m);
  if (md.WeldByThreshold(m, all, 0.f)) md.Apply(m);
  m.InvalidateTopologyCache();
}

int Segs(int n, int least) { return std::clamp(n, least, 10000); }

}  // namespace

void BuildBoxMesh(Mesh& m, float length, float width, float height, int lsegs, int wsegs, int hsegs) {
  Begin(m);
  const int ls = Segs(lsegs, 1), ws = Segs(wsegs, 1), hs = Segs(hsegs, 1);
  const float x0 = -width / 2, y0 = -length / 2;
  auto X = [=](int j, int n) { return x0 + width * float(j) / float(n); };
  auto Y = [=](int j, int n) { return y0 + length * float(j) / float(n); };
  auto Z = [=](int j, int n) { return height * float(j) / float(n); };
  // Sides: bottom, top, front (-Y), right (+X), back (+Y), left (-X); each
  // grid's (j, i) axes run so that its quads face outward.
  AddGrid(m, {ls, ws, [=](int i, int j) { return Point3(X(ws - j, ws), Y(i, ls), 0.f); }, 1, 1u << 0});
  AddGrid(m, {ls, ws, [=](int i, int j) { return Point3(X(j, ws), Y(i, ls), height); }, 0, 1u << 1});
  AddGrid(m, {hs, ws, [=](int i, int j) { return Point3(X(j, ws), y0, Z(i, hs)); }, 4, 1u << 2});
  AddGrid(m, {hs, ls, [=](int i, int j) { return Point3(x0 + width, Y(j, ls), Z(i, hs)); }, 3, 1u << 3});
  AddGrid(m, {hs, ws, [=](int i, int j) { return Point3(X(ws - j, ws), y0 + length, Z(i, hs)); }, 5, 1u << 4});
  AddGrid(m, {hs, ls, [=](int i, int j) { return Point3(x0, Y(ls - j, ls), Z(i, hs)); }, 2, 1u << 5});
  WeldCoincident(m);
}

void BuildSphereMesh(Mesh& m, float radius, int segs) {
  Begin(m);
  const int around = Segs(segs, 4), rings = std::max(2, around / 2);
  AddGrid(m, {rings, around,
              [=](int i, int j) {
                // i = 0 at the south pole; j wraps so the seam coincides.
                float theta = std::numbers::pi_v<float> * float(rings - i) / float(rings);
                float phi = kTwoPi * float(j % around) / float(around);
                if (i == 0 || i == rings) return Point3(0.f, 0.f, i == 0 ? -radius : radius);
                return Point3(radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                              radius * std::cos(theta));
              },
              0, 1});
  WeldCoincident(m);
}

void BuildCylinderMesh(Mesh& m, float radius, float height, int hsegs, int capsegs, int sides) {
  Begin(m);
  const int hs = Segs(hsegs, 1), cs = Segs(capsegs, 1), n = Segs(sides, 3);
  auto ring = [=](int j, float r, float z) {
    if (r == 0.f) return Point3(0.f, 0.f, z);
    float phi = kTwoPi * float(j % n) / float(n);
    return Point3(r * std::cos(phi), r * std::sin(phi), z);
  };
  AddGrid(m, {cs, n, [=](int i, int j) { return ring(n - j, radius * float(i) / float(cs), height); }, 0, 1u << 0});
  AddGrid(m, {cs, n, [=](int i, int j) { return ring(j, radius * float(i) / float(cs), 0.f); }, 1, 1u << 0});
  AddGrid(m, {hs, n, [=](int i, int j) { return ring(j, radius, height * float(i) / float(hs)); }, 2, 1u << 1});
  WeldCoincident(m);
}

void BuildTorusMesh(Mesh& m, float radius1, float radius2, int segs, int sides) {
  Begin(m);
  const int s = Segs(segs, 3), t = Segs(sides, 3);
  AddGrid(m, {t, s,
              [=](int i, int j) {
                float u = kTwoPi * float(j % s) / float(s), v = kTwoPi * float(i % t) / float(t);
                float r = radius1 + radius2 * std::cos(v);
                return Point3(r * std::cos(u), r * std::sin(u), radius2 * std::sin(v));
              },
              0, 1});
  WeldCoincident(m);
}

void BuildPlaneMesh(Mesh& m, float length, float width, int lsegs, int wsegs) {
  Begin(m);
  const int ls = Segs(lsegs, 1), ws = Segs(wsegs, 1);
  AddGrid(m, {ls, ws,
              [=](int i, int j) {
                return Point3(-width / 2 + width * float(j) / float(ws), -length / 2 + length * float(i) / float(ls), 0.f);
              },
              0, 1});
  WeldCoincident(m);
}
