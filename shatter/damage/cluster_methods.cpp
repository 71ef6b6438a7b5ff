// The driver of the method steps, the texture-map and point-cloud methods
// and the random points of the point cloud.
#include "shatter/damage/cluster_methods.h"

#include <climits>
#include <cmath>

#include "host/bmm/texmap.h"
#include "shatter/damage/cluster_method_steps.h"
#include "shatter/damage/cluster_split.h"
#include "shatter/damage/tet_sc.h"
#include "shatter/engine/buckets.h"

using namespace cluster_steps;

namespace {

const Box3 kUnitBox(Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f));

// x / (range + 1) - 0.5 for a draw of the host generator: -0.5 .. 0.5.
float Centred(int x) { return float(double(x) / (double(Random::s_rand_max) + 1.0) - 0.5); }

// A new point pulled towards c by bias (pushed away for a negative one),
// stopped on the box's surface when the move would leave it.
Point3 BiasMove(const Point3& p, const Point3& c, float bias) {
  // With p.x = 0.4, c.x = 0 and bias -0.5 the move would end at 0.6, outside the box. The face
  // plane at 0.5 gives t = 0.1 / -0.4 = -0.25, of the same sign as the bias, so the point stops at
  // 0.5.
  const Point3 d = c - p;
  const Point3 q = p + d * bias;
  if (kUnitBox.Contains(q)) return q;
  bool any = false;
  float bestExcess = 0.0f;
  Point3 best;
  for (int face = 0; face < 6; ++face) {
    const int axis = face / 2;
    const float plane = (face % 2 == 0) ? 0.5f : -0.5f;
    const float t = d[axis] != 0.0f ? (plane - p[axis]) / d[axis] : 0.0f;
    if (!(t * bias > 0.0f) || !(std::fabs(t) < 1.0f)) continue;
    Point3 r = p + d * t;
    r[axis] = plane;  // on the face, whatever the rounding
    if (kUnitBox.Contains(r)) return r;
    // A cut that lies off the box is only a fallback: the one that overshoots least is used when
    // no cut passes Contains.
    float excess = 0.0f;
    for (int a = 0; a < 3; ++a) excess = std::max(excess, std::fabs(r[a]) - 0.5f);
    if (!any || excess < bestExcess) {
      any = true;
      bestExcess = excess;
      best = r;
    }
  }
  return any ? best : Point3(0, 0, 0);
}

}  // namespace

size_t ClusteringRuns::Index(int32_t bit) {
  size_t index = 0;
  // The step count is log2(bit) - 2, so bit 32 passes 4, 8 and 16 and gives 3; the cap at 5 keeps
  // larger bits inside the six counters.
  for (int32_t b = CLUSTER_METHOD_TEXMAP; b < bit && index < 5; b *= 2) ++index;
  return index;
}

// hi is exclusive and comes before lo. With lo 2, hi 5 and a draw of 10 the result is 2 + 10 % 3 =
// 3. An empty range draws nothing, so the generator's sequence does not advance; the 64-bit
// difference cannot overflow.
int RandomIntBetween(Random& r, int hi, int lo) {
  if (hi <= lo) return lo;
  return lo + int(int64_t(r.rand()) % (int64_t(hi) - lo));
}

bool SamplesWhite(const Tetrahedron& t, const ClusteringScene& scene, const ClusteringSettings& s) {
  if (!s.texmap) return true;
  const Point3 p = scene.contextTM.PointTransform(t.centre) * Inverse(s.mapTM);
  Point3 uvw;
  for (int a = 0; a < 3; ++a) {
    const float extent = scene.objectBox.pmax[a] - scene.objectBox.pmin[a];
    // A flat box has no extent to divide by: its axis samples the middle.
    uvw[a] = std::isfinite(extent) && extent > 0.0f ? (p[a] - scene.objectBox.pmin[a]) / extent : 0.5f;
  }
  if (!s.tile && !(uvw.x >= 0.0f && uvw.x <= 1.0f && uvw.y >= 0.0f && uvw.y <= 1.0f)) return true;
  TetSC sc(uvw, scene.t);
  return s.texmap->EvalMono(sc) > s.threshold;
}

// White regions are flooded first, inside each parent. Black tetrahedra become one-member debris
// clusters at once or wait, counted in blackCount, for the absorption. Esc inside the loops only
// sets a flag, so all those exits meet at one Cancel call.
StepResult ClusterByTexmap(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask) {
  if (!s.texmap) return StepResult::Kept;
  s.texmap->LoadMapFiles(scene.t);
  const auto [level, parent] = Enter(scene, mask, CLUSTER_METHOD_TEXMAP);
  if (!level) return StepResult::Kept;
  ByTxtMapParams want;
  want.gizmoTM = s.clustersTM;
  want.useDamage = s.useDamage;
  want.texmap = s.texmap;
  want.threshold = s.threshold;
  want.tile = s.tile;
  want.blackAsDebris = s.blackAsDebris;
  want.mapTM = s.mapTM;
  if (level->GetParams()->Equals(want)) return StepResult::Kept;

  level->Clear();
  const uint32_t lvl = level->GetLevel(), up = parent->GetLevel();
  const int n = parent->NumClusters();
  // The second half of the progress stands for the absorption.
  const int span = s.blackAsDebris ? n : 2 * n;
  bool esc = Esc(scene);
  // The map is sampled once per tetrahedron (on this thread only).
  std::vector<int8_t> colour(scene.tets.size(), 0);
  // Zero means not sampled yet, 1 white, 2 black. A tetrahedron can be asked about as a seed and
  // again from each neighbour, which is why the answer is stored; an id past the table is sampled
  // afresh.
  const auto white = [&](const Tetrahedron& t) {
    if (t.id >= colour.size()) return SamplesWhite(t, scene, s);
    int8_t& c = colour[t.id];
    if (c == 0) c = SamplesWhite(t, scene, s) ? 1 : 2;
    return c == 1;
  };
  const auto takes = [&](const Cluster& p) { return TakesPart(p, s, lvl, true); };

  int32_t blackCount = 0;
  int i = 0;
  for (Cluster& p : parent->GetClusters()) {
    Progress(scene, span > 0 ? 100 * i / span : 0, true);
    ++i;
    if (Esc(scene)) {
      esc = true;
      break;
    }
    if (!takes(p)) {
      if (s.useDamage) CopyWhole(*level, p);
      continue;
    }
    for (Tetrahedron* t : p.Tetras()) {
      if (t->HasCluster(lvl)) continue;
      const bool isWhite = white(*t);
      if (!isWhite) ++blackCount;
      if (!isWhite && !s.blackAsDebris) continue;  // left for the absorption
      Cluster* c = level->AddCluster(nullptr);
      c->AddTetra(t);
      if (!isWhite) {
        c->SetFlags(CLUSTER_DEBRIS);
        continue;
      }
      Grow(*c, [&](const Tetrahedron& nb) { return !nb.HasCluster(lvl) && nb.GetCluster(up) == &p && white(nb); });
    }
  }

  const int32_t black = blackCount;
  if (!s.blackAsDebris && !esc) {
    // Each white region takes one ring of its parent's black tetrahedra per pass.
    while (blackCount > 0) {
      if (Esc(scene)) {
        esc = true;
        break;
      }
      bool added = false;
      for (Cluster& c : level->GetClusters()) {
        if (c.NumTetras() == 0) continue;
        Cluster* p = c.GetTetra(0)->GetCluster(up);
        if (!p || !takes(*p)) continue;
        // Only members present when the cluster's turn begins are expanded, which limits growth to
        // one ring; access by index stays valid while AddTetra lengthens the list.
        const int32_t before = c.NumTetras();
        for (int32_t k = 0; k < before; ++k)
          for (int f = 0; f < 4; ++f) {
            Tetrahedron* nb = c.GetTetra(k)->GetNeighbour(f);
            if (nb && !nb->HasCluster(lvl) && nb->GetCluster(up) == p) {
              c.AddTetra(nb);
              --blackCount;
              added = true;
            }
          }
      }
      // A pass without gain means no region can reach the rest, and without this exit the count
      // would never fall to zero.
      if (!added) break;
    }
    // Black parts no white region reaches become clusters of their own.
    for (Cluster& p : parent->GetClusters()) {
      if (esc || blackCount <= 0) break;
      if (Esc(scene)) {
        esc = true;
        break;
      }
      if (!takes(p)) continue;
      for (Tetrahedron* t : p.Tetras()) {
        if (blackCount <= 0) break;
        if (t->HasCluster(lvl)) continue;
        Cluster* c = level->AddCluster(nullptr);
        c->AddTetra(t);
        // No colour test is needed: in a parent that takes part, a tetrahedron still without a
        // cluster at this level is black.
        Grow(*c, [&](const Tetrahedron& nb) { return !nb.HasCluster(lvl) && nb.GetCluster(up) == &p; });
        blackCount -= c->NumTetras();
      }
    }
  }
  if (esc) return Cancel(*level, mask, CLUSTER_METHOD_TEXMAP);
  SmoothClusterBorders(level->GetClusters(), 2);
  // Stored only once the build is complete; the Equals test above compares against it at the next
  // run.
  level->SetParams(want);
  static_cast<ByTxtMapParams*>(level->GetParams())->blackCount = s.blackAsDebris ? black : 0;
  return StepResult::Built;
}

void GenerateRandomPointsInBox(ByPCloudParams& L, const ByPCloudParams& W, bool store) {
  // Biased points were moved towards the centre as seen from the gizmo, so a change of either
  // makes them stale. Without bias their local positions depend on the seed alone and survive a
  // gizmo move.
  const bool keep =
      L.seed == W.seed && L.bias == W.bias && (W.bias == 0.0f || (L.centre == W.centre && L.gizmoTM == W.gizmoTM));
  if (!keep) L.points.clear();
  const Point3 c = W.centre * Inverse(W.gizmoTM);
  const size_t n = L.points.size(), count = size_t(std::max(0, W.count));
  const bool sameGizmo = L.gizmoTM == W.gizmoTM;
  if (n > count) L.points.resize(count);
  if (n >= count && !sameGizmo)
    for (PCloudPoint& pt : L.points) pt.object = pt.local * W.gizmoTM;
  if (n < count) {
    Random r;
    r.srand(unsigned(W.seed));
    // Each point uses three draws, so the generator is run past those of the kept points: with 10
    // kept, 30 draws are skipped and the eleventh point takes draws 31 to 33, as it would in a run
    // from empty.
    for (size_t k = 0; k < 3 * n; ++k) r.rand();
    L.points.resize(count);
    for (size_t i = sameGizmo ? n : 0; i < count; ++i) {
      PCloudPoint& pt = L.points[i];
      if (i >= n) {
        // Declarators are evaluated left to right, so z takes the first draw; as arguments of one
        // call their order would be unspecified and the points could differ between compilers.
        const float z = Centred(r.rand()), y = Centred(r.rand()), x = Centred(r.rand());
        pt.local = Point3(x, y, z);
        if (W.bias != 0.0f) pt.local = BiasMove(pt.local, c, W.bias);
      }
      pt.object = pt.local * W.gizmoTM;
    }
  }
  if (store) L.CopyFrom(W);
}

// The box test is done in the gizmo's frame but the distances in object space, so a stretched
// gizmo does not distort the cells. The result indexes the list passed in, not params.points.
int PointInGizmoBox(const ByPCloudParams& params, const Tetrahedron& t, const std::vector<PCloudPoint>& points) {
  if (points.empty() || !params.box.Contains(t.centre * params.inverseGizmoTM)) return -1;
  int best = 0;
  float bestDistance = (points[0].object - t.centre).Length();
  for (size_t i = 1; i < points.size(); ++i) {
    const float d = (points[i].object - t.centre).Length();
    if (d < bestDistance) {
      bestDistance = d;
      best = int(i);
    }
  }
  return best;
}

StepResult ClusterByPointCloud(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask) {
  const auto [level, parent] = Enter(scene, mask, CLUSTER_METHOD_PCLOUD);
  if (!level) return StepResult::Kept;
  const ByPCloudParams want(s.pcloudCount, s.bias, s.seed, s.useDamage, s.centre, s.clustersTM);
  auto& L = static_cast<ByPCloudParams&>(*level->GetParams());
  if (L.Equals(want)) return StepResult::Kept;

  // The old points in L have to outlive this, since GenerateRandomPointsInBox compares L's old
  // settings with the wanted ones and reuses what still fits.
  level->ClearChildren();
  level->ClearClusters();
  GenerateRandomPointsInBox(L, want, true);
  const bool escAtStart = Esc(scene);
  const uint32_t lvl = level->GetLevel(), up = parent->GetLevel();
  const int n = parent->NumClusters();
  // The nearest point of every member, found in parallel, by tetrahedron id.
  std::vector<int32_t> cellOf(scene.tets.size(), INT_MIN);
  const auto cell = [&](const Tetrahedron& t) { return t.id < cellOf.size() ? cellOf[t.id] : INT_MIN; };
  int i = 0;
  for (Cluster& p : parent->GetClusters()) {
    Progress(scene, n > 0 ? 100 * i / n : 0, true);
    ++i;
    if (Esc(scene)) return Cancel(*level, mask, CLUSTER_METHOD_PCLOUD);
    if (!TakesPart(p, s, lvl, true)) {
      if (s.useDamage) CopyWhole(*level, p);
      continue;
    }
    // Only points inside the parent's box compete. Cell numbers index this list, so they compare
    // only within one parent, which the Grow test below respects. With an empty list each member
    // gets -1 and the parent is split only into its connected pieces.
    std::vector<PCloudPoint> near;
    for (const PCloudPoint& pt : L.points)
      if (p.BBox().Contains(pt.object)) near.push_back(pt);
    const std::vector<Tetrahedron*>& members = p.Tetras();
    // Each call writes only its own member's slot, so no lock is needed; the fill must end before
    // Grow compares cells.
    ParallelOverLarge(members.size(), [&](size_t k) {
      if (members[k]->id < cellOf.size()) cellOf[members[k]->id] = PointInGizmoBox(L, *members[k], near);
    });
    for (Tetrahedron* t : members) {
      if (t->HasCluster(lvl)) continue;
      Cluster* c = level->AddCluster(nullptr);
      c->AddTetra(t);
      const int32_t home = cell(*t);
      Grow(*c, [&](const Tetrahedron& nb) {
        return !nb.HasCluster(lvl) && nb.GetCluster(up) == &p && cell(nb) == home;
      });
    }
  }
  if (escAtStart) return Cancel(*level, mask, CLUSTER_METHOD_PCLOUD);
  SmoothClusterBorders(level->GetClusters(), 2);
  return StepResult::Built;
}

bool RunClusteringMethods(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask,
                          ClusteringRuns* runs) {
  // Kept adds nothing to the count and lets the next method go on; only Cancelled ends the chain.
  // The mask grows from step to step and decides where the next level hangs, so the order of the
  // calls below matters.
  const auto run = [&](StepResult (*step)(const ClusteringScene&, const ClusteringSettings&, uint32_t&),
                       int32_t bit) {
    const StepResult r = step(scene, s, mask);
    if (r == StepResult::Built && runs) ++(*runs)[bit];
    return r != StepResult::Cancelled;
  };
  if (s.texmapOn && s.texmap && !run(ClusterByTexmap, CLUSTER_METHOD_TEXMAP)) return false;
  if (s.radialCount > 0 && !run(ClusterRadial, CLUSTER_METHOD_RADIAL)) return false;
  if (s.halfCount > 0 && !run(ClusterByHalf, CLUSTER_METHOD_HALF)) return false;
  if (s.pcloudCount > 0 && !run(ClusterByPointCloud, CLUSTER_METHOD_PCLOUD)) return false;
  // A mask above 3 means a method bit, 4 or higher, is already set; with a mask of 1 and no damage
  // the debris step is skipped.
  if ((s.amount > 0 || s.layers > 0) && (mask > 3 || s.useDamage) && !run(ClusterDebrisLayers, CLUSTER_METHOD_DEBRIS))
    return false;
  if (s.crumbMax >= 2 && DebrisPresent(mask, s.blackAsDebris) && !run(ClusterCrumbs, CLUSTER_METHOD_CRUMBS))
    return false;
  return true;
}
