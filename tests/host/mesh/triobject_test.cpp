#include "host/mesh/triobject.h"

#include <gtest/gtest.h>

#include <memory>

#include "mesh_fixtures.h"

namespace {

struct Deleter {
  void operator()(TriObject* t) const { t->DeleteThis(); }
};
using TriPtr = std::unique_ptr<TriObject, Deleter>;

struct FlatView : View {
  Point2 ViewToScreen(Point3 p) override { return {p.x, p.y}; }
};

TEST(TriObject, CarriesItsMeshAndFaceData) {
  TriPtr tri(CreateNewTriObject());
  tri->GetMesh() = MakeCube();
  AttachNumbering(tri->GetMesh());
  EXPECT_EQ(tri->ClassID(), triObjectClassID);
  EXPECT_EQ(tri->SuperClassID(), GEOMOBJECT_CLASS_ID);
  auto* mgr = static_cast<IFaceDataMgr*>(tri->GetInterface(FACEDATAMGR_INTERFACE));
  ASSERT_NE(mgr, nullptr);
  EXPECT_NE(mgr->GetFaceDataChan(IntChannel::kId), nullptr);
  EXPECT_TRUE(tri->CanConvertToType(triObjectClassID));
  EXPECT_EQ(tri->ConvertToType(0, triObjectClassID), tri.get());
  EXPECT_TRUE(tri->CanConvertToType(polyObjectClassID));
  EXPECT_EQ(tri->NumPoints(), 8);
  Box3 box;
  tri->GetLocalBoundBox(0, nullptr, nullptr, box);
  EXPECT_EQ(box.pmax, Point3(1, 1, 1));
  Matrix3 tm;
  tm.SetTrans(Point3(0, 0, 5));
  tri->GetDeformBBox(0, box, &tm);
  EXPECT_EQ(box.pmin, Point3(0, 0, 5));
  FlatView view;
  BOOL del = TRUE;
  EXPECT_EQ(tri->GetRenderMesh(0, nullptr, view, del), &tri->GetMesh());
  EXPECT_FALSE(del);
}

TEST(TriObject, CloneCopiesTheMeshAndItsChannels) {
  TriPtr tri(CreateNewTriObject());
  tri->GetMesh() = MakeStrip(2);
  AttachNumbering(tri->GetMesh());
  RemapDir remap;
  TriPtr copy(static_cast<TriObject*>(tri->Clone(remap)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMesh().verts, tri->GetMesh().verts);
  ASSERT_NE(ChannelOf(copy->GetMesh()), nullptr);
  EXPECT_NE(ChannelOf(copy->GetMesh()), ChannelOf(tri->GetMesh()));
}

TEST(TriObject, PipelineCopyKeepsMeshAndValidity) {
  TriPtr tri(CreateNewTriObject());
  tri->GetMesh() = MakeStrip(1);
  tri->SetChannelValidity(GEOM_CHAN_NUM, Interval(0, 100));
  TriPtr copy(static_cast<TriObject*>(tri->MakeShallowCopy(OBJ_CHANNELS)));
  EXPECT_EQ(copy->GetMesh().verts, tri->GetMesh().verts);
  EXPECT_EQ(copy->ChannelValidity(0, GEOM_CHAN_NUM), Interval(0, 100));
  copy->GetMesh().verts[0] = Point3(9, 9, 9);
  EXPECT_EQ(tri->GetMesh().verts[0], Point3(0, 0, 0));
}

TEST(TriObject, SavesAndLoadsItsMesh) {
  TriPtr tri(CreateNewTriObject());
  tri->GetMesh() = MakeCube();
  ISave s;
  ASSERT_EQ(tri->Save(&s), IO_OK);
  TriPtr back(CreateNewTriObject());
  ILoad l(s.Bytes());
  ASSERT_EQ(back->Load(&l), IO_OK);
  EXPECT_EQ(back->GetMesh().faces, tri->GetMesh().faces);
  std::vector<uint8_t> cut(s.Bytes().begin(), s.Bytes().end() - 3);
  ILoad bad(cut);
  TriPtr other(CreateNewTriObject());
  EXPECT_EQ(other->Load(&bad), IO_ERROR);
}

}  // namespace
