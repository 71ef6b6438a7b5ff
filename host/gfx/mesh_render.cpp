// The mesh's viewport calls, through the graphics window.
#include "host/gfx/graphics_window.h"
#include "host/mesh/mesh.h"

void Mesh::render(GraphicsWindow* gw, Material* ma, RECT*, int, int) {
  if (!gw) return;
  if (ma) gw->setMaterial(*ma);
  gw->RenderMesh(*this);
}

BOOL Mesh::select(GraphicsWindow* gw, Material*, HitRegion* hr, int abortOnHit, int) {
  if (!gw) return FALSE;
  if (hr) gw->setHitRegion(hr);
  // The window's hit code is cleared so that the result speaks for this mesh alone; an earlier hit
  // is put back at the end, so the window keeps it.
  bool before = gw->checkHitCode();
  gw->setHitCode(FALSE);
  gw->SelectMesh(*this, abortOnHit);
  bool hit = gw->checkHitCode();
  if (before) gw->setHitCode(TRUE);
  return hit ? TRUE : FALSE;
}
