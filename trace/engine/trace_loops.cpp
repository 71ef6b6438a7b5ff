#include "trace/engine/trace_loops.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>

#include "host/mesh/meshdelta.h"

namespace trace {

namespace {

// Keeps the loop when it is long enough.
void KeepLoop(std::deque<int>& walk, BoundaryLoops& loops) {
  if (walk.size() > 3) loops.emplace_back(walk.begin(), walk.end());
}

}  // namespace

int ExtractBoundaryLoops(const Mesh& m, BoundaryLoops& loops, const AdjEdgeList* adjacency) {
  loops.clear();
  std::unique_ptr<AdjEdgeList> own;
  if (!adjacency) own = std::make_unique<AdjEdgeList>(m);
  const AdjEdgeList& ae = adjacency ? *adjacency : *own;
  const Face* faces = m.faces.data();
  const DWORD nf = DWORD(m.getNumFaces());
  const int ne = int(ae.edges.size());
  auto interior = [&](DWORD f) { return f < nf && faces[f].getMatID() == 0; };
  BitArray used(ne), boundary(ne);
  bool any = false;
  for (int e = 0; e < ne; ++e) {
    const MEdge& me = ae.edges[size_t(e)];
    if (me.f[0] >= nf || !me.Visible(faces)) {
      used.Set(e);
      continue;
    }
    const bool b = me.f[1] == UNDEFINED ? interior(me.f[0]) : interior(me.f[0]) != interior(me.f[1]);
    if (b) {
      boundary.Set(e);
      any = true;
    }
  }
  if (!any) return 0;
  // The first unused boundary edge of v's list, marked used, or -1.
  auto next = [&](DWORD v) -> int {
    if (v >= ae.list.size()) return -1;
    for (DWORD e : ae.list[v])
      if (boundary[int(e)] && !used[int(e)]) {
        used.Set(int(e));
        return int(e);
      }
    return -1;
  };
  std::deque<int> walk;
  for (int e = 0; e < ne; ++e) {
    if (!boundary[e] || used[e]) continue;
    used.Set(e);
    const MEdge& start = ae.edges[size_t(e)];
    walk.assign({int(start.v[0]), int(start.v[1])});
    for (DWORD v = start.v[1];;) {
      const int n = next(v);
      if (n < 0) break;
      v = ae.edges[size_t(n)].OtherVert(v);
      walk.push_back(int(v));
    }
    for (DWORD v = start.v[0];;) {
      const int n = next(v);
      if (n < 0) break;
      v = ae.edges[size_t(n)].OtherVert(v);
      walk.push_front(int(v));
    }
    KeepLoop(walk, loops);
  }
  return int(loops.size());
}

namespace {

// The grid's axis edges and where its AdjEdgeList would put them. Faces are
// made pixel by pixel (row-major), each pixel's (a, b, d) then (d, e, a),
// so its edges come in the order: left (first column only), bottom,
// diagonal, right, top (first row only); the rest were made by the pixel to
// the left or above. An edge's key is its place in that order, and a
// vertex lists its edges by key.
class GridEdgeWalk {
 public:
  explicit GridEdgeWalk(const TraceWorkData& w)
      : w_(int(w.gridWidth)), h_(int(w.gridHeight)), interior_(w.interiorFaces),
        hUsed_((h_ + 1) * w_), vUsed_(h_ * (w_ + 1)) {}

  int Run(BoundaryLoops& loops) {
    std::deque<int> walk;
    for (int r = 0; r < h_; ++r)
      for (int c = 0; c < w_; ++c) {
        if (c == 0) Start(Edge{false, 0, r}, walk, loops);
        Start(Edge{true, c, r + 1}, walk, loops);
        Start(Edge{false, c + 1, r}, walk, loops);
        if (r == 0) Start(Edge{true, c, 0}, walk, loops);
      }
    return int(loops.size());
  }

 private:
  // Horizontal edge (c, r): vertex (c, r) to (c + 1, r); vertical edge
  // (c, r): vertex (c, r) to (c, r + 1).
  struct Edge {
    bool horizontal;
    int c, r;
  };

  bool Inside(int c, int r) const {
    return c >= 0 && c < w_ && r >= 0 && r < h_ && interior_[2 * (r * w_ + c)];
  }
  bool Boundary(const Edge& e) const {
    return e.horizontal ? Inside(e.c, e.r - 1) != Inside(e.c, e.r) : Inside(e.c - 1, e.r) != Inside(e.c, e.r);
  }
  bool Used(const Edge& e) const { return e.horizontal ? hUsed_[e.r * w_ + e.c] : vUsed_[e.r * (w_ + 1) + e.c]; }
  void Use(const Edge& e) {
    if (e.horizontal) hUsed_.Set(e.r * w_ + e.c);
    else vUsed_.Set(e.r * (w_ + 1) + e.c);
  }
  int64_t Key(const Edge& e) const {
    const int64_t w = w_;
    if (e.horizontal) return e.r == 0 ? int64_t(e.c) * 5 + 4 : (int64_t(e.r - 1) * w + e.c) * 5 + 1;
    return e.c == 0 ? int64_t(e.r) * w * 5 : (int64_t(e.r) * w + e.c - 1) * 5 + 3;
  }
  int Vertex(int c, int r) const { return r * (w_ + 1) + c; }

  // The vertices of e in the order its face made it.
  void Ends(const Edge& e, int& a, int& b) const {
    if (e.horizontal) {
      a = e.r == 0 ? Vertex(e.c + 1, 0) : Vertex(e.c, e.r);
      b = e.r == 0 ? Vertex(e.c, 0) : Vertex(e.c + 1, e.r);
    } else {
      a = e.c == 0 ? Vertex(0, e.r) : Vertex(e.c, e.r + 1);
      b = e.c == 0 ? Vertex(0, e.r + 1) : Vertex(e.c, e.r);
    }
  }

  // From vertex v along its first unused boundary edge (by key): the vertex
  // reached, or -1.
  int Step(int v) {
    const int c = v % (w_ + 1), r = v / (w_ + 1);
    Edge cand[4];
    int n = 0;
    if (c > 0) cand[n++] = {true, c - 1, r};
    if (c < w_) cand[n++] = {true, c, r};
    if (r > 0) cand[n++] = {false, c, r - 1};
    if (r < h_) cand[n++] = {false, c, r};
    int best = -1;
    int64_t bestKey = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < n; ++i)
      if (!Used(cand[i]) && Boundary(cand[i]) && Key(cand[i]) < bestKey) {
        best = i;
        bestKey = Key(cand[i]);
      }
    if (best < 0) return -1;
    const Edge& e = cand[best];
    Use(e);
    if (e.horizontal) return e.c == c ? Vertex(c + 1, r) : Vertex(c - 1, r);
    return e.r == r ? Vertex(c, r + 1) : Vertex(c, r - 1);
  }

  void Start(const Edge& e, std::deque<int>& walk, BoundaryLoops& loops) {
    if (Used(e) || !Boundary(e)) return;
    Use(e);
    int a = 0, b = 0;
    Ends(e, a, b);
    walk.assign({a, b});
    for (int v = Step(b); v >= 0; v = Step(v)) walk.push_back(v);
    for (int v = Step(a); v >= 0; v = Step(v)) walk.push_front(v);
    KeepLoop(walk, loops);
  }

  int w_, h_;
  const BitArray& interior_;
  BitArray hUsed_, vUsed_;
};

}  // namespace

int GridBoundaryLoops(const TraceWorkData& work, BoundaryLoops& loops) {
  loops.clear();
  if (work.gridWidth == 0 || work.gridHeight == 0) return 0;
  return GridEdgeWalk(work).Run(loops);
}

bool RelaxBoundaries(Mesh& m, const BoundaryLoops& loops, const BitArray& fixed, int iterations,
                     TraceEscapeState& esc) {
  if (loops.empty() || iterations <= 0) return true;
  const int nv = m.getNumVerts();
  for (int pass = 0; pass < iterations; ++pass) {
    for (const std::vector<int>& loop : loops) {
      const size_t n = loop.size();
      for (size_t j = 0; j < n; ++j) {
        const int v = loop[j];
        if (v < 0 || v >= nv || fixed[v]) continue;
        const int prev = loop[j == 0 ? n - 1 : j - 1], next = loop[j + 1 == n ? 0 : j + 1];
        if (prev < 0 || prev >= nv || next < 0 || next >= nv) continue;
        m.verts[size_t(v)] = m.verts[size_t(prev)] * 0.25f + m.verts[size_t(v)] * 0.5f + m.verts[size_t(next)] * 0.25f;
      }
      if (!esc.Poll()) return false;
    }
    if (!esc.Poll()) return false;
  }
  m.InvalidateGeomCache();
  return true;
}

void DetachFaceSet(Mesh& m, const BitArray& set) {
  if (!set.AnyBitSet()) return;
  MeshDelta delta(m);
  delta.Detach(m, nullptr, set, true, true, true);
  delta.Apply(m);
}

}  // namespace trace
