/*
 * Renders the scene at one moment into a picture: meshes and polylines are collected as items, a
 * camera is chosen, a Display pass is recorded, and its primitives join the overlay before the
 * final render. The order matters, because the default camera is fitted to the collected items and
 * the Display pass needs that camera. The items are collected anew on each call, so a camera query
 * and a later render each see the scene as it then is.
 */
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
        // A closed outline of 4 points gives 4 segments, the modulo joining point 3 back to point
        // 0; an open one gives 3. A single point has no segment and becomes a marker instead.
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

namespace {

// The scene as picture items: meshes shaded, shapes as lines.
struct SceneItems {
  // The items point into this vector, so it must not be resized or cleared after they are built,
  // and it has to live until the render is done.
  std::vector<SceneMesh> meshes;
  std::vector<SceneShape> shapes;
  std::vector<PictureItem> items;
};

void Collect(Interface& ip, TimeValue t, const PictureOptions& options, SceneItems& s) {
  s.meshes = CollectSceneMeshes(ip, t);
  s.shapes = CollectSceneShapes(ip, t);
  auto colour = [](INode* n) {
    const DWORD wire = n->GetWireColor();
    // Zero counts as no colour set, so a node with a pure black wire colour comes out light grey.
    return wire ? Color(COLORREF(wire)) : Color(0.7f, 0.7f, 0.7f);
  };
  for (const SceneMesh& sm : s.meshes) {
    PictureItem it;
    it.mesh = &sm.mesh;
    it.color = colour(sm.node);
    it.vertexColors = sm.node->GetCVertMode() != 0;
    it.texture = options.texture;
    it.textureFilter = options.textureFilter;
    it.time = t;
    s.items.push_back(std::move(it));
  }
  for (SceneShape& ss : s.shapes) {
    PictureItem it;
    it.color = colour(ss.node);
    // The polylines move into the item; the entry in s.shapes keeps only its node and name.
    it.lines = std::move(ss.shape.lines);
    s.items.push_back(std::move(it));
  }
}

// The default camera frames what the picture shows; a named view frames
// the whole scene (zoom extents) with it.
bool CameraFor(Interface& ip, TimeValue t, const std::vector<PictureItem>& items, const PictureOptions& o,
               const std::wstring& view, PictureCamera& cam, std::string* error) {
  // A camera given in the options wins over the view name, which is then not checked at all.
  if (o.camera) {
    cam = *o.camera;
    return true;
  }
  if (view.empty()) {
    cam = DefaultCamera(PictureExtents(items, o));
    return true;
  }
  Box3 box = kvhost::SceneExtents(ip, t);
  Box3 shown = PictureExtents(items, o);
  // The scene box may miss part of what is drawn, so the picture's own extents are merged in,
  // unless there are none.
  if (!shown.IsEmpty()) box += shown;
  if (NamedViewCamera(view, box, o.width, o.height, cam)) return true;
  if (error) *error = "unknown view \"" + kv::ToUTF8(view) + "\" (top, front, left or perspective)";
  return false;
}

}  // namespace

bool ScenePictureCamera(Interface& ip, TimeValue t, const std::wstring& view, const PictureOptions& options,
                        PictureCamera& camera, std::string* error) {
  SceneItems s;
  Collect(ip, t, options, s);
  return CameraFor(ip, t, s.items, options, view, camera, error);
}

bool RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options, Picture& picture,
                        const std::wstring& view, std::string* error) {
  SceneItems s;
  Collect(ip, t, options, s);
  // The camera and overlay are added to a copy, so the caller's options stay unchanged. Overlay
  // entries already in them are kept, with the recorded ones appended.
  PictureOptions o = options;
  PictureCamera cam;
  if (!CameraFor(ip, t, s.items, o, view, cam, error)) return false;
  // Fixing the camera here makes the final render use the same one as the Display pass, so the
  // overlay lines up with the shaded meshes.
  o.camera = cam;
  ViewExp vpt(cam, o.width, o.height, view.empty() ? L"perspective" : view);
  kvhost::DisplayScene(ip, t, vpt);
  AddOverlay(vpt.getGW()->Primitives(), o);
  picture = RenderPicture(s.items, o);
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
  // The file is written only if the render succeeded; otherwise error keeps the reason from
  // choosing the camera.
  return RenderScenePicture(ip, t, options, p, view, error) && WritePng(path, p, error);
}
