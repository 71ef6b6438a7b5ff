#pragma once
// The fixed finishing chain every stage that regroups tetrahedra applies to
// its result (the damage stage on its level, each clustering level on its
// own): glue, select the inner faces, keep the working copy, tessellate,
// relax, box-map and optimise. The first computation starts from the
// previous stage's mesh and the stage's clusters; refinishing starts again
// from the working copy when only finishing settings changed.
#include <functional>
#include <vector>

#include "host/geom/matrix3.h"
#include "host/mesh/mesh.h"
#include "shatter/engine/relax.h"
#include "shatter/engine/tetrahedron.h"

class Cluster;

struct FinishSettings {
  bool glue = false;     // mesh_glue (the first computation also wants no spinner held)
  bool optimize = false; // mesh_optimize
  float tension = 0;     // tesselate
  float relax = 0;       // mesh_relax
  float absErr = 0.01f;  // abs_err: the glue's weld distance
  Matrix3 mapping;       // InnerMappingMatrix of the mapping gizmo
};

// What the chain works with besides the mesh: the lattice's tetrahedra, the
// context's relax cache and the evaluation time, and two calls back into the
// stage: the normal transfer after an optimisation of a mesh that carried
// transferred normals, and the failure text of an optimisation without the
// face data channel.
struct FinishContext {
  const TetrahedronVector& tets;
  RelaxCache& relax;
  TimeValue t = 0;
  std::function<void(Mesh&)> transferNormals;
  std::function<void()> optimizeFailed;
};

// A stage's own steps inside the chain (each may be empty).
struct FinishHooks {
  std::function<void(Mesh&)> afterSelect;    // before the working copy is kept
  std::function<void(Mesh&)> beforeMapping;  // after relax (and, refinishing, the optimisation)
  std::function<void(Mesh&)> afterMapping;   // before the first computation's optimisation
};

// First computation on `result` (a copy of the previous stage's mesh): glue
// (`remove` deleted, `glue` glued), select the inner faces, the stage's own
// step, keep the working copy in `work`, then, with glue on, tessellate and
// relax by the clusters of `level` (the relax cache lapses first), box-map,
// and with glue on optimise. False when the glue found no face data
// channel; the chain still runs on the unchanged mesh.
bool FinishFirst(Mesh& result, Mesh& work, const std::vector<Cluster*>& remove, const std::vector<Cluster*>& glue,
                 uint32_t level, const FinishSettings& s, FinishContext& ctx, const FinishHooks& hooks = {});

// Refinishing: `result` = `work`; with glue on tessellate (a change lapses
// the relax cache), relax and, when asked, optimise; then box-map.
void Refinish(Mesh& result, const Mesh& work, uint32_t level, const FinishSettings& s, FinishContext& ctx,
              const FinishHooks& hooks = {});
