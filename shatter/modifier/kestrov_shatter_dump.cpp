// The lattice dump: points placed by the lattice gizmo (without its rotation,
// which the lattice already carries) and brought into the object's space;
// the cluster of every output face.
#include <algorithm>
#include <fstream>

#include "shatter/damage/cluster_output.h"
#include "shatter/engine/lattice_dump.h"
#include "shatter/engine/lattice_fit.h"
#include "shatter/modifier/kestrov_shatter.h"

namespace shatter {

void* KestrovShatter::GetInterface(ULONG id) {
  if (id == kShatterLatticeDumpID) return static_cast<IShatterLatticeDump*>(this);
  return Modifier::GetInterface(id);
}

bool KestrovShatter::WriteLattice(ModContext* mc, const char* tablePath, const char* objPath) {
  ShatterModData* d = ShatterDataOf(mc);
  if (!d || d->lattice.points.empty() || !tablePath || !objPath) return false;
  const TimeValue t = GetCOREInterface() ? GetCOREInterface()->GetTime() : 0;
  Matrix3 place = LatticeGizmoDrawMatrix(GizmoValue(kRefLattice, t));
  if (mc->tm) place = place * Inverse(*mc->tm);
  // Placed copies of the points; cells and hull as they are.
  LatticeData placed;
  placed.fragmentType = d->lattice.fragmentType;
  placed.cells = d->lattice.cells;
  placed.boundaryFaces = d->lattice.boundaryFaces;
  placed.points.reserve(d->lattice.points.size());
  for (const LatticeVertex& p : d->lattice.points) placed.points.emplace_back(p.index, p.latticePos * place);
  std::ofstream table(tablePath), obj(objPath);
  if (!table || !obj) return false;
  WriteLatticeTable(placed, table);
  WriteLatticeObj(placed, obj);
  return bool(table) && bool(obj);
}

int KestrovShatter::FaceClusters(ModContext* mc, int* out, int count) {
  ShatterModData* d = ShatterDataOf(mc);
  if (!d || d->outputMesh != &d->clusters.resultMesh) return -1;
  const std::vector<int32_t> clusters = ::FaceClusters(d->clusters.resultMesh, uint32_t(d->clusters.levelMask),
                                                       d->clusters.root, d->lattice.tetrahedra);
  if (out && int(clusters.size()) <= count) std::copy(clusters.begin(), clusters.end(), out);
  return int(clusters.size());
}

}  // namespace shatter
