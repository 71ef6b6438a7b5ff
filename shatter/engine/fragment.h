#pragma once
// The fragment stage's engine: from a lattice and the input mesh to the
// fragment mesh, one fragment per tetrahedron, cut and capped in parallel.
//
// The modifier calls Fragment when the fragment result lapsed, with the
// parameters read at the evaluation time, and keeps what it returns: it shows
// the texts below, releases the Fragment button on failure and maintains the
// validity intervals. Nothing here touches the host's interface.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/geom/matrix3.h"
#include "host/mesh/mesh.h"

struct LatticeData;
class ClusterLevel;
struct Tetrahedron;

inline constexpr const wchar_t* kFragmentPrompt = L"Fragment process...[Hold Esc to cancel the process]";
inline constexpr const wchar_t* kFragmentProgressPrompt = L"Fragment process...%d%% [Hold Esc to cancel the process]";
inline constexpr const wchar_t* kFragmentLimitText = L"Fragment is canceled. Increase Limit";  // 10000 ms
inline constexpr const wchar_t* kFragmentAbortText = L"The Fragment process aborted";  // 3000 / 5000 ms

struct FragmentSettings {
  int32_t maxTetAmount = 0;        // max_tet_amount
  int32_t fragmentSeed = 0;        // fragment_seed
  float tolerance = 0.001f;        // abs_err; below 0: 0.0001 x the smallest cell edge
  Point3 cellSize{1, 1, 1};        // the modifier's cellSize
  int32_t meshMaterialId = 0;      // mesh_material_id as read (new faces get id - 1 when above 0)
  Matrix3 latticeTM;               // lattice frame -> input mesh space (gizmo without rotation, then context inverse)
  bool rebuildTetrahedra = true;   // the tetrahedra lapsed (tetraValidity)
};

struct FragmentCallbacks {
  // Esc held in the host's own window; polled after every cell while the
  // tetrahedra are built and by the slicing workers (must be thread-safe).
  std::function<bool()> escPressed;
  // Forgets an Esc press made before (the key's "pressed since the last
  // call" state); called before each slicing batch, so a batch is cancelled
  // only by Esc pressed or held while it runs.
  std::function<void()> forgetEsc;
  // After each slicing batch, with 100 x batch / batches.
  std::function<void(int percent)> progress;
};

enum class FragmentStatus {
  Done,
  Refused,          // cells x tetrahedra per cell above the limit: nothing built or freed
  AbortedBuilding,  // Esc while building tetrahedra (tetrahedra cleared): abort text for 3000 ms
  AbortedSlicing,   // Esc while slicing, or nothing to slice (tetrahedra cleared): 5000 ms
};

struct FragmentResult {
  FragmentStatus status = FragmentStatus::Refused;
  Mesh mesh;                  // the fragment mesh, with its face data channel (Done only)
  int32_t fragmentCount = 0;  // tetrahedra whose fragment is not empty
  float maxTetVolume = 0;     // largest measure among surface tetrahedra
  // 0: empty, 1: surface, 2: inside then caps-only; each ascending.
  std::array<std::vector<int32_t>, 3> sliceTetLists;
  int capFailures = 0;        // openings left uncapped (a closed input gives 0)
};

FragmentResult Fragment(const FragmentSettings& settings, const Mesh& input, LatticeData& lattice,
                        ClusterLevel& root, const FragmentCallbacks& callbacks);

// Centre, box and size of a tetrahedron from its fragment's faces in mesh
// (from its corners when it has none); returns the measure.
float UpdateTetraGeometry(Tetrahedron& t, const Mesh& mesh);
