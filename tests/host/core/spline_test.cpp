// Splines, Bezier shapes and the editable spline object.
#include <gtest/gtest.h>

#include "host/core/coreclasses.h"
#include "host/core/hold.h"
#include "host/core/interface.h"
#include "host/core/splshape.h"

namespace {

// Knots run counter-clockwise from the origin, and p is passed for both handles too, so even
// KTYPE_BEZIER knots get handles of zero length. The spline is left open: it has three segments
// until the caller closes it, then four.
void AddSquare(Spline3D& s, float side, int ktype = KTYPE_CORNER, int ltype = LTYPE_LINE) {
  const Point3 pts[4] = {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}};
  for (const Point3& p : pts) s.AddKnot(SplineKnot(ktype, ltype, p, p, p, -1, -1, -1));
}

TEST(Spline3D, AClosedSquareOfCornerKnotsHasItsKnotsAsControlPoints) {
  Spline3D s;
  AddSquare(s, 10.f);
  s.SetClosed();
  s.ComputeBezPoints();
  ASSERT_EQ(s.KnotCount(), 4);
  EXPECT_EQ(s.Segments(), 4);
  // Three control points per knot, 4 * 3 = 12. Entries 3k to 3k+2 belong to knot k and, for a
  // corner, all coincide with it.
  ASSERT_EQ(s.BezPoints().size(), 12u);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s.BezPoints()[size_t(3 * k + j)], s.GetKnotPoint(k)) << k << "," << j;
  // The closing segment runs back to the first knot, straight.
  EXPECT_TRUE(s.InterpBezier3D(3, 0.5f).Equals(Point3(0, 5, 0), 1e-5f));
  // This parameter spans the whole spline: 0.125 * 4 segments = 0.5, half way along the first
  // side.
  EXPECT_TRUE(s.InterpCurve3D(0.125f).Equals(Point3(5, 0, 0), 1e-5f));
  PolyLine line;
  s.MakePolyLine(line, 6);
  EXPECT_TRUE(line.closed);
  ASSERT_EQ(line.pts.size(), 4u);  // straight segments need no inner points
  EXPECT_EQ(line.pts[2], Point3(10, 10, 0));
}

TEST(Spline3D, HandlesFollowTheKnotTypes) {
  Spline3D s;
  const Point3 a(0, 0, 0), b(10, 0, 0), c(10, 10, 0);
  s.AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, a, a - Point3(1, 1, 0), a + Point3(3, 1, 0)));
  s.AddKnot(SplineKnot(KTYPE_AUTO, LTYPE_CURVE, b, b, b));
  // The far-off handles are decoys: a corner must ignore what it is given.
  s.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, c, Point3(99, 99, 99), Point3(99, 99, 99)));
  s.ComputeBezPoints();
  EXPECT_EQ(s.Segments(), 2);
  EXPECT_EQ(s.GetOutVec(0), a + Point3(3, 1, 0));     // its own handle
  EXPECT_EQ(s.GetInVec(0), a - Point3(1, 1, 0));
  // (10, 10, 0) / 6 is about (1.67, 1.67, 0), so the automatic handles lie at about (8.33, -1.67,
  // 0) and (11.67, 1.67, 0).
  const Point3 d = (c - a) / 6.f;                      // along prev -> next
  EXPECT_TRUE(s.GetInVec(1).Equals(b - d));
  EXPECT_TRUE(s.GetOutVec(1).Equals(b + d));
  EXPECT_EQ(s.GetInVec(2), c);                          // a corner's handles sit on it
  EXPECT_EQ(s.InterpBezier3D(0, 0.f), a);
  EXPECT_EQ(s.InterpBezier3D(1, 1.f), c);
  // An open spline's polyline ends on its last knot; curves get inner points.
  PolyLine line;
  s.MakePolyLine(line, 3);
  EXPECT_FALSE(line.closed);
  // Three knots with three inner points in each gap make 9. The second segment counts as a curve
  // although knot 2 is LTYPE_LINE: the line type is taken from the knot a segment starts at.
  EXPECT_EQ(line.pts.size(), size_t(1 + 3 + 1 + 3 + 1));
  EXPECT_EQ(line.pts.back(), c);
  // A line segment is straight whatever the handles say.
  s.SetKnot(1, SplineKnot(KTYPE_BEZIER, LTYPE_LINE, b, b + Point3(0, 50, 0), b + Point3(0, 50, 0)));
  s.ComputeBezPoints();
  // The straight midpoint is (10, 5, 0). If the handle at (10, 50, 0) counted, the cubic's
  // midpoint would be at y = 23.75.
  EXPECT_TRUE(s.InterpBezier3D(1, 0.5f).Equals((b + c) * 0.5f, 1e-5f));
  // Position 0 inserts at the front and returns the new knot's index, which makes four knots, so
  // index 7 is out of range and deletes nothing.
  EXPECT_EQ(s.AddKnot(SplineKnot(), 0), 0);
  EXPECT_EQ(s.KnotCount(), 4);
  EXPECT_FALSE(s.DeleteKnot(7));
}

TEST(BezierShape, SavesAndLoadsAndRefusesDamage) {
  BezierShape shape;
  Spline3D* s = shape.NewSpline();
  AddSquare(*s, 2.f, KTYPE_BEZIER, LTYPE_CURVE);
  s->SetClosed();
  // s is read again after loading, so adding this second spline must not move the first one in
  // memory.
  Spline3D* open = shape.NewSpline();
  AddSquare(*open, 1.f);
  shape.UpdateSels();
  ASSERT_EQ(shape.vertSel.size(), 2u);
  EXPECT_EQ(shape.vertSel[0].GetSize(), 4);
  // Segment bits follow Segments(), not the knots: the open spline has 4 knots but 3 segments.
  EXPECT_EQ(shape.segSel[1].GetSize(), 3);
  EXPECT_EQ(shape.polySel.GetSize(), 2);
  ISave out;
  ASSERT_EQ(shape.Save(&out), IO_OK);
  BezierShape back;
  ILoad in(out.Bytes());
  ASSERT_EQ(back.Load(&in), IO_OK);
  ASSERT_EQ(back.SplineCount(), 2);
  EXPECT_TRUE(back.GetSpline(0)->Closed());
  EXPECT_FALSE(back.GetSpline(1)->Closed());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(back.GetSpline(0)->GetKnot(k), s->GetKnot(k));
  const std::vector<uint8_t>& bytes = out.Bytes();
  // Cuts near the start, in the middle and one byte short of the end: even the smallest loss must
  // be refused.
  for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1}) {
    BezierShape damaged;
    ILoad l(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    EXPECT_NE(damaged.Load(&l), IO_OK) << cut;
  }
  PolyShape poly;
  back.MakePolyShape(poly);
  ASSERT_EQ(poly.numLines(), 2);
  // Each of the four curve segments gives its knot and back.steps inner points. A closed line
  // doesn't repeat its first point at the end.
  EXPECT_EQ(poly.lines[0].pts.size(), size_t(4 * (1 + back.steps)));
  const Box3 box = back.GetBoundingBox();
  EXPECT_EQ(box.pmin, Point3(0, 0, 0));
  EXPECT_EQ(box.pmax, Point3(2, 2, 0));
}

TEST(SplineShape, IsCreatedByTheHostAndUndoesItsEdits) {
  Interface* ip = GetCOREInterface();
  auto* obj = static_cast<Object*>(ip->CreateInstance(SHAPE_CLASS_ID, splineShapeClassID));
  ASSERT_NE(obj, nullptr);
  auto* shape = dynamic_cast<SplineShape*>(obj);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(obj->SuperClassID(), SHAPE_CLASS_ID);
  EXPECT_FALSE(obj->CanConvertToType(triObjectClassID));
  INode* node = ip->CreateObjectNode(obj);
  EXPECT_EQ(MSTR(node->GetName()).str().rfind(L"Shape", 0), 0u);
  theHold.Begin();
  // The shape is held before the spline is added, so undo has the empty state to return to. The
  // node was created outside the hold and therefore survives the undo.
  shape->HoldShape();
  AddSquare(*shape->shape.NewSpline(), 3.f);
  theHold.Accept(L"Create Shape");
  EXPECT_EQ(shape->NumberOfCurves(0), 1);
  PolyShape poly;
  shape->MakePolyShape(0, poly);
  EXPECT_EQ(poly.numLines(), 1);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(shape->shape.SplineCount(), 0);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(shape->shape.SplineCount(), 1);
  ip->ResetScene();
}

}  // namespace
