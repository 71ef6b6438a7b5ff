// Creation of a bomb by mouse, message by message as the host sends them
// for a press, a drag and a release.
#include <gtest/gtest.h>

#include "host/core/mouse.h"
#include "host/gfx/graphics_window.h"
#include "tests/bomb/object/bomb_scene.h"

namespace {

using namespace bomb;
using bombtest::BombScene;
using bombtest::TopView;

// Plays the host's side of a mouse creation against the callback of the bomb that the base fixture
// has already put on a node. Send turns a world point into a pixel and passes the message on, and
// the callback leaves the bomb's position in mat and its range in the parameter block. The tests
// read both after a press (point 0), moves and a release (point 1).
struct BombCreation : BombScene {
  ViewExp vpt = TopView();
  Matrix3 mat;
  CreateMouseCallBack* cb = bomb->GetCreateMouseCallBack();

  // Sends msg for the world point w (a scripted mouse lands exactly on it).
  int Send(int msg, int point, const Point3& w) {
    IPoint2 m = vpt.ToScreen(w);
    // The view shows 200 units over 400 pixels, so a whole pixel is half a unit wide; without the
    // override, the exact position checks could miss by a fraction.
    vpt.SetSnapOverride(m, w);
    return cb->proc(&vpt, msg, point, 0, m, mat);
  }
};

TEST_F(BombCreation, TheDragSetsTheRangeOncePastFiveUnitsOrMovesAnUnlimitedBomb) {
  struct Case {
    const char* what;
    int rangeType;
    std::vector<Point3> drag;  // moves with point 1; the release is at the last
    float range;
    Point3 position;
  };
  const Point3 start(10, 10, 0);
  const Case cases[] = {
      {"a 4-unit drag leaves the range", 1, {{12, 10, 0}, {14, 10, 0}}, 20.f, start},
      {"passing 5 sets it", 1, {{13, 10, 0}, {18, 10, 0}}, 8.f, start},
      {"and it follows back under 5", 1, {{18, 10, 0}, {13, 10, 0}, {11, 10, 0}}, 1.f, start},
      {"exponential alike", 2, {{10, 16, 0}}, 6.f, start},
      {"an unlimited range moves the bomb", 0, {{40, 10, 0}, {50, 30, 0}}, 20.f, Point3(50, 30, 0)},
  };
  for (const Case& c : cases) {
    // The cases share one bomb and one callback, so range, type and matrix are put back before
    // each press.
    pb()->SetValue(kRange, 0, 20.f);
    pb()->SetValue(kRangeType, 0, c.rangeType);
    mat.IdentityMatrix();
    EXPECT_EQ(Send(MOUSE_FREEMOVE, 0, start), CREATE_CONTINUE) << c.what;
    EXPECT_EQ(Send(MOUSE_POINT, 0, start), CREATE_CONTINUE) << c.what;
    EXPECT_EQ(mat.GetTrans(), start) << c.what;
    for (const Point3& p : c.drag) EXPECT_EQ(Send(MOUSE_MOVE, 1, p), CREATE_CONTINUE) << c.what;
    EXPECT_EQ(Send(MOUSE_POINT, 1, c.drag.back()), CREATE_STOP) << c.what;
    // The range is the distance from the press: from x 10 to x 18 gives 8, and coming back to 11
    // gives 1.
    EXPECT_NEAR(pb()->GetFloat(kRange), c.range, 1e-5f) << c.what;
    EXPECT_EQ(mat.GetTrans(), c.position) << c.what;
  }
}

TEST_F(BombCreation, ANewCreationForgetsThePreviousDrag) {
  // A drag past 5 units, then a new bomb whose drag stays short.
  Send(MOUSE_POINT, 0, Point3(0, 0, 0));
  Send(MOUSE_MOVE, 1, Point3(9, 0, 0));
  Send(MOUSE_POINT, 1, Point3(9, 0, 0));
  auto* next = new kvBomb_obj();
  ip->CreateObjectNode(next);
  // The fixture's cb came from the first bomb, so it must be fetched again for the second.
  cb = next->GetCreateMouseCallBack();
  Send(MOUSE_POINT, 0, Point3(0, 0, 0));
  Send(MOUSE_MOVE, 1, Point3(3, 0, 0));
  EXPECT_EQ(Send(MOUSE_POINT, 1, Point3(3, 0, 0)), CREATE_STOP);
  // Had the first drag's passing of 5 carried over, this 3-unit drag would have set 3.
  EXPECT_EQ(next->pblock->GetFloat(kRange), 20.f);
  EXPECT_NEAR(pb()->GetFloat(kRange), 9.f, 1e-5f);
}

TEST_F(BombCreation, ThePressGivesTheNodeThePointObjectColour) {
  node->SetWireColor(RGB(1, 2, 3));
  Send(MOUSE_POINT, 0, Point3(0, 0, 0));
  const Point3 c = GetUIColor(COLOR_POINT_OBJ);
  EXPECT_EQ(node->GetWireColor(), RGB(int(c.x * 255.f), int(c.y * 255.f), int(c.z * 255.f)));
  EXPECT_EQ(node->GetWireColor(), RGB(0, 191, 255));
}

TEST_F(BombCreation, WithoutANodeTheColourIsLeftAloneAndCreationGoesOn) {
  auto* loose = new kvBomb_obj();
  // No node holds this bomb, so the pin spans every use of it, up to the last read of its block.
  loose->Pin();
  cb = loose->GetCreateMouseCallBack();
  EXPECT_EQ(Send(MOUSE_POINT, 0, Point3(1, 2, 0)), CREATE_CONTINUE);
  EXPECT_EQ(mat.GetTrans(), Point3(1, 2, 0));
  EXPECT_EQ(Send(MOUSE_POINT, 1, Point3(9, 2, 0)), CREATE_STOP);
  // No move was sent: the release itself, 8 units from the press, sets the range.
  EXPECT_NEAR(loose->pblock->GetFloat(kRange), 8.f, 1e-5f);
  loose->Unpin();
}

TEST_F(BombCreation, ARightClickAbortsAndOtherMessagesGoOn) {
  EXPECT_EQ(Send(MOUSE_POINT, 0, Point3(0, 0, 0)), CREATE_CONTINUE);
  EXPECT_EQ(Send(MOUSE_DBLCLICK, 1, Point3(0, 0, 0)), CREATE_CONTINUE);
  EXPECT_EQ(Send(MOUSE_ABORT, 1, Point3(0, 0, 0)), CREATE_ABORT);
  EXPECT_EQ(pb()->GetFloat(kRange), 20.f);
}

}  // namespace
