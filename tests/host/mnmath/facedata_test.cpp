// Face data records follow every face through cutting, capping, collapsing,
// triangulating, appending and both conversions; the conversions keep
// geometry, materials, selections, visibility and map channels.
#include <gtest/gtest.h>

#include <vector>

#include "host/mesh/mesh.h"
#include "host/mnmath/mnmesh.h"
#include "mn_fixtures.h"

using namespace mntest;

namespace {

// A channel whose record is the index of the face a face came from (-1: new).
class SourceChannel : public IFaceDataChannel {
 public:
  static constexpr Class_ID kId{0x51a7e001, 0x0000f00d};
  std::vector<int> rec;
  Class_ID DataChannelID() const override { return kId; }
  ULONG Count() const override { return ULONG(rec.size()); }
  void DeleteThis() override { delete this; }
  BOOL FacesCreated(ULONG at, ULONG num) override {
    if (!num) return FALSE;
    at = std::min<ULONG>(at, ULONG(rec.size()));
    rec.insert(rec.begin() + long(at), num, -1);
    return TRUE;
  }
  BOOL FacesClonedAndAppended(BitArray& set) override {
    set.SetSize(int(rec.size()), true);
    for (int i = 0, n = int(rec.size()); i < n; ++i)
      if (set[i]) rec.push_back(rec[size_t(i)]);
    return TRUE;
  }
  BOOL FacesDeleted(ULONG from, ULONG num) override {
    if (from >= rec.size() || !num) return FALSE;
    rec.erase(rec.begin() + long(from), rec.begin() + long(std::min<size_t>(rec.size(), from + num)));
    return TRUE;
  }
  BOOL FacesDeleted(BitArray& set) override {
    std::vector<int> keep;
    for (size_t i = 0; i < rec.size(); ++i)
      if (!set[int(i)]) keep.push_back(rec[i]);
    rec.swap(keep);
    return TRUE;
  }
  void AllFacesDeleted() override { rec.clear(); }
  BOOL FaceCopy(ULONG from, ULONG to) override {
    if (from >= rec.size() || to >= rec.size()) return FALSE;
    rec[to] = rec[from];
    return TRUE;
  }
  BOOL FaceInterpolate(ULONG n, ULONG* src, float* coeff, ULONG to) override {
    if (!n || !src || !coeff || src[0] >= rec.size() || to >= rec.size()) return FALSE;
    rec[to] = rec[src[0]];
    return TRUE;
  }
  IFaceDataChannel* CreateChannel() override { return new SourceChannel; }
  IFaceDataChannel* CloneChannel() override {
    auto* c = new SourceChannel;
    c->rec = rec;
    return c;
  }
  BOOL AppendChannel(const IFaceDataChannel* o) override {
    if (!o || !(o->DataChannelID() == kId)) return FALSE;
    auto* s = static_cast<const SourceChannel*>(o);
    rec.insert(rec.end(), s->rec.begin(), s->rec.end());
    return TRUE;
  }
};

SourceChannel* Attach(InterfaceServer& mesh, int faces) {
  auto* mgr = static_cast<IFaceDataMgr*>(mesh.GetInterface(FACEDATAMGR_INTERFACE));
  auto* c = new SourceChannel;
  for (int i = 0; i < faces; ++i) c->rec.push_back(i);
  mgr->AddFaceDataChan(c);
  return c;
}

SourceChannel* Chan(InterfaceServer& mesh) {
  auto* mgr = static_cast<IFaceDataMgr*>(mesh.GetInterface(FACEDATAMGR_INTERFACE));
  return mgr ? static_cast<SourceChannel*>(mgr->GetFaceDataChan(SourceChannel::kId)) : nullptr;
}

struct PlaneOf { Point3 n; float d; };

// Every face with a source record lies in its source face's plane and
// faces the same way; records without a source belong to cap faces.
void ExpectRecordsFollowFaces(const MNMesh& m, const std::vector<PlaneOf>& src, int* caps = nullptr) {
  SourceChannel* c = Chan(const_cast<MNMesh&>(m));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(int(c->rec.size()), m.FNum());
  int newFaces = 0;
  for (int i = 0; i < m.FNum(); ++i) {
    if (m.F(i)->GetFlag(MN_DEAD)) continue;
    int r = c->rec[size_t(i)];
    if (r < 0) { ++newFaces; continue; }
    ASSERT_LT(r, int(src.size()));
    for (int k = 0; k < m.F(i)->deg; ++k)
      EXPECT_NEAR(m.P(m.F(i)->vtx[k]) % src[size_t(r)].n, src[size_t(r)].d, 1e-5) << "face " << i;
    EXPECT_GT(m.GetFaceNormal(i, true) % src[size_t(r)].n, 0.99f) << "face " << i;
  }
  if (caps) *caps = newFaces;
}

std::vector<PlaneOf> Planes(const MNMesh& m) {
  std::vector<PlaneOf> out;
  for (int i = 0; i < m.FNum(); ++i) {
    Point3 n = m.GetFaceNormal(i, true);
    out.push_back({n, m.P(m.F(i)->vtx[0]) % n});
  }
  return out;
}

TEST(MNMeshFaceData, RecordsFollowCutsCapsCollapseTriangulationAndAppend) {
  for (MNMesh m : {Sphere(1.f, 16), Torus(), LShape(), Cube(2.f, 3)}) {
    std::vector<PlaneOf> src = Planes(m);
    Attach(m, m.FNum());
    ASSERT_TRUE(m.Slice(Point3(0.2f, 0.3f, 1.f), 0.1f, 1e-7f, false, true));
    ExpectRecordsFollowFaces(m, src);
    ASSERT_TRUE(m.Slice(Point3(1.f, -0.2f, 0.1f), -0.2f, 1e-7f, false, false));  // keeps both sides
    ExpectRecordsFollowFaces(m, src);
    int loops = m.FillInBorders();
    int caps = 0;
    ExpectRecordsFollowFaces(m, src, &caps);
    EXPECT_EQ(caps, loops);
    m.CollapseDeadStructs();
    ExpectRecordsFollowFaces(m, src);
    m.Triangulate();
    ExpectRecordsFollowFaces(m, src);
    MNMesh twice(m);
    twice += m;
    ExpectRecordsFollowFaces(twice, src);
    EXPECT_EQ(Chan(twice)->rec.size(), 2 * Chan(m)->rec.size());
  }
}

TEST(MNMeshFaceData, AppendGivesDefaultsWhereOneSideHasNoChannel) {
  MNMesh a = Cube(), b = Cube();
  Attach(a, a.FNum());
  int na = a.FNum();
  a += b;
  ASSERT_EQ(int(Chan(a)->rec.size()), a.FNum());
  for (int i = na; i < a.FNum(); ++i) EXPECT_EQ(Chan(a)->rec[size_t(i)], -1);
  MNMesh c = Cube();
  c += a;
  ASSERT_NE(Chan(c), nullptr);
  ASSERT_EQ(int(Chan(c)->rec.size()), c.FNum());
  EXPECT_EQ(Chan(c)->rec[size_t(12)], 0);
}

// A small triangle mesh with two materials, UVs, a selection and one
// hidden edge.
Mesh SampleMesh() {
  MNMesh cube = Cube();
  Mesh m;
  m.setNumVerts(cube.VNum());
  for (int i = 0; i < cube.VNum(); ++i) m.verts[size_t(i)] = cube.P(i);
  m.setNumFaces(cube.FNum());
  for (int i = 0; i < cube.FNum(); ++i) {
    Face& f = m.faces[size_t(i)];
    f.setVerts(cube.F(i)->vtx[0], cube.F(i)->vtx[1], cube.F(i)->vtx[2]);
    f.setMatID(MtlID(i % 2));
    f.smGroup = 1u << (i % 3);
    f.setEdgeVis(1, i % 2 == 0);  // the diagonal of each square side hidden once
  }
  m.setMapSupport(1, true);
  for (int i = 0; i < m.getNumMapVerts(1); ++i) m.Map(1).tv[size_t(i)] = m.verts[size_t(i)] * 0.5f;
  m.faceSel.SetSize(m.getNumFaces());
  m.faceSel.Set(3);
  m.vertSel.SetSize(m.getNumVerts());
  m.vertSel.Set(5);
  return m;
}

TEST(MNMeshConvert, TriangleMeshRoundTripIsExact) {
  Mesh in = SampleMesh();
  Attach(in, in.getNumFaces());
  MNMesh mn(in);
  EXPECT_EQ(mn.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(mn));
  EXPECT_TRUE(mn.F(3)->GetFlag(MN_SEL));
  EXPECT_TRUE(mn.V(5)->GetFlag(MN_SEL));
  Mesh out;
  mn.OutToTri(out);
  ASSERT_EQ(out.getNumVerts(), in.getNumVerts());
  ASSERT_EQ(out.getNumFaces(), in.getNumFaces());
  for (int i = 0; i < in.getNumVerts(); ++i) EXPECT_EQ(out.verts[size_t(i)], in.verts[size_t(i)]);
  for (int i = 0; i < in.getNumFaces(); ++i) {
    const Face &a = in.faces[size_t(i)], &b = out.faces[size_t(i)];
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.v[c], b.v[c]);
    EXPECT_EQ(a.getMatID(), b.getMatID());
    EXPECT_EQ(a.smGroup, b.smGroup);
    for (int c = 0; c < 3; ++c) {
      // An edge stays hidden only when every triangle using it hid it.
      bool hiddenBoth = !a.getEdgeVis(c);
      if (hiddenBoth) {
        for (int j = 0; j < in.getNumFaces(); ++j) {
          int k = in.faces[size_t(j)].GetEdgeIndex(a.v[c], a.v[(c + 1) % 3]);
          if (j != i && k >= 0) hiddenBoth = !in.faces[size_t(j)].getEdgeVis(k);
        }
      }
      EXPECT_EQ(b.getEdgeVis(c) == 0, hiddenBoth) << i << "/" << c;
    }
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(out.Map(1).tv[out.Map(1).tf[size_t(i)].t[c]], in.Map(1).tv[in.Map(1).tf[size_t(i)].t[c]]);
  }
  EXPECT_TRUE(out.faceSel == in.faceSel);
  EXPECT_TRUE(out.vertSel[5]);
  ASSERT_NE(Chan(out), nullptr);
  EXPECT_EQ(Chan(out)->rec, Chan(in)->rec);
}

TEST(MNMeshConvert, PolygonsAndDeadFacesOutToTriangles) {
  MNMesh m = Sphere(1.f, 16);
  std::vector<PlaneOf> src = Planes(m);
  Attach(m, m.FNum());
  m.Slice(Point3(0.f, 0.f, 1.f), 0.05f, 1e-7f, false, true);
  m.FillInBorders();  // one big polygon, and dead faces not collapsed
  Mesh out;
  m.OutToTri(out);
  int live = 0;
  for (int i = 0; i < m.FNum(); ++i) live += !m.F(i)->GetFlag(MN_DEAD);
  EXPECT_GT(out.getNumFaces(), live);
  ASSERT_EQ(Chan(out)->rec.size(), size_t(out.getNumFaces()));
  MNMesh back(out);
  EXPECT_EQ(back.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(back));
  EXPECT_NEAR(Volume(back), Volume(m), 1e-5);
  ExpectRecordsFollowFaces(back, src);
  // Cap diagonals are hidden, cap sides are not.
  int hidden = 0;
  for (auto& f : out.faces)
    for (int c = 0; c < 3; ++c) hidden += f.getEdgeVis(c) == 0;
  EXPECT_GT(hidden, 0);
}

}  // namespace

namespace {

TEST(MNMeshConvert, FacesWithBadIndicesAreDroppedNotFollowed) {
  Mesh in = SampleMesh();
  in.faces[2].v[1] = 999;  // points past the vertices
  Attach(in, in.getNumFaces());
  MNMesh mn(in);
  EXPECT_EQ(mn.CheckTopology(), "");
  EXPECT_TRUE(mn.F(2)->GetFlag(MN_DEAD));
  Mesh out;
  mn.OutToTri(out);
  EXPECT_EQ(out.getNumFaces(), in.getNumFaces() - 1);
  ASSERT_EQ(Chan(out)->rec.size(), size_t(out.getNumFaces()));
  EXPECT_EQ(Chan(out)->rec[2], 3) << "the record of the dropped face went with it";
}

}  // namespace
