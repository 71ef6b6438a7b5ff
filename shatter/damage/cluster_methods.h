#pragma once
// The clustering methods, each building one level of the cluster tree below
// the level of the methods enabled before it: by texture map, radial, by
// half, point cloud, debris layers and crumbs. A level whose settings did
// not change is kept; otherwise it is rebuilt (by half and debris can also
// adjust it step by step). The engine reads no parameter and touches no
// interface: the settings come as a snapshot, the prompt and Esc through
// the callbacks.
#include <array>
#include <cstdint>
#include <functional>

#include "host/geom/box3.h"
#include "host/geom/matrix3.h"
#include "host/geom/random.h"
#include "host/util/time.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/tetrahedron.h"

class Texmap;

// The stage's prompt-line texts.
inline constexpr const wchar_t* kClusteringPrompt = L"Clustering process...";
inline constexpr const wchar_t* kClusteringProgressPrompt = L"Clustering process...%d%% [Hold Esc to cancel the process]";
inline constexpr const wchar_t* kClusteringUncancellablePrompt = L"Clustering process...%d%%";
inline constexpr const wchar_t* kGluingPrompt = L"Gluing process...";
inline constexpr const wchar_t* kClusteringAbortedText = L"The Clustering process aborted";  // 2000 ms

// The settings of one clustering run, read at the evaluation time.
struct ClusteringSettings {
  bool damageOn = false;
  bool useDamage = false;  // damage on and clusters_use_damage
  int32_t seed = 1;
  float bias = 0.0f;
  Texmap* texmap = nullptr;  // null in builds without texture clustering
  float threshold = 0.5f;
  bool tile = false;
  bool texmapOn = false;
  bool blackAsDebris = false;
  int32_t radialCount = 0, halfCount = 0, pcloudCount = 0;
  int32_t layers = 0, amount = 0;  // clusters_single_layers_count, clusters_single_amount
  int32_t crumbMin = 1, crumbMax = 25;
  float noiseStrength = 0.7f, noiseScale = 0.2f;
  int32_t chaos = 20;
  int32_t variation = 30;
  // Gizmos in object space (the Map gizmo as it stands).
  Matrix3 centreTM, clustersTM, mapTM;
  Point3 centre;  // the Center gizmo's position in object space
};

// What the methods work on besides the settings.
struct ClusteringScene {
  ClusteringScene(ClusterLevel& root_, TetrahedronVector& tets_) : root(root_), tets(tets_) {}
  ClusterLevel& root;
  TetrahedronVector& tets;
  TimeValue t = 0;
  Matrix3 contextTM;  // object space into the modifier context's space
  Box3 objectBox;     // the box the gizmos were fitted to
  Box3 gizmoBox;      // the lattice box, in the context's space
  Point3 cellSize;    // the lattice cell
  // Esc polled at the points each method names; true cancels.
  std::function<bool()> escPressed;
  // Progress in percent; cancellable steps show the Esc hint.
  std::function<void(int percent, bool cancellable)> progress;
};

// How often each method level was rebuilt or adjusted (what an edit cost),
// by method bit 4 .. 128 (index log2(bit) - 2).
struct ClusteringRuns {
  std::array<int32_t, 6> built{};
  int32_t& operator[](int32_t bit) { return built[Index(bit)]; }
  int32_t operator[](int32_t bit) const { return built[Index(bit)]; }
  static size_t Index(int32_t bit);
};

enum class StepResult { Kept, Built, Cancelled };

// The method steps in bit order, each when enabled. `mask` starts as the
// modifier's level mask (1, or 3 with damage) and gains the bit of every
// method that ran; a cancelled method's level is cleared, its settings
// reset, its bit dropped, and false is returned at once.
bool RunClusteringMethods(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask,
                          ClusteringRuns* runs = nullptr);

// The steps one by one (each ORs its bit into mask and finds its level).
StepResult ClusterByTexmap(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask);
StepResult ClusterRadial(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask);
StepResult ClusterByHalf(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask);
StepResult ClusterByPointCloud(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask);
StepResult ClusterDebrisLayers(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask);
StepResult ClusterCrumbs(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask);

// Whether the texture map samples white at a tetrahedron: its centre in the
// Map gizmo's frame, scaled into the object box (an axis of no extent samples
// its middle); outside the unit square without tiling it is white and the
// map is not evaluated. A sample at the threshold is black.
bool SamplesWhite(const Tetrahedron& t, const ClusteringScene& scene, const ClusteringSettings& s);

// Brings the level's points to the wanted count and settings (kept points
// stay, new ones continue the seeded sequence); with store, the wanted
// settings become the level's.
void GenerateRandomPointsInBox(ByPCloudParams& level, const ByPCloudParams& wanted, bool store);
// -1 outside the Clusters gizmo box or without points; else the nearest
// point of `points` (the first of equal distances).
int PointInGizmoBox(const ByPCloudParams& params, const Tetrahedron& t, const std::vector<PCloudPoint>& points);

// lo + the generator's next number modulo (hi - lo); lo when hi <= lo.
int RandomIntBetween(Random& r, int hi, int lo);

// Whether the level of this mask ends in single-tetrahedron debris.
inline bool DebrisPresent(uint32_t level, bool blackAsDebris) {
  return (level & CLUSTER_METHOD_DEBRIS) || ((level & CLUSTER_METHOD_TEXMAP) && blackAsDebris);
}
