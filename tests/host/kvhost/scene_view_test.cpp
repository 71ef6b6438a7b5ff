// The host program's viewports: pictures with what Display drew over the
// shaded scene, clicks and regions of the select tool on nodes and
// sub-objects, creation by mouse, and picks through the viewport.
#include <gtest/gtest.h>

#include "host/core/classdirectory.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/kvhost/scene_picture.h"
#include "host/kvhost/scene_view.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitive_objects.h"
#include "host/script/listener.h"
#include "tests/fixtures/ui/ui_fixture.h"

namespace {

using kvhost::script::Interpreter;
using namespace kvuifix;

class SceneViews : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPrimitiveClasses();
    module_ = kv::CreateModuleHandle(UIFixtureResources());
    SetUIFixtureModule(module_);
    ClassDirectory::Instance().Add(GetUIFixtureDesc());
    ClassDirectory::Instance().Add(GetUIHelperDesc());
    scene_ = kvhost::script::MakeSceneBinding();
    in_.SetScene(scene_.get());
  }
  void TearDown() override {
    ip_->ResetScene();
    ClassDirectory::Instance().Remove(GetUIFixtureDesc());
    ClassDirectory::Instance().Remove(GetUIHelperDesc());
    SetUIFixtureModule(nullptr);
    kv::DestroyModuleHandle(module_);
  }
  std::string Run(const std::string& src) {
    kv::ListenerCapture cap;
    EXPECT_TRUE(in_.Run(kv::FromUTF8(src), L"t")) << cap.Text();
    return cap.Text();
  }
  UIFixture* Fixture() { return dynamic_cast<UIFixture*>(ip_->GetEditObject()); }

  Interface* ip_ = GetCOREInterface();
  HINSTANCE module_ = nullptr;
  std::unique_ptr<kvhost::script::SceneBinding> scene_;
  Interpreter in_;
};

// A box 20 wide in blue with the fixture's gizmo (size 10) inside it at
// level 1: from the top, the gizmo's square lies over the shaded box.
TEST_F(SceneViews, ThePictureShowsTheGizmosLinesOverTheShadedObject) {
  Run("b = Box length:20 width:20 height:20 wirecolor:(color 0 0 255)\n"
      "m = KVUIFixture size:10\naddModifier b m\nselect b\nmax modify mode\nsubobjectLevel = 1\n");
  PictureOptions o;
  o.width = o.height = 400;
  Picture pic;
  ASSERT_TRUE(RenderScenePicture(*ip_, 0, o, pic, L"top"));
  std::unique_ptr<ViewExp> vpt = kvhost::SceneViewport(*ip_, 0, L"top", 400, 400);
  const COLORREF gizmo = Color(GetUIColor(COLOR_SEL_GIZMOS)).toRGB(), bg = o.background.toRGB();
  IPoint2 edge = vpt->ToScreen(Point3(5, 0, 20)), inside = vpt->ToScreen(Point3(2, 0, 20)),
          outside = vpt->ToScreen(Point3(11.5f, 11.5f, 20));
  EXPECT_EQ(pic.At(edge.x, edge.y).toRGB(), gizmo);  // the right edge of the gizmo's square
  COLORREF box = pic.At(inside.x, inside.y).toRGB();
  EXPECT_NE(box, gizmo);
  EXPECT_NE(box, bg);
  EXPECT_GT(GetBValue(box), 100);  // the shaded blue box
  EXPECT_EQ(GetRValue(box), 0);
  EXPECT_EQ(pic.At(outside.x, outside.y).toRGB(), bg);
  // Without the panel open the modifier draws nothing.
  Run("max create mode\n");
  ASSERT_TRUE(RenderScenePicture(*ip_, 0, o, pic, L"top"));
  EXPECT_NE(pic.At(edge.x, edge.y).toRGB(), gizmo);
  std::string error;
  EXPECT_FALSE(RenderScenePicture(*ip_, 0, o, pic, L"bottom", &error));
  EXPECT_EQ(error, "unknown view \"bottom\" (top, front, left or perspective)");
}

TEST_F(SceneViews, ClicksAndRegionsSelectNodesAndSubObjectsAsOneUndoStepEach) {
  Run("b = Box length:20 width:20 height:20 pos:[-30,0,0]\ns = Sphere radius:5 pos:[30,0,0]\n");
  auto click = [&](Point3 world, bool add = false) {
    std::unique_ptr<ViewExp> vpt = kvhost::SceneViewport(*ip_, 0, L"top", 400, 400);
    IPoint2 p = vpt->ToScreen(world);
    return kvhost::SelectInViewport(*ip_, 0, *vpt, HITTYPE_POINT, FALSE, &p, add);
  };
  INode* box = ip_->GetINodeByName(L"Box001");
  INode* ball = ip_->GetINodeByName(L"Sphere001");
  theHold.Reset();
  EXPECT_EQ(click(Point3(-30, 0, 20)), 1);
  EXPECT_TRUE(box->Selected());
  EXPECT_EQ(click(Point3(30, 0, 5), true), 1);
  EXPECT_TRUE(box->Selected() && ball->Selected());
  EXPECT_EQ(click(Point3(0, 40, 0)), 0);  // nothing there: the selection clears
  EXPECT_FALSE(box->Selected() || ball->Selected());
  EXPECT_EQ(theHold.NumUndoSteps(), 3);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_TRUE(box->Selected() && ball->Selected());

  // Sub-objects: the fixture's four points at +-10 around the box.
  Run("select $Box001\nm = KVUIFixture size:20\naddModifier $Box001 m\nmax modify mode\nsubobjectLevel = 2\n");
  EXPECT_EQ(click(Point3(-20, 10, 0)), 1);  // the point (+10, +10) of the gizmo, at x = -30 + 10
  EXPECT_EQ(Fixture()->pointSel.NumberSet(), 1);
  EXPECT_TRUE(Fixture()->pointSel[2]);
  std::unique_ptr<ViewExp> vpt = kvhost::SceneViewport(*ip_, 0, L"top", 400, 400);
  IPoint2 corners[2] = {vpt->ToScreen(Point3(-45, -15, 0)), vpt->ToScreen(Point3(-25, 15, 0))};
  EXPECT_EQ(kvhost::SelectInViewport(*ip_, 0, *vpt, HITTYPE_BOX, FALSE, corners, false), 2);  // the two at x = -40
  EXPECT_TRUE(Fixture()->pointSel[0] && Fixture()->pointSel[3]);
  EXPECT_FALSE(Fixture()->pointSel[2]);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_TRUE(Fixture()->pointSel[2]);
}

TEST_F(SceneViews, CreationByMouseFollowsTheClicksAndDragsAndAbortsOnARightClick) {
  std::string out = Run(
      "r = mouseCreate #KVUIFixtureHelper #([10,5,0], [13,9,0], [40,0,0]) view:#top\n"
      "print r.pos; print r.radius\n"
      "print (mouseCreate #KVUIFixtureHelper #([0,0,0]) view:#top)\n"
      "print (mouseCreate #KVUIFixtureHelper #([1,1,0], [4,5,0]) view:#front radius:3)\n");
  EXPECT_EQ(out, "[10,5,0]\n5.0\nundefined\n$Ring002\n");
  INode* ring = ip_->GetINodeByName(L"Ring001");
  ASSERT_NE(ring, nullptr);
  auto* helper = dynamic_cast<UIHelper*>(ring->GetObjectRef());
  ASSERT_NE(helper, nullptr);
  // Free move, the first click, a drag to the second point and its click:
  // the object was done there, the third point was never used.
  EXPECT_EQ(helper->mouseLog, (std::vector<std::wstring>{L"freemove 0", L"point 0", L"move 1", L"point 1"}));
  EXPECT_EQ(ip_->GetINodeByName(L"Ring003"), nullptr);  // the aborted one is gone
  EXPECT_EQ(int(ip_->AllNodes().size()), 2);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Create"));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(ip_->GetINodeByName(L"Ring002"), nullptr);
}

// An array item is a drag through its points with the click at the last;
// an empty one is refused before anything is made.
TEST_F(SceneViews, CreationByMouseDragsThroughTheArraysPoints) {
  EXPECT_EQ(Run("r = mouseCreate #KVUIFixtureHelper #(#([9,9,0], [10,5,0]), #([12,5,0], [16,5,0], [11,5,0])) "
                "view:#top\nprint r.pos; print r.radius\n"),
            "[10,5,0]\n1.0\n");
  auto* helper = dynamic_cast<UIHelper*>(ip_->GetINodeByName(L"Ring001")->GetObjectRef());
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->mouseLog, (std::vector<std::wstring>{L"freemove 0", L"freemove 0", L"point 0", L"move 1",
                                                          L"move 1", L"move 1", L"point 1"}));
  kv::ListenerCapture cap;
  EXPECT_FALSE(in_.Run(L"mouseCreate #KVUIFixtureHelper #([0,0,0], #()) view:#top", L"t"));
  EXPECT_NE(cap.Text().find("mouseCreate: a drag wants at least one point"), std::string::npos) << cap.Text();
  EXPECT_EQ(int(ip_->AllNodes().size()), 1);
}

// A pick mode's callbacks see the viewport: HitTest asks PickNode, Pick
// reads the closest hit.
TEST_F(SceneViews, APickGoesThroughTheViewportsHit) {
  struct Picker : PickModeCallback {
    INode* got = nullptr;
    BOOL HitTest(IObjParam* ip, HWND h, ViewExp*, IPoint2 m, int) override { return ip->PickNode(h, m) != nullptr; }
    BOOL Pick(IObjParam*, ViewExp* vpt) override {
      got = vpt ? vpt->GetClosestHit() : nullptr;
      return TRUE;
    }
  } picker;
  Run("b = Box length:10 width:10 height:10\n");
  ip_->SetPickMode(&picker);
  Run("pickNode $Box001\n");
  EXPECT_EQ(picker.got, ip_->GetINodeByName(L"Box001"));
  EXPECT_EQ(ip_->GetCurPickMode(), nullptr);
  kv::ListenerCapture cap;
  EXPECT_FALSE(in_.Run(L"pickNode $Box001", L"t"));
  EXPECT_NE(cap.Text().find("pickNode: no pick mode is active"), std::string::npos);
}

// What the fixture's Display draws, read back in order with its colours:
// the gizmo's twelve edges, then at level 2 its four points, the selected
// one in the sub-selection colour.
TEST_F(SceneViews, TheDisplayPassRecordsTheFixturesPrimitivesInOrder) {
  Run("b = Box length:20 width:20 height:20\nm = KVUIFixture size:10\naddModifier b m\nselect b\n"
      "max modify mode\nsubobjectLevel = 2\n");
  Fixture()->pointSel.Set(1);
  std::unique_ptr<ViewExp> vpt = kvhost::SceneViewport(*ip_, 0, L"top", 400, 400);
  kvhost::DisplayScene(*ip_, 0, *vpt);
  const auto& prims = vpt->getGW()->Primitives();
  ASSERT_EQ(prims.size(), 16u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(prims[size_t(i)].kind, GraphicsWindow::Primitive::Polyline);
    EXPECT_EQ(prims[size_t(i)].pts.size(), 2u);
    EXPECT_EQ(prims[size_t(i)].color, Color(GetUIColor(COLOR_GIZMOS)));
  }
  EXPECT_EQ(prims[0].pts[0], Point3(-5, -5, -5));
  for (int i = 0; i < 4; ++i) {
    const auto& m = prims[size_t(12 + i)];
    EXPECT_EQ(m.kind, GraphicsWindow::Primitive::Marker);
    EXPECT_EQ(m.marker, DIAMOND_MRKR);
    EXPECT_EQ(m.color, Color(GetUIColor(i == 1 ? COLOR_SUBSELECTION : COLOR_GIZMOS))) << i;
  }
  EXPECT_EQ(prims[13].pts[0], Point3(5, -5, 0));
}

}  // namespace
