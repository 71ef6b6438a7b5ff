#include "host/mnmath/polygon_triangulate.h"

#include <cmath>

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

class EarClipper {
 public:
  explicit EarClipper(std::vector<P2> p) : p_(std::move(p)), n_(int(p_.size())) {
    prev_.resize(size_t(n_));
    next_.resize(size_t(n_));
    for (int i = 0; i < n_; ++i) {
      prev_[size_t(i)] = (i + n_ - 1) % n_;
      next_[size_t(i)] = (i + 1) % n_;
    }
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

  bool IsEar(int i) const {
    int a = prev_[size_t(i)], c = next_[size_t(i)];
    if (Turn(i) <= 0) return false;
    for (int j = next_[size_t(c)]; j != a; j = next_[size_t(j)]) {
      const P2& q = At(j);
      if (q == At(a) || q == At(i) || q == At(c)) continue;  // bridge copies
      if (InTriangle(q, At(a), At(i), At(c))) return false;
    }
    return true;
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
  }

  std::vector<P2> p_;
  int n_;
  std::vector<int> prev_, next_;
};

}  // namespace

void TriangulatePolygon(const Point3* pts, int n, std::vector<int>& tris) {
  tris.clear();
  if (n < 3) return;
  if (n == 3) {
    tris = {0, 1, 2};
    return;
  }
  EarClipper(Project(pts, n)).Run(tris);
}
