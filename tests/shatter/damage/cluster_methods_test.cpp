// The clustering methods on blocks of tetrahedra: what each makes of the
// clusters above it, what a setting change rebuilds or adjusts, and that
// adjusted levels equal levels built from scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "host/bmm/texmap.h"
#include "shatter/damage/cluster_methods.h"
#include "tests/shatter/damage/cluster_fixture.h"

namespace {

using kvtest::Partition;
using kvtest::TetBlock;

constexpr float kPi = std::numbers::pi_v<float>;

// A block of n x n x n unit cells centred on the origin, its scene and
// settings with the gizmos on the block (the Clusters gizmo's box holds it).
struct MethodScene {
  // Declared before the scene, which is built from this block's root level and tetrahedra. With n
  // = 6 the block has 216 cells and 1080 tetrahedra.
  TetBlock block;
  ClusteringScene scene;
  ClusteringSettings s;
  explicit MethodScene(int n = 6) : block(n, n, n, 1.0f, Point3(-n / 2.0f, -n / 2.0f, -n / 2.0f)), scene(block.root, block.tets()) {
    const float h = float(n) / 2.0f;
    scene.objectBox = Box3(Point3(-h, -h, -h), Point3(h, h, h));
    scene.gizmoBox = scene.objectBox;
    scene.cellSize = Point3(1, 1, 1);
    // One unit wider than the block, 7 for n = 6, so no tetrahedron lies on the gizmo's border.
    s.clustersTM.SetScale(Point3(2 * h + 1, 2 * h + 1, 2 * h + 1));
    // Chaos and noise start at zero so that a test gets random effects only where it asks for
    // them.
    s.chaos = 0;
    s.noiseStrength = 0.0f;
  }
  // A lookup that does not create can return a level with a different mask when the wanted one
  // does not exist, so tests compare GetLevel() where that matters.
  ClusterLevel* Level(uint32_t mask) { return block.root.FindLevel(mask, false); }
};

// The angle of a point about z in [0, 2 pi).
float Angle(const Point3& p) {
  // atan2 answers from -pi to pi; adding a full turn to negatives takes -pi/2 to 3 pi/2, so
  // dividing by pi/2 gives quadrants 0 to 3.
  const float a = std::atan2(p.y, p.x);
  return a < 0 ? a + 2 * kPi : a;
}

TEST(RadialClusters, WithoutChaosCutAtEqualStepsAndDrawNothing) {
  MethodScene m;
  m.s.radialCount = 2;
  m.s.seed = 1;
  // The mask goes in as the level to cut and comes out as the level made: the radial method adds
  // its bit 8, so 1 becomes 9. It has to be set back to 1 before another run from the root.
  uint32_t mask = 1;
  ASSERT_EQ(ClusterRadial(m.scene, m.s, mask), StepResult::Built);
  EXPECT_EQ(mask, 9u);
  ClusterLevel* level = m.Level(mask);
  ASSERT_EQ(level->GetLevel(), 9u);
  EXPECT_TRUE(kvtest::SlotsAgree(*level));
  // Together with the slot check this shows a true partition: no tetrahedron is lost and none is
  // counted twice.
  EXPECT_EQ(kvtest::MemberCount(*level), m.block.tets().size());
  // Two planes through the z axis at 0 and pi/2 (the Center gizmo's z turned
  // into the plane): four wedges. Tetrahedra away from the planes lie in the
  // wedge of their angle.
  EXPECT_EQ(level->NumClusters(), 4);
  for (const Cluster& c : level->GetClusters()) {
    // The first tetrahedron clear of the planes fixes the wedge's quadrant and the rest must
    // agree; -1 means none has been seen yet.
    int quadrant = -1;
    for (const Tetrahedron* t : c.Tetras()) {
      if (std::fabs(t->centre.x) < 0.6f || std::fabs(t->centre.y) < 0.6f) continue;  // smoothing may move these
      const int q = int(Angle(t->centre) / (kPi / 2));
      if (quadrant < 0) quadrant = q;
      EXPECT_EQ(q, quadrant);
    }
  }
  // Nothing is drawn without chaos and noise: another seed cuts the same.
  MethodScene other;
  // A scene of its own, so the first level stays intact for comparison and nothing can be kept
  // from an earlier run.
  other.s = m.s;
  other.s.seed = 42;
  mask = 1;
  ClusterRadial(other.scene, other.s, mask);
  EXPECT_EQ(Partition(*other.Level(9)), Partition(*level));
  // With chaos the planes turn by seeded jitter.
  other.s.chaos = 40;
  mask = 1;
  ClusterRadial(other.scene, other.s, mask);
  EXPECT_NE(Partition(*other.Level(9)), Partition(*level));
}

TEST(RadialClusters, KeepTheLevelForEqualSettingsAndRebuildOtherwise) {
  MethodScene m;
  m.s.radialCount = 3;
  // Noise has to be on, or the changed noise scale below could not alter the cut.
  m.s.noiseStrength = 0.5f;
  uint32_t mask = 1;
  ASSERT_EQ(ClusterRadial(m.scene, m.s, mask), StepResult::Built);
  // Stored as plain ids, because the later run rebuilds the same level and its clusters with it.
  const auto first = Partition(*m.Level(9));
  mask = 1;
  m.s.bias = 0.5f;  // radial does not look at the bias
  EXPECT_EQ(ClusterRadial(m.scene, m.s, mask), StepResult::Kept);
  mask = 1;
  m.s.noiseScale = 0.9f;
  EXPECT_EQ(ClusterRadial(m.scene, m.s, mask), StepResult::Built);
  EXPECT_NE(Partition(*m.Level(9)), first);
}

TEST(RadialClusters, EscCancelsAndResetsTheLevel) {
  MethodScene m;
  m.s.radialCount = 3;
  int polls = 0;
  // The second poll answers yes, so the method is stopped after it has begun and not before it
  // starts.
  m.scene.escPressed = [&] { return ++polls >= 2; };
  uint32_t mask = 1;
  EXPECT_EQ(ClusterRadial(m.scene, m.s, mask), StepResult::Cancelled);
  // A cancelled run leaves the mask alone, so a following method would still work on the root. The
  // level itself already exists, but holds no clusters.
  EXPECT_EQ(mask, 1u);
  ClusterLevel* level = m.block.root.FindLevel(9, false);
  ASSERT_EQ(level->GetLevel(), 9u);
  EXPECT_EQ(level->NumClusters(), 0);
  m.scene.escPressed = {};
  mask = 1;
  EXPECT_EQ(ClusterRadial(m.scene, m.s, mask), StepResult::Built);  // its settings were reset
}

TEST(HalfClusters, LoweringAndRaisingTheCountEqualsAFreshRun) {
  // Runs the counts one after another on a single scene, so every count after the first adjusts
  // the level the last one left. The result is compared in list order, which means cluster order
  // must match too.
  const auto run = [](std::vector<int32_t> counts, int chaos, int variation) {
    MethodScene m;
    m.s.chaos = chaos;
    m.s.variation = variation;
    m.s.noiseStrength = 0.4f;
    std::vector<StepResult> results;
    for (int32_t c : counts) {
      m.s.halfCount = c;
      uint32_t mask = 1;
      results.push_back(ClusterByHalf(m.scene, m.s, mask));
    }
    EXPECT_TRUE(kvtest::SlotsAgree(*m.Level(17)));
    return std::make_pair(Partition(*m.Level(17)), m.Level(17)->NumClusters());
  };
  for (int chaos : {0, 20})
    for (int variation : {0, 30, 100}) {
      const auto scratch = run({3}, chaos, variation);
      EXPECT_EQ(scratch.second, 4) << chaos << " " << variation;  // one cut per step
      // Undoes two cuts and makes them again. Equality with the scratch run requires a repeated
      // cut to come out just as it did the first time.
      const auto adjusted = run({3, 1, 3}, chaos, variation);
      EXPECT_EQ(adjusted.first, scratch.first) << chaos << " " << variation;
      EXPECT_EQ(run({3, 1}, chaos, variation).first, run({1}, chaos, variation).first) << chaos << " " << variation;
      // Here the cuts are added in two batches and then trimmed from five to three, so raising and
      // lowering are both checked away from the starting count.
      EXPECT_EQ(run({1, 5, 3}, chaos, variation).first, scratch.first) << chaos << " " << variation;
    }
}

TEST(HalfClusters, WithoutVariationOrBiasCutTheLargestClusterEachStep) {
  MethodScene m;
  m.s.variation = 0;
  m.s.bias = 0.0f;
  // The level is carried over between rounds, so raising the count by one performs a single new
  // cut on the clusters already there.
  for (int32_t count = 1; count <= 4; ++count) {
    // The largest cluster before the step is the one that loses members.
    std::map<const Cluster*, int32_t> before;
    // Size is the diagonal of the bounding box, not the number of members. Starting at -1 lets the
    // first cluster win, and a tie keeps the earlier one.
    float largest = -1;
    const Cluster* biggest = nullptr;
    // Before the first round there is no level 17 yet, so biggest stays null and only the cluster
    // count is checked.
    if (ClusterLevel* level = m.block.root.FindLevel(17, false); level->GetLevel() == 17)
      for (const Cluster& c : level->GetClusters()) {
        // Keyed by address, which relies on clusters staying in place while a later cut adds to
        // the list.
        before[&c] = c.NumTetras();
        const float d = c.BBox().Width().Length();
        if (d > largest) largest = d, biggest = &c;
      }
    m.s.halfCount = count;
    uint32_t mask = 1;
    ASSERT_EQ(ClusterByHalf(m.scene, m.s, mask), StepResult::Built);
    ClusterLevel* level = m.Level(17);
    EXPECT_EQ(level->NumClusters(), count + 1);
    if (biggest) {
      // The cut cluster stays as one part with fewer members; the other part goes to the end of
      // the list, names it as source and carries the number of its step.
      EXPECT_LT(biggest->NumTetras(), before[biggest]) << count;
      EXPECT_EQ(level->GetClusters().back().GetSource(), biggest) << count;
      EXPECT_EQ(level->GetClusters().back().splitIndex, count) << count;
    }
  }
}

TEST(PointCloud, MorePointsKeepTheExistingOnesAndEqualAFreshSet) {
  // No bias, a positive one and a negative one, because the bias affects where each point lands.
  for (float bias : {0.0f, 0.6f, -0.5f}) {
    ByPCloudParams level;
    Matrix3 gizmo;
    gizmo.SetScale(Point3(4, 4, 4));
    gizmo.SetTrans(Point3(1, 0, 0));
    const Point3 centre(3, 3, 0);
    GenerateRandomPointsInBox(level, ByPCloudParams(5, bias, 3, false, centre, gizmo), true);
    // A copy, since the next call changes the level's own list.
    const std::vector<PCloudPoint> five = level.points;
    GenerateRandomPointsInBox(level, ByPCloudParams(8, bias, 3, false, centre, gizmo), true);
    ASSERT_EQ(level.points.size(), 8u);
    EXPECT_TRUE(std::equal(five.begin(), five.end(), level.points.begin())) << bias;
    ByPCloudParams fresh;
    GenerateRandomPointsInBox(fresh, ByPCloudParams(8, bias, 3, false, centre, gizmo), true);
    // Growing from 5 to 8 must give the same points as drawing 8 at once, so the sequence
    // continues where it stopped.
    EXPECT_EQ(fresh.points, level.points) << bias;
    Box3 spread;
    for (const PCloudPoint& p : level.points) {
      EXPECT_TRUE(fresh.box.Contains(p.local)) << bias;
      // Each point is held twice, in gizmo space and in object space; the second is always the
      // first through the gizmo's matrix.
      EXPECT_TRUE(p.object.Equals(p.local * gizmo, 1e-5f));
      spread += p.local;
    }
    // The draws span the generator's whole range: the points fill the box.
    if (bias == 0.0f) {
      const Point3 w = spread.Width();
      EXPECT_GT(std::min({w.x, w.y, w.z}), 0.5f);
    }
    // Fewer points cut the list; a moved gizmo without bias moves them along.
    GenerateRandomPointsInBox(level, ByPCloudParams(4, bias, 3, false, centre, gizmo), true);
    EXPECT_TRUE(std::equal(level.points.begin(), level.points.end(), five.begin())) << bias;
    // Only the unbiased points can be compared this way, because with a bias the gizmo's position
    // relative to the centre also matters.
    if (bias == 0.0f) {
      Matrix3 moved = gizmo;
      // The gizmo goes from x = 1 to x = -2: local points must stay identical while their object
      // positions shift by -3.
      moved.SetTrans(Point3(-2, 0, 0));
      GenerateRandomPointsInBox(level, ByPCloudParams(4, bias, 3, false, centre, moved), true);
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(level.points[i].local, five[i].local);
        EXPECT_TRUE(level.points[i].object.Equals(five[i].local * moved, 1e-5f));
      }
    }
  }
}

TEST(PointCloud, AStrongBiasCrowdsPointsOnTheFaceNearestTheCentre) {
  ByPCloudParams level;
  // With an identity gizmo, local and object space agree, and a centre at x = 10 lies far outside,
  // nearest to the face at x = 0.5.
  GenerateRandomPointsInBox(level, ByPCloudParams(200, 0.99f, 5, false, Point3(10, 0, 0), Matrix3()), true);
  int onFace = 0;
  for (const PCloudPoint& p : level.points) {
    EXPECT_TRUE(level.box.Contains(p.local));
    onFace += p.local.x > 0.49f;
  }
  // Three quarters of the 200 points are required within 0.01 of that face; unbiased points would
  // put about one in a hundred there.
  EXPECT_GT(onFace, 150);
}

TEST(PointCloud, RegionsAreFaceConnectedPartsOfVoronoiCells) {
  MethodScene m;
  m.s.pcloudCount = 6;
  uint32_t mask = 1;
  ASSERT_EQ(ClusterByPointCloud(m.scene, m.s, mask), StepResult::Built);
  ClusterLevel* level = m.Level(33);
  EXPECT_TRUE(kvtest::SlotsAgree(*level));
  EXPECT_EQ(kvtest::MemberCount(*level), m.block.tets().size());
  // At least one region per cell that holds a tetrahedron.
  const auto* params = static_cast<ByPCloudParams*>(level->GetParams());
  // The gizmo is larger than the block, so some points can fall outside it. Only those within the
  // block's bounds are offered as cell centres.
  std::vector<PCloudPoint> inBox;
  for (const PCloudPoint& p : params->points)
    if (m.block.all().BBox().Contains(p.object)) inBox.push_back(p);
  // A set of cell numbers, so a point that claims no tetrahedron is not counted.
  std::set<int> cells;
  for (const Tetrahedron& t : m.block.tets()) cells.insert(PointInGizmoBox(*params, t, inBox));
  // At least, not equal: the part of a cell inside the block can fall into several pieces without
  // a shared face, and each is a region of its own.
  EXPECT_GE(level->NumClusters(), int(cells.size()));
  EXPECT_GE(cells.size(), 3u);
  // More points than tetrahedra: the regions are bounded by the tetrahedra.
  MethodScene dense(2);
  // A block of 2 has 8 * 5 = 40 tetrahedra, so most of the 500 points can have no region.
  dense.s.pcloudCount = 500;
  mask = 1;
  ClusterByPointCloud(dense.scene, dense.s, mask);
  EXPECT_LE(dense.Level(33)->NumClusters(), int(dense.block.tets().size()));
  EXPECT_EQ(kvtest::MemberCount(*dense.Level(33)), dense.block.tets().size());
}

// A map of one grey everywhere that counts its samples.
class FlatMap : public Texmap {
 public:
  explicit FlatMap(float grey) : grey_(grey) {}
  AColor EvalColor(ShadeContext&) override {
    // Counting here lets a test see whether a tetrahedron was sampled more than once.
    ++samples;
    return AColor(grey_, grey_, grey_, 1);
  }
  void LoadMapFiles(TimeValue) override { ++loads; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_SUCCEED;
  }
  int samples = 0, loads = 0;

 private:
  float grey_;
};

TEST(TexmapClusters, AllWhiteGivesTheConnectedPartsAndAllBlackDebris) {
  FlatMap white(1.0f), black(0.0f);
  {
    MethodScene m;
    m.s.texmapOn = true;
    m.s.texmap = &white;
    uint32_t mask = 1;
    ASSERT_EQ(ClusterByTexmap(m.scene, m.s, mask), StepResult::Built);
    EXPECT_EQ(white.loads, 1);
    EXPECT_EQ(white.samples, int(m.block.tets().size()));  // each tetrahedron once
    // The block is one face-connected piece, so an all-white map has nothing to separate.
    EXPECT_EQ(m.Level(5)->NumClusters(), 1);
    EXPECT_EQ(static_cast<ByTxtMapParams*>(m.Level(5)->GetParams())->blackCount, 0);
  }
  for (bool asDebris : {true, false}) {
    MethodScene m;
    m.s.texmapOn = true;
    m.s.texmap = &black;
    m.s.blackAsDebris = asDebris;
    uint32_t mask = 1;
    ASSERT_EQ(ClusterByTexmap(m.scene, m.s, mask), StepResult::Built);
    ClusterLevel* level = m.Level(5);
    EXPECT_TRUE(kvtest::SlotsAgree(*level));
    EXPECT_EQ(kvtest::MemberCount(*level), m.block.tets().size());
    const auto* p = static_cast<ByTxtMapParams*>(level->GetParams());
    if (asDebris) {
      EXPECT_EQ(level->NumClusters(), int(m.block.tets().size()));
      // Black tetrahedra are not grouped, even next to each other: each becomes a flagged cluster
      // of one.
      for (const Cluster& c : level->GetClusters()) EXPECT_TRUE(c.HasFlag(CLUSTER_DEBRIS) && c.NumTetras() == 1);
      EXPECT_EQ(p->blackCount, int(m.block.tets().size()));
    } else {
      // Nothing is white: the parent's one connected part becomes one cluster.
      EXPECT_EQ(level->NumClusters(), 1);
      // The count covers black tetrahedra turned into debris, so it is zero here although every
      // sample was black.
      EXPECT_EQ(p->blackCount, 0);
    }
  }
}

TEST(TexmapClusters, BlackTetrahedraJoinTheWhiteRegionsRingByRing) {
  // White where x < 0: black tetrahedra are absorbed by the white region.
  class HalfMap : public FlatMap {
   public:
    HalfMap() : FlatMap(0) {}
    AColor EvalColor(ShadeContext& sc) override {
      // The map coordinate runs across the block, with 0.5 at its middle, x = 0.
      const float g = sc.UVW(1).x < 0.5f ? 1.0f : 0.0f;
      return AColor(g, g, g, 1);
    }
  } map;
  MethodScene m;
  m.s.texmapOn = true;
  m.s.texmap = &map;
  uint32_t mask = 1;
  ClusterByTexmap(m.scene, m.s, mask);
  ClusterLevel* level = m.Level(5);
  // The white half forms one region and the black half, not kept as debris, is taken into it, so
  // the whole block ends up as a single cluster.
  EXPECT_EQ(level->NumClusters(), 1);
  EXPECT_EQ(kvtest::MemberCount(*level), m.block.tets().size());
}

struct DebrisScene : MethodScene {
  // The base has built the block by now, so the radial level 9 can be cut at once and is ready
  // before a test asks for debris.
  DebrisScene() {
    s.radialCount = 2;  // four wedges with borders between them
    uint32_t mask = 1;
    ClusterRadial(scene, s, mask);
  }
  StepResult Debris(int32_t layers, int32_t amount) {
    s.layers = layers;
    s.amount = amount;
    // Starts from the radial level, so the debris bit 64 makes 9 + 64 = 73. Calling again with
    // other numbers adjusts that same level.
    uint32_t mask = 9;
    return ClusterDebrisLayers(scene, s, mask);
  }
  ClusterLevel* DebrisLevel() { return Level(73); }
  int DebrisCount() {
    int n = 0;
    for (const Cluster& c : DebrisLevel()->GetClusters()) n += c.HasFlag(CLUSTER_DEBRIS);
    return n;
  }
  // The members of the wedges with a face on another wedge.
  int BorderTets() {
    int n = 0;
    for (const Tetrahedron& t : block.tets()) {
      const Cluster* own = t.GetCluster(9);
      // One foreign neighbour is enough, so the break keeps a tetrahedron touching two other
      // wedges from being counted twice. A null neighbour is the block's outside, which is no
      // border.
      for (int f = 0; f < 4; ++f) {
        const Tetrahedron* nb = t.GetNeighbour(f);
        if (nb && nb->GetCluster(9) && nb->GetCluster(9) != own) {
          ++n;
          break;
        }
      }
    }
    return n;
  }
};

TEST(DebrisLayers, PeelTheBorderLayerByAmountAndGiveItBack) {
  DebrisScene d;
  const int border = d.BorderTets();
  ASSERT_GT(border, 8);
  ASSERT_EQ(d.Debris(0, 50), StepResult::Built);
  const int half = d.DebrisCount();
  // Rounding down can cost each of the four wedges less than one piece, hence the tolerance of 4.
  EXPECT_NEAR(half, border / 2, 4);  // each wedge's half, rounded down
  EXPECT_EQ(static_cast<ByDebrisParams*>(d.DebrisLevel()->GetParams())->made, half);
  for (const Cluster& c : d.DebrisLevel()->GetClusters())
    if (c.HasFlag(CLUSTER_DEBRIS)) {
      EXPECT_EQ(c.NumTetras(), 1);
      // The source is the wedge a piece was peeled from, which is needed to give it back when the
      // amount is lowered.
      ASSERT_NE(c.GetSource(), nullptr);
    }
  const auto fiftyPercent = Partition(*d.DebrisLevel());
  ASSERT_EQ(d.Debris(0, 100), StepResult::Built);
  EXPECT_EQ(d.DebrisCount(), border);
  ASSERT_EQ(d.Debris(0, 20), StepResult::Built);
  EXPECT_LT(d.DebrisCount(), half);
  // Back to 50 after going up to 100 and down to 20: the result must depend on the settings, not
  // on the route to them.
  ASSERT_EQ(d.Debris(0, 50), StepResult::Built);
  EXPECT_EQ(d.DebrisCount(), half);
  EXPECT_TRUE(kvtest::SlotsAgree(*d.DebrisLevel()));
  // The same debris as a fresh level of those settings.
  DebrisScene fresh;
  fresh.Debris(0, 50);
  // Adjusting can leave the clusters in another list order than a fresh run, so both sides are
  // sorted and only the grouping is compared.
  auto sorted = [](std::vector<std::vector<uint32_t>> p) {
    std::sort(p.begin(), p.end());
    return p;
  };
  EXPECT_EQ(sorted(Partition(*d.DebrisLevel())), sorted(Partition(*fresh.DebrisLevel())));
  EXPECT_EQ(sorted(fiftyPercent), sorted(Partition(*fresh.DebrisLevel())));
  // A second layer lies one ring further in.
  ASSERT_EQ(d.Debris(1, 0), StepResult::Built);
  // One full layer plus nothing of the next equals no full layer plus 100 percent of the first:
  // the whole border either way.
  EXPECT_EQ(d.DebrisCount(), border);
  ASSERT_EQ(d.Debris(1, 100), StepResult::Built);
  EXPECT_GT(d.DebrisCount(), border);
  EXPECT_EQ(d.Debris(1, 100), StepResult::Kept);
}

TEST(DebrisLayers, ASingleClusterHasNoBorderAndNoDebris) {
  MethodScene m;
  m.s.amount = 100;
  m.s.layers = 3;
  uint32_t mask = 1;
  // Even three layers at full amount peel nothing, because a layer starts at faces shared with
  // another cluster and here there is only one. The level is still built, as 1 + 64 = 65.
  ASSERT_EQ(ClusterDebrisLayers(m.scene, m.s, mask), StepResult::Built);
  EXPECT_EQ(m.Level(65)->NumClusters(), 1);
  EXPECT_EQ(static_cast<ByDebrisParams*>(m.Level(65)->GetParams())->made, 0);
}

TEST(Crumbs, GatherDebrisIntoClumpsOfTheDrawnSize) {
  // Clumps of exactly one, a normal range, and a range given the wrong way round.
  for (auto [lo, hi] : {std::pair{1, 1}, std::pair{2, 4}, std::pair{5, 3}}) {
    DebrisScene d;
    // Peels two whole layers, the border and the ring behind it, so there is plenty of debris to
    // gather.
    d.Debris(1, 100);
    const int debris = d.DebrisCount();
    d.s.crumbMin = lo;
    d.s.crumbMax = hi;
    // The input is the debris level; the crumb bit 128 makes 73 + 128 = 201.
    uint32_t mask = 73;
    ASSERT_EQ(ClusterCrumbs(d.scene, d.s, mask), StepResult::Built);
    ClusterLevel* level = d.Level(201);
    ASSERT_EQ(level->GetLevel(), 201u);
    EXPECT_TRUE(kvtest::SlotsAgree(*level));
    EXPECT_EQ(kvtest::MemberCount(*level), d.block.tets().size());
    int crumbs = 0, singles = 0, largest = 0;
    for (const Cluster& c : level->GetClusters()) {
      if (!c.HasFlag(CLUSTER_DEBRIS)) continue;
      // A crumb swallowed by another must not remain in the finished level.
      EXPECT_FALSE(c.HasFlag(CLUSTER_ABSORBED));
      ++crumbs;
      singles += c.NumTetras() == 1;
      largest = std::max(largest, c.NumTetras());
    }
    const int made = static_cast<ByCrumbParams*>(level->GetParams())->made;
    // With clumps of one nothing is gathered, so every piece of debris remains a crumb by itself.
    if (hi == 1) {
      EXPECT_EQ(singles, debris);
      EXPECT_EQ(made, debris);
    } else {
      EXPECT_LT(crumbs, debris);
      // Crumbs can still disappear after they are made, so the recorded number may be higher than
      // what is left, never lower.
      EXPECT_GE(made, crumbs);
    }
    // The larger of the two values is the limit, so 5 and 3 allow clumps of 5, plus the margin.
    EXPECT_LE(largest, std::max(lo, hi) + 4);  // smoothing may add a few
  }
}

TEST(ClusteringMethods, TheEnableRulesPickTheLevels) {
  FlatMap map(1.0f);
  struct Case {
    const char* name;
    // Levels are named by the sum of their bits: 1 root, 2 damage, 4 map, 8 radial, 16 half, 32
    // point cloud, 64 debris, 128 crumbs. CrumbsBelowDebris, for instance, ends at 1 + 32 + 64 +
    // 128 = 225.
    uint32_t start;
    std::function<void(ClusteringSettings&)> set;
    uint32_t mask;
  };
  // Each case changes a few settings on top of the defaults and gives the mask that should result.
  // DebrisAloneWithUseDamage reaches 3 + 64 + 128 = 195 without setting a crumb size, so crumbs
  // are on by default and the other debris cases switch them off with crumbMax = 1. Black debris
  // from the map is enough for crumbs without a debris level: 1 + 4 + 128 = 133.
  const Case cases[] = {
      {"Nothing", 1, [](ClusteringSettings&) {}, 1},
      {"NothingBelowDamage", 3, [](ClusteringSettings&) {}, 3},
      {"RadialAndHalf", 1, [](ClusteringSettings& s) { s.radialCount = 2, s.halfCount = 2; }, 1 | 8 | 16},
      {"MapSwitchedOnWithoutAMap", 1, [](ClusteringSettings& s) { s.texmapOn = true; }, 1},
      {"MapSetButSwitchedOff", 1, [&](ClusteringSettings& s) { s.texmap = &map; }, 1},
      {"Map", 1, [&](ClusteringSettings& s) { s.texmap = &map, s.texmapOn = true; }, 5},
      {"DebrisAloneOnTheRoot", 1, [](ClusteringSettings& s) { s.amount = 50; }, 1},
      {"DebrisAloneOnTheDamageLevel", 3, [](ClusteringSettings& s) { s.amount = 50; }, 3},
      {"DebrisAloneWithUseDamage", 3, [](ClusteringSettings& s) { s.amount = 50, s.useDamage = true; }, 195},
      {"DebrisBelowPointCloud", 1, [](ClusteringSettings& s) { s.pcloudCount = 3, s.layers = 1, s.crumbMax = 1; }, 97},
      {"CrumbsNeedDebris", 1, [](ClusteringSettings& s) { s.pcloudCount = 3, s.crumbMax = 5; }, 33},
      {"CrumbsBelowDebris", 1, [](ClusteringSettings& s) { s.pcloudCount = 3, s.layers = 1, s.crumbMax = 5; }, 225},
      {"CrumbsOfAtMostOne", 1, [](ClusteringSettings& s) { s.pcloudCount = 3, s.layers = 1, s.crumbMax = 1; }, 97},
      {"CrumbsBelowBlackDebris", 1,
       [&](ClusteringSettings& s) { s.texmap = &map, s.texmapOn = true, s.blackAsDebris = true, s.crumbMax = 3; },
       133},
  };
  for (const Case& c : cases) {
    MethodScene m(3);
    // Cases that start at 3 need a damage level to stand on, so one is made by hand with a single
    // cluster that takes over the root's.
    if (c.start == 3) {
      ClusterLevel* damage = m.block.root.FindLevel(3, true);
      damage->AddCluster(nullptr)->Assign(m.block.all());
    }
    c.set(m.s);
    uint32_t mask = c.start;
    ClusteringRuns runs;
    EXPECT_TRUE(RunClusteringMethods(m.scene, m.s, mask, &runs)) << c.name;
    EXPECT_EQ(mask, c.mask) << c.name;
    EXPECT_EQ(m.block.root.FindLevel(mask, false)->GetLevel(), c.mask) << c.name;
    // Every method whose bit is in the final mask must have run exactly once and the others not at
    // all. The loop doubles from 4 to 128, leaving out root and damage, which are not made by
    // these methods.
    for (int32_t bit = 4; bit <= 128; bit *= 2) EXPECT_EQ(runs[bit], (c.mask & uint32_t(bit)) ? 1 : 0) << c.name;
  }
}

}  // namespace
