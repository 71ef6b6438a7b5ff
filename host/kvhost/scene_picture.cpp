#include "host/kvhost/scene_picture.h"

#include "host/core/inode.h"
#include "host/gfx/viewexp.h"
#include "host/kvhost/scene_mesh.h"
#include "host/kvhost/scene_view.h"
#include "host/util/strings.h"

namespace {

// The primitives a Display pass recorded, as the picture's overlay.
void AddOverlay(const std::vector<GraphicsWindow::Primitive>& prims, PictureOptions& o) {
  for (const GraphicsWindow::Primitive& p : prims) {
    switch (p.kind) {
      case GraphicsWindow::Primitive::Polyline:
      case GraphicsWindow::Primitive::Polygon: {
        size_t n = p.pts.size();
        size_t segs = n < 2 ? 0 : p.closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) o.overlayLines.push_back({p.pts[i], p.pts[(i + 1) % n], p.color});
        if (n == 1) o.overlayMarkers.push_back({p.pts[0], POINT_MRKR, p.color});
        break;
      }
      case GraphicsWindow::Primitive::Marker: o.overlayMarkers.push_back({p.pts[0], p.marker, p.color}); break;
      case GraphicsWindow::Primitive::MeshRender:
        // A mesh drawn shaded is in the picture already; a wireframe one is drawn by its edges.
        if (p.limits & GW_WIREFRAME)
          for (size_t i = 0; i + 1 < p.pts.size(); i += 2) o.overlayLines.push_back({p.pts[i], p.pts[i + 1], p.color});
        break;
      default: break;
    }
  }
}

}  // namespace

bool RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options, Picture& picture,
                        const std::wstring& view, std::string* error) {
  std::vector<SceneMesh> meshes = CollectSceneMeshes(ip, t);
  std::vector<PictureItem> items;
  for (const SceneMesh& sm : meshes) {
    const DWORD wire = sm.node->GetWireColor();
    items.push_back({&sm.mesh, Matrix3(), wire ? Color(COLORREF(wire)) : Color(0.7f, 0.7f, 0.7f)});
  }
  PictureOptions o = options;
  if (!o.camera) {
    if (view.empty()) {
      o.camera = DefaultCamera(PictureExtents(items, o));
    } else {
      Box3 box = kvhost::SceneExtents(ip, t);
      Box3 shown = PictureExtents(items, o);
      if (!shown.IsEmpty()) box += shown;
      PictureCamera cam;
      if (!NamedViewCamera(view, box, o.width, o.height, cam)) {
        if (error) *error = "unknown view \"" + kv::ToUTF8(view) + "\" (top, front, left or perspective)";
        return false;
      }
      o.camera = cam;
    }
  }
  ViewExp vpt(*o.camera, o.width, o.height, view.empty() ? L"perspective" : view);
  kvhost::DisplayScene(ip, t, vpt);
  AddOverlay(vpt.getGW()->Primitives(), o);
  picture = RenderPicture(items, o);
  return true;
}

Picture RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options) {
  Picture p;
  RenderScenePicture(ip, t, options, p);
  return p;
}

bool WriteScenePicture(Interface& ip, const std::string& path, TimeValue t, const PictureOptions& options,
                       std::string* error, const std::wstring& view) {
  Picture p;
  return RenderScenePicture(ip, t, options, p, view, error) && WritePng(path, p, error);
}
