// The methods that cut clusters with noisy planes: radial (planes through
// the Center gizmo's axis) and by half (one cut per step through the middle
// of one cluster), both starting from the parent clusters cut by the
// Clusters gizmo's box.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "host/bmm/noise.h"
#include "host/geom/decomp.h"
#include "shatter/damage/cluster_method_steps.h"
#include "shatter/damage/cluster_order.h"
#include "shatter/damage/cluster_split.h"
#include "shatter/damage/split_plane.h"
#include "shatter/engine/parallel_sort.h"

using namespace cluster_steps;

namespace {

const Box3 kUnitBox(Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f));
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kPlaneCell = 5.0f;
constexpr float kEpsilon = 1.1920929e-07f;
const Point3 kZ(0.0f, 0.0f, 1.0f);

// 1 / (((noiseScale - 1) x 4.5454545 + 5) x size), or 1e-5 when that is 0.
float NoiseFrequency(float noiseScale, float size) {
  // With noiseScale 1 and size 10, k is 5 x 10 = 50 and the frequency 0.02. A flat box gives size
  // 0 and takes the fallback instead of a division by zero.
  const float k = ((noiseScale - 1.0f) * 4.5454545f + 5.0f) * size;
  return k == 0.0f ? 1e-05f : 1.0f / k;
}

Point3 Extents(const Box3& b) { return b.IsEmpty() ? Point3() : b.pmax - b.pmin; }

// The clusters a by-half step may cut, in list order.
std::vector<Cluster*> Candidates(ClusterLevel& level, const ClusteringSettings& s) {
  std::vector<Cluster*> out;
  // Pointers into a std::list survive appends, so the caller can hold these while a cut adds
  // clusters.
  for (Cluster& c : level.GetClusters())
    if (c.HasFlag(CLUSTER_DAMAGED) == s.useDamage && !c.HasFlag(CLUSTER_OUTSIDE_GIZMO)) out.push_back(&c);
  return out;
}

// A uniformly random order (Fisher-Yates) from a Mersenne twister.
void Shuffle(std::vector<Cluster*>& v, uint32_t seed) {
  std::mt19937 gen(seed);
  // Slot i - 1 is swapped with one from 0 to i - 1, so the same seed and input order repeat the
  // same shuffle. Lists of one or none draw nothing.
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(gen() % i)]);
}

}  // namespace

namespace cluster_steps {

void GizmoSplitParents(const ClusteringSettings& s, ClusterLevel& parent, ClusterLevel& level) {
  // In the gizmo's local space its volume is the fixed unit box, whatever its placement or scale.
  const Matrix3 toGizmo = Inverse(s.clustersTM);
  const auto inside = [&](const Point3& p) { return kUnitBox.Contains(p * toGizmo); };
  const uint32_t lvl = level.GetLevel(), up = parent.GetLevel();
  std::list<Cluster>& list = level.GetClusters();
  for (Cluster& p : parent.GetClusters()) {
    if (!TakesPart(p, s, lvl, false)) {
      if (s.useDamage) CopyWhole(level, p);
      continue;
    }
    bool whole = (up & uint32_t(CLUSTER_METHOD_TEXMAP)) != 0;
    if (!whole) {
      whole = !p.BBox().IsEmpty();
      // The gizmo volume is convex, so eight corners inside mean the whole box is inside. An empty
      // box does not count as whole here.
      for (int c = 0; c < 8 && whole; ++c) whole = inside(p.BBox()[c]);
    }
    if (whole) {
      CopyWhole(level, p);
      continue;
    }
    // Marks where this parent's regions begin: the merging pass may dissolve only those, though
    // earlier clusters can still receive them.
    const size_t before = list.size();
    for (Tetrahedron* t : p.Tetras()) {
      // A member reached by an earlier region already has its slot filled; any other one seeds a
      // new region.
      if (t->HasCluster(lvl)) continue;
      Cluster* c = level.AddCluster(nullptr);
      const bool in = inside(t->centre);
      if (!in) c->SetFlags(CLUSTER_OUTSIDE_GIZMO);
      if (p.HasFlag(CLUSTER_DAMAGED)) c->SetFlags(CLUSTER_DAMAGED);
      c->AddTetra(t);
      Grow(*c, [&](const Tetrahedron& nb) {
        // Growth stays within the parent and on the seed's side of the gizmo, judged by
        // tetrahedron centres. Refusing placed tetrahedra is also what makes it end.
        return !nb.HasCluster(lvl) && nb.GetCluster(up) == &p && inside(nb.centre) == in;
      });
    }
    // Small regions join the first cluster of the level they touch.
    auto it = std::next(list.begin(), std::ptrdiff_t(before));
    while (it != list.end()) {
      Cluster* target = nullptr;
      // The target may come from an earlier parent or lie on the other side of the gizmo; the
      // region then goes by that cluster's flags. A small region that touches no cluster stays as
      // it is.
      if (it->NumTetras() < kMinCutMembers)
        for (const Tetrahedron* t : it->Tetras()) {
          for (int f = 0; f < 4 && !target; ++f) {
            const Tetrahedron* nb = t->GetNeighbour(f);
            Cluster* m = nb ? nb->GetCluster(lvl) : nullptr;
            if (m && m != &*it) target = m;
          }
          if (target) break;
        }
      if (!target) {
        ++it;
        continue;
      }
      // The slots move before the erase, so the destructor leaves them alone. Two touching regions
      // of 5 end as one of 10: the first joins the second, which is then large enough to stay.
      it->MergeInto(*target);
      it = list.erase(it);
    }
  }
}

}  // namespace cluster_steps

// Shapes one base plane, then places a turned, noisy copy of it per step, each cutting what the
// earlier planes left. Any changed setting rebuilds the level from the parent clusters.
StepResult ClusterRadial(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask) {
  const auto [level, parent] = Enter(scene, mask, CLUSTER_METHOD_RADIAL);
  if (!level) return StepResult::Kept;
  ByRadialParams want;
  want.count = s.radialCount;
  want.bias = s.bias;
  want.seed = s.seed;
  want.centre = s.centre;
  want.gizmoTM = s.clustersTM;
  want.useDamage = s.useDamage;
  want.noiseStrength = s.noiseStrength;
  want.noiseScale = s.noiseScale;
  want.chaos = s.chaos;
  want.centerTM = s.centreTM;
  if (level->GetParams()->Equals(want)) return StepResult::Kept;

  level->Clear();
  GizmoSplitParents(s, *parent, *level);
  Random r;
  r.srand(unsigned(s.seed));

  // The fan's frame: the Center gizmo's rotation, its z axis turned into the plane.
  AffineParts parts;
  decomp_affine(s.centreTM, &parts);
  Matrix3 frame;
  parts.q.MakeMatrix(frame);
  frame.PreRotateX(kPi / 2.0f);
  const Point3 baseNormal = VectorTransform(frame, kZ).Normalize();

  const Box3 lattice = scene.gizmoBox * Inverse(scene.contextTM);
  const Point3 e = Extents(lattice);
  const float minDim = std::min({e.x, e.y, e.z});
  const float avgDim = (e.x + e.y + e.z) * 0.33333334f;
  // Displacement follows the average extent, frequency the smallest: extents 10, 20 and 30 with
  // strength 0.1 give a noise vector of length 2.
  PlaneNoiseParams noise = MakePlaneNoise(s.seed, NoiseFrequency(s.noiseScale, minDim),
                                          baseNormal * (avgDim * s.noiseStrength));

  // The lattice box made symmetric about the centre, so planes through it reach every side.
  Box3 sym = lattice;
  const Point3& c = s.centre;
  for (int a = 0; a < 3 && !sym.IsEmpty(); ++a) {
    // The side farther from the centre is mirrored. A range of 0 to 10 with centre 3 becomes -4 to
    // 10; with centre 12, outside the box, it becomes 0 to 24.
    if (c[a] < sym.pmin[a] || (c[a] <= sym.pmax[a] && c[a] < (sym.pmin[a] + sym.pmax[a]) / 2.0f))
      sym.pmin[a] = 2.0f * c[a] - sym.pmax[a];
    else
      sym.pmax[a] = 2.0f * c[a] - sym.pmin[a];
  }
  const Point3 se = Extents(sym);
  // The diagonal of a box is at most sqrt(3) times its longest side, so a square this wide spans
  // it at any angle, with a tenth to spare.
  const float size = std::sqrt(3.0f) * 1.1f * std::max({se.x, se.y, se.z});
  SplitPlane base(size, size, kPlaneCell);
  base.normal = baseNormal;
  frame.Translate(c);
  TransformPoints(base.mesh, frame);

  Box3 clip = lattice;
  if (!clip.IsEmpty()) {
    clip.pmin -= scene.cellSize * 0.2f;
    clip.pmax += scene.cellSize * 0.2f;
  }

  const int count = s.radialCount;
  const Matrix3 fromCentre = Inverse(s.centreTM);
  std::list<Cluster>& list = level->GetClusters();
  for (int i = 0; i < count; ++i) {
    if (Esc(scene)) return Cancel(*level, mask, CLUSTER_METHOD_RADIAL);
    float jitter = 0.0f;
    if (s.chaos > 0) {
      int j = r.rand() % 90 - 45;
      // With chaos 10, a remainder of 70 gives 25 and is cut to 10 degrees, while 40 gives -5 and
      // stays.
      if (std::abs(j) > s.chaos) j = j > 0 ? s.chaos : -s.chaos;
      jitter = float(j) * kDegToRad;
    }
    Matrix3 rot;
    // A plane through the axis repeats after half a turn, so the steps share 180 degrees: four
    // planes stand at 0, 45, 90 and 135 before jitter.
    rot.SetAngleAxis(kZ, float(i) * (kPi / float(count)) + jitter);
    // The product goes into the Center gizmo's space, turns about its z axis and comes back.
    const SplitPlane plane = SplitPlane::Place(base, clip, noise, fromCentre * rot * s.centreTM);
    const SplitSurface surface(plane, true);
    // Counted before cutting, because pieces are appended to the same list and this plane must not
    // visit them again.
    const int n = level->NumClusters();
    auto it = list.begin();
    for (int k = 0; k < n; ++k) {
      Progress(scene, int((float(k) / float(n) + float(i)) * 100.0f / float(count)), true);
      // Taken now, since the current node may be erased below.
      const auto next = std::next(it);
      Cluster& x = *it;
      if (!x.HasFlag(CLUSTER_OUTSIDE_GIZMO) && x.HasFlag(CLUSTER_DAMAGED) == s.useDamage &&
          x.NumTetras() >= kMinCutMembers) {
        const ClusterIter first = BuildClustersFromTetras(x, surface, *level);
        if (first != list.end()) {
          // The pieces run from first to the end of the list and replace x, so none may keep a
          // source pointer to it.
          for (ClusterIter p = first; p != list.end(); ++p) p->SetSource(nullptr);
          list.erase(it);
        }
      }
      it = next;
    }
    noise.seed += 1;
    noise.phase = float(Perm(noise.seed));
  }
  SmoothClusterBorders(list, 2);
  // Stored only once the level is complete, because the early return above takes equal parameters
  // to mean a finished build.
  level->SetParams(want);
  return StepResult::Built;
}

namespace {

// The plane that cuts one cluster across its longest extent (or across the
// direction from the Center gizmo below a radial level) through its middle.
SplitPlane HalfPlane(const Cluster& x, const ClusteringSettings& s, bool belowRadial, int step, float a1, float a2) {
  const Box3& box = x.BBox();
  const Point3 e = Extents(box);
  // x or y is chosen only when strictly longest: extents 4, 2, 2 give x, while 3, 3, 3 give z.
  const int k = (e.x > e.y && e.x > e.z) ? 0 : (e.y > e.x && e.y > e.z) ? 1 : 2;
  Matrix3 rh;
  if (belowRadial) {
    const Point3 d = (box.Center() - s.centre).Normalize();
    const Point3 axis = kZ ^ d;
    // When d runs along z the cross product vanishes and cannot be normalized, so no turn is set.
    // The clamp keeps rounding from pushing the dot product outside the range of acos.
    if (axis.Length() > kEpsilon) rh.SetAngleAxis(axis.Normalize(), std::acos(std::clamp(kZ % d, -1.0f, 1.0f)));
  } else if (k == 0) {
    // The quarter turn lays the plane's normal along x; a1 and a2 tilt it from there.
    rh.SetRotateY(a1 + kPi / 2.0f);
    rh.RotateZ(a2);
  } else if (k == 1) {
    rh.SetRotateX(a1 + kPi / 2.0f);
    rh.RotateZ(a2);
  } else {
    rh.SetRotateX(a1);
    rh.RotateY(a2);
  }
  // Measured in the plane's own frame, the box gives the width and height to cover and the middle
  // to cut through.
  const Box3 local = box * Inverse(rh);
  const Point3 le = Extents(local);
  Point3 lc = local.Center();
  PlaneNoiseParams noise = MakePlaneNoise(s.seed, NoiseFrequency(s.noiseScale, e[k]),
                                          Point3(0.0f, 0.0f, s.noiseStrength * e[k]));
  // Depends on seed and step alone, so a step added by a later run gets the phase it would have
  // had in one full run.
  noise.phase = float(Perm(s.seed + step));
  SplitPlane plane;
  plane.BuildNoisy(1.1f * le.x, 1.1f * le.y, kPlaneCell, noise, VectorTransform(rh, kZ).Normalize());
  // The displaced surface is centred on the cluster on average.
  if (noise.strength.z > 0.0f) lc.z -= plane.MeanHeight();
  rh.SetTrans(VectorTransform(rh, lc));
  TransformPoints(plane.mesh, rh);
  return plane;
}

}  // namespace

// Works incrementally: when only the count differs, missing steps are added or surplus ones
// undone, and other splits stay. Any other change starts again from the parent clusters.
StepResult ClusterByHalf(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask) {
  const auto [level, parent] = Enter(scene, mask, CLUSTER_METHOD_HALF);
  if (!level) return StepResult::Kept;
  const ByHalfParams want(s.halfCount, s.bias, s.seed, s.useDamage, s.centre, s.chaos, s.variation, s.noiseStrength,
                          s.noiseScale, s.clustersTM);
  auto& L = static_cast<ByHalfParams&>(*level->GetParams());
  if (L.Equals(want)) return StepResult::Kept;

  level->ClearChildren();
  std::list<Cluster>& list = level->GetClusters();
  if (!L.EqualsBesidesCount(want) || list.empty()) {
    level->ClearClusters();
    GizmoSplitParents(s, *parent, *level);
    L.count = L.variationSplits = L.biasedSplits = 0;
  } else if (want.count < L.count) {
    // The splits of the steps past the new count are undone, latest first.
    while (!list.empty() && want.count < list.back().splitIndex && list.back().GetSource()) {
      // Lowering the count from 5 to 3 merges back pieces with index 5, then 4, and stops at 3.
      // The order matters because a later piece may have been cut from an earlier one.
      list.back().MergeInto(*list.back().GetSource());
      list.pop_back();
    }
  }

  if (want.count > L.count) {
    const int s0 = L.count, count = want.count;
    Random r;
    r.srand(unsigned(s.seed + 100));
    // The tilt sequence continues where the last run stopped.
    if (s.chaos != 0)
      for (int k = 0; k < 2 * s0; ++k) r.rand();
    int vDone = L.variationSplits, bDone = L.biasedSplits;
    const bool belowRadial = level->HasMethod(CLUSTER_METHOD_RADIAL);
    for (int step = s0; step < count; ++step) {
      Progress(scene, step * 100 / count, true);
      // v is the number of random picks due so far. At variation 30, step 0 gives 0.3, raised to
      // 1, and step 6 gives 2.1, so a second is due.
      float v = float(int64_t(s.variation) * (step + 1)) * 0.01f;
      if (v > 0.0f && v < 1.0f) v = 1.0f;
      const float b = std::fabs(s.bias);
      std::vector<Cluster*> candidates = Candidates(*level, s);
      if (Esc(scene)) return Cancel(*level, mask, CLUSTER_METHOD_HALF);
      float a1 = 0.0f, a2 = 0.0f;
      if (s.chaos != 0)
        for (float* a : {&a1, &a2}) {
          int k = r.rand() % s.chaos;
          const int h = s.chaos / 2;
          // With chaos 10, a draw of 7 stays 7 and a draw of 2 becomes -7, so the tilt is at least
          // half of chaos in either direction.
          if (k < h) k = -k - h;
          *a = float(k) * kDegToRad;
        }
      // Decides the order in which candidates are tried: random while picks are due, then by size,
      // then by the centre order.
      if (vDone < int(v)) {
        ++vDone;
        Shuffle(candidates, uint32_t(s.seed + step));
      } else if (bDone < int((1.0f - b) * float((step + 1) - int(v)))) {
        // Of the steps not given to variation, the share 1 - b goes by size: with b 0.25 and no
        // variation, three are due by step 3.
        ParallelStableSort(candidates, ClusterSizeGreater{});
        ++bDone;
      } else {
        ParallelStableSort(candidates, ClusterCentreOrder{&want});
      }
      for (Cluster* x : candidates) {
        if (x->NumTetras() < kMinCutMembers || x->HasFlag(CLUSTER_NO_SPLIT)) continue;
        const SplitPlane plane = HalfPlane(*x, s, belowRadial, step, a1, a2);
        std::vector<Cluster*> created;
        if (BuildClustersForLevel(*x, SplitSurface(plane, false), *level, step + 1, created) != list.end()) break;
        // Only a candidate that yielded no pieces gets here; the mark spares later steps the
        // attempt until MergeInto clears it. The first successful cut ends the step.
        x->SetFlags(CLUSTER_NO_SPLIT);
      }
    }
  }
  level->SetParams(want);
  return StepResult::Built;
}
