// ModifyObject of the cracks modifier: the input as a polygon mesh, the
// context's face cache, the engine's work, and the result passed on as a
// triangle mesh selected at the stack selection level.
#include "cracks/engine/crack_mesh.h"
#include "cracks/engine/cracks_data.h"
#include "cracks/modifier/cracks_pblock.h"
#include "cracks/modifier/kv_cracks_mod.h"
#include "host/mesh/triobject.h"
#include "host/mnmath/polyobj.h"

namespace cracks {

namespace {

// The channels whose validity the result and the cache follow.
constexpr int kChannels[] = {GEOM_CHAN_NUM,   TOPO_CHAN_NUM,        TEXMAP_CHAN_NUM,
                             SELECT_CHAN_NUM, SUBSEL_TYPE_CHAN_NUM, VERT_COLOR_CHAN_NUM};

// Starts at FOREVER and intersects, so the channel that changes soonest decides.
Interval ChannelsValidity(Object* obj, TimeValue t) {
  Interval valid = FOREVER;
  for (int c : kChannels) valid &= obj->ChannelValidity(t, c);
  return valid;
}

// Selection level and display flags of the output mesh by stackSelection.
void SetSelectionLevel(Mesh& mesh, int stackSelection) {
  // SetDispFlag adds bits, so without this reset the flags of a previous level would stay on.
  mesh.dispFlags = 0;
  switch (stackSelection) {
    case 1:
      mesh.selLevel = MESH_VERTEX;
      mesh.SetDispFlag(DISP_VERTTICKS | DISP_SELVERTS);
      break;
    case 2:
      mesh.selLevel = MESH_EDGE;
      mesh.SetDispFlag(DISP_SELEDGES);
      break;
    case 3:
      mesh.selLevel = MESH_FACE;
      mesh.SetDispFlag(DISP_SELFACES);
      break;
    default: mesh.selLevel = MESH_OBJECT; break;
  }
}

// The context owns its local data. Data of another type is deleted and replaced, and deleting null
// is harmless on the first run.
kvCracksData* ContextData(ModContext& mc) {
  if (auto* data = dynamic_cast<kvCracksData*>(mc.localData)) return data;
  delete mc.localData;
  auto* data = new kvCracksData();
  mc.localData = data;
  return data;
}

}  // namespace

void kvCracks_mod::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode*) {
  Object* input = os ? os->obj : nullptr;
  if (!input || !pblock || !input->CanConvertToType(polyObjectClassID)) return;

  Interval valid = FOREVER;
  Matrix3 centreValue;
  // Read for its interval alone, because GetGizmoTM discards the one it gets. The settings and the
  // input's channels then narrow valid further.
  if (center) center->GetValue(t, &centreValue, valid, CTRL_RELATIVE);
  int stackSelection = 3;
  const CrackSettings settings = ReadSettings(pblock, t, valid, stackSelection);
  valid &= ChannelsValidity(input, t);
  // No node is passed, so the gizmo stays in the object space of the mesh.
  const Matrix3 gizmo = GetGizmoTM(t, nullptr, &mc);

  auto* poly = dynamic_cast<PolyObject*>(input);
  if (!poly) poly = dynamic_cast<PolyObject*>(input->ConvertToType(t, polyObjectClassID));
  if (!poly) return;
  // A triangle input receives the result itself and poly is a temporary. A polygon input is worked
  // on directly and tri is new. For another kind of input both are new.
  auto* tri = dynamic_cast<TriObject*>(input);
  if (!tri) {
    Object* converted = poly->ConvertToType(t, triObjectClassID);
    tri = dynamic_cast<TriObject*>(converted);
    if (!tri && converted && converted != poly) converted->DeleteThis();
  }
  if (!tri) {
    if (poly != input) poly->DeleteThis();
    return;
  }

  MNMesh& mesh = poly->GetMesh();
  kvCracksData* data = ContextData(mc);
  // An interval can still cover t although the mesh is a different one, so the counts are compared
  // as well.
  if (data->validity.InInterval(t) && !data->CountsMatch(mesh)) data->validity = NEVER;
  if (!data->validity.InInterval(t)) {
    data->Rebuild(mesh);
    // The cache depends on the input's channels but not on the settings, so changing a parameter
    // can reuse it. It must be built before CrackMesh alters the mesh.
    data->validity = ChannelsValidity(input, t);
  }

  CrackMesh(mesh, *data, settings, gizmo);

  Mesh out;
  mesh.OutToTri(out);
  tri->GetMesh() = std::move(out);
  SetSelectionLevel(tri->GetMesh(), stackSelection);
  for (int c : kChannels) tri->SetChannelValidity(c, valid);
  if (tri != input) {
    os->obj = tri;
    tri->UnlockObject();
  }
  tri->GetMesh().InvalidateTopologyCache();
  tri->GetMesh().InvalidateGeomCache();
  // A temporary poly can go only now, as mesh refers into it.
  if (poly != input) poly->DeleteThis();
}

}  // namespace cracks
