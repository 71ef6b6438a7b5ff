#pragma once
// The damage stage's selection methods. Each takes its candidates (lists of
// tetrahedron indices written by the fragment stage) and its settings as
// read by the modifier, and returns the indices it selects; the grown
// methods (dents, scratches) return their seeds followed by what grew from
// them. Parallel steps join their parts in range order, so a result never
// depends on the thread count. Indices outside the tetrahedra are skipped.
#include <cstdint>
#include <vector>

#include "host/geom/point.h"
#include "shatter/engine/tetrahedron.h"

// Bit 27 cleared on every tetrahedron whose fragment is not empty.
void ClearDamageMarks(TetrahedronVector& tets);

// `percent` of the candidates (all of them at exactly 100), drawn one by one
// with the run-time library's generator seeded with `seed`.
std::vector<int32_t> RandomDamage(const std::vector<int32_t>& candidates, float percent, int32_t seed);

// The candidates whose size is at most percent of the largest surface
// tetrahedron's (nothing for a percent at or below the float epsilon).
std::vector<int32_t> DamageBySize(const TetrahedronVector& tets, const std::vector<int32_t>& candidates,
                                  float percent, float maxTetVolume);

struct DentSettings {
  int32_t count = 0;          // damage_chnk_count
  bool onlySurface = false;   // damage_chnk_only_surf
  int32_t seed = 1;           // damage_opt_seed
  float variation = 0;        // damage_chnk_var (percent of the size)
  float size = 1;             // damage_chnk_size: the dent radius
};
// `count` seeds drawn from the candidates with the host's generator (at most
// as many as there are candidates; never more than the tetrahedra), each
// grown over shared edges up to the first tetrahedron whose centre lies
// beyond its radius.
std::vector<int32_t> DentDamage(const TetrahedronVector& tets, const std::vector<int32_t>& candidates,
                                const DentSettings& s);

struct ScratchSettings {
  int32_t count = 0;          // damage_scr_count
  bool onlySurface = false;   // damage_scr_only_surf
  int32_t seed = 1;           // damage_opt_seed
  float variation = 0;        // damage_scr_var (percent of length and width)
  float length = 20;          // damage_scr_length
  float width = 1;            // damage_scr_width
  float bend = 0.9f;          // damage_scr_bend
};
struct ScratchRecord {
  float length = 0, width = 0, bendLimit = 0;
  Point3 direction;
};
// `count` seeds as for dents, each drawn as a path of face neighbours along
// a random direction (turning no more than the bend allows) for its length,
// then widened around every tetrahedron of the path by its width.
std::vector<int32_t> ScratchDamage(const TetrahedronVector& tets, const std::vector<int32_t>& candidates,
                                   const ScratchSettings& s);
// The scratches' random draws alone (for checks of their spread).
std::vector<ScratchRecord> DrawScratches(const std::vector<int32_t>& candidates, const ScratchSettings& s,
                                         size_t tetCount, std::vector<int32_t>* seeds = nullptr);

struct NoiseDamageSettings {
  int32_t type = 0;           // damage_noise_type_ui: 0 none, 1..4 value, gradient, simplex (fractal), cellular
  bool onlySurface = false;   // damage_noise_only_surf
  int32_t seed = 1;           // damage_opt_seed
  float frequency = 5;        // damage_noise_frequence (x 0.01)
  float gain = 0.15f;         // damage_noise_gain
  float lacunarity = 5;       // damage_noise_lacunarity
  int32_t octaves = 3;        // damage_noise_octaves
  float low = 0.8f, high = 1.2f;  // damage_noise_low / high: selected below low - 1 or above high - 1
  int32_t fractal = 0, interpolation = 0, distance = 2, returnType = 2;
};
class FastNoise;
// The noise object set from the settings, with `lookup` as its lookup noise.
FastNoise DamageNoise(const NoiseDamageSettings& s, const FastNoise* lookup);
// The surface tetrahedra, then (unless only surface) the inner ones, whose
// noise value at their centre falls outside the band.
std::vector<int32_t> NoiseDamage(const TetrahedronVector& tets, const std::vector<int32_t>& surface,
                                 const std::vector<int32_t>& inner, const NoiseDamageSettings& s);
