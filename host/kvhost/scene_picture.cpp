#include "host/kvhost/scene_picture.h"

#include "host/core/inode.h"
#include "host/kvhost/scene_mesh.h"

Picture RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options) {
  std::vector<SceneMesh> meshes = CollectSceneMeshes(ip, t);
  std::vector<SceneShape> shapes = CollectSceneShapes(ip, t);
  std::vector<PictureItem> items;
  auto colour = [](INode* n) {
    const DWORD wire = n->GetWireColor();
    return wire ? Color(COLORREF(wire)) : Color(0.7f, 0.7f, 0.7f);
  };
  for (const SceneMesh& sm : meshes) {
    PictureItem it;
    it.mesh = &sm.mesh;
    it.color = colour(sm.node);
    it.texture = options.texture;
    it.textureFilter = options.textureFilter;
    it.time = t;
    items.push_back(std::move(it));
  }
  for (SceneShape& ss : shapes) {
    PictureItem it;
    it.color = colour(ss.node);
    it.lines = std::move(ss.shape.lines);
    items.push_back(std::move(it));
  }
  return RenderPicture(items, options);
}

bool WriteScenePicture(Interface& ip, const std::string& path, TimeValue t, const PictureOptions& options,
                       std::string* error) {
  return WritePng(path, RenderScenePicture(ip, t, options), error);
}
