#pragma once
// Splines of the host's shapes: a Spline3D is a list of knots, each with an
// in and an out handle, open or closed; segment i runs from knot i to knot
// i + 1 (the last one back to knot 0 when closed) as a cubic Bezier curve
// through knot i, its out handle, the next knot's in handle and the next
// knot. ComputeBezPoints fills the curve's control points from the knots:
//   corner knots: both handles on the knot;
//   Bezier and Bezier-corner knots: their own handles;
//   automatic (smooth) knots: handles along the direction from the previous
//   to the next knot, a sixth of that distance away (at an open end, the
//   knot itself stands for the missing neighbour);
// a knot whose line type is LTYPE_LINE starts a straight segment: its out
// handle and the next knot's in handle lie on the knots. Only uniform
// parameterisation is kept (every segment spans an equal share of 0..1).
#include <vector>

#include "host/core/shapeobj.h"
#include "host/geom/point.h"
#include "host/util/storage.h"

// Knot types.
constexpr int KTYPE_AUTO = 0;
constexpr int KTYPE_CORNER = 1;
constexpr int KTYPE_BEZIER = 2;
constexpr int KTYPE_BEZIER_CORNER = 3;
// Line type of the segment that leaves a knot.
constexpr int LTYPE_CURVE = 0;
constexpr int LTYPE_LINE = 1;
// Parameterisation.
constexpr int PARM_UNIFORM = 0;
constexpr int PARM_ARCLENGTH = 1;
constexpr int PARM_CENTRIPETAL = 2;
constexpr int PARM_CUSTOM = 3;

class SplineKnot {
 public:
  SplineKnot() = default;
  SplineKnot(int k, int l, const Point3& p, const Point3& in, const Point3& out, int mtl = 0, int inAux = -1,
             int outAux = -1, int inAux2 = -1, int outAux2 = -1, DWORD flags = 0)
      : ktype_(k), ltype_(l), p_(p), in_(in), out_(out), mtl_(mtl), aux_{inAux, outAux, inAux2, outAux2},
        flags_(flags) {}
  int Ktype() const { return ktype_; }
  void SetKtype(int t) { ktype_ = t; }
  int Ltype() const { return ltype_; }
  void SetLtype(int t) { ltype_ = t; }
  Point3 Knot() const { return p_; }
  void SetKnot(const Point3& p) { p_ = p; }
  Point3 InVec() const { return in_; }
  void SetInVec(const Point3& p) { in_ = p; }
  Point3 OutVec() const { return out_; }
  void SetOutVec(const Point3& p) { out_ = p; }
  int GetMatID() const { return mtl_; }
  void SetMatID(int m) { mtl_ = m; }
  // 0 in, 1 out, 2 second in, 3 second out.
  int GetAux(int which) const { return which >= 0 && which < 4 ? aux_[which] : -1; }
  void SetAux(int which, int v) { if (which >= 0 && which < 4) aux_[which] = v; }
  DWORD GetFlags() const { return flags_; }
  bool operator==(const SplineKnot&) const = default;

 private:
  int ktype_ = KTYPE_CORNER, ltype_ = LTYPE_CURVE;
  Point3 p_, in_, out_;
  int mtl_ = 0;
  int aux_[4] = {-1, -1, -1, -1};
  DWORD flags_ = 0;
};

class Spline3D {
 public:
  // The types new knots get from the host's tools (kept, not used here).
  explicit Spline3D(int itype = KTYPE_CORNER, int dtype = KTYPE_BEZIER, int ptype = PARM_UNIFORM)
      : itype_(itype), dtype_(dtype), ptype_(ptype) {}

  int KnotCount() const { return int(knots_.size()); }
  // Segments between knots: one fewer than the knots when open.
  int Segments() const;
  // Inserts k before knot where (at the end when where is -1 or beyond);
  // returns its index.
  int AddKnot(const SplineKnot& k, int where = -1);
  bool DeleteKnot(int i);
  SplineKnot GetKnot(int i) const { return knots_[size_t(i)]; }
  void SetKnot(int i, const SplineKnot& k) { knots_[size_t(i)] = k; }
  Point3 GetKnotPoint(int i) const { return knots_[size_t(i)].Knot(); }
  void SetClosed(int flag = 1) { closed_ = flag != 0; }
  void SetOpen() { closed_ = false; }
  int Closed() const { return closed_ ? 1 : 0; }
  int ParamType() const { return ptype_; }

  // Control points from the knots (see the top of this file).
  void ComputeBezPoints();
  // Three per knot after ComputeBezPoints: in handle, knot, out handle.
  const std::vector<Point3>& BezPoints() const { return bez_; }
  Point3 GetInVec(int i) const { return bez_[3 * size_t(i)]; }
  Point3 GetOutVec(int i) const { return bez_[3 * size_t(i) + 2]; }
  // The point at t (0..1) of a segment, and at u (0..1) of the whole spline.
  Point3 InterpBezier3D(int segment, float t) const;
  Point3 InterpCurve3D(float u) const;
  // The spline as a polyline: every knot, and steps points inside each
  // curved segment (straight segments need none).
  void MakePolyLine(PolyLine& line, int steps) const;

  IOResult Save(ISave* s) const;
  IOResult Load(ILoad* l);

 private:
  void EnsureBez() const;
  int itype_, dtype_, ptype_;
  bool closed_ = false;
  std::vector<SplineKnot> knots_;
  mutable std::vector<Point3> bez_;
};
