/*
 * Wraps one Mesh as a pipeline object, forwarding interfaces, copies, bounds, points and chunked
 * storage to it. Conversions other than to a PolyObject hand back the same object, and both Clone
 * and MakeShallowCopy duplicate the whole mesh, whatever channels are asked for. Moving a point
 * through SetPoint also invalidates the mesh's geometry cache.
 */
#include "host/mesh/triobject.h"

#include "host/core/inode.h"
#include "host/mesh/mesh_storage.h"
#include "host/mnmath/polyobj.h"

namespace {
constexpr USHORT kMeshChunk = 0x3001;
}

BaseInterface* TriObject::GetInterface(Interface_ID id) {
  if (BaseInterface* i = mesh.GetInterface(id)) return i;
  return GeomObject::GetInterface(id);
}

int TriObject::CanConvertToType(Class_ID t) {
  return t == triObjectClassID || t == defObjectClassID || t == mapObjectClassID || t == polyObjectClassID ? 1 : 0;
}

Object* TriObject::ConvertToType(TimeValue, Class_ID obtype) {
  // Must come before the general test, which also accepts this class but would answer with this
  // object. A caller may thus get a new object, this one, or null.
  if (obtype == polyObjectClassID) return PolyObjectFromTri(this);
  return CanConvertToType(obtype) ? this : nullptr;
}

ReferenceTarget* TriObject::Clone(RemapDir& remap) {
  auto* copy = new TriObject();
  copy->mesh = mesh;
  BaseClone(this, copy, remap);
  return copy;
}

Object* TriObject::MakeShallowCopy(ChannelMask) {
  auto* t = new TriObject();
  t->mesh = mesh;
  for (int c = 0; c < NUM_OBJ_CHANS; ++c) t->SetChannelValidity(c, ChannelValidity(0, c));
  return t;
}

void TriObject::ShallowCopy(Object* fromOb, ChannelMask) {
  if (fromOb && fromOb->ClassID() == triObjectClassID) mesh = static_cast<TriObject*>(fromOb)->mesh;
}

Mesh* TriObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
  needDelete = FALSE;
  return &mesh;
}

void TriObject::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL useSel) {
  box.Init();
  // With tm, vertices are transformed one by one, so the box fits the moved points; if none
  // qualifies, it stays as Init left it.
  for (int v = 0; v < mesh.getNumVerts(); ++v)
    if (!useSel || mesh.vertSel[v]) box += tm ? mesh.verts[size_t(v)] * *tm : mesh.verts[size_t(v)];
}

void TriObject::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box = mesh.getBoundingBox(); }

void TriObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp*, Box3& box) {
  if (!inode) {
    box = mesh.getBoundingBox();
    return;
  }
  Matrix3 tm = inode->GetObjectTM(t);
  box = mesh.getBoundingBox(&tm);
}

void TriObject::SetPoint(int i, const Point3& p) {
  if (i < 0 || i >= mesh.getNumVerts()) return;
  mesh.verts[size_t(i)] = p;
  mesh.InvalidateGeomCache();
}

IOResult TriObject::Save(ISave* isave) {
  isave->BeginChunk(kMeshChunk);
  IOResult r = SaveMesh(*isave, mesh);
  // Runs even when SaveMesh failed, so that begin and end stay paired.
  isave->EndChunk();
  return r;
}

IOResult TriObject::Load(ILoad* iload) {
  IOResult r;
  while ((r = iload->OpenChunk()) == IO_OK) {
    // Chunks with other ids are passed over by the CloseChunk below.
    if (iload->CurChunkID() == kMeshChunk && LoadMesh(*iload, mesh) != IO_OK) return IO_ERROR;
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return r == IO_END ? IO_OK : IO_ERROR;
}

TriObject* CreateNewTriObject() { return new TriObject(); }
