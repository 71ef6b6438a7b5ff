#include "shatter/engine/lattice_build.h"

#include <algorithm>

#include "host/geom/decomp.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/lattice_grow.h"

namespace {

// Only the gizmo's rotation turns the lattice; its move and scale are applied
// by the fragment stage.
Matrix3 GizmoRotation(const Matrix3& gizmo) {
  AffineParts parts;
  decomp_affine(gizmo, &parts);
  Matrix3 rot;
  parts.q.MakeMatrix(rot, false);
  return rot;
}

LatticeBuildResult BuildOnce(LatticeBuildHost& host, LatticeData& grid) {
  using namespace lattice_param;
  LatticeBuildResult r;
  const bool typed = host.HasFragmentTypes();
  const Box3 objectBox = host.RefreshObjectBox();
  const int32_t type = typed ? host.ReadInt(kFragmentType) : 0;
  if (type != 0 && type != 1) {
    grid.ClearGeometry();
    grid.fragmentType = type;
    r.status = LatticeBuildStatus::RefusedType;
    return r;
  }
  grid.fragmentType = type;

  const int offset = host.ReadInt(kOffset);
  std::array<int, 3> stretch{0, 0, 0};
  if (typed)
    for (int a = 0; a < 3; ++a) stretch[a] = host.ReadInt(kStretching[a]);
  r.frame = ComputeLatticeFrame(objectBox, offset, stretch);
  r.fitted = host.FitGizmos(type, r.frame, grid);

  std::array<int, 3> counts{};
  for (int a = 0; a < 3; ++a) counts[a] = host.ReadInt(CountIds(type) + a);
  r.cellSize = LatticeCellSize(r.frame, counts);
  // The cells cover the lattice box, which holds the counts' product of
  // cells' worth of volume: a lattice that cannot fit the limit is refused
  // before anything is grown.
  grid.requestedCells = 0;
  const double atLeast = double(counts[0]) * double(counts[1]) * double(counts[2]);
  if (atLeast * TetrahedraPerCell(type) > double(host.ReadInt(kMaxTetAmount))) {
    grid.ClearGeometry();
    constexpr double kMost = double(int64_t(1) << 56);  // times 12 tetrahedra still fits
    grid.requestedCells = int64_t(std::min(atLeast, kMost));
    r.status = LatticeBuildStatus::OverLimit;
    return r;
  }

  LatticeGrowth growth;
  growth.fragmentType = type;
  growth.cellSize = r.cellSize;
  growth.latticeBox = r.frame.latticeBox;
  const int noise = host.ReadInt(kNoiseScale);
  growth.jitter = noise > 0;
  if (growth.jitter) {
    growth.seed = unsigned(host.ReadInt(kFragmentSeed));
    const float f = type == 0 ? 0.3f : 0.2f;
    growth.amplitude = float(noise) * 0.01f * f * r.cellSize[r.cellSize.MinComponent()];
  }
  const Matrix3 gizmo = host.LatticeGizmo();
  if (objectBox.IsEmpty()) {
    r.status = LatticeBuildStatus::EmptyBox;
    return r;
  }

  if (typed) host.PushPrompt(kBuildLatticePrompt);
  growth.rotation = GizmoRotation(gizmo);
  LatticeCancel cancel;
  if (!r.fitted) cancel = [&host] { return host.EscPressed(); };
  const bool complete = GrowLattice(growth, grid, cancel);
  if (typed) host.PopPrompt();
  r.cancelled = !complete;
  return r;
}

}  // namespace

LatticeBuildResult BuildLattice(LatticeBuildHost& host, LatticeData& grid) {
  host.InitEscCheck();
  LatticeBuildResult r = BuildOnce(host, grid);
  if (!r.cancelled) return r;
  // A cancel keeps what the user set: no refitted rebuild replaces the counts
  // and the gizmos. The half-grown cells go; the grid stays empty until the
  // owner builds again.
  host.InitEscCheck();
  grid.ClearGeometry();
  return r;
}
