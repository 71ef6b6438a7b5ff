#pragma once
// A uniform grid of buckets over 2D points, about two points a bucket, so
// that a query near a box or a segment visits the points close to it
// instead of all of them. Queries may return points outside the box (the
// caller tests each one exactly); they never miss a point inside it.
#include <algorithm>
#include <cmath>
#include <vector>

namespace kv {

class PointGrid2 {
 public:
  // xs[i], ys[i]: point i.
  PointGrid2(const std::vector<double>& xs, const std::vector<double>& ys) {
    const size_t n = xs.size();
    if (n == 0) return;
    x0_ = *std::min_element(xs.begin(), xs.end());
    y0_ = *std::min_element(ys.begin(), ys.end());
    const double x1 = *std::max_element(xs.begin(), xs.end()), y1 = *std::max_element(ys.begin(), ys.end());
    const double w = x1 - x0_, h = y1 - y0_;
    const double cells = std::max(1.0, double(n) / 2);
    double cell = w > 0 && h > 0 ? std::sqrt(w * h / cells) : std::max(w, h) / cells;
    if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
    // At most about four buckets a point, however long and thin the box.
    cell = std::max({cell, w / (4.0 * double(n)), h / (4.0 * double(n))});
    inv_ = 1 / cell;
    nx_ = std::max(1, int(std::min(w * inv_, 4.0 * double(n))) + 1);
    ny_ = std::max(1, int(std::min(h * inv_, 4.0 * double(n))) + 1);
    start_.assign(size_t(nx_) * size_t(ny_) + 1, 0);
    std::vector<int> cellOf(n);
    for (size_t i = 0; i < n; ++i) {
      cellOf[i] = Cell(Col(xs[i]), Row(ys[i]));
      ++start_[size_t(cellOf[i]) + 1];
    }
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    items_.resize(n);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < n; ++i) items_[size_t(fill[size_t(cellOf[i])]++)] = int(i);
  }

  // Calls f(i) for every point whose bucket meets the box.
  template <typename F>
  void ForEachInBox(double bx0, double by0, double bx1, double by1, F&& f) const {
    if (items_.empty() || !(bx0 <= bx1) || !(by0 <= by1)) return;
    const int c0 = Col(bx0), c1 = Col(bx1), r0 = Row(by0), r1 = Row(by1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (int k = start_[size_t(Cell(c, r))]; k < start_[size_t(Cell(c, r)) + 1]; ++k) f(items_[size_t(k)]);
  }

  // Calls f(i) for every point whose bucket lies within margin of the
  // segment from (ax, ay) to (bx, by), column by column along it.
  template <typename F>
  void ForEachNearSegment(double ax, double ay, double bx, double by, double margin, F&& f) const {
    if (items_.empty()) return;
    if (ax > bx) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    const int c0 = Col(ax - margin), c1 = Col(bx + margin);
    const double cell = 1 / inv_;
    for (int c = c0; c <= c1; ++c) {
      // The segment's y over this column (clamped to its ends).
      const double lo = std::max(ax, x0_ + c * cell - margin), hi = std::min(bx, x0_ + (c + 1) * cell + margin);
      double ylo = ay, yhi = by;
      if (bx > ax) {
        const double t0 = std::clamp((lo - ax) / (bx - ax), 0.0, 1.0), t1 = std::clamp((hi - ax) / (bx - ax), 0.0, 1.0);
        ylo = ay + (by - ay) * t0;
        yhi = ay + (by - ay) * t1;
      }
      if (ylo > yhi) std::swap(ylo, yhi);
      const int r0 = Row(ylo - margin), r1 = Row(yhi + margin);
      for (int r = r0; r <= r1; ++r)
        for (int k = start_[size_t(Cell(c, r))]; k < start_[size_t(Cell(c, r)) + 1]; ++k) f(items_[size_t(k)]);
    }
  }

 private:
  // Coordinates beyond the grid (or not numbers) fall into its edge buckets.
  static int Clamp(double q, int n) { return q >= 0 ? (q < double(n - 1) ? int(q) : n - 1) : 0; }
  int Col(double x) const { return Clamp(std::floor((x - x0_) * inv_), nx_); }
  int Row(double y) const { return Clamp(std::floor((y - y0_) * inv_), ny_); }
  int Cell(int c, int r) const { return r * nx_ + c; }

  double x0_ = 0, y0_ = 0, inv_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<int> start_, items_;
};

}  // namespace kv
