#include "host/kvhost/scene_mesh.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/core/inode.h"
#include "host/core/splshape.h"
#include "host/kvhost/scene_picture.h"
#include "host/mesh/primitives.h"
#include "host/mesh/triobject.h"

namespace {

class SceneMeshes : public ::testing::Test {
 protected:
  void TearDown() override {
    for (INode* n : made_) ip_.DeleteNode(n, FALSE);
    std::filesystem::remove(path_);
  }
  INode* AddBox(const wchar_t* name, const Point3& at) {
    TriObject* obj = CreateNewTriObject();
    BuildBoxMesh(obj->GetMesh(), 1.f, 1.f, 1.f);
    INode* n = ip_.CreateObjectNode(obj, name);
    Matrix3 tm;
    tm.SetTrans(at);
    n->SetNodeTM(0, tm);
    made_.push_back(n);
    return n;
  }
  Interface& ip_ = *GetCOREInterface();
  std::vector<INode*> made_;
  // One file per test and process: the suite's tests run side by side.
  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("kv_scene_mesh_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".obj"))
                          .string();
};

TEST_F(SceneMeshes, ExportWritesWorldSpaceGroupsAndImportMakesNodes) {
  AddBox(L"Left", Point3(-5.f, 0.f, 0.f));
  AddBox(L"Right", Point3(5.f, 0.f, 2.f));
  std::string err;
  ASSERT_TRUE(ExportSceneObj(ip_, path_, 0, &err)) << err;
  std::vector<NamedMesh> back;
  ASSERT_TRUE(ReadObj(path_, back, &err)) << err;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "Left");
  EXPECT_EQ(back[1].name, "Right");
  EXPECT_EQ(back[1].mesh.getBoundingBox().pmin, Point3(4.5f, -0.5f, 2.f));

  std::vector<INode*> nodes;
  ASSERT_TRUE(ImportSceneObj(ip_, path_, &nodes, &err)) << err;
  ASSERT_EQ(nodes.size(), 2u);
  made_.insert(made_.end(), nodes.begin(), nodes.end());
  EXPECT_NE(std::wstring(nodes[0]->GetName()), L"Left");  // made unique
  auto* tri = static_cast<TriObject*>(nodes[1]->GetObjectRef());
  EXPECT_EQ(tri->GetMesh().getNumFaces(), 12);
}

TEST_F(SceneMeshes, ShapesExportAsPolylinesAndShowAsLines) {
  AddBox(L"Solid", Point3(0.f, 0.f, 0.f));
  auto* shape = new SplineShape();
  Spline3D* sp = shape->shape.NewSpline();
  for (Point3 p : {Point3(-3, -3, 0), Point3(3, -3, 0), Point3(3, 3, 0), Point3(-3, 3, 0)})
    sp->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, p, p, p));
  sp->SetClosed();
  Spline3D* open = shape->shape.NewSpline();
  for (Point3 p : {Point3(0, 0, 5), Point3(1, 0, 5)}) open->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_LINE, p, p, p));
  INode* n = ip_.CreateObjectNode(shape, L"Outline");
  Matrix3 tm;
  tm.SetTrans(Point3(0, 0, 1));
  n->SetNodeTM(0, tm);
  n->SetWireColor(RGB(255, 255, 0));
  made_.push_back(n);
  std::string err;
  ASSERT_TRUE(ExportSceneObj(ip_, path_, 0, &err)) << err;
  std::ifstream in(path_);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The box's 8 vertices come first; the closed outline returns to its start.
  EXPECT_NE(text.find("g Outline\nv -3 -3 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nl 9 10 11 12 9\nl 13 14\n"), std::string::npos) << text;
  std::vector<NamedMesh> back;
  ASSERT_TRUE(ReadObj(path_, back, &err)) << err;  // line groups hold no faces
  EXPECT_EQ(back.size(), 1u);

  PictureOptions o;
  o.width = 160;
  o.height = 120;
  Picture p = RenderScenePicture(ip_, 0, o);
  int yellow = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) yellow += p.At(x, y).toRGB() == RGB(255, 255, 0);
  EXPECT_GT(yellow, 50);
}

TEST_F(SceneMeshes, ImportOfABadFileMakesNothing) {
  std::vector<INode*> nodes;
  const size_t before = ip_.AllNodes().size();
  EXPECT_FALSE(ImportSceneObj(ip_, "/nonexistent/x.obj", &nodes));
  EXPECT_TRUE(nodes.empty());
  EXPECT_EQ(ip_.AllNodes().size(), before);
}

TEST_F(SceneMeshes, PictureShowsTheObject) {
  INode* n = AddBox(L"Shown", Point3(0.f, 0.f, 0.f));
  n->SetWireColor(RGB(200, 40, 40));
  PictureOptions o;
  o.width = 120;
  o.height = 90;
  Picture p = RenderScenePicture(ip_, 0, o);
  EXPECT_NE(p.At(60, 45).toRGB(), o.background.toRGB());
  EXPECT_GT(p.At(60, 45).r, p.At(60, 45).b);
}

}  // namespace
