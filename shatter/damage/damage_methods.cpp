#include "shatter/damage/damage_methods.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <unordered_set>

#include "host/geom/box3.h"
#include "host/geom/random.h"
#include "host/win/crt.h"
#include "shatter/damage/fast_noise.h"
#include "shatter/engine/buckets.h"

namespace {

constexpr uint64_t kRandRange = uint64_t(Random::s_rand_max) + 1;  // both generators draw 15 bits
static_assert(CRT_RAND_MAX == Random::s_rand_max);

// A draw below n from a 15-bit generator: one draw modulo n while n fits its
// range, as the method has always drawn; beyond that enough draws joined
// that every index can come up.
template <class Gen>
uint64_t DrawBelow(Gen&& gen, uint64_t n) {
  if (n <= kRandRange) return uint64_t(gen()) % n;
  uint64_t r = 0, span = 1;
  while (span < n * kRandRange) {
    r = r * kRandRange + uint64_t(gen());
    span *= kRandRange;
  }
  return r % n;
}

// The candidates still to draw from, in their order: the k-th remaining one
// found and taken out in logarithmic time (a Fenwick tree of counts).
class Remaining {
 public:
  explicit Remaining(const std::vector<int32_t>& items) : items_(items), tree_(items.size() + 1, 0), left_(items.size()) {
    for (size_t i = 1; i <= items.size(); ++i) {
      tree_[i] += 1;
      if (const size_t up = i + (i & (~i + 1)); up <= items.size()) tree_[up] += tree_[i];
    }
  }
  size_t Size() const { return left_; }
  // Takes out and returns the k-th remaining item (k < Size()).
  int32_t Take(size_t k) {
    size_t pos = 0;
    for (size_t step = std::bit_floor(items_.size()); step; step >>= 1)
      if (pos + step <= items_.size() && tree_[pos + step] <= k) {
        pos += step;
        k -= tree_[pos];
      }
    for (size_t i = pos + 1; i <= items_.size(); i += i & (~i + 1)) --tree_[i];
    --left_;
    return items_[pos];
  }

 private:
  const std::vector<int32_t>& items_;
  std::vector<size_t> tree_;
  size_t left_;
};

double Unit(Random& r) { return double(r.rand()) / (double(Random::s_rand_max) + 1.0); }

const Tetrahedron* At(const TetrahedronVector& tets, int32_t i) {
  return i >= 0 && size_t(i) < tets.size() ? &tets[size_t(i)] : nullptr;
}

bool Usable(const Tetrahedron& t, bool onlySurface) {
  return !t.HasFlags(TET_EMPTY) && (!onlySurface || t.HasFlags(TET_SURFACE));
}

// Grows around `start` over shared edges, breadth first (an edge's
// tetrahedra by id, so the walk repeats), appending every tetrahedron added
// until the first one whose centre lies farther than radius from start's.
void GrowAround(const TetrahedronVector& tets, const Tetrahedron& start, float radius, bool onlySurface,
                std::vector<int32_t>& out) {
  std::vector<const Tetrahedron*> grown{&start};
  grown.reserve(100);
  std::unordered_set<uint32_t> in{start.id};
  std::vector<const Tetrahedron*> around;
  for (size_t w = 0; w < grown.size(); ++w) {
    const Tetrahedron& y = *grown[w];
    for (const TetEdge* e : y.edges) {
      if (!e) continue;
      around.assign(e->tetrahedra.begin(), e->tetrahedra.end());
      std::sort(around.begin(), around.end(), [](const Tetrahedron* a, const Tetrahedron* b) { return a->id < b->id; });
      for (const Tetrahedron* z : around) {
        if (z == &y || z->id >= tets.size() || !Usable(*z, onlySurface) || in.count(z->id)) continue;
        if ((z->centre - start.centre).Length() > radius) return;
        grown.push_back(z);
        in.insert(z->id);
        out.push_back(int32_t(z->id));
      }
    }
  }
}

// The diagonal of the box of every non-empty tetrahedron's centre: a growth
// with a radius at least this long never stops early, so it takes all it
// can reach over shared edges, the same from every start it can reach.
float CentreSpan(const TetrahedronVector& tets) {
  Box3 box;
  for (const Tetrahedron& t : tets)
    if (!t.HasFlags(TET_EMPTY)) box += t.centre;
  return box.IsEmpty() ? 0.0f : box.Width().Length();
}
// With a margin for the rounding of the distances the growth measures.
bool ReachesAcross(float radius, float span) { return radius > span * 1.001f; }

// The scratch from its seed: a path of face neighbours along the direction,
// then widened around the seed and every step. A width reaching across the
// whole lattice widens every step into the same set as the seed: that set
// is drawn once.
void DrawScratch(const TetrahedronVector& tets, const Tetrahedron& seed, const ScratchRecord& s, bool onlySurface,
                 float span, std::vector<int32_t>& out) {
  std::vector<const Tetrahedron*> path{&seed};
  std::unordered_set<uint32_t> visited{seed.id};
  const Tetrahedron* x = &seed;
  for (float drawn = 0; drawn < s.length;) {
    const Tetrahedron* best = nullptr;
    float bestScore = -2;
    for (int f = 0; f < 4; ++f) {
      const Tetrahedron* z = x->GetNeighbour(f);
      if (!z || z->id >= tets.size() || !Usable(*z, onlySurface) || visited.count(z->id)) continue;
      const float score = s.direction % (z->centre - x->centre).Normalize();
      if (score > s.bendLimit) {
        best = z;
        break;
      }
      if (score > bestScore) {
        bestScore = score;
        best = z;
      }
    }
    if (!best) break;
    drawn += (best->centre - x->centre).Length();
    visited.insert(best->id);
    path.push_back(best);
    out.push_back(int32_t(best->id));
    x = best;
  }
  if (ReachesAcross(s.width, span)) path.resize(1);
  for (const Tetrahedron* q : path) GrowAround(tets, *q, s.width, onlySurface, out);
}

size_t SeedCount(int32_t count, size_t tetCount) {
  // Counts above the tetrahedra are lowered here only; the parameter keeps its value.
  return count > 0 ? std::min(size_t(count), tetCount) : 0;
}

}  // namespace

void ClearDamageMarks(TetrahedronVector& tets) {
  ParallelOver(tets.size(), [&](size_t i) {
    if (!tets[i].HasFlags(TET_EMPTY)) tets[i].ClearFlags(TET_DAMAGED);
  });
}

std::vector<int32_t> RandomDamage(const std::vector<int32_t>& candidates, float percent, int32_t seed) {
  crt_srand(unsigned(seed));
  const double share = double(float(candidates.size()) * percent) * 0.01;
  const size_t k = percent == 100.0f ? candidates.size()
                                     : size_t(std::clamp(share, 0.0, double(candidates.size())));
  Remaining left(candidates);
  std::vector<int32_t> out;
  out.reserve(k);
  for (size_t i = 0; i < k; ++i) out.push_back(left.Take(size_t(DrawBelow(crt_rand, left.Size()))));
  return out;
}

std::vector<int32_t> DamageBySize(const TetrahedronVector& tets, const std::vector<int32_t>& candidates,
                                  float percent, float maxTetVolume) {
  if (!(percent > FLT_EPSILON)) return {};
  const float threshold = percent * maxTetVolume * 0.01f + FLT_EPSILON;
  return ParallelCollect<int32_t>(candidates.size(), [&](size_t i, std::vector<int32_t>& out) {
    const Tetrahedron* t = At(tets, candidates[i]);
    if (t && t->size <= threshold) out.push_back(candidates[i]);
  });
}

std::vector<int32_t> DentDamage(const TetrahedronVector& tets, const std::vector<int32_t>& candidates,
                                const DentSettings& s) {
  const size_t n = SeedCount(s.count, tets.size());
  if (n == 0) return {};
  const double v = double(s.variation) * 0.01 * double(s.size);
  std::vector<int32_t> seeds;
  std::vector<float> radii;
  seeds.reserve(n);
  radii.reserve(n);
  Remaining left(candidates);
  Random r1(unsigned(s.seed)), r2;
  // The loop ends when the candidates run out, not when fewer remain than
  // dents were placed.
  for (size_t i = 0; i < n && left.Size() > 0; ++i) {
    r2.srand(unsigned(uint64_t(r1.rand()) % kRandRange));
    const int32_t pick = left.Take(size_t(DrawBelow([&] { return r2.rand(); }, left.Size())));
    radii.push_back(float(Unit(r2) * 2 * v - v + double(s.size)));
    seeds.push_back(pick);
  }
  // Dents reaching across the lattice all take what their seed can reach:
  // a seed already inside such a dent adds nothing of its own.
  const float span = CentreSpan(tets);
  std::vector<char> grow(seeds.size(), 1);
  std::unordered_set<int32_t> covered;
  std::vector<int32_t> reach;
  for (size_t i = 0; i < seeds.size(); ++i) {
    const Tetrahedron* t = At(tets, seeds[i]);
    if (!t || !ReachesAcross(radii[i], span)) continue;
    if (covered.count(seeds[i])) {
      grow[i] = 0;
      continue;
    }
    reach.clear();
    GrowAround(tets, *t, radii[i], s.onlySurface, reach);
    covered.insert(seeds[i]);
    covered.insert(reach.begin(), reach.end());
  }
  std::vector<int32_t> grown = ParallelCollect<int32_t>(seeds.size(), [&](size_t i, std::vector<int32_t>& out) {
    const Tetrahedron* t = At(tets, seeds[i]);
    if (t && grow[i]) GrowAround(tets, *t, radii[i], s.onlySurface, out);
  });
  seeds.insert(seeds.end(), grown.begin(), grown.end());
  return seeds;
}

std::vector<ScratchRecord> DrawScratches(const std::vector<int32_t>& candidates, const ScratchSettings& s,
                                         size_t tetCount, std::vector<int32_t>* seeds) {
  const size_t n = SeedCount(s.count, tetCount);
  std::vector<ScratchRecord> out;
  if (n == 0) return out;
  const double a = double(s.length) * double(s.variation) * 0.01, b = double(s.width) * double(s.variation) * 0.01;
  out.reserve(n);
  Remaining left(candidates);
  Random r1(unsigned(s.seed)), r2;
  for (size_t i = 0; i < n && left.Size() > 0; ++i) {
    r2.srand(unsigned(uint64_t(r1.rand()) % kRandRange));
    const int32_t pick = left.Take(size_t(DrawBelow([&] { return r2.rand(); }, left.Size())));
    ScratchRecord r;
    r.length = float(Unit(r2) * 2 * a - a + double(s.length));
    r.width = float(Unit(r2) * 2 * b - b + double(s.width));
    const double z = 2 * Unit(r2) - 1, y = 2 * Unit(r2) - 1, x = 2 * Unit(r2) - 1;
    r.direction = Point3(float(x), float(y), float(z)).Normalize();
    r.bendLimit = 1 - 2 * s.bend;
    out.push_back(r);
    if (seeds) seeds->push_back(pick);
  }
  return out;
}

std::vector<int32_t> ScratchDamage(const TetrahedronVector& tets, const std::vector<int32_t>& candidates,
                                   const ScratchSettings& s) {
  std::vector<int32_t> seeds;
  const std::vector<ScratchRecord> scratches = DrawScratches(candidates, s, tets.size(), &seeds);
  const float span = CentreSpan(tets);
  std::vector<int32_t> drawn = ParallelCollect<int32_t>(seeds.size(), [&](size_t i, std::vector<int32_t>& out) {
    if (const Tetrahedron* t = At(tets, seeds[i])) DrawScratch(tets, *t, scratches[i], s.onlySurface, span, out);
  });
  seeds.insert(seeds.end(), drawn.begin(), drawn.end());
  return seeds;
}

FastNoise DamageNoise(const NoiseDamageSettings& s, const FastNoise* lookup) {
  FastNoise noise(1337);
  noise.noiseType = s.type;
  noise.SetSeed(s.seed);
  noise.frequency = s.frequency * 0.01f;
  noise.gain = s.gain;
  noise.lacunarity = s.lacunarity;
  noise.octaves = s.octaves;
  noise.UpdateFractalBounding();
  noise.fractalType = s.fractal;
  noise.interpolation = s.interpolation;
  noise.distanceFunction = s.distance;
  noise.returnType = s.returnType;
  noise.lookupNoise = lookup;
  return noise;
}

std::vector<int32_t> NoiseDamage(const TetrahedronVector& tets, const std::vector<int32_t>& surface,
                                 const std::vector<int32_t>& inner, const NoiseDamageSettings& s) {
  if (s.type == 0) return {};
  const FastNoise lookup(1337);
  const FastNoise noise = DamageNoise(s, &lookup);  // both only read from here on
  std::vector<int32_t> candidates = surface;
  if (!s.onlySurface) candidates.insert(candidates.end(), inner.begin(), inner.end());
  const float low = s.low - 1, high = s.high - 1;
  return ParallelCollect<int32_t>(candidates.size(), [&](size_t i, std::vector<int32_t>& out) {
    const Tetrahedron* t = At(tets, candidates[i]);
    if (!t) return;
    const float v = noise.GetNoise(t->centre.x, t->centre.y, t->centre.z);
    if (v < low || v > high) out.push_back(candidates[i]);
  });
}
