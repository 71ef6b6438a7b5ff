// What the open modifier shows and makes of a clustering: the debris count
// among the statistics, the point cloud's markers on the Clusters and
// Center gizmo levels, and the objects Explode makes of the clusters.
#include <gtest/gtest.h>

#include "../shatter_scene_fixture.h"
#include "host/bmm/texmap.h"
#include "host/core/subobject.h"
#include "host/gfx/viewexp.h"
#include "host/mesh/primitives.h"
#include "host/win/custcont.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/modifier/shatter_controls.h"

namespace {

constexpr int kFragmentGo = 1001, kClustersGo = 1022, kRadial = 1025, kPCloud = 1037, kLayers = 1046,
              kAmount = 1048, kGlue = 1059, kRelax = 1062, kCrumbMin = 1157, kCrumbMax = 1159, kTexmapOn = 1176,
              kBlackAsDebris = 1177, kTexmap = 1181, kExplodeGo = 1122, kExplodeGlue = 1124, kByElements = 1160;

// Black below the plane x = 0 of the object box's middle, white above.
class HalfBlackMap : public Texmap {
 public:
  AColor EvalColor(ShadeContext& sc) override {
    const float g = sc.UVW(1).x < 0.5f ? 0.0f : 1.0f;
    return AColor(g, g, g, 1);
  }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_SUCCEED;
  }
};

struct OpenClusterScene : kvtest::ShatterScene {
  OpenClusterScene() {
    BuildSphereMesh(base->mesh, 20, 24);
    Evaluate();  // fits the lattice and the gizmos; then coarser counts
    Set(1012, 0);
    for (int id : {1009, 1010, 1011}) Set(id, 5);
    mod->pblock->SetValue(ParamID(1082), 0, 0.0f);  // no damage by size
    mod->pblock->SetValue(ParamID(kRelax), 0, 0.0f);
    Set(kFragmentGo, 1);
    Set(kGlue, 1);
    ip->SelectNode(node);
    ip->BeginEditing(mod);
  }
  ~OpenClusterScene() override {
    if (ip->GetEditObject()) ip->EndEditing();
  }
  std::wstring DebrisField() {
    ICustStatus* s = GetICustStatus(GetDlgItem(mod->rollouts[0], shatter::IDC_STAT_DEBRIS));
    wchar_t text[32] = L"";
    if (s) s->GetText(text, 32);
    ReleaseICustStatus(s);
    return text;
  }
  int DebrisClusters(uint32_t mask) {
    int n = 0;
    for (const Cluster& c : Data()->clusters.root.FindLevel(mask, false)->GetClusters())
      if (c.HasFlag(CLUSTER_DEBRIS)) ++n;
    return n;
  }
  // The markers Display draws at a sub-object level, in world space.
  std::vector<Point3> Markers(int level) {
    EXPECT_TRUE(ip->SetSubObjectLevel(level));
    ViewExp vpt(DefaultCamera(Box3(Point3(-100, -100, -100), Point3(100, 100, 100))), 400, 300);
    mod->Display(0, node, &vpt, 0, dobj->GetModContext(0));
    std::vector<Point3> out;
    for (const GraphicsWindow::Primitive& p : vpt.getGW()->Primitives())
      if (p.kind == GraphicsWindow::Primitive::Marker) out.insert(out.end(), p.pts.begin(), p.pts.end());
    return out;
  }
};

TEST_F(OpenClusterScene, TheStatisticsCountTheDebrisOfTheLastLevel) {
  struct Case {
    const char* name;
    int layers, amount, crumbMax;
    bool texmap;
  };
  const Case cases[] = {
      {"no debris", 0, 0, 0, false},
      {"half of the first border layer", 0, 50, 0, false},
      {"two layers", 1, 100, 0, false},
      {"crumbs of the peeled debris", 1, 100, 4, false},
      {"black texture samples", 0, 0, 0, true},
      {"black samples and peeled debris", 0, 50, 0, true},
      {"crumbs of both", 0, 50, 3, true},
  };
  Set(kRadial, 2);
  Set(kBlackAsDebris, 1);
  mod->pblock->SetValue(ParamID(kTexmap), 0, new HalfBlackMap);  // freed by the reference system
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(kLayers, c.layers);
    Set(kAmount, c.amount);
    Set(kCrumbMin, 1);
    Set(kCrumbMax, c.crumbMax);
    Set(kTexmapOn, c.texmap);
    Set(kClustersGo, 1);
    Evaluate();
    const int debris = DebrisClusters(mod->levelMask);
    EXPECT_EQ(debris == 0, c.amount == 0 && !c.texmap);
    if (c.crumbMax == 0) {
      EXPECT_EQ(DebrisField(), std::to_wstring(debris));
    } else {
      // The crumbs count every single debris the pass reached before it was
      // absorbed: from the crumbs made up to the debris they came from.
      ASSERT_EQ(mod->levelMask & CLUSTER_METHOD_CRUMBS, uint32_t(CLUSTER_METHOD_CRUMBS));
      const int shown = std::stoi(DebrisField());
      EXPECT_GE(shown, debris);
      EXPECT_LT(shown, DebrisClusters(mod->levelMask & ~uint32_t(CLUSTER_METHOD_CRUMBS)));
    }
  }
  Set(kClustersGo, 0);  // the clusters are gone from the result, and so is their debris
  Evaluate();
  EXPECT_EQ(DebrisField(), L"0");
}

TEST_F(OpenClusterScene, ThePointCloudIsMarkedInsideTheClustersGizmoOnBothLevels) {
  Set(kPCloud, 7);
  Set(kClustersGo, 1);
  Evaluate();
  const std::vector<Point3> onClusters = Markers(4), onCenter = Markers(5);
  ASSERT_EQ(onClusters.size(), 7u);
  ASSERT_EQ(onCenter.size(), 7u);
  for (size_t i = 0; i < onClusters.size(); ++i) {
    // The Clusters gizmo was fitted to the sphere of radius 20.
    for (int a = 0; a < 3; ++a) EXPECT_LE(std::abs(onClusters[i][a]), 20.01f) << i;
    EXPECT_LT(Length(onClusters[i] - onCenter[i]), 1e-3f) << i;  // one point cloud, drawn in either frame
  }
  EXPECT_TRUE(Markers(3).empty());  // the Damage gizmo has none

  Set(kRadial, 2);  // a level above the point cloud: it is built again, with the same points
  Evaluate();
  EXPECT_EQ(Markers(4), onClusters);
  Set(kPCloud, 0);
  Evaluate();
  EXPECT_TRUE(Markers(4).empty());
  Set(kPCloud, 7);
  Set(kClustersGo, 0);
  Evaluate();
  EXPECT_TRUE(Markers(4).empty());  // no clustering shown, no cloud
}

TEST_F(OpenClusterScene, ExplodeMakesAnObjectOfEveryClusterThatHoldsTetrahedra) {
  Set(kRadial, 4);
  Set(kLayers, 3);  // peels some of the smaller clusters away whole
  Set(kAmount, 100);
  Set(kClustersGo, 1);
  Evaluate();
  int holding = 0, emptied = 0;
  for (const Cluster& c : Data()->clusters.root.FindLevel(mod->levelMask, false)->GetClusters())
    ++(c.NumTetras() > 0 ? holding : emptied);
  ASSERT_GT(emptied, 0);  // the case this checks
  Set(kExplodeGlue, 0);
  Set(kByElements, 0);
  theHold.Begin();  // the button inside the hold of its change, as the panel does it
  Set(kExplodeGo, 1);
  theHold.Accept(L"Parameter Change");
  EXPECT_EQ(kvtest::LastTempPrompt(ip)->text,
            L"Explode: success " + std::to_wstring(holding) + L", failed 0");
}

}  // namespace
