// The gizmos as sub-object levels: level types and modes, the figure of
// each level, move, rotate and scale with undo and cancel (a cancelled drag
// must not keep later changes from the stages), centres and axis systems,
// display, hit testing and the vertex-colour display before a collapse.
#include <gtest/gtest.h>

#include <numbers>

#include "../shatter_scene_fixture.h"
#include "host/core/subobject.h"
#include "host/core/xform.h"
#include "host/gfx/viewexp.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/modifier/shatter_gizmo_figures.h"

namespace {

using namespace shatter;

// The limit is inclusive and absolute, so it suits the scene's coordinates of a few hundred units.
// A NaN coordinate makes the comparison false and fails the check.
bool Near(const Point3& a, const Point3& b, float eps = 1e-3f) { return Length(a - b) <= eps; }
// Compares row by row: rows 0 to 2 hold the axes with their scale and row 3 the translation, and a
// difference in one row alone is enough to fail.
bool Near(const Matrix3& a, const Matrix3& b, float eps = 1e-3f) {
  for (int r = 0; r < 4; ++r)
    if (!Near(a.GetRow(r), b.GetRow(r), eps)) return false;
  return true;
}

// Shared set-up for the gizmo tests: a fitted modifier on a selected node with its rollouts open,
// plus helpers that build a drag and capture what the modifier draws.
struct GizmoScene : kvtest::ShatterScene {
  GizmoScene() {
    // The node stands away from the origin so that object space and world space differ. A figure
    // or centre that missed the node's transform would be 200 units off in x.
    node->SetNodeTM(0, TransMatrix(Point3(200, 0, 0)));
    Evaluate();  // fits the gizmos
    ip->SelectNode(node);
    ip->BeginEditing(mod);
    // Clears what the set-up may have recorded, because the undo loop further down runs until no
    // step is left and must stop at the state the test began with.
    theHold.Reset();
  }
  // Two tests close the rollouts themselves, so this can be the second EndEditing of a scene and
  // has to work as such.
  ~GizmoScene() override { ip->EndEditing(); }
  // The vector serves two tools: an offset for Move, such as (0, 0, 7), and factors per axis for
  // Scale, such as (2, 2, 2). Rotate reads the quaternion and gets an empty vector.
  static kv::TransformDrag Drag(kv::Tool tool, Point3 v, Quat q = Quat(), bool cancel = false) {
    kv::TransformDrag d;
    d.tool = tool;
    d.vector = v;
    d.rotation = q;
    d.cancel = cancel;
    return d;
  }
  // What Display drew at the current level, in world space.
  std::vector<GraphicsWindow::Primitive> Drawn() {
    // A new view for each call keeps the primitives of an earlier level out of the result. They
    // are returned by value because the view ends with this function.
    ViewExp vpt(DefaultCamera(Box3(Point3(-300, -300, -300), Point3(300, 300, 300))), 400, 300);
    mod->Display(0, node, &vpt, 0, dobj->GetModContext(0));
    return vpt.getGW()->Primitives();
  }
};

TEST_F(GizmoScene, LevelTypesAndTheModesEachLevelOffers) {
  // Types are indexed from 0 and levels from 1, since level 0 is the whole object. Type 2, Damage,
  // is therefore level 3, and the valid type indices end at 5.
  EXPECT_EQ(mod->NumSubObjTypes(), 6);
  const wchar_t* names[6] = {L"Lattice", L"Mapping", L"Damage", L"Clusters", L"Center", L"Map"};
  for (int i = 0; i < 6; ++i) {
    ISubObjType* type = mod->GetSubObjType(i);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), names[i]);
    EXPECT_EQ(type->GetImageIndex(), i + 1);
  }
  EXPECT_EQ(mod->GetSubObjType(6), nullptr);
  EXPECT_EQ(mod->GetSubObjType(-1), nullptr);
  struct Case {
    int level;
    bool scales;
  };
  // Level 5 is the odd one out: it offers move and rotate but neither scale nor squash. The
  // comparison with nullptr lets one flag cover both the offered and the missing mode.
  for (const Case c : {Case{1, true}, Case{4, true}, Case{5, false}, Case{6, true}}) {
    ASSERT_TRUE(ip->SetSubObjectLevel(c.level));
    EXPECT_EQ(mod->subObjectLevel, c.level);
    EXPECT_EQ(ip->GetXFormMode(MOVE_COMMAND), mod->gizmoModes[0]) << c.level;
    EXPECT_EQ(ip->GetXFormMode(ROTATE_COMMAND), mod->gizmoModes[1]) << c.level;
    EXPECT_EQ(ip->GetXFormMode(SCALE_COMMAND) != nullptr, c.scales) << c.level;
    EXPECT_EQ(ip->GetXFormMode(SQUASH_COMMAND) != nullptr, c.scales) << c.level;
  }
  ASSERT_TRUE(ip->SetSubObjectLevel(0));
  // Leaving the gizmo levels must also take their modes away, otherwise the move tool would still
  // be bound to a gizmo while the whole object is being edited.
  EXPECT_EQ(ip->GetStdCommandMode(), CID_OBJSELECT);
  EXPECT_EQ(ip->GetXFormMode(MOVE_COMMAND), nullptr);
  // With six types the highest level is 6, so 7 is the first one that has to be refused.
  EXPECT_FALSE(ip->SetSubObjectLevel(7));
}

TEST_F(GizmoScene, EachGizmoMovesRotatesAndScalesAsItsLevelAndUndoPutsItBack) {
  const float quarter = float(std::numbers::pi / 2);
  // The level number is passed on as the gizmo's reference number too, so the two numberings have
  // to stay equal: level 3 is kRefDamage and level 5 is kRefCenter.
  for (int level = 1; level <= 6; ++level) {
    ASSERT_TRUE(ip->SetSubObjectLevel(level));
    const Matrix3 before = GizmoAt(level);
    std::wstring error;
    ASSERT_TRUE(kv::TransformSubObjects(ip, Drag(kv::Tool::Move, Point3(0, 0, 7)), 0, &error)) << error;
    // The offset is checked in world axes from the matrix taken before the drag, so the gizmo must
    // move by exactly 7 in z whatever its own orientation or scale.
    EXPECT_TRUE(Near(GizmoAt(level).GetTrans(), before.GetTrans() + Point3(0, 0, 7))) << level;
    ASSERT_TRUE(kv::TransformSubObjects(ip, Drag(kv::Tool::Rotate, {}, Quat(AngAxis(0, 0, 1, quarter))), 0, &error))
        << error;
    // Turned about its own centre: the place stays.
    EXPECT_TRUE(Near(GizmoAt(level).GetTrans(), before.GetTrans() + Point3(0, 0, 7))) << level;
    // The old axes at the new place. Comparing against this isolates the turn: without the changed
    // translation the matrices would differ through the move alone, and a rotation that did
    // nothing would pass.
    Matrix3 unturned = before;
    unturned.SetTrans(GizmoAt(level).GetTrans());
    EXPECT_FALSE(Near(GizmoAt(level), unturned)) << level;
    const bool scaled = kv::TransformSubObjects(ip, Drag(kv::Tool::Scale, Point3(2, 2, 2)), 0, &error);
    // On the Center level the drag itself has to report failure, which fits the missing scale mode
    // there.
    EXPECT_EQ(scaled, level != 5) << level << " " << kv::ToUTF8(error);
    if (level == 5) {
      // The Center gizmo is never scaled, not even when asked directly.
      const Matrix3 now = GizmoAt(5);
      Matrix3 partm, axis;
      Point3 twice(2, 2, 2);
      // Calling the modifier directly goes round the command modes, so the refusal has to sit in
      // Scale as well and not just in the choice of modes.
      mod->Scale(0, partm, axis, twice);
      EXPECT_TRUE(Near(GizmoAt(5), now));
    } else {
      // A rotation keeps the length of a row, so after the quarter turn and the doubling the first
      // row must be twice its original length: a row of length 50 becomes 100.
      EXPECT_NEAR(Length(GizmoAt(level).GetRow(0)), 2 * Length(before.GetRow(0)), 1e-3f) << level;
    }
    while (theHold.NumUndoSteps() > 0) theHold.Undo();
    // Undoing the steps together must give the very first matrix, not just the one before the last
    // drag. It also leaves the next level with an empty undo list.
    EXPECT_TRUE(Near(GizmoAt(level), before)) << level;
  }
  // At the object level a move changes no gizmo.
  ASSERT_TRUE(ip->SetSubObjectLevel(0));
  Matrix3 partm, axis;
  Point3 v(5, 5, 5);
  // Taken as the reference because the direct Move below goes through no drag and therefore
  // through none of the checks of the level's modes.
  const Matrix3 lattice = GizmoAt(kRefLattice);
  mod->Move(0, partm, axis, v);
  EXPECT_TRUE(Near(GizmoAt(kRefLattice), lattice));
}

TEST_F(GizmoScene, ACancelledDragPutsTheGizmoBackAndLaterChangesStillReachTheStages) {
  Set(1077, 0);  // damage not interactive: a drag waits for its end
  ASSERT_TRUE(ip->SetSubObjectLevel(3));
  ShatterModData* d = Data();
  const Matrix3 before = GizmoAt(kRefDamage);
  // The interval serves as a probe: set to FOREVER it counts as valid, and finding it empty later
  // proves that a change reached the damage stage.
  d->damage.totalValidity = FOREVER;
  ASSERT_TRUE(kv::TransformSubObjects(ip, Drag(kv::Tool::Move, Point3(3, 0, 0), Quat(), true), 0));
  EXPECT_TRUE(Near(GizmoAt(kRefDamage), before));
  // If this flag stayed set, the modifier would still believe in a running drag. With 1077 at 0 it
  // would then hold back the damage work for the next change, and the scripted move below would go
  // unnoticed.
  EXPECT_FALSE(mod->transforming);
  // A script now moves the gizmo: the damage must be redone.
  d->damage.totalValidity = FOREVER;
  Matrix3 moved = before;
  moved.SetTrans(before.GetTrans() + Point3(1, 1, 1));
  SetXFormPacket place(moved);
  // Writes to the controller without any drag, as a script or an animation key would, so it
  // depends on the notification path alone.
  mod->Gizmo(kRefDamage)->SetValue(0, &place, 1, CTRL_ABSOLUTE);
  // Stops here if the gizmo did not take the value, since the interval check below would then say
  // nothing about the notification.
  ASSERT_TRUE(Near(GizmoAt(kRefDamage), moved));
  EXPECT_TRUE(d->damage.totalValidity.Empty());
  // A finished drag lapses the work once, at its end.
  d->damage.totalValidity = FOREVER;
  ASSERT_TRUE(kv::TransformSubObjects(ip, Drag(kv::Tool::Move, Point3(3, 0, 0)), 0));
  EXPECT_TRUE(d->damage.totalValidity.Empty());
}

TEST_F(GizmoScene, CentresAndAxisSystemsAreTheGizmoMatrices) {
  // Records what the modifier reports through the callback, with the id beside it, so that both
  // the number of calls and their arguments can be checked.
  struct Collect : SubObjAxisCallback {
    std::vector<std::pair<Point3, int>> centres;
    std::vector<std::pair<Matrix3, int>> tms;
    void Center(Point3 c, int id) override { centres.emplace_back(c, id); }
    void TM(Matrix3 tm, int id) override { tms.emplace_back(tm, id); }
  };
  ModContext* mc = dobj->GetModContext(0);
  for (int level = 0; level <= 6; ++level) {
    // Set directly, which leaves the command modes and the selection alone: the two queries depend
    // on this field.
    mod->subObjectLevel = level;
    Collect c;
    mod->GetSubObjectCenters(&c, 0, node, mc);
    mod->GetSubObjectTMs(&c, 0, node, mc);
    Matrix3 want;
    // Level 0 has no gizmo of its own, so it passes null and GizmoMatrix has to give the frame of
    // the object level for it.
    mod->GizmoMatrix(want, 0, node, mc, level == 0 ? nullptr : mod->Gizmo(level));
    ASSERT_EQ(c.centres.size(), 1u);
    ASSERT_EQ(c.tms.size(), 1u);
    EXPECT_EQ(c.centres[0].second, 0);
    EXPECT_TRUE(Near(c.centres[0].first, want.GetTrans())) << level;
    EXPECT_TRUE(Near(c.tms[0].first, want)) << level;
  }
  // The damage gizmo sits on the object, which stands at x = 200.
  mod->subObjectLevel = 3;
  Collect c;
  mod->GetSubObjectCenters(&c, 0, node, mc);
  // An absolute check, because above both sides come from GizmoMatrix and could share an error.
  // The object spans 200 to 300, 0 to 50 and 0 to 20, so its middle is (250, 25, 10).
  EXPECT_TRUE(Near(c.centres[0].first, Point3(250, 25, 10)));
}

TEST_F(GizmoScene, EachLevelDrawsItsFigureOverTheObject) {
  struct Case {
    int level;
    size_t polylines;  // at least
    size_t points;     // of each of the first `polylines` ones
  };
  // Twelve two-point lines are the edges of a box. Levels 4 and 5 add the five strokes of the
  // centre marker, which makes 17, and level 6 draws the map outline as one line of 8 points.
  // Level 1 depends on the lattice and is checked separately.
  const Case cases[] = {{0, 12, 2}, {2, 12, 2}, {3, 12, 2}, {4, 17, 2}, {5, 17, 2}, {6, 1, 8}};
  for (const Case& c : cases) {
    mod->subObjectLevel = c.level;
    const std::vector<GraphicsWindow::Primitive> drawn = Drawn();
    // The count must match exactly, so a figure left over from another level fails as well as a
    // missing one.
    ASSERT_EQ(drawn.size(), c.polylines) << c.level;
    for (const auto& p : drawn) {
      EXPECT_EQ(p.kind, GraphicsWindow::Primitive::Polyline);
      EXPECT_EQ(p.pts.size(), c.points) << c.level;
      EXPECT_TRUE(p.color == Color(GetUIColor(COLOR_GIZMOS))) << c.level;
    }
  }
  // The object level: the lattice box's edges around the object.
  mod->subObjectLevel = 0;
  // Starts empty and grows by each drawn point. Two opposite corners of the object inside it show
  // that the box encloses the object in world space.
  Box3 world;
  for (const auto& p : Drawn())
    for (const Point3& q : p.pts) world += q;
  EXPECT_TRUE(world.Contains(Point3(200, 0, 0)) && world.Contains(Point3(300, 50, 20)));
  // The lattice level draws one closed quadrilateral per hull face.
  mod->subObjectLevel = 1;
  const auto faces = Drawn();
  // The number of faces follows from the fitted lattice, so it is compared with the stage's own
  // list and not with a fixed number.
  EXPECT_EQ(faces.size(), Data()->lattice.boundaryFaces.size());
  for (const auto& p : faces) {
    // The figure functions repeat the first corner at the end, five points for a quadrilateral,
    // while here four points arrive and the closed flag stands for the last edge.
    EXPECT_EQ(p.pts.size(), 4u);
    EXPECT_TRUE(p.closed);
  }
  // Without the rollouts nothing is drawn.
  ip->EndEditing();
  EXPECT_TRUE(Drawn().empty());
  ViewExp vpt(DefaultCamera(Box3(Point3(-1, -1, -1), Point3(1, 1, 1))), 10, 10);
  EXPECT_EQ(mod->Display(0, node, &vpt, 0, dobj->GetModContext(0)), 0);
}

// The markers drawn at the current level, in world space.
std::vector<Point3> Markers(const std::vector<GraphicsWindow::Primitive>& drawn) {
  // Keeps the drawing order, because the caller pairs marker i with cloud point i. The checked
  // access to the first point throws on a marker without a position.
  std::vector<Point3> out;
  for (const auto& p : drawn)
    if (p.kind == GraphicsWindow::Primitive::Marker) {
      EXPECT_EQ(p.marker, DIAMOND_MRKR);
      out.push_back(p.pts.at(0));
    }
  return out;
}

// The Center level draws the cloud from the Center gizmo's frame: with that
// gizmo moved and turned away from the Clusters gizmo the points must still
// be where the cloud has them.
TEST_F(GizmoScene, ThePointCloudShowsWhereItsPointsAreOnTheClustersAndCenterLevels) {
  // Turns the ratio lock off, so that setting the three counts one after another cannot make the
  // others follow.
  Set(1012, 0);
  for (int id : {1009, 1010, 1011}) Set(id, 3);
  Set(1001, 1);  // fragment
  Set(1022, 1);  // clusters
  Set(1037, 6);  // a point cloud of six
  Evaluate();
  ASSERT_TRUE(mod->levelMask & 32u);
  const auto* cloud =
      dynamic_cast<const ByPCloudParams*>(Data()->clusters.root.FindLevel(mod->levelMask, false)->GetParams());
  // The cast gives null if the level found holds other parameters, and the points are read right
  // after this.
  ASSERT_NE(cloud, nullptr);
  ASSERT_EQ(cloud->points.size(), 6u);
  Matrix3 centre = RotateZMatrix(0.7f);
  centre.SetTrans(GizmoAt(kRefCenter).GetTrans() + Point3(30, -10, 5));
  SetXFormPacket place(centre);
  mod->Gizmo(kRefCenter)->SetValue(0, &place, 1, CTRL_ABSOLUTE);
  ASSERT_TRUE(Near(GizmoAt(kRefCenter), centre));
  ModContext* mc = dobj->GetModContext(0);
  Matrix3 clusters;
  // The cloud's points are relative to the Clusters gizmo, so a local point times this matrix is
  // its world position. The same expectation holds on the Center level, where the drawing frame
  // has to cancel out.
  mod->GizmoMatrix(clusters, 0, node, mc, mod->Gizmo(kRefClusters));
  for (int level : {4, 5}) {
    mod->subObjectLevel = level;
    const std::vector<Point3> markers = Markers(Drawn());
    // Has to be fatal, since the loop below indexes six markers.
    ASSERT_EQ(markers.size(), 6u) << level;
    for (size_t i = 0; i < 6; ++i)
      EXPECT_TRUE(Near(markers[i], cloud->points[i].local * clusters, 1e-2f)) << level << " point " << i;
  }
  // Other levels draw no cloud.
  for (int level : {0, 1, 2, 3, 6}) {
    mod->subObjectLevel = level;
    EXPECT_TRUE(Markers(Drawn()).empty()) << level;
  }
}

TEST_F(GizmoScene, AClickOnTheGizmoHitsItAndAClickBesideMisses) {
  ASSERT_TRUE(ip->SetSubObjectLevel(3));
  ViewExp vpt(DefaultCamera(Box3(Point3(150, -50, -50), Point3(350, 100, 100))), 400, 300);
  ModContext* mc = dobj->GetModContext(0);
  Matrix3 tm;
  mod->GizmoMatrix(tm, 0, node, mc, mod->Gizmo(kRefDamage));
  // The gizmo's box reaches from -0.5 to 0.5 in its own space. Projecting its corner through the
  // same view gives a pixel that lies on the figure for whatever camera the view sets up.
  const IPoint2 corner = vpt.ToScreen(Point3(0.5f, 0.5f, 0.5f) * tm);
  IPoint2 on = corner;
  EXPECT_TRUE(mod->HitTest(0, node, HITTYPE_POINT, 0, 0, &on, &vpt, mc));
  // Several edges meet at this corner, yet the click may log just one hit for the gizmo.
  EXPECT_EQ(vpt.HitCount(), 1);
  // Without clearing, the hit of the first click would still be counted for the second.
  vpt.ClearHitList();
  IPoint2 off{5, 5};
  EXPECT_FALSE(mod->HitTest(0, node, HITTYPE_POINT, 0, 0, &off, &vpt, mc));
  EXPECT_EQ(vpt.HitCount(), 0);
  Box3 box;
  mod->GetWorldBoundBox(0, node, &vpt, box, mc);
  // The bounding box has to include the gizmo, or parts of it outside the object could be missed
  // when the view is redrawn.
  EXPECT_TRUE(box.Contains(Point3(0.5f, 0.5f, 0.5f) * tm));
}

TEST_F(GizmoScene, BeforeACollapseTheNodeGetsItsOwnVertexColourDisplayBack) {
  ModContext* mc = dobj->GetModContext(0);
  struct Case {
    std::array<int32_t, 3> saved;
    bool editing;
    std::array<int, 3> want;
  };
  // In order: vertex-colour mode, shading and type. A saved -1 stands for no value and comes out
  // as 0 here. With the rollouts closed, saved values are passed over and the result is 0, 1, 0.
  const Case cases[] = {
      {{-1, 1, -1}, true, {0, 1, 0}},  // never saved
      {{1, 0, 2}, true, {1, 0, 2}},
      {{1, 0, 2}, false, {0, 1, 0}},  // rollouts closed
  };
  for (const Case& c : cases) {
    // Nothing opens the rollouts again within the loop, so a case with them closed has to come
    // last.
    if (!c.editing) ip->EndEditing();
    ShatterDataOf(mc)->vertexColorDisplay = c.saved;
    // The node starts at 1, 1, 1 and each expected triple differs from that, so a call that left
    // the node alone would fail in every case.
    node->SetCVertMode(1);
    node->SetShadeCVerts(1);
    node->SetVertexColorType(1);
    mod->NotifyPreCollapse(node, dobj, 0);
    EXPECT_EQ(node->GetCVertMode(), c.want[0]);
    EXPECT_EQ(node->GetShadeCVerts(), c.want[1]);
    EXPECT_EQ(node->GetVertexColorType(), c.want[2]);
  }
}

// The figures of the levels on hand-made lattices.
LatticeData CubeCells(std::vector<std::array<int, 3>> cells, std::vector<BoundaryFace> faces) {
  LatticeData l;
  l.fragmentType = 0;
  for (const auto& c : cells) {
    LatticeCorners corners;
    for (int k = 0; k < 8; ++k) {
      corners.push_back(int32_t(l.points.size()));
      // The x coordinate names the point: ten times the cell's first index plus the corner number,
      // so corner 3 of cell 1 lies at x = 13. Cells share no points, which tells a corner taken
      // from the wrong cell apart.
      l.points.emplace_back(int32_t(l.points.size()), Point3(float(c[0] * 10 + k), float(c[1]), float(c[2])));
    }
    l.cells[c[0]][c[1]][c[2]] = corners;
  }
  l.boundaryFaces = std::move(faces);
  return l;
}

TEST(GizmoFigures, HullFacesDrawTheCornersOfTheirDirectionAndParity) {
  struct Case {
    BoundaryFace face;
    std::vector<int> corners;  // of the cell, in drawing order
  };
  // A face is its direction dx, dy, dz followed by its cell. Odd cells are mirrored, so the same
  // direction uses other corners: +x is (2, 3, 7, 6) in cell 0 but (0, 4, 7, 3) in cell 1. The
  // first corner is repeated to close the outline.
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 0}, {2, 3, 7, 6, 2}},   // +x, even cell
      {{1, 0, 0, 1, 0, 0}, {0, 4, 7, 3, 0}},   // +x, odd cell
      {{-1, 0, 0, 0, 0, 0}, {0, 1, 5, 4, 0}},  // -x, even: face 3
      {{0, 1, 0, 1, 0, 0}, {2, 3, 7, 6, 2}},   // +y, odd: face 2
      {{0, -1, 0, 0, 0, 0}, {0, 4, 7, 3, 0}},  // -y, even: face 0
      {{0, 0, -1, 1, 0, 0}, {0, 1, 2, 3, 0}},
      {{0, 0, 1, 0, 0, 0}, {4, 5, 6, 7, 4}},
  };
  for (const Case& c : cases) {
    // Both cells exist but a single face is listed, so the one polyline shows that drawing follows
    // the faces and not the cells.
    LatticeData l = CubeCells({{0, 0, 0}, {1, 0, 0}}, {c.face});
    const Figure f = LatticeCellsFigure(l);
    ASSERT_EQ(f.size(), 1u);
    const LatticeCorners& cell = *FindCell(l.cells, c.face.i, c.face.j, c.face.k);
    ASSERT_EQ(f[0].size(), c.corners.size());
    for (size_t n = 0; n < c.corners.size(); ++n)
      EXPECT_EQ(f[0][n], l.points[size_t(cell[size_t(c.corners[n])])].latticePos)
          << c.face.dx << c.face.dy << c.face.dz << " cell " << c.face.i << " point " << n;
  }
  // Density cells: the ±y faces are quadrilaterals, the others hexagons.
  LatticeData d;
  d.fragmentType = 1;
  LatticeCorners corners;
  for (int k = 0; k < 12; ++k) {
    corners.push_back(k);
    d.points.emplace_back(k, Point3(float(k), 0, 0));
  }
  d.cells[0][0][0] = corners;
  d.boundaryFaces = {{1, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0},
                     {0, -1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, -1, 0, 0, 0}};
  const Figure f = LatticeCellsFigure(d);
  ASSERT_EQ(f.size(), 6u);
  // A closed outline has one point more than corners: 7 for a hexagon and 5 for a quadrilateral.
  // The order is that of the face list, so entries 2 and 3 are the two y directions.
  const size_t points[6] = {7, 7, 5, 5, 7, 7};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(f[i].size(), points[i]) << i;
  EXPECT_EQ(f[2][1], Point3(3, 0, 0));  // +y: (2, 3, 9, 8, 2)
  // Another fragment type, or a face without its cell, draws nothing.
  d.fragmentType = 2;
  // Cells and faces are as before, so the empty result comes from the fragment type alone.
  EXPECT_TRUE(LatticeCellsFigure(d).empty());
  LatticeData missing = CubeCells({{0, 0, 0}}, {{1, 0, 0, 5, 5, 5}});
  EXPECT_TRUE(LatticeCellsFigure(missing).empty());
}

TEST(GizmoFigures, BoxEdgesMapRectangleAndCentreMarker) {
  const Box3 b(Point3(-1, -2, -3), Point3(1, 2, 3));
  const Figure edges = BoxEdges(b);
  ASSERT_EQ(edges.size(), 12u);
  // Corner 0 is the minimum and corner 1 differs from it in y. Corners 5 and 7 lie on the upper z
  // side above 1 and 3, which the two other checked edges confirm.
  EXPECT_EQ(edges[0], (Polyline{{-1, -2, -3}, {-1, 2, -3}}));   // (0, 1)
  EXPECT_EQ(edges[5], (Polyline{{-1, 2, 3}, {1, 2, 3}}));       // (5, 6)
  EXPECT_EQ(edges[11], (Polyline{{1, -2, -3}, {1, -2, 3}}));    // (3, 7)
  const Figure map = MapFigure(b);
  ASSERT_EQ(map.size(), 1u);
  ASSERT_EQ(map[0].size(), 8u);
  // The map figure is flat: the box reaches from -3 to 3 in z, but the outline stays at z = 0.
  for (const Point3& p : map[0]) EXPECT_EQ(p.z, 0.0f);
  // Points 0 to 4 are the closed rectangle, and the three from index 5 on continue the same
  // polyline from the maximum corner.
  EXPECT_EQ(map[0][4], map[0][0]);
  EXPECT_EQ(map[0][5], Point3(1, 2, 0));
  const Figure mapping = MappingFigure(Point3(10, 40, 20));
  // The figure takes half of the largest extent for each axis: 40 / 2 = 20, although x and z are
  // smaller.
  EXPECT_EQ(mapping[0][0], Point3(-20, -20, -20));
  const Figure marker = CentreMarker(TransMatrix(Point3(1, 0, 0)));
  ASSERT_EQ(marker.size(), 5u);
  // The arms reach 25 units either way from the centre at x = 1, hence -24 and 26. The stroke
  // below ends at the tip of the z arm, starting 5 to the side and 7.5 under it.
  EXPECT_EQ(marker[0], (Polyline{{-24, 0, 0}, {26, 0, 0}}));
  EXPECT_EQ(marker[3], (Polyline{{-4, 0, 17.5f}, {1, 0, 25}}));
}

}  // namespace
