// Snapshots of scene nodes: the render mesh copied and cleaned, transforms
// and visibility sampled over time.
#include <gtest/gtest.h>

#include "cache/engine/cache_reader.h"
#include "cache/engine/cache_writer.h"
#include "cache/engine/node_sampling.h"
#include "cache_test_util.h"
#include "host/core/interface.h"
#include "host/core/object.h"
#include "host/mesh/mesh.h"
#include "tests/fixtures/switch_shape.h"

using namespace KestrovTools;

namespace {

// Renders one triangle plus an unused vertex; optionally nothing at all.
class TriangleObject : public GeomObject {
 public:
  // When set, GetRenderMesh hands back a mesh without vertices or faces, and Clone carries the
  // flag over by hand.
  bool empty = false;
  Class_ID ClassID() override { return Class_ID(0x6b76c001, 1); }
  void GetClassName(MSTR& s) override { s = L"CacheTestTriangle"; }
  void InitNodeName(MSTR& s) override { s = L"Tri"; }
  // Each call makes a new mesh and hands it to the caller through needDelete. The flag is set
  // before the early return, so the empty mesh changes hands in the same way.
  Mesh* GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) override {
    auto* m = new Mesh();
    needDelete = TRUE;
    if (empty) return m;
    m->setNumVerts(4);
    m->setVert(0, 0, 0, 0);
    m->setVert(1, 9, 9, 9);  // used by no face
    m->setVert(2, 1, 0, 0);
    m->setVert(3, 0, 1, 0);
    m->setNumFaces(1);
    // The unused vertex sits in the middle of the numbering on purpose: dropping index 1 makes 2
    // become 1 and 3 become 2, so a cleanup that forgot to renumber the face would show.
    m->faces[0].setVerts(0, 2, 3);
    m->faces[0].setMatID(3);
    return m;
  }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* c = new TriangleObject();
    c->empty = empty;
    BaseClone(this, c, remap);
    return c;
  }
};

// Supplies no render mesh of its own, so a node holding it is one that both SnapshotNode and
// AddNode must refuse.
class HelperThing : public HelperObject {
 public:
  Class_ID ClassID() override { return Class_ID(0x6b76c002, 1); }
  void GetClassName(MSTR& s) override { s = L"CacheTestHelper"; }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* c = new HelperThing();
    BaseClone(this, c, remap);
    return c;
  }
};

// Separate triangles, n of them.
Mesh Triangles(int n) {
  Mesh m;
  m.setNumVerts(3 * n);
  m.setNumFaces(n);
  // Vertex i stands at x = i, raised in y for the second corner and in z for the third. Face 0
  // gets (0,0,0), (1,1,0) and (2,0,1), so no triangle is flat and no two vertices coincide.
  for (int i = 0; i < 3 * n; ++i) m.setVert(i, float(i), float(i % 3 == 1), float(i % 3 == 2));
  for (int f = 0; f < n; ++f) m.faces[size_t(f)].setVerts(3 * f, 3 * f + 1, 3 * f + 2);
  return m;
}

struct NodeSampling : ::testing::Test {
  Interface* ip = GetCOREInterface();
  // The interface comes from a global getter, so the scene is emptied here to keep one test's
  // nodes out of the next.
  ~NodeSampling() override { ip->ResetScene(); }
};

}  // namespace

TEST_F(NodeSampling, RenderMeshIsCopiedAndCleaned) {
  INode* node = ip->CreateObjectNode(new TriangleObject());
  node->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
  NodeSnapshot s;
  ASSERT_TRUE(SnapshotNode(node, 0, s));
  EXPECT_EQ(s.name, node->GetName());
  EXPECT_EQ(s.node, node);  // whose material the writer takes
  ASSERT_EQ(s.mesh.verts.size(), 3u);  // the unused vertex is gone
  EXPECT_EQ(s.mesh.faces[0].v, (std::array<int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(s.mesh.faces[0].materialID, 3);
  EXPECT_EQ(s.sample(0).tm.GetTrans(), Point3(1, 2, 3));
  EXPECT_EQ(s.sample(0).visibility, 1.f);
  node->SetVisibility(0, 0.f);
  // The snapshot was taken before this change and still reports it, so sample() reads the node
  // when called rather than storing values. The node must therefore stay alive as long as the
  // snapshot is sampled.
  EXPECT_LE(s.sample(0).visibility, 0.f);
}

TEST_F(NodeSampling, NothingToSnapshot) {
  auto* emptyObject = new TriangleObject();
  emptyObject->empty = true;
  NodeSnapshot s;
  EXPECT_FALSE(SnapshotNode(ip->CreateObjectNode(emptyObject), 0, s));
  EXPECT_FALSE(SnapshotNode(ip->CreateObjectNode(new HelperThing()), 0, s));
  EXPECT_FALSE(SnapshotNode(nullptr, 0, s));
}

TEST_F(NodeSampling, ShapesTakeTheirPathByTheirSwitches) {
  struct Case {
    const char* name;
    bool useViewport, dispRenderMesh, renderable;
    size_t faces;  // 1 render mesh, 2 conversion, 0 no snapshot
  };
  // With useViewport on, dispRenderMesh decides; with it off, renderable decides. Each row gives
  // the switch that should be ignored the opposite value, so reading the wrong one changes the
  // result.
  const Case cases[] = {
      {"viewport, render mesh not displayed", true, false, true, 0},
      {"viewport, render mesh displayed", true, true, false, 2},
      {"render settings, renderable", false, false, true, 1},
      {"render settings, not renderable", false, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSnapshot s;
    // The render mesh is one triangle, the conversion two.
    INode* node = ip->CreateObjectNode(
        new kvtest::SwitchShape(c.useViewport, c.dispRenderMesh, c.renderable, Triangles(1), Triangles(2)));
    const bool taken = SnapshotNode(node, 0, s);
    EXPECT_EQ(taken, c.faces > 0);
    if (taken) {
      EXPECT_EQ(s.mesh.faces.size(), c.faces);
    }
  }
}

TEST_F(NodeSampling, WriterRecordsNodesOverTheRange) {
  INode* node = ip->CreateObjectNode(new TriangleObject());
  node->SetNodeTM(0, TransMatrix(Point3(4, 0, 0)));
  cachetest::TempDir dir;
  // Samples fall at 0, 160 and 320, so index 2 below is the last one. The matrix is applied after
  // the node's own transform: x = 4 moved by -4 gives 0.
  kvCacheWriter w(dir.Path("nodes.kvc"), TransMatrix(Point3(-4, 0, 0)), Interval(0, 320), 160);
  EXPECT_TRUE(w.AddNode(node, 0));
  // A refused node must leave no trace, which the element count of 1 read back below confirms.
  EXPECT_FALSE(w.AddNode(ip->CreateObjectNode(new HelperThing()), 0));
  ASSERT_TRUE(w.Write({}));
  kvCacheReader r(dir.Path("nodes.kvc"));
  ASSERT_TRUE(r.IsLoaded());
  EXPECT_EQ(r.GetNumElements(), 1);
  EXPECT_EQ(r.GetNodeData()->nodes[0].name, std::wstring(node->GetName()));
  ASSERT_TRUE(r.LoadSample(2, true));
  EXPECT_EQ(r.Sample(2, 0)->tm.GetTrans(), Point3(0, 0, 0));  // relative to the cache object
}
