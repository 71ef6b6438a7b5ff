// The listener's functions for editable splines (a SplineShape node or
// object; splines and knots counted from 1):
//   addNewSpline s -> the new spline's number
//   addKnot s spline #corner|#smooth|#bezier|#bezierCorner #line|#curve point [inVec outVec]
//   close s spline, open s spline, isClosed s spline
//   updateShape s (control points follow the knots)
//   numSplines s, numKnots s spline, getKnotPoint s spline knot,
//   getInVec s spline knot, getOutVec s spline knot (after updateShape)
#include <cmath>

#include "host/core/inode.h"
#include "host/core/modifier.h"
#include "host/core/splshape.h"
#include "host/kvhost/script_interp.h"

namespace kvhost::script {
namespace {

// Builds and queries editable splines for the script functions registered at the end. A call first
// passes its arguments through small helpers, which find the SplineShape behind a node or object,
// turn 1-based numbers into 0-based indices, and stop the script with a message when something
// does not fit. An edit then calls HoldShape before it changes the shape and UpdateSels after.
// Queries skip both. A script adds its splines and knots first and calls updateShape last, since
// that is the call that drops the cached geometry and notifies dependents.
SplineShape* ShapeArg(Interpreter& in, const CallArgs& a, const wchar_t* fn, size_t want) {
  // `want` is a minimum, so a caller that takes optional arguments checks for them itself. Callers
  // may index positional below `want` once this has passed.
  if (a.positional.size() < want)
    in.Fail(std::wstring(L"Argument count error: ") + fn + L" wanted " + std::to_wstring(want) + L", got " +
            std::to_wstring(a.positional.size()));
  const FPValue& v = a.positional[0];
  Animatable* obj = nullptr;
  if (v.type == TYPE_INODE && v.n) {
    // Tested before the node is dereferenced, because a script variable can outlive the node it
    // names.
    if (!kv::IsLiveNode(v.n)) in.Fail(L"Attempt to access deleted scene object");
    Object* o = v.n->GetObjectRef();
    while (o && o->ClassID() == derivObjClassID) o = static_cast<IDerivedObject*>(o)->GetObjRef();
    obj = o;
  } else if (v.type == TYPE_REFTARG) {
    obj = v.r;
  }
  // A null node, a value of another type and an object of another class all end here as a null
  // pointer and share one message.
  auto* shape = dynamic_cast<SplineShape*>(obj);
  if (!shape) in.Fail(std::wstring(fn) + L" needs an editable spline, got " + kv::PrintValue(v).str());
  return shape;
}

// A 1-based index argument within 1..count.
int IndexArg(Interpreter& in, const CallArgs& a, size_t at, int count, const wchar_t* what, const wchar_t* fn) {
  const FPValue& v = a.positional[at];
  const double x = v.Number();
  // The range test is written as a negation so that NaN fails it too. With a count of 3, 3 gives
  // index 2, while 0, 4 and 2.5 fail; with a count of 0 no number passes.
  if (!v.IsNumber() || !(x >= 1 && x <= count) || x != std::floor(x))
    in.Fail(std::wstring(fn) + L": no " + what + L" " + kv::PrintValue(v).str());
  return int(x) - 1;
}

// Reads positional[1], so ShapeArg must have been called with a `want` of at least 2.
Spline3D* SplineArg(Interpreter& in, SplineShape* s, const CallArgs& a, const wchar_t* fn) {
  return s->shape.GetSpline(IndexArg(in, a, 1, s->shape.SplineCount(), L"spline", fn));
}

// Infinite and NaN coordinates are refused here, before they can get into a knot.
Point3 PointArg(Interpreter& in, const FPValue& v, const wchar_t* fn) {
  if (v.type != TYPE_POINT3 || !std::isfinite(v.p.x) || !std::isfinite(v.p.y) || !std::isfinite(v.p.z))
    in.Fail(std::wstring(fn) + L" needs a point, got " + kv::PrintValue(v).str());
  return v.p;
}

// Names match without regard to case. A value that is not a name falls through to the same failure
// as an unknown name.
int NameArg(Interpreter& in, const FPValue& v, std::initializer_list<std::pair<const wchar_t*, int>> names,
            const wchar_t* fn) {
  if (v.type == TYPE_NAME)
    for (const auto& [name, value] : names)
      if (kv::EqualNoCase(v.s, MSTR(name))) return value;
  in.Fail(std::wstring(fn) + L": unknown type " + kv::PrintValue(v).str());
}

FPValue AddNewSpline(Interpreter& in, const CallArgs& a) {
  SplineShape* s = ShapeArg(in, a, L"addNewSpline", 1);
  s->HoldShape();
  s->shape.NewSpline();
  s->shape.UpdateSels();
  // The count after the addition is the new spline's 1-based number: with two splines before, the
  // result is 3.
  return FPValue::Int(s->shape.SplineCount());
}

FPValue AddKnot(Interpreter& in, const CallArgs& a) {
  SplineShape* s = ShapeArg(in, a, L"addKnot", 5);
  const int spline = IndexArg(in, a, 1, s->shape.SplineCount(), L"spline", L"addKnot");
  const int kt = NameArg(in, a.positional[2],
                         {{L"corner", KTYPE_CORNER}, {L"smooth", KTYPE_AUTO}, {L"bezier", KTYPE_BEZIER},
                          {L"bezierCorner", KTYPE_BEZIER_CORNER}},
                         L"addKnot");
  const int lt = NameArg(in, a.positional[3], {{L"line", LTYPE_LINE}, {L"curve", LTYPE_CURVE}}, L"addKnot");
  const Point3 p = PointArg(in, a.positional[4], L"addKnot");
  // Without handles both control points lie on the knot itself. Six arguments are refused below,
  // as one handle alone has no meaning.
  Point3 inVec = p, outVec = p;
  if (a.positional.size() >= 7) {
    inVec = PointArg(in, a.positional[5], L"addKnot");
    outVec = PointArg(in, a.positional[6], L"addKnot");
  } else if (a.positional.size() != 5) {
    in.Fail(L"addKnot needs both handles or none");
  }
  // The hold comes after the last argument check, so a refused call leaves the shape as it was.
  s->HoldShape();
  Spline3D* sp = s->shape.GetSpline(spline);
  sp->AddKnot(SplineKnot(kt, lt, p, inVec, outVec));
  s->shape.UpdateSels();
  return FPValue::Int(sp->KnotCount());
}

// Serves both close and open; fn is the script name that the messages quote.
FPValue SetClosed(Interpreter& in, const CallArgs& a, bool closed, const wchar_t* fn) {
  SplineShape* s = ShapeArg(in, a, fn, 2);
  Spline3D* sp = SplineArg(in, s, a, fn);
  s->HoldShape();
  sp->SetClosed(closed ? 1 : 0);
  s->shape.UpdateSels();
  return FPValue();
}

FPValue UpdateShape(Interpreter& in, const CallArgs& a) {
  SplineShape* s = ShapeArg(in, a, L"updateShape", 1);
  s->HoldShape();
  s->shape.UpdateSels();
  // The cache goes before the notification, so a dependent that reads the shape in response does
  // not get geometry from before the edit.
  s->shape.InvalidateGeomCache();
  s->NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE);
  return FPValue();
}

// `which` is 0 for the incoming handle, 1 for the knot point and 2 for the outgoing handle.
FPValue KnotValue(Interpreter& in, const CallArgs& a, const wchar_t* fn, int which) {
  SplineShape* s = ShapeArg(in, a, fn, 3);
  Spline3D* sp = SplineArg(in, s, a, fn);
  const int k = IndexArg(in, a, 2, sp->KnotCount(), L"knot", fn);
  if (which == 1) return FPValue::Point(sp->GetKnotPoint(k));
  // There are three control points to a knot, so 4 knots need 12. Another size means knots were
  // added since the last computation, and the points are computed now; at a matching size the
  // stored ones are returned as they are.
  if (sp->BezPoints().size() != 3 * size_t(sp->KnotCount())) sp->ComputeBezPoints();
  return FPValue::Point(which == 0 ? sp->GetInVec(k) : sp->GetOutVec(k));
}

}  // namespace

void AddShapeBuiltins(Interpreter& in) {
  in.AddBuiltin(L"addNewSpline", AddNewSpline);
  in.AddBuiltin(L"addKnot", AddKnot);
  in.AddBuiltin(L"close", [](Interpreter& i, const CallArgs& a) { return SetClosed(i, a, true, L"close"); });
  in.AddBuiltin(L"open", [](Interpreter& i, const CallArgs& a) { return SetClosed(i, a, false, L"open"); });
  in.AddBuiltin(L"updateShape", UpdateShape);
  in.AddBuiltin(L"isClosed", [](Interpreter& i, const CallArgs& a) {
    SplineShape* s = ShapeArg(i, a, L"isClosed", 2);
    return FPValue::Bool(SplineArg(i, s, a, L"isClosed")->Closed() != 0);
  });
  in.AddBuiltin(L"numSplines", [](Interpreter& i, const CallArgs& a) {
    return FPValue::Int(ShapeArg(i, a, L"numSplines", 1)->shape.SplineCount());
  });
  in.AddBuiltin(L"numKnots", [](Interpreter& i, const CallArgs& a) {
    SplineShape* s = ShapeArg(i, a, L"numKnots", 2);
    return FPValue::Int(SplineArg(i, s, a, L"numKnots")->KnotCount());
  });
  in.AddBuiltin(L"getKnotPoint", [](Interpreter& i, const CallArgs& a) { return KnotValue(i, a, L"getKnotPoint", 1); });
  in.AddBuiltin(L"getInVec", [](Interpreter& i, const CallArgs& a) { return KnotValue(i, a, L"getInVec", 0); });
  in.AddBuiltin(L"getOutVec", [](Interpreter& i, const CallArgs& a) { return KnotValue(i, a, L"getOutVec", 2); });
}

}  // namespace kvhost::script
