#include "host/mesh/triobject.h"

#include "host/core/inode.h"
#if __has_include("host/mesh/mesh_storage.h")
#include "host/mesh/mesh_storage.h"
#define KV_HAVE_MESH_STORAGE 1
#endif

TriObject* CreateNewTriObject() { return new TriObject(); }

Object* TriObject::MakeShallowCopy(ChannelMask) {
  auto* t = new TriObject();
  t->mesh = mesh;
  for (int c = 0; c < NUM_OBJ_CHANS; ++c) t->SetChannelValidity(c, ChannelValidity(0, c));
  return t;
}

void TriObject::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL) { box = mesh.getBoundingBox(tm); }

void TriObject::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
  Matrix3 tm = node ? node->GetObjectTM(t) : Matrix3();
  box = mesh.getBoundingBox(&tm);
}

Mesh* TriObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
  needDelete = FALSE;
  return &mesh;
}

ReferenceTarget* TriObject::Clone(RemapDir& remap) {
  auto* t = new TriObject();
  t->mesh = mesh;
  BaseClone(this, t, remap);
  return t;
}

namespace {
enum : USHORT { CHUNK_MESH = 0x3001 };
}

IOResult TriObject::Save(ISave* isave) {
#ifdef KV_HAVE_MESH_STORAGE
  isave->BeginChunk(CHUNK_MESH);
  IOResult r = SaveMesh(*isave, mesh);
  isave->EndChunk();
  return r;
#else
  (void)isave;
  return IO_OK;
#endif
}

IOResult TriObject::Load(ILoad* iload) {
#ifdef KV_HAVE_MESH_STORAGE
  IOResult r;
  while ((r = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == CHUNK_MESH && LoadMesh(*iload, mesh) != IO_OK) return IO_ERROR;
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return r == IO_END ? IO_OK : IO_ERROR;
#else
  (void)iload;
  return IO_OK;
#endif
}
