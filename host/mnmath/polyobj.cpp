/*
 * Carries a polygon mesh through conversion, copying, bounding and scene files, with the mesh
 * member as the one state its methods share. Triangle output, be it a converted object, a render
 * mesh or the saved chunk, comes from OutToTri, and triangles turn back into polygons through
 * SetFromTri followed by MakePolyMesh, in that order. Copies that stand in for the source object
 * also take over its channel validities.
 */
#include "host/mnmath/polyobj.h"

#include "host/core/inode.h"
#include "host/mesh/mesh_storage.h"
#include "host/mesh/triobject.h"

namespace {
constexpr USHORT kMeshChunk = 0x3101;

// Validity is read at time 0 for each channel, whatever time the caller is working at.
void CopyValidity(Object* from, Object* to) {
  for (int c = 0; c < NUM_OBJ_CHANS; ++c) to->SetChannelValidity(c, from->ChannelValidity(0, c));
}

}  // namespace

BaseInterface* PolyObject::GetInterface(Interface_ID id) {
  if (BaseInterface* i = mm.GetInterface(id)) return i;
  return GeomObject::GetInterface(id);
}

int PolyObject::CanConvertToType(Class_ID t) {
  return t == polyObjectClassID || t == triObjectClassID || t == defObjectClassID || t == mapObjectClassID ? 1 : 0;
}

Object* PolyObject::ConvertToType(TimeValue, Class_ID obtype) {
  // For these types the object itself comes back, so a caller must compare the result with its
  // source before treating it as a new object.
  if (obtype == polyObjectClassID || obtype == defObjectClassID || obtype == mapObjectClassID) return this;
  if (obtype != triObjectClassID) return nullptr;
  TriObject* tri = CreateNewTriObject();
  mm.OutToTri(tri->GetMesh());
  CopyValidity(this, tri);
  tri->UnlockObject();
  return tri;
}

ReferenceTarget* PolyObject::Clone(RemapDir& remap) {
  auto* copy = new PolyObject();
  copy->mm = mm;
  BaseClone(this, copy, remap);
  return copy;
}

Object* PolyObject::MakeShallowCopy(ChannelMask) {
  auto* p = new PolyObject();
  p->mm = mm;
  CopyValidity(this, p);
  return p;
}

void PolyObject::ShallowCopy(Object* fromOb, ChannelMask) {
  if (fromOb && fromOb->ClassID() == polyObjectClassID) mm = static_cast<PolyObject*>(fromOb)->mm;
}

Mesh* PolyObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
  auto* m = new Mesh();
  mm.OutToTri(*m);
  needDelete = TRUE;
  return m;
}

void PolyObject::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL useSel) {
  box.Init();
  for (int v = 0; v < mm.VNum(); ++v) {
    // Dead vertices keep their place in the array, so their stale positions have to be skipped or
    // they would stretch the box.
    if (mm.V(v)->GetFlag(MN_DEAD) || (useSel && !mm.V(v)->GetFlag(MN_SEL))) continue;
    box += tm ? mm.P(v) * *tm : mm.P(v);
  }
}

void PolyObject::GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) { GetDeformBBox(t, box); }

void PolyObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp*, Box3& box) {
  if (!inode) {
    GetDeformBBox(t, box);
    return;
  }
  // Each vertex is transformed before it enters the box, which fits tighter than transforming the
  // corners of the local box.
  Matrix3 tm = inode->GetObjectTM(t);
  GetDeformBBox(t, box, &tm);
}

void PolyObject::SetPoint(int i, const Point3& p) {
  if (i >= 0 && i < mm.VNum()) mm.P(i) = p;
}

IOResult PolyObject::Save(ISave* isave) {
  Mesh tris;
  mm.OutToTri(tris);
  isave->BeginChunk(kMeshChunk);
  IOResult r = SaveMesh(*isave, tris);
  isave->EndChunk();
  return r;
}

// A chunk with another id is closed unread, and running out of chunks (IO_END) is the normal way
// out of the loop.
IOResult PolyObject::Load(ILoad* iload) {
  IOResult r;
  while ((r = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == kMeshChunk) {
      Mesh tris;
      if (LoadMesh(*iload, tris) != IO_OK) return IO_ERROR;
      mm.SetFromTri(tris);
      mm.MakePolyMesh();
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return r == IO_END ? IO_OK : IO_ERROR;
}

PolyObject* CreateEditablePolyObject() { return new PolyObject(); }

PolyObject* PolyObjectFromTri(TriObject* tri) {
  auto* p = new PolyObject();
  if (!tri) return p;
  p->mm.SetFromTri(tri->GetMesh());
  p->mm.MakePolyMesh();
  CopyValidity(tri, p);
  p->UnlockObject();
  return p;
}
