/*
 * Keeps a curve as a list of knots and derives from them a cache, bez_, with three points per
 * knot: in handle, knot, out handle. Adding or deleting a knot empties the cache, and EnsureBez
 * refills it when a point or polyline is next asked for. Segment s runs from knot s to knot (s +
 * 1) % n, so the last segment of a closed spline returns to knot 0. Saving writes a head chunk and
 * then one chunk per knot; the cache is left out and derived again after loading.
 */
#include "host/core/spline3d.h"

#include <algorithm>
#include <cmath>

namespace {
enum : USHORT { CH_SPLINE_HEAD = 0x4201, CH_KNOT = 0x4202 };
}  // namespace

int Spline3D::Segments() const {
  const int n = KnotCount();
  if (n < 2) return 0;
  // Four knots give three segments when open and four when closed.
  return closed_ ? n : n - 1;
}

int Spline3D::AddKnot(const SplineKnot& k, int where) {
  // An index outside the present knots appends, and the result tells where the knot went: with
  // three knots, asking for 7 returns 3.
  if (where < 0 || where >= KnotCount()) {
    knots_.push_back(k);
    bez_.clear();
    return KnotCount() - 1;
  }
  knots_.insert(knots_.begin() + where, k);
  bez_.clear();
  return where;
}

bool Spline3D::DeleteKnot(int i) {
  if (i < 0 || i >= KnotCount()) return false;
  knots_.erase(knots_.begin() + i);
  bez_.clear();
  return true;
}

void Spline3D::ComputeBezPoints() {
  const int n = KnotCount();
  bez_.assign(3 * size_t(n), Point3());
  for (int i = 0; i < n; ++i) {
    const SplineKnot& k = knots_[size_t(i)];
    const Point3 p = k.Knot();
    Point3 in = p, out = p;
    switch (k.Ktype()) {
      case KTYPE_BEZIER: case KTYPE_BEZIER_CORNER:
        in = k.InVec();
        out = k.OutVec();
        break;
      case KTYPE_AUTO: {
        const bool first = i == 0, last = i == n - 1;
        // At the end of an open spline the knot stands in for its missing neighbour, which halves
        // the reach of the handle on the existing side.
        const Point3 prev = first ? (closed_ ? knots_[size_t(n - 1)].Knot() : p) : knots_[size_t(i - 1)].Knot();
        const Point3 next = last ? (closed_ ? knots_[0].Knot() : p) : knots_[size_t(i + 1)].Knot();
        // A sixth of the span between the neighbours: with knots at 0, 6 and 12 on an axis, d is 2
        // and the middle knot's handles lie at 4 and 8.
        const Point3 d = (next - prev) / 6.f;
        in = p - d;
        out = p + d;
        break;
      }
      default: break;  // corner: both handles on the knot
    }
    bez_[3 * size_t(i)] = in;
    bez_[3 * size_t(i) + 1] = p;
    bez_[3 * size_t(i) + 2] = out;
  }
  // Needs a pass of its own after the handles are set, because a line segment overrides the out
  // handle of one knot and the in handle of the next. The handles on their other sides keep their
  // values.
  for (int s = 0; s < Segments(); ++s) {
    if (knots_[size_t(s)].Ltype() != LTYPE_LINE) continue;
    const int e = (s + 1) % n;
    // With both inner points on the ends the segment is straight but not evenly paced: t = 0.25
    // lies about 0.156 of the way along, t = 0.5 at the middle.
    bez_[3 * size_t(s) + 2] = knots_[size_t(s)].Knot();
    bez_[3 * size_t(e)] = knots_[size_t(e)].Knot();
  }
}

void Spline3D::EnsureBez() const {
  // Only the size is compared, so a knot changed in place goes unnoticed unless bez_ is cleared or
  // recomputed.
  if (bez_.size() != 3 * knots_.size()) const_cast<Spline3D*>(this)->ComputeBezPoints();
}

Point3 Spline3D::InterpBezier3D(int segment, float t) const {
  const int n = KnotCount();
  if (n == 0) return Point3();
  EnsureBez();
  // The inner max keeps the upper bound from falling below 0 for a single knot, as std::clamp
  // requires. t itself is not limited.
  segment = std::clamp(segment, 0, std::max(Segments() - 1, 0));
  const int e = (segment + 1) % n;
  const Point3 p0 = bez_[3 * size_t(segment) + 1], p1 = bez_[3 * size_t(segment) + 2];
  const Point3 p2 = bez_[3 * size_t(e)], p3 = bez_[3 * size_t(e) + 1];
  const float s = 1.f - t;
  return p0 * (s * s * s) + p1 * (3.f * s * s * t) + p2 * (3.f * s * t * t) + p3 * (t * t * t);
}

Point3 Spline3D::InterpCurve3D(float u) const {
  const int segs = Segments();
  if (segs == 0) return KnotCount() ? knots_[0].Knot() : Point3();
  // Each segment gets an equal share of u whatever its length. With three segments, u = 0.5 gives
  // x = 1.5, so segment 1 at t = 0.5.
  const float x = std::clamp(u, 0.f, 1.f) * float(segs);
  // At u = 1, x equals segs; the min keeps the last segment and t becomes 1.
  const int seg = std::min(int(x), segs - 1);
  return InterpBezier3D(seg, x - float(seg));
}

void Spline3D::MakePolyLine(PolyLine& line, int steps) const {
  line.pts.clear();
  line.closed = closed_ && KnotCount() > 2;
  const int n = KnotCount();
  if (n == 0) return;
  EnsureBez();
  steps = std::clamp(steps, 0, 100);
  for (int s = 0; s < Segments(); ++s) {
    line.pts.push_back(knots_[size_t(s)].Knot());
    if (knots_[size_t(s)].Ltype() == LTYPE_LINE) continue;
    // Samples lie strictly between the knots: three steps give t = 0.25, 0.5 and 0.75. The end
    // knot is added by the next segment or after the loop.
    for (int k = 1; k <= steps; ++k) line.pts.push_back(InterpBezier3D(s, float(k) / float(steps + 1)));
  }
  // A closed line does not repeat its first point. A lone knot has no segments, so it is added
  // here even when closed.
  if (!closed_ || n == 1) line.pts.push_back(knots_[size_t(n - 1)].Knot());
}

IOResult Spline3D::Save(ISave* s) const {
  // The head must come first, since Load refuses a knot chunk before it. The order of values in
  // both chunks must match the reads there.
  s->BeginChunk(CH_SPLINE_HEAD);
  s->WriteValue(int32_t(itype_));
  s->WriteValue(int32_t(dtype_));
  s->WriteValue(int32_t(ptype_));
  s->WriteValue(uint8_t(closed_ ? 1 : 0));
  s->WriteValue(uint32_t(knots_.size()));
  s->EndChunk();
  for (const SplineKnot& k : knots_) {
    s->BeginChunk(CH_KNOT);
    s->WriteValue(int32_t(k.Ktype()));
    s->WriteValue(int32_t(k.Ltype()));
    const Point3 p = k.Knot(), in = k.InVec(), out = k.OutVec();
    s->Write(&p, sizeof p);
    s->Write(&in, sizeof in);
    s->Write(&out, sizeof out);
    s->WriteValue(int32_t(k.GetMatID()));
    for (int a = 0; a < 4; ++a) s->WriteValue(int32_t(k.GetAux(a)));
    s->WriteValue(uint32_t(k.GetFlags()));
    s->EndChunk();
  }
  return IO_OK;
}

IOResult Spline3D::Load(ILoad* l) {
  // The old knots go before anything is read, so a failed load does not bring them back.
  knots_.clear();
  bez_.clear();
  uint32_t count = 0;
  bool head = false;
  IOResult r;
  while ((r = l->OpenChunk()) == IO_OK) {
    if (l->CurChunkID() == CH_SPLINE_HEAD) {
      int32_t it = 0, dt = 0, pt = 0;
      uint8_t closed = 0;
      if (l->ReadValue(it) != IO_OK || l->ReadValue(dt) != IO_OK || l->ReadValue(pt) != IO_OK ||
          l->ReadValue(closed) != IO_OK || l->ReadValue(count) != IO_OK)
        return IO_ERROR;
      // Assigned only once the whole head has been read.
      itype_ = it;
      dtype_ = dt;
      ptype_ = pt;
      closed_ = closed != 0;
      head = true;
    } else if (l->CurChunkID() == CH_KNOT) {
      // Knots are taken as they come; the head's count only checks them.
      if (!head || knots_.size() >= count) return IO_ERROR;
      int32_t kt = 0, lt = 0, mtl = 0, aux[4] = {};
      uint32_t flags = 0;
      Point3 p, in, out;
      if (l->ReadValue(kt) != IO_OK || l->ReadValue(lt) != IO_OK || l->Read(&p, sizeof p) != IO_OK ||
          l->Read(&in, sizeof in) != IO_OK || l->Read(&out, sizeof out) != IO_OK || l->ReadValue(mtl) != IO_OK)
        return IO_ERROR;
      for (int32_t& a : aux)
        if (l->ReadValue(a) != IO_OK) return IO_ERROR;
      if (l->ReadValue(flags) != IO_OK) return IO_ERROR;
      knots_.emplace_back(kt, lt, p, in, out, mtl, aux[0], aux[1], aux[2], aux[3], flags);
    }
    // A chunk with another id gets here unread and is ignored, not refused.
    if (l->CloseChunk() != IO_OK) return IO_ERROR;
  }
  // Catches a missing head and too few knots, such as a count of 4 followed by three knot chunks.
  if (r != IO_END || !head || knots_.size() != count) return IO_ERROR;
  return IO_OK;
}
