/*
 * Serves evaluation, bounding boxes, rendering and conversion from one cached mesh, which they
 * bring up to date through UpdateMesh before reading it. A change message from the parameter block
 * only empties ivalid, so the rebuild waits until a caller next asks for the mesh. GetRenderMesh
 * lends out the cached mesh itself, while conversion to another class hands over a new object.
 */
#include "host/core/simpobj.h"

#include "host/core/inode.h"
#include "host/mesh/triobject.h"
#include "host/mnmath/polyobj.h"
#include "host/paramblk2/plcb.h"

// The flag stays set until EndEditParams clears it.
SimpleObject2::SimpleObject2() { SetAFlag(A_OBJ_CREATING); }

void SimpleObject2::UpdateMesh(TimeValue t) {
  if (ivalid.InInterval(t)) return;
  BuildMesh(t);
  // A BuildMesh that leaves the validity empty still counts as built for t.
  if (!ivalid.InInterval(t)) ivalid.SetInstant(t);
}

ObjectState SimpleObject2::Eval(TimeValue t) {
  // An override of ObjectValidity may empty ivalid here, and the UpdateMesh below then rebuilds.
  // With this class's own version that second call returns at once.
  ObjectValidity(t);
  UpdateMesh(t);
  return ObjectState(this);
}

Interval SimpleObject2::ObjectValidity(TimeValue t) {
  UpdateMesh(t);
  return ivalid;
}

BOOL SimpleObject2::IsSubClassOf(Class_ID c) { return c == ClassID() ? TRUE : FALSE; }

int SimpleObject2::CanConvertToType(Class_ID obtype) {
  return obtype == triObjectClassID || obtype == defObjectClassID || obtype == mapObjectClassID ||
         obtype == polyObjectClassID || obtype == ClassID();
}

Object* SimpleObject2::ConvertToType(TimeValue t, Class_ID obtype) {
  if (obtype == ClassID()) return this;
  if (obtype == polyObjectClassID) {
    auto* tri = static_cast<TriObject*>(ConvertToType(t, triObjectClassID));
    PolyObject* poly = PolyObjectFromTri(tri);
    // Deletes the intermediate TriObject unless something has come to refer to it.
    tri->MaybeAutoDelete();
    return poly;
  }
  if (obtype != triObjectClassID && obtype != defObjectClassID && obtype != mapObjectClassID) return nullptr;
  UpdateMesh(t);
  TriObject* tri = CreateNewTriObject();
  tri->mesh = mesh;
  // All channels share one interval because BuildMesh makes the mesh as a whole.
  for (int c = 0; c < NUM_OBJ_CHANS; ++c) tri->SetChannelValidity(c, ivalid);
  tri->UnlockObject();
  return tri;
}

void SimpleObject2::GetCollapseTypes(Tab<Class_ID>& clist, Tab<MSTR*>&) { clist.Append(triObjectClassID); }

void SimpleObject2::GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm, BOOL) {
  UpdateMesh(t);
  box = mesh.getBoundingBox(tm);
}

void SimpleObject2::GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) {
  UpdateMesh(t);
  box = mesh.getBoundingBox();
}

void SimpleObject2::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
  UpdateMesh(t);
  Matrix3 tm = node ? node->GetObjectTM(t) : Matrix3();
  box = mesh.getBoundingBox(&tm);
}

Mesh* SimpleObject2::GetRenderMesh(TimeValue t, INode*, View&, BOOL& needDelete) {
  UpdateMesh(t);
  // The mesh stays owned by this object, so the caller must not delete it.
  needDelete = FALSE;
  return &mesh;
}

RefResult SimpleObject2::NotifyRefChanged(const Interval&, RefTargetHandle hTarget, PartID&, RefMessage message, BOOL) {
  if (message == REFMSG_CHANGE && hTarget == pblock2) {
    // Emptied before the message travels on, so a dependent that evaluates in response gets a
    // rebuilt mesh.
    ivalid.SetEmpty();
    InvalidateUI();
  }
  return REF_SUCCEED;
}

void SimpleObject2::BeginEditParams(IObjParam*, ULONG, Animatable*) {}

void SimpleObject2::EndEditParams(IObjParam*, ULONG, Animatable*) { ClearAFlag(A_OBJ_CREATING); }

bool SimpleObject2::AcceptsReference(int which, RefTargetHandle t) {
  // Asked first because the cast below would refuse an older kind of block. Past this test a null
  // t fails the cast too.
  if (which == 0 && ParamBlock2PLCB::AwaitsOlderBlock(this, which, t)) return true;
  return which == 0 && dynamic_cast<IParamBlock2*>(t) && GeomObject::AcceptsReference(which, t);
}
