// Face data records follow every face operation of Mesh and MeshDelta.
#include <gtest/gtest.h>

#include "host/mesh/meshdelta.h"
#include "mesh_fixtures.h"

namespace {

using Recs = std::vector<int>;

// Follows a channel through its life: not found before it is attached, found after, refused a
// second time under the same id, and removed only once.
TEST(FaceData, ManagerReachedThroughItsInterfaceId) {
  Mesh m = MakeCube();
  EXPECT_EQ(m.GetInterface(Interface_ID(1, 2)), nullptr);
  auto* mgr = static_cast<IFaceDataMgr*>(m.GetInterface(FACEDATAMGR_INTERFACE));
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(mgr->GetID(), FACEDATAMGR_INTERFACE);
  EXPECT_EQ(mgr->GetFaceDataChan(IntChannel::kId), nullptr);
  IntChannel* c = AttachNumbering(m);
  EXPECT_EQ(mgr->GetFaceDataChan(IntChannel::kId), c);
  auto* dup = new IntChannel;
  EXPECT_FALSE(mgr->AddFaceDataChan(dup));
  // The manager did not take the refused channel, so it still belongs to the test, which has to
  // delete it.
  dup->DeleteThis();
  EXPECT_TRUE(mgr->RemoveFaceDataChan(IntChannel::kId));
  EXPECT_FALSE(mgr->RemoveFaceDataChan(IntChannel::kId));
}

TEST(FaceData, ResizingCreatesAndDeletesRecords) {
  Mesh m = MakeStrip(2);
  AttachNumbering(m);
  // With true the old records are kept and new faces get the default record, -1.
  m.setNumFaces(6, true);
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{0, 1, 2, 3, -1, -1}));
  m.setNumFaces(3, true);
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{0, 1, 2}));
  // With false nothing is kept: even the two faces that remain start again at -1.
  m.setNumFaces(2, false);
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{-1, -1}));
}

TEST(FaceData, CopyClonesTheChannel) {
  Mesh m = MakeStrip(2);
  AttachNumbering(m);
  Mesh copy(m);
  Mesh assigned;
  assigned = m;
  ASSERT_NE(ChannelOf(copy), ChannelOf(m));
  // Changing the source after the copies were made shows that they hold records of their own.
  ChannelOf(m)->rec[0] = 42;
  EXPECT_EQ(ChannelOf(copy)->rec, (Recs{0, 1, 2, 3}));
  EXPECT_EQ(ChannelOf(assigned)->rec, (Recs{0, 1, 2, 3}));
  assigned = assigned;  // self-assignment keeps everything
  EXPECT_EQ(ChannelOf(assigned)->rec, (Recs{0, 1, 2, 3}));
}

TEST(FaceData, CloneFlipAndAppend) {
  Mesh m = MakeStrip(2);
  AttachNumbering(m);
  BitArray set(4);
  set.Set(1);
  set.Set(3);
  m.CloneFaces(set);
  // Clones go to the end in face order, each with its source's record: faces 1 and 3 become 4 and
  // 5.
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{0, 1, 2, 3, 1, 3}));
  m.FlipNormal(4);
  EXPECT_EQ(ChannelOf(m)->rec.size(), 6u);

  Mesh plain = MakeStrip(1);  // no channel: its faces get default records
  m.Append(plain);
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{0, 1, 2, 3, 1, 3, -1, -1}));
  Mesh other = MakeStrip(1);
  other.Append(m);  // channel only on the appended side
  // The two faces of other had no channel and get -1; the eight records of m follow unchanged.
  EXPECT_EQ(ChannelOf(other)->rec, (Recs{-1, -1, 0, 1, 2, 3, 1, 3, -1, -1}));
}

TEST(FaceData, WeldDropsRecordsOfCollapsedFaces) {
  Mesh m = MakeStrip(2);
  // The gap of 0.05 is under the weld threshold of 0.1.
  m.verts[3] = m.verts[2] + Point3(0.f, 0.05f, 0.f);  // within reach of vertex 2
  AttachNumbering(m);
  BitArray all(m.getNumVerts());
  all.SetAll();
  MeshDelta md(m);
  ASSERT_TRUE(md.WeldByThreshold(m, all, 0.1f));
  md.Apply(m);
  // Vertex 3 joined vertex 2: faces using both are gone.
  Recs expect;
  // An unwelded strip still tells vertices 2 and 3 apart.
  const Mesh orig = MakeStrip(2);
  for (int f = 0; f < 4; ++f) {
    const Face& fc = orig.faces[size_t(f)];
    if (fc.GetVertIndex(2) < 0 || fc.GetVertIndex(3) < 0) expect.push_back(f);
  }
  EXPECT_EQ(ChannelOf(m)->rec, expect);
}

TEST(FaceData, TessellationCopiesTheSourceRecord) {
  Mesh m = MakeStrip(2);
  AttachNumbering(m);
  BitArray f(4);
  f.Set(0);
  MeshDelta md(m);
  md.EdgeTessellate(m, f, 0.f);
  md.Apply(m);
  // Face 0 splits into 4; its neighbours 1 (edge 0-3) and 3 (edge 2-3) into 2.
  ASSERT_EQ(m.getNumFaces(), 9);
  // The first piece of a split face keeps its place and the others are appended: three from face
  // 0, then one each from 1 and 3, so 4 + 5 = 9.
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{0, 1, 2, 3, 0, 0, 0, 1, 3}));
}

TEST(FaceData, DetachCarriesTheRecords) {
  Mesh m = MakeStrip(3);
  AttachNumbering(m);
  BitArray f(6);
  f.Set(2);
  f.Set(5);
  Mesh out;
  MeshDelta md(m);
  // The second flag decides whether the faces leave m. Here it is false and m keeps all six; below
  // it is true, and with no output mesh the call only deletes.
  md.Detach(m, &out, f, true, false, false);
  md.Apply(m);
  EXPECT_EQ(ChannelOf(out)->rec, (Recs{2, 5}));
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{0, 1, 2, 3, 4, 5}));
  MeshDelta del(m);
  del.Detach(m, nullptr, f, true, true, false);
  del.Apply(m);
  EXPECT_EQ(ChannelOf(m)->rec, (Recs{0, 1, 3, 4}));
}

}  // namespace
