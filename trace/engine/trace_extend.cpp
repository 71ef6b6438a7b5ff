/*
 * Adds a border strip along each image side that has a positive amount, in two phases. ExtendSides
 * works on the unit square: it walks the exterior's open border by perimeter position and fans
 * triangles from new outer corners that still lie on the frame, so the strips have no width yet.
 * PlaceCorners then moves those corners out at the real size and corrects their map coordinates,
 * finding them through the indices kept in the work data.
 */
#include "trace/engine/trace_extend.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "host/mesh/adjacency.h"

namespace trace {

namespace {

// Corner k has perimeter position k, going top left, bottom left, bottom right, top right. It lies
// between sides k and (k + 1) % 4, with sides numbered top, left, bottom, right.
constexpr Point3 kCorner[4] = {{-0.5f, 0.5f, 0.f}, {-0.5f, -0.5f, 0.f}, {0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 0.f}};

// Vertices and faces made by the stage, appended to the mesh at the end.
class Growth {
 public:
  // Indices are handed out from this vertex count on, as if already appended, so the mesh must not
  // gain vertices before AppendTo.
  explicit Growth(const Mesh& m) : base_(m.getNumVerts()) {}
  int Vertex(const Point3& p) {
    verts_.push_back(p);
    return base_ + int(verts_.size()) - 1;
  }
  void Face3(int a, int b, int c, MtlID id, bool e0, bool e1, bool e2) {
    // Lets callers pass -1 for a missing corner; the face is then left out.
    if (a < 0 || b < 0 || c < 0) return;
    Face f;
    f.setVerts(a, b, c);
    f.smGroup = 0;
    f.flags = 0;
    f.setEdgeVisFlags(e0, e1, e2);
    f.setMatID(id);
    faces_.push_back(f);
  }
  const Point3& Position(const Mesh& m, int v) const {
    return v < base_ ? m.verts[size_t(v)] : verts_[size_t(v - base_)];
  }
  void AppendTo(Mesh& m) const {
    const int nv = m.getNumVerts(), nf = m.getNumFaces();
    m.setNumVerts(nv + int(verts_.size()), true);
    std::copy(verts_.begin(), verts_.end(), m.verts.begin() + nv);
    m.setNumFaces(nf + int(faces_.size()), true);
    std::copy(faces_.begin(), faces_.end(), m.faces.begin() + nf);
  }

 private:
  int base_;
  std::vector<Point3> verts_;
  std::vector<Face> faces_;
};

}  // namespace

// Runs from 0 at the top left corner, down the left side and round to just under 4. The order of
// the tests gives each corner a single value; the middle of the top edge, x = 0, gives 3.5.
float PerimeterParam(float x, float y) {
  if (x <= -0.5f) return 0.5f - y;
  if (y <= -0.5f) return x + 1.5f;
  if (x < 0.5f) return 3.5f - x;
  return y + 2.5f;
}

void ExtendSides(Mesh& m, TraceWorkData& work, bool extend, const ExtendAmounts& amounts, int mode) {
  work.cornerVerts = {-1, -1, -1, -1};
  bool active[4];
  bool anyActive = false;
  for (int s = 0; s < 4; ++s) anyActive |= active[s] = extend && amounts.Side(s) > 0;
  auto needed = [&](int k) { return active[k] || active[(k + 1) % 4]; };
  std::set<int> frame;  // the frame vertices of the result

  if (anyActive) {
    Growth grow(m);
    // The exterior's open border vertices on the image frame, in perimeter
    // order.
    struct Record {
      int v;
      float p;
    };
    std::vector<Record> records;
    {
      const AdjEdgeList ae(m);
      BitArray seen(m.getNumVerts());
      for (const MEdge& e : ae.edges) {
        // Keeps edges with exactly one face, and only where that face has material 1.
        if (e.f[1] != UNDEFINED || e.f[0] == UNDEFINED || m.faces[e.f[0]].getMatID() != 1) continue;
        for (DWORD v : e.v) {
          if (seen[int(v)]) continue;
          seen.Set(int(v));
          const Point3& p = m.verts[v];
          if (std::fabs(p.x) >= 0.5f || std::fabs(p.y) >= 0.5f) {
            frame.insert(int(v));
            records.push_back({int(v), PerimeterParam(p.x, p.y)});
          }
        }
      }
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.p < b.p; });

    // (span, vertex): span is the last corner passed.
    std::vector<std::pair<int, int>> border;
    int s = -1;
    // Below every position, so corner 0 counts as passed when the first record lies beyond it.
    float prevP = -1.f;
    auto cornerEntry = [&](int k) {
      if (!needed(k)) return;
      const int v = grow.Vertex(kCorner[k]);
      border.emplace_back(k, v);
      frame.insert(v);
    };
    for (const Record& r : records) {
      // A corner strictly between two records has no border vertex of its own, so one is made if
      // an active side needs it: going from 0.75 to 1.25 passes corner 1.
      for (int k = 0; k < 4; ++k)
        if (prevP < float(k) && float(k) < r.p) {
          s = k;
          cornerEntry(k);
        }
      bool onCorner = false;
      for (int k = 0; k < 4; ++k)
        if (r.p == float(k)) {
          s = k;
          onCorner = true;
        }
      if (s < 0) s = 0;  // unreachable for points of the frame, kept safe
      // In mode 0 an active side gets copies of the border vertices, which detaches it from the
      // exterior; in other modes it shares them.
      if (mode == 0 && (active[(s + 1) % 4] || (onCorner && needed(s)))) {
        const int copy = grow.Vertex(m.verts[size_t(r.v)]);
        frame.erase(r.v);
        frame.insert(copy);
        border.emplace_back(s, copy);
      } else {
        border.emplace_back(s, r.v);
      }
      prevP = r.p;
    }
    for (int k = s + 1; k < 4; ++k) cornerEntry(k);

    // One fan per active side from its outer corner over the border, closed
    // by a triangle to the next outer corner.
    int p = -1, o = -1, first = -1;
    const int n = int(border.size());
    for (int j = 0; j < n; ++j) {
      const auto [sj, vj] = border[size_t(j)];
      const int vnext = border[size_t((j + 1) % n)].second;
      // The first entry of a new span makes the outer corner the fan turns around, and closes the
      // side before it. Side s gets material s + 2.
      const bool starts = sj > p;
      if (starts) {
        const int prevO = o;
        if (needed(sj)) {
          const int c = grow.Vertex(kCorner[sj]);
          work.cornerVerts[size_t(sj)] = c;
          frame.insert(c);
          if (active[sj] && active[(sj + 1) % 4]) frame.erase(vj);
          o = c;
          if (first < 0) first = c;
        }
        if (p >= 0 && active[(p + 1) % 4]) grow.Face3(vj, prevO, o, MtlID((p + 1) % 4 + 2), false, true, true);
      }
      if (active[(sj + 1) % 4]) grow.Face3(vnext, vj, o, MtlID((sj + 1) % 4 + 2), true, starts, false);
      p = sj;
    }
    // The top side spans the end of the list, so its closing triangle goes back to the first outer
    // corner.
    if (active[0] && n > 0) grow.Face3(border[0].second, o, first, 2, false, true, true);
    grow.AppendTo(m);
  }

  const Matrix3 tm = ScaleMatrix(Point3(2.f, 2.f, 2.f));
  m.ApplyUVWMap(MAP_PLANAR, 1.f, 1.f, 1.f, 0, 0, 0, 0, tm, 1);
  work.extendFrameVerts.SetSize(m.getNumVerts());
  work.extendFrameVerts.ClearAll();
  for (int v : frame) work.extendFrameVerts.Set(v);
  m.InvalidateGeomCache();
  m.InvalidateTopologyCache();
}

// With w = 100 and left = 25 the left corners move to x = -75 and get u = -0.25. Returns false as
// soon as Esc is seen, with the remaining wall records not updated.
bool PlaceCorners(Mesh& out, const TraceWorkData& work, float w, float l, const ExtendAmounts& a,
                  TraceEscapeState& esc) {
  const int nv = out.getNumVerts();
  const int nt = out.getNumMapVerts(1);
  UVVert* tv = out.mapVerts(1);
  const auto& c = work.cornerVerts;
  const auto& b = work.cornerBackVerts;
  // A map coordinate that would divide by a zero size stays as mapped.
  const bool uOk = w != 0, vOk = l != 0;
  auto place = [&](std::initializer_list<int> corners, int axis, float pos, bool mapOk, float map) {
    for (int k : corners)
      for (int v : {c[size_t(k)], b[size_t(k)]}) {
        if (v < 0 || v >= nv) continue;
        (axis == 0 ? out.verts[size_t(v)].x : out.verts[size_t(v)].y) = pos;
        if (mapOk && tv && v < nt) (axis == 0 ? tv[v].x : tv[v].y) = map;
      }
  };
  if (a.top > 0) place({0, 3}, 1, l * 0.5f + a.top, vOk, vOk ? a.top / l + 1.f : 0.f);
  if (a.left > 0) place({0, 1}, 0, -w * 0.5f - a.left, uOk, uOk ? -(a.left / w) : 0.f);
  if (a.bottom > 0) place({1, 2}, 1, -l * 0.5f - a.bottom, vOk, vOk ? -(a.bottom / l) : 0.f);
  if (a.right > 0) place({2, 3}, 0, w * 0.5f + a.right, uOk, uOk ? a.right / w + 1.f : 0.f);

  // Both map vertices of a record's pair, when the pair is set.
  auto setPair = [&](int32_t front, int32_t back, float u) {
    for (int32_t mv : {front, back})
      if (tv && mv >= 0 && mv < nt) tv[mv].x = u;
  };
  // A record holds two front and back pairs and its side. The pairs are the left and right ends
  // for top and bottom, the upper and lower ends for left and right.
  for (const std::array<int32_t, 5>& r : work.cornerWallMaps) {
    const int side = r[4];
    if ((side == 0 || side == 2) && uOk) {
      setPair(r[0], r[1], -(a.left / w));
      setPair(r[2], r[3], a.right / w + 1.f);
    } else if ((side == 1 || side == 3) && vOk) {
      setPair(r[0], r[1], a.top / l + 1.f);
      setPair(r[2], r[3], -(a.bottom / l));
    }
    if (!esc.Poll()) return false;
  }
  out.InvalidateGeomCache();
  return true;
}

}  // namespace trace
