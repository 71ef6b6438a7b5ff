/*
 * Builds the meshes the tests start from, measures the meshes they end with, and implements a face
 * data channel that keeps one int per face. The makers size the vertex and face arrays first and
 * then fill them by index; the measures read a mesh without changing it. AttachNumbering records
 * each face's own index, so after an operation ChannelOf gives a test the channel that shows which
 * face each record came from.
 */
#include "mesh_fixtures.h"

#include <algorithm>
#include <map>

#include "host/mesh/adjacency.h"

Mesh MakeCube() {
  Mesh m;
  m.setNumVerts(8);
  // The bits of i are the x, y and z coordinates: vertex 5, binary 101, is at (1, 0, 1).
  for (int i = 0; i < 8; ++i) m.verts[size_t(i)] = Point3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
  // Quads given counter-clockwise seen from outside.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  m.setNumFaces(12);
  for (int s = 0; s < 6; ++s) {
    const int* q = quads[s];
    Face& a = m.faces[size_t(2 * s)];
    Face& b = m.faces[size_t(2 * s + 1)];
    a.setVerts(q[0], q[1], q[2]);
    b.setVerts(q[0], q[2], q[3]);
    // Each quad is cut from q[0] to q[2]. That diagonal is the third edge of a and the first edge
    // of b, so those two flags are 0.
    a.setEdgeVisFlags(1, 1, 0);
    b.setEdgeVisFlags(0, 1, 1);
    a.setMatID(MtlID(s));
    b.setMatID(MtlID(s));
    // One smoothing bit per side keeps the cube's edges hard and lets tests check a face's group
    // against its material id.
    a.smGroup = b.smGroup = 1u << s;
  }
  return m;
}

Mesh MakeStrip(int n) {
  Mesh m;
  m.setNumVerts(2 * (n + 1));
  // Column i has its lower vertex at 2i and its upper one at 2i+1. For n = 1 the faces are (0, 2,
  // 3) and (0, 3, 1).
  for (int i = 0; i <= n; ++i) {
    m.verts[size_t(2 * i)] = Point3(float(i), 0.f, 0.f);
    m.verts[size_t(2 * i + 1)] = Point3(float(i), 1.f, 0.f);
  }
  m.setNumFaces(2 * n);
  for (int i = 0; i < n; ++i) {
    m.faces[size_t(2 * i)].setVerts(2 * i, 2 * i + 2, 2 * i + 3);
    m.faces[size_t(2 * i + 1)].setVerts(2 * i, 2 * i + 3, 2 * i + 1);
  }
  return m;
}

BOOL IntChannel::FacesCreated(ULONG at, ULONG num) {
  if (num == 0) return FALSE;
  // A position past the end is clamped, so the new records are appended there.
  at = std::min(at, ULONG(rec.size()));
  rec.insert(rec.begin() + long(at), num, -1);
  return TRUE;
}

BOOL IntChannel::FacesClonedAndAppended(BitArray& set) {
  set.SetSize(int(rec.size()), true);
  // The size is taken before the loop because push_back grows rec. Records {5, 6, 7} with bits 0
  // and 2 set become {5, 6, 7, 5, 7}.
  const size_t n = rec.size();
  for (size_t i = 0; i < n; ++i)
    if (set[int(i)]) rec.push_back(rec[i]);
  return TRUE;
}

BOOL IntChannel::FacesDeleted(ULONG from, ULONG num) {
  if (from >= rec.size() || num == 0) return FALSE;
  // Limiting num to what is left keeps from + num within rec: with 4 records, from 2 and num 10
  // remove two.
  num = std::min(num, ULONG(rec.size()) - from);
  rec.erase(rec.begin() + long(from), rec.begin() + long(from + num));
  return TRUE;
}

BOOL IntChannel::FacesDeleted(BitArray& set) {
  std::vector<int> kept;
  for (size_t i = 0; i < rec.size(); ++i)
    if (!set[int(i)]) kept.push_back(rec[i]);
  rec = kept;
  return TRUE;
}

BOOL IntChannel::FaceCopy(ULONG from, ULONG to) {
  if (from >= rec.size() || to >= rec.size()) return FALSE;
  rec[to] = rec[from];
  return TRUE;
}

BOOL IntChannel::FaceInterpolate(ULONG numSrc, ULONG* src, float* coeff, ULONG target) {
  if (!numSrc || !src || !coeff || src[0] >= rec.size() || target >= rec.size()) return FALSE;
  // Ints stand for face identity and can't be blended, so the target takes the first source's
  // record and the weights are ignored.
  rec[target] = rec[src[0]];
  return TRUE;
}

IFaceDataChannel* IntChannel::CloneChannel() {
  auto* c = new IntChannel;
  c->AppendChannel(this);
  return c;
}

BOOL IntChannel::AppendChannel(const IFaceDataChannel* from) {
  // The id is compared before the cast, since only a channel of this kind has a rec to copy.
  if (!from || !(from->DataChannelID() == kId)) return FALSE;
  const auto* o = static_cast<const IntChannel*>(from);
  rec.insert(rec.end(), o->rec.begin(), o->rec.end());
  return TRUE;
}

IntChannel* AttachNumbering(Mesh& m) {
  auto* mgr = static_cast<IFaceDataMgr*>(m.GetInterface(FACEDATAMGR_INTERFACE));
  auto* c = new IntChannel;
  c->FacesCreated(0, ULONG(m.getNumFaces()));
  // FacesCreated left -1 in each record; the numbering replaces it before the manager gets the
  // channel.
  for (int i = 0; i < m.getNumFaces(); ++i) c->rec[size_t(i)] = i;
  mgr->AddFaceDataChan(c);
  return c;
}

IntChannel* ChannelOf(Mesh& m) {
  auto* mgr = static_cast<IFaceDataMgr*>(m.GetInterface(FACEDATAMGR_INTERFACE));
  return mgr ? static_cast<IntChannel*>(mgr->GetFaceDataChan(IntChannel::kId)) : nullptr;
}

#include <map>
#include <utility>

double MeshArea(const Mesh& m) {
  double a = 0;
  // The unnormalised normal is twice as long as the triangle's area, hence the 0.5.
  for (int f = 0; f < m.getNumFaces(); ++f) a += 0.5 * double(m.FaceNormal(f, false).Length());
  return a;
}

double MeshVolume(const Mesh& m) {
  double v = 0;
  for (const Face& f : m.faces) {
    const Point3 &a = m.verts[f.v[0]], &b = m.verts[f.v[1]], &c = m.verts[f.v[2]];
    // Sums the signed tetrahedra between the origin and each face. For a closed, outward-facing
    // mesh the parts outside cancel, wherever the origin lies; for an open mesh the sum depends on
    // the origin.
    v += double(a % (b ^ c)) / 6.0;
  }
  return v;
}

bool IsClosedManifold(const Mesh& m) {
  std::map<std::pair<DWORD, DWORD>, int> directed;
  for (const Face& f : m.faces)
    for (int k = 0; k < 3; ++k) ++directed[{f.v[k], f.v[(k + 1) % 3]}];
  for (const auto& [e, n] : directed) {
    // A count above 1 means a third face or two faces wound the same way. Edges are keyed by
    // vertex index, so coincident but unwelded vertices count as open.
    if (n != 1) return false;
    auto back = directed.find({e.second, e.first});
    if (back == directed.end() || back->second != 1) return false;
  }
  // A mesh without faces is not closed.
  return !directed.empty();
}

Mesh MakePixelGrid(int w, int h, const std::vector<int>& mat) {
  Mesh m;
  m.setNumVerts((w + 1) * (h + 1));
  for (int r = 0; r <= h; ++r)
    for (int c = 0; c <= w; ++c)
      m.verts[size_t(r * (w + 1) + c)] = Point3(float(c) / float(w) - 0.5f, 0.5f - float(r) / float(h), 0.f);
  m.setNumFaces(2 * w * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Corners are a top left, b below it, d below right and e to the right. A 1 x 1 grid gives a
      // = 0, b = 2, d = 3, e = 1, and the third edge of both faces is the hidden diagonal.
      const int a = r * (w + 1) + c, b = a + w + 1, d = a + w + 2, e = a + 1, k = r * w + c;
      Face& f0 = m.faces[size_t(2 * k)];
      Face& f1 = m.faces[size_t(2 * k + 1)];
      f0.setVerts(a, b, d);
      f1.setVerts(d, e, a);
      f0.setEdgeVisFlags(1, 1, 0);
      f1.setEdgeVisFlags(1, 1, 0);
      f0.setMatID(MtlID(mat[size_t(k)]));
      f1.setMatID(MtlID(mat[size_t(k)]));
    }
  return m;
}

double MaterialArea(const Mesh& m, MtlID mat) {
  double a = 0;
  for (int f = 0; f < m.getNumFaces(); ++f)
    if (m.faces[size_t(f)].getMatID() == mat) a += 0.5 * m.FaceNormal(f, false).Length();
  return a;
}

double MaterialBorderLength(const Mesh& m, MtlID mat) {
  AdjEdgeList ae(m);
  double len = 0;
  for (const MEdge& e : ae.edges) {
    const bool in0 = m.faces[e.f[0]].getMatID() == mat;
    // An open edge has no second face, so UNDEFINED is ruled out before it is used as an index.
    // Such an edge counts as a border.
    const bool in1 = e.f[1] != UNDEFINED && m.faces[e.f[1]].getMatID() == mat;
    if (in0 != in1) len += (m.verts[e.v[0]] - m.verts[e.v[1]]).Length();
  }
  return len;
}

int TJunctionVertex(const Mesh& m) {
  for (int v = 0; v < m.getNumVerts(); ++v) {
    const Point3& p = m.verts[size_t(v)];
    for (const Face& f : m.faces)
      for (int k = 0; k < 3; ++k) {
        const DWORD a = f.v[k], b = f.v[(k + 1) % 3];
        if (a == DWORD(v) || b == DWORD(v)) continue;
        const Point3 ab = m.verts[b] - m.verts[a], ap = p - m.verts[a];
        // t is where the vertex projects onto the edge, 0 at a and 1 at b. For a zero-length edge
        // it is NaN, and the comparisons below are then false, so nothing is reported.
        const double t = double(ap % ab) / double(ab % ab);
        // Leaving out the ends skips vertices that merely coincide with a or b, such as unwelded
        // copies.
        if (t <= 1e-6 || t >= 1 - 1e-6) continue;
        if ((ap - ab * float(t)).Length() < 1e-6f) return v;
      }
  }
  return -1;
}
