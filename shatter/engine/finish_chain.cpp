/*
 * Runs the finishing steps on a stage's mesh in a fixed order. FinishFirst glues and selects, then
 * saves a working copy that Refinish later starts from, so changed finishing settings need no
 * second glue. Both share the relax cache in the context.
 */
#include "shatter/engine/finish_chain.h"

#include "shatter/engine/inner_surface.h"
#include "shatter/engine/mesh_finish.h"

namespace {

void Optimize(Mesh& m, FinishContext& ctx) {
  if (OptimizeOutputMesh(m, ctx.transferNormals) == OptimizeResult::NoChannel && ctx.optimizeFailed)
    ctx.optimizeFailed();
}

}  // namespace

bool FinishFirst(Mesh& result, Mesh& work, const std::vector<Cluster*>& remove, const std::vector<Cluster*>& glue,
                 uint32_t level, const FinishSettings& s, FinishContext& ctx, const FinishHooks& hooks) {
  const bool glued = GlueClusterFaces(result, remove, glue, ctx.tets.size(), s.absErr);
  SelectInnerFaces(result);
  if (hooks.afterSelect) hooks.afterSelect(result);
  // Copied after the stage's own step but before tessellation, so Refinish never tessellates or
  // relaxes an already finished mesh.
  work = result;
  if (s.glue) {
    ctx.relax.validity = NEVER;
    TessellateInnerFaces(result, s.tension);
    RelaxInnerFaces(result, level, s.relax, ctx.tets, ctx.relax, ctx.t);
    ClearMeshFlags(result, kNormalsTransferred);
  }
  if (hooks.beforeMapping) hooks.beforeMapping(result);
  MapInnerFaces(result, s.mapping);
  if (hooks.afterMapping) hooks.afterMapping(result);
  if (s.glue && s.optimize) Optimize(result, ctx);
  return glued;
}

// Does not glue, select or call afterSelect, because the working copy already holds their results.
void Refinish(Mesh& result, const Mesh& work, uint32_t level, const FinishSettings& s, FinishContext& ctx,
              const FinishHooks& hooks) {
  result = work;
  if (s.glue) {
    if (TessellateInnerFaces(result, s.tension)) ctx.relax.validity = NEVER;
    RelaxInnerFaces(result, level, s.relax, ctx.tets, ctx.relax, ctx.t);
    if (s.optimize) Optimize(result, ctx);
  }
  if (hooks.beforeMapping) hooks.beforeMapping(result);
  MapInnerFaces(result, s.mapping);
  if (hooks.afterMapping) hooks.afterMapping(result);
}
