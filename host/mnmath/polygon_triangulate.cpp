#include "host/mnmath/polygon_triangulate.h"

#include <algorithm>
#include <cmath>

#include "host/mnmath/point_grid.h"

namespace {

struct P2 {
  double x, y;
  bool operator==(const P2& o) const { return x == o.x && y == o.y; }
};

double Orient(const P2& a, const P2& b, const P2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Projection onto the plane of the dominant Newell axis, oriented so that
// the polygon winds counter-clockwise.
std::vector<P2> Project(const Point3* pts, int n) {
  double nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < n; ++i) {
    const Point3& a = pts[i];
    const Point3& b = pts[(i + 1) % n];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  int axis = std::fabs(nx) >= std::fabs(ny) ? (std::fabs(nx) >= std::fabs(nz) ? 0 : 2)
                                            : (std::fabs(ny) >= std::fabs(nz) ? 1 : 2);
  double sign = axis == 0 ? nx : axis == 1 ? ny : nz;
  int u = (axis + 1) % 3, w = (axis + 2) % 3;
  if (sign < 0) std::swap(u, w);
  std::vector<P2> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out[size_t(i)] = {pts[i][u], pts[i][w]};
  return out;
}

// Inside or on triangle abc (counter-clockwise).
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c) {
  return Orient(a, b, p) >= 0 && Orient(b, c, p) >= 0 && Orient(c, a, p) >= 0;
}

// Coordinates carry float rounding: a corner within this fraction of the
// polygon's size of an ear's sides counts as on them.
constexpr double kRelativeTolerance = 1e-6;

double Dist(const P2& a, const P2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

std::vector<double> Coordinates(const std::vector<P2>& p, bool y) {
  std::vector<double> c;
  c.reserve(p.size());
  for (const P2& q : p) c.push_back(y ? q.y : q.x);
  return c;
}

class EarClipper {
 public:
  explicit EarClipper(std::vector<P2> p)
      : p_(std::move(p)), n_(int(p_.size())), grid_(Coordinates(p_, false), Coordinates(p_, true)),
        alive_(size_t(n_), 1) {
    prev_.resize(size_t(n_));
    next_.resize(size_t(n_));
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < n_; ++i) {
      prev_[size_t(i)] = (i + n_ - 1) % n_;
      next_[size_t(i)] = (i + 1) % n_;
      x0 = std::min(x0, p_[size_t(i)].x);
      x1 = std::max(x1, p_[size_t(i)].x);
      y0 = std::min(y0, p_[size_t(i)].y);
      y1 = std::max(y1, p_[size_t(i)].y);
    }
    tol_ = n_ ? kRelativeTolerance * std::hypot(x1 - x0, y1 - y0) : 0;
  }

  void Run(std::vector<int>& tris) {
    int left = n_, cur = 0;
    while (left > 3) {
      int ear = FindEar(cur, left);
      if (ear < 0) ear = MostConvex(cur, left);
      Emit(ear, tris);
      cur = prev_[size_t(ear)];
      Unlink(ear);
      --left;
    }
    Emit(next_[size_t(cur)], tris);
  }

 private:
  const P2& At(int i) const { return p_[size_t(i)]; }
  double Turn(int i) const { return Orient(At(prev_[size_t(i)]), At(i), At(next_[size_t(i)])); }

  // Left of the side a -> b, or within the tolerance of it.
  bool NotRightOf(const P2& a, const P2& b, const P2& q) const { return Orient(a, b, q) >= -tol_ * Dist(a, b); }

  // No other corner left lies in the ear or within the tolerance of it.
  // Only corners near the ear can: the tolerance widens the triangle by tol
  // on every side, which scales it about its incentre, and the corners in
  // the box of that wider triangle are the ones tested.
  bool IsEar(int i) const {
    int a = prev_[size_t(i)], c = next_[size_t(i)];
    const double turn = Turn(i);
    if (turn <= tol_ * Dist(At(a), At(c))) return false;
    const P2 &pa = At(a), &pi = At(i), &pc = At(c);
    const double la = Dist(pi, pc), li = Dist(pc, pa), lc = Dist(pa, pi), perimeter = la + li + lc;
    const double r = turn / perimeter;
    const double s = (r + tol_) / r * (1 + 1e-9);
    const P2 centre{(la * pa.x + li * pi.x + lc * pc.x) / perimeter, (la * pa.y + li * pi.y + lc * pc.y) / perimeter};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const P2* v : {&pa, &pi, &pc}) {
      const double x = centre.x + (v->x - centre.x) * s, y = centre.y + (v->y - centre.y) * s;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    const double pad = tol_ + 1e-12 * (std::fabs(x1 - x0) + std::fabs(y1 - y0));
    bool ear = true;
    grid_.ForEachInBox(x0 - pad, y0 - pad, x1 + pad, y1 + pad, [&](int j) {
      if (!ear || !alive_[size_t(j)] || j == a || j == i || j == c) return;
      const P2& q = At(j);
      if (q == pa || q == pi || q == pc) return;  // bridge copies
      if (NotRightOf(pa, pi, q) && NotRightOf(pi, pc, q) && NotRightOf(pc, pa, q)) ear = false;
    });
    return ear;
  }

  int FindEar(int from, int left) const {
    int i = from;
    for (int k = 0; k < left; ++k, i = next_[size_t(i)])
      if (IsEar(i)) return i;
    return -1;
  }

  // No clean ear (numerically degenerate outline): clip the corner that
  // turns most to the left, which never leaves a crossing behind it.
  int MostConvex(int from, int left) const {
    int best = from, i = from;
    double bt = -INFINITY;
    for (int k = 0; k < left; ++k, i = next_[size_t(i)]) {
      double t = Turn(i);
      if (t > bt) { bt = t; best = i; }
    }
    return best;
  }

  void Emit(int i, std::vector<int>& tris) const {
    tris.push_back(prev_[size_t(i)]);
    tris.push_back(i);
    tris.push_back(next_[size_t(i)]);
  }

  void Unlink(int i) {
    next_[size_t(prev_[size_t(i)])] = next_[size_t(i)];
    prev_[size_t(next_[size_t(i)])] = prev_[size_t(i)];
    alive_[size_t(i)] = 0;
  }

  std::vector<P2> p_;
  int n_;
  double tol_ = 0;
  std::vector<int> prev_, next_;
  kv::PointGrid2 grid_;
  std::vector<char> alive_;
};

}  // namespace

namespace {

// Projection onto the plane across normal's dominant axis, so that a loop
// counter-clockwise about normal winds counter-clockwise in 2D.
std::vector<P2> ProjectAlong(const std::vector<Point3>& pts, const Point3& normal) {
  const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  const int axis = ax >= ay ? (ax >= az ? 0 : 2) : (ay >= az ? 1 : 2);
  int u = (axis + 1) % 3, w = (axis + 2) % 3;
  if (normal[axis] < 0) std::swap(u, w);
  std::vector<P2> out;
  out.reserve(pts.size());
  for (const Point3& p : pts) out.push_back({p[u], p[w]});
  return out;
}

double SignedArea(const std::vector<P2>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const P2 &q = p[i], &r = p[(i + 1) % p.size()];
    a += q.x * r.y - r.x * q.y;
  }
  return 0.5 * a;
}

struct JoinedCorner {
  LoopCorner ref;
  P2 p;
};

// Whether the direction from corner i towards p lies inside the polygon's
// angle at i (the polygon winds counter-clockwise, its inside on the left).
bool SectorContains(const std::vector<JoinedCorner>& poly, size_t i, const P2& p) {
  const size_t n = poly.size();
  const P2 &a = poly[(i + n - 1) % n].p, &q = poly[i].p, &b = poly[(i + 1) % n].p;
  const double turn = Orient(a, q, b), leftOfIn = Orient(a, q, p), leftOfOut = Orient(q, b, p);
  if (turn > 0) return leftOfIn > 0 && leftOfOut > 0;
  if (turn < 0) return leftOfIn > 0 || leftOfOut > 0;
  return leftOfIn > 0;
}

bool InClosedTriangle(const P2& q, const P2& a, const P2& b, const P2& c) {
  return Orient(a, b, c) >= 0 ? InTriangle(q, a, b, c) : InTriangle(q, a, c, b);
}

// Bridges the hole into poly at a corner the hole's rightmost corner sees.
// The ray from it along +x meets poly at I, on an edge whose right end is
// P; any corner of poly inside the triangle (hole corner, I, P) could block
// the bridge, so the bridge goes to the corner there at the smallest angle
// from the ray (the nearest of equal ones) whose inside faces the hole.
bool Bridge(std::vector<JoinedCorner>& poly, const std::vector<JoinedCorner>& hole) {
  size_t m = 0;
  for (size_t i = 1; i < hole.size(); ++i)
    if (hole[i].p.x > hole[m].p.x || (hole[i].p.x == hole[m].p.x && hole[i].p.y < hole[m].p.y)) m = i;
  const P2 M = hole[m].p;
  size_t target = poly.size();
  for (size_t i = 0; i < poly.size() && target == poly.size(); ++i)
    if (poly[i].p == M) target = i;  // the hole touches the outline there
  if (target == poly.size()) {
    double bestX = INFINITY;
    for (size_t i = 0; i < poly.size(); ++i) {
      const P2 &a = poly[i].p, &b = poly[(i + 1) % poly.size()].p;
      if ((a.y > M.y) == (b.y > M.y)) continue;  // the ray's line does not cross this edge
      const double x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x < M.x || x >= bestX) continue;
      bestX = x;
      target = a.x > b.x ? i : (i + 1) % poly.size();
    }
    if (target == poly.size()) return false;
    const P2 I{bestX, M.y}, P = poly[target].p;
    double bestAngle = INFINITY, bestDist = INFINITY;
    size_t chosen = poly.size();
    for (size_t j = 0; j < poly.size(); ++j) {
      const P2& q = poly[j].p;
      if (!(q == P) && !InClosedTriangle(q, M, I, P)) continue;
      if (!SectorContains(poly, j, M)) continue;
      const double angle = std::fabs(std::atan2(q.y - M.y, q.x - M.x));
      const double dist = (q.x - M.x) * (q.x - M.x) + (q.y - M.y) * (q.y - M.y);
      if (angle < bestAngle || (angle == bestAngle && dist < bestDist)) {
        bestAngle = angle;
        bestDist = dist;
        chosen = j;
      }
    }
    if (chosen == poly.size()) return false;
    target = chosen;
  }
  std::vector<JoinedCorner> joined;
  joined.reserve(poly.size() + hole.size() + 2);
  joined.insert(joined.end(), poly.begin(), poly.begin() + long(target) + 1);
  for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(m + k) % hole.size()]);
  joined.push_back(poly[target]);
  joined.insert(joined.end(), poly.begin() + long(target) + 1, poly.end());
  poly = std::move(joined);
  return true;
}

}  // namespace

bool TriangulateLoops(const std::vector<std::vector<Point3>>& loops, const Point3& normal,
                      std::vector<LoopCorner>& order, std::vector<int>& tris) {
  order.clear();
  tris.clear();
  if (loops.empty() || loops[0].size() < 3) return false;
  std::vector<JoinedCorner> poly;
  std::vector<std::vector<JoinedCorner>> holes;
  for (size_t l = 0; l < loops.size(); ++l) {
    std::vector<P2> p = ProjectAlong(loops[l], normal);
    if (p.size() < 3) return false;
    // The outline runs counter-clockwise, the holes clockwise.
    const bool reverse = (SignedArea(p) < 0) == (l == 0);
    std::vector<JoinedCorner> loop;
    for (size_t i = 0; i < p.size(); ++i) {
      const size_t k = reverse ? p.size() - 1 - i : i;
      loop.push_back({{int(l), int(k)}, p[k]});
    }
    if (l == 0) poly = std::move(loop);
    else holes.push_back(std::move(loop));
  }
  // Rightmost holes first, so later bridges see the earlier ones as outline.
  auto maxX = [](const std::vector<JoinedCorner>& h) {
    double x = -INFINITY;
    for (const JoinedCorner& c : h) x = std::max(x, c.p.x);
    return x;
  };
  std::stable_sort(holes.begin(), holes.end(), [&](const auto& a, const auto& b) { return maxX(a) > maxX(b); });
  for (const auto& h : holes)
    if (!Bridge(poly, h)) return false;
  std::vector<P2> pts;
  pts.reserve(poly.size());
  for (const JoinedCorner& c : poly) pts.push_back(c.p);
  if (pts.size() == 3) tris = {0, 1, 2};
  else EarClipper(std::move(pts)).Run(tris);
  for (const JoinedCorner& c : poly) order.push_back(c.ref);
  return true;
}

void TriangulatePolygon(const Point3* pts, int n, std::vector<int>& tris) {
  tris.clear();
  if (n < 3) return;
  if (n == 3) {
    tris = {0, 1, 2};
    return;
  }
  EarClipper(Project(pts, n)).Run(tris);
}
