// The finishing chain as the stages of the modifier run it: its settings
// read at the evaluation time, the normal transfer with its prompt, and the
// optimisation's failure text.
#include "shatter/engine/inner_surface.h"
#include "shatter/engine/mesh_finish.h"
#include "shatter/engine/preserve_normals.h"
#include "shatter/modifier/kestrov_shatter.h"

namespace shatter {

namespace {

constexpr ParamID kRelax = 1062, kTessellate = 1065, kMapScale = 1069, kPreserveNormals = 1074, kOptimize = 1075,
                  kAbsErr = 1161;
constexpr int kOptimizeFailedMs = 10000;

}  // namespace

// Only tension, relax, map scale and the mapping gizmo narrow strValid. Glue, optimize and absErr
// go into the settings without limiting it, so a caller may pass any glue value when it wants just
// the interval.
FinishSettings KestrovShatter::ReadFinishSettings(TimeValue t, const ModContext& mc, Interval& strValid, bool glue) {
  FinishSettings s;
  Interval none = FOREVER;
  s.glue = glue;
  s.optimize = GetIntParam(kOptimize, t, none) != 0;
  s.absErr = GetFloatParam(kAbsErr, t, none);
  s.tension = GetFloatParam(kTessellate, t, strValid);
  s.relax = GetFloatParam(kRelax, t, strValid);
  const float mapScale = GetFloatParam(kMapScale, t, strValid);
  Matrix3 gizmo;
  if (Control* c = Gizmo(kRefMapping)) c->GetValue(t, &gizmo, strValid, CTRL_RELATIVE);
  s.mapping = InnerMappingMatrix(gizmo, mc.tm, mapScale);
  return s;
}

// The callbacks capture this modifier and `data` by pointer, so the context must not outlive
// either; Damage keeps it as a local of one evaluation. kPreserveNormals is read when the transfer
// is called, not here.
FinishContext KestrovShatter::MakeFinishContext(TimeValue t, ShatterModData& data) {
  FinishContext ctx{data.lattice.tetrahedra, data.relax, t, {}, {}};
  ShatterModData* d = &data;
  ctx.transferNormals = [this, t, d](Mesh& m) {
    Interval none = FOREVER;
    if (GetIntParam(kPreserveNormals, t, none)) PreserveNormals(t, m, d);
  };
  ctx.optimizeFailed = [] {
    if (Interface* ip = GetCOREInterface()) ip->DisplayTempPrompt(kOptimizeFailedText, kOptimizeFailedMs);
  };
  return ctx;
}

void KestrovShatter::PreserveNormals(TimeValue t, Mesh& mesh, ShatterModData* data) {
  // Normals are taken from inputMesh, so when that does not hold at t the mesh is left as it is
  // and no prompt appears.
  if (!data || !data->inputValidity.InInterval(t)) return;
  Interface* ip = GetCOREInterface();
  if (ip) ip->PushPrompt(kPreserveNormalsPrompt);
  ::PreserveNormals(mesh, data->inputMesh);
  if (ip) ip->PopPrompt();
}

// The flag keeps normals from being transferred twice. Returns false when the mesh still has no
// specified normals afterwards, for instance because the input had lapsed.
bool KestrovShatter::ApplyPreserveNormals(TimeValue t, Mesh& mesh, ShatterModData* data) {
  if (!mesh.GetFlag(kNormalsTransferred)) PreserveNormals(t, mesh, data);
  MeshNormalSpec* spec = mesh.GetSpecifiedNormals();
  if (!spec) return false;
  spec->SetParent(nullptr);
  return true;
}

}  // namespace shatter
