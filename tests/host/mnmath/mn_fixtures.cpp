/*
 * Builds small polygon meshes in code and measures them independently of the slicing code under
 * test. The builders end in either Grid or FromPolys, which write positions, then face corners,
 * and call FillInMesh last so that the edges exist for callers such as IsClosed. PolySoup sits in
 * front of FromPolys and turns corner positions into shared vertex indices. On the measuring side,
 * Triangles fans the live faces into plain triangles, which Volume sums directly and ClipReference
 * takes as its input. Winding matters throughout: outward faces give positive volumes.
 */
#include "mn_fixtures.h"

#include <array>

namespace mntest {

namespace {
// Double-precision working type: mesh points are floats, and summing many small terms in float
// would blur the reference values.
struct D3 { double x, y, z; };
D3 ToD(const Point3& p) { return {p.x, p.y, p.z}; }
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(D3 a) { return std::sqrt(Dot(a, a)); }
}  // namespace

MNMesh Grid(int nu, int nv, bool wrapU, bool wrapV, const std::function<Point3(int, int)>& at, bool tris) {
  MNMesh m;
  // A wrapped direction has as many vertices as cells, an open one has one more: 24 cells need 24
  // columns wrapped, 25 open.
  int cu = wrapU ? nu : nu + 1, cv = wrapV ? nv : nv + 1;
  m.setNumVerts(cu * cv);
  for (int j = 0; j < cv; ++j)
    for (int i = 0; i < cu; ++i) m.P(j * cu + i) = at(i, j);
  // The modulo closes a wrapped direction, where column nu becomes column 0. In an open direction
  // i + 1 is at most nu, which is below cu, so it changes nothing.
  auto id = [&](int i, int j) { return (j % cv) * cu + (i % cu); };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      if (tris) {
        // Both halves share the a-c diagonal and keep the winding a, b, c, d, so a face points
        // along (u direction) x (v direction).
        m.AddTri(a, b, c);
        m.AddTri(a, c, d);
      } else {
        int q[4] = {a, b, c, d};
        m.setNumFaces(m.FNum() + 1);
        m.F(m.FNum() - 1)->SetDeg(4);
        for (int k = 0; k < 4; ++k) m.F(m.FNum() - 1)->vtx[k] = q[k];
      }
    }
  m.FillInMesh();
  return m;
}

MNMesh FromPolys(const std::vector<Point3>& pts, const std::vector<std::vector<int>>& polys) {
  MNMesh m;
  m.setNumVerts(int(pts.size()));
  for (size_t i = 0; i < pts.size(); ++i) m.P(int(i)) = pts[i];
  m.setNumFaces(int(polys.size()));
  for (size_t i = 0; i < polys.size(); ++i) {
    MNFace* fc = m.F(int(i));
    // The degree is set before the corners are written, because SetDeg sizes the list that vtx
    // indexes. Indices in polys are used unchecked and must lie within pts.
    fc->SetDeg(int(polys[i].size()));
    for (size_t k = 0; k < polys[i].size(); ++k) fc->vtx[int(k)] = polys[i][k];
  }
  m.FillInMesh();
  return m;
}

int PolySoup::Vertex(const Point3& p) {
  // Linear search using Point3's ==, so corners computed by different roundings stay separate
  // vertices. The cost grows with the square of the vertex count, which suits small meshes.
  for (size_t i = 0; i < pts.size(); ++i)
    if (pts[i] == p) return int(i);
  pts.push_back(p);
  return int(pts.size()) - 1;
}

void PolySoup::Add(std::initializer_list<Point3> corners) {
  polys.emplace_back();
  for (const Point3& c : corners) polys.back().push_back(Vertex(c));
}

MNMesh Cube(float s, int n) {
  // Six grids merged by welding coincident corners through FromPolys.
  PolySoup soup;
  auto vid = [&](const Point3& p) { return soup.Vertex(p); };
  auto& polys = soup.polys;
  float h = s / 2;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      int u = (axis + 1) % 3, w = (axis + 2) % 3;
      // u, w and axis are in cyclic order, so u x w points along +axis. Swapping them on the
      // negative side turns those faces outward too.
      if (sign < 0) std::swap(u, w);
      auto P = [&](int i, int j) {
        Point3 p;
        p[axis] = sign * h;
        // Neighbouring sides must produce equal coordinates on their common edge or Vertex won't
        // merge them. With s = 2 and n = 4, i = 4 gives -1 + 2 * 4 / 4 = 1, the same value as sign
        // * h.
        p[u] = -h + s * float(i) / float(n);
        p[w] = -h + s * float(j) / float(n);
        return vid(p);
      };
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          int a = P(i, j), b = P(i + 1, j), c = P(i + 1, j + 1), d = P(i, j + 1);
          polys.push_back({a, b, c});
          polys.push_back({a, c, d});
        }
    }
  return soup.Build();
}

MNMesh Sphere(float r, int segs) {
  // Needs segs of at least 4, so that one ring lies between the poles. With 24 there are 11 rings
  // of 24 points plus 2 poles: 266 vertices and 528 triangles.
  int rings = segs / 2;
  std::vector<Point3> pts{Point3(0.f, 0.f, -r)};
  for (int j = 1; j < rings; ++j) {
    double th = M_PI * j / rings - M_PI / 2;
    for (int i = 0; i < segs; ++i) {
      double ph = 2 * M_PI * i / segs;
      pts.emplace_back(r * std::cos(th) * std::cos(ph), r * std::cos(th) * std::sin(ph), r * std::sin(th));
    }
  }
  pts.emplace_back(0.f, 0.f, r);
  int top = int(pts.size()) - 1;
  // Index 0 is the bottom pole, so ring 1 starts at 1 and, with 24 segments, ring 2 at 25. The
  // modulo joins the last column to the first.
  auto id = [&](int ring, int i) { return 1 + (ring - 1) * segs + (i % segs); };
  std::vector<std::vector<int>> polys;
  // Runs against the ring direction so the bottom fan faces down; the top fan further below runs
  // with it and faces up.
  for (int i = 0; i < segs; ++i) polys.push_back({0, id(1, i + 1), id(1, i)});
  for (int j = 1; j + 1 < rings; ++j)
    for (int i = 0; i < segs; ++i) {
      polys.push_back({id(j, i), id(j, i + 1), id(j + 1, i + 1)});
      polys.push_back({id(j, i), id(j + 1, i + 1), id(j + 1, i)});
    }
  for (int i = 0; i < segs; ++i) polys.push_back({top, id(rings - 1, i), id(rings - 1, i + 1)});
  return FromPolys(pts, polys);
}

MNMesh Torus(float R, float r, int su, int sv) {
  return Grid(su, sv, true, true, [&](int i, int j) {
    double u = 2 * M_PI * i / su, v = 2 * M_PI * j / sv;
    double rr = R + r * std::cos(v);
    return Point3(rr * std::cos(u), rr * std::sin(u), r * std::sin(v));
  });
}

MNMesh LShape() {
  // Outline counter-clockwise in XY, extruded from z=0 to z=1.
  std::vector<Point3> o{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  int n = int(o.size());
  std::vector<Point3> pts;
  for (auto p : o) pts.push_back(p);
  for (auto p : o) pts.emplace_back(p.x, p.y, 1.f);
  std::vector<std::vector<int>> polys;
  // The cap triangles all meet at vertex 3, the inner corner (1,1), from which the whole L is
  // visible. The bottom four wind clockwise to face down, and the top four are their mirror.
  polys.push_back({0, 3, 1});
  polys.push_back({1, 3, 2});
  polys.push_back({0, 5, 3});
  polys.push_back({3, 5, 4});
  polys.push_back({n + 0, n + 1, n + 3});
  polys.push_back({n + 1, n + 2, n + 3});
  polys.push_back({n + 0, n + 3, n + 5});
  polys.push_back({n + 3, n + 4, n + 5});
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    polys.push_back({i, j, n + j});
    polys.push_back({i, n + j, n + i});
  }
  return FromPolys(pts, polys);
}

std::vector<Tri> Triangles(const MNMesh& m) {
  std::vector<Tri> out;
  for (int i = 0; i < m.FNum(); ++i) {
    const MNFace* fc = m.F(i);
    if (fc->GetFlag(MN_DEAD)) continue;
    // A face of degree n gives n - 2 triangles fanned from corner 0. On a concave face they can
    // overlap, which cancels in signed volumes but not in ClipReference's area, a sum of lengths.
    for (int k = 1; k + 1 < fc->deg; ++k) out.push_back({m.P(fc->vtx[0]), m.P(fc->vtx[k]), m.P(fc->vtx[k + 1])});
  }
  return out;
}

double Area(const MNMesh& m) {
  double a = 0;
  // Relies on the unnormalised normal being twice the area long: a side-2 cube triangle has length
  // 4 and adds 2, and twelve of them make 24.
  for (int i = 0; i < m.FNum(); ++i)
    if (!m.F(i)->GetFlag(MN_DEAD)) a += double(m.GetFaceNormal(i).Length()) / 2;
  return a;
}

// Sums signed tetrahedra from o to the triangles. The result is the enclosed volume, whatever o
// is, when the mesh is closed and wound outward.
double Volume(const MNMesh& m, const Point3& o) {
  // Fan triangles of planar polygons sum to the polygon's flux exactly.
  double vol = 0;
  D3 O = ToD(o);
  for (const Tri& t : Triangles(m))
    vol += Dot(Sub(ToD(t.a), O), Cross(Sub(ToD(t.b), O), Sub(ToD(t.c), O))) / 6;
  return vol;
}

Clipped ClipReference(const std::vector<Tri>& tris, const Point3& N, double d) {
  D3 n = ToD(N);
  double l = Len(n);
  // Normal and offset are scaled together, so the plane stays put: N = (0,0,2) with d = 1 means z
  // >= 0.5. N must not be zero.
  n = {n.x / l, n.y / l, n.z / l};
  d /= l;
  D3 O{n.x * d, n.y * d, n.z * d};  // on the plane: the cap adds no volume
  Clipped out;
  for (const Tri& t : tris) {
    std::array<D3, 3> in{ToD(t.a), ToD(t.b), ToD(t.c)};
    // A face lying in the plane bounds the kept part only when it faces away
    // from it; otherwise it is the removed part's and touches the cut.
    bool inPlane = true;
    for (const D3& p : in) inPlane = inPlane && Dot(n, p) == d;
    if (inPlane && Dot(n, Cross(Sub(in[1], in[0]), Sub(in[2], in[0]))) >= 0) continue;
    std::vector<D3> poly;
    for (int i = 0; i < 3; ++i) {
      D3 a = in[size_t(i)], b = in[size_t((i + 1) % 3)];
      double sa = Dot(n, a) - d, sb = Dot(n, b) - d;
      if (sa >= 0) poly.push_back(a);
      // Zero counts as the kept side, so one of sa and sb is negative and the other is not, and sa
      // - sb can't be zero. For sa = 3, sb = -1 the crossing lies at k = 0.75.
      if ((sa < 0) != (sb < 0)) {
        double k = sa / (sa - sb);
        poly.push_back({a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k});
      }
    }
    // One kept corner leaves a triangle, two leave a quad split in two here. An empty poly skips
    // the loop, since k + 1 is compared rather than size() - 1, which would wrap.
    for (size_t k = 1; k + 1 < poly.size(); ++k) {
      D3 a = poly[0], b = poly[k], c = poly[k + 1];
      out.area += Len(Cross(Sub(b, a), Sub(c, a))) / 2;
      out.volume += Dot(Sub(a, O), Cross(Sub(b, O), Sub(c, O))) / 6;
    }
  }
  return out;
}

bool IsClosed(const MNMesh& m) {
  for (int i = 0; i < m.ENum(); ++i) {
    const MNEdge* e = m.E(i);
    if (e->GetFlag(MN_DEAD)) continue;
    // A negative index marks a side without a face. A mesh with no live edges counts as closed.
    if (e->f1 < 0 || e->f2 < 0) return false;
  }
  return true;
}

}  // namespace mntest
