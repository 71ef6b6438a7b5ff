#include "host/kvhost/scene_picture.h"

#include "host/core/inode.h"
#include "host/kvhost/scene_mesh.h"

Picture RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options) {
  std::vector<SceneMesh> meshes = CollectSceneMeshes(ip, t);
  std::vector<PictureItem> items;
  for (const SceneMesh& sm : meshes) {
    const DWORD wire = sm.node->GetWireColor();
    items.push_back({&sm.mesh, Matrix3(), wire ? Color(COLORREF(wire)) : Color(0.7f, 0.7f, 0.7f)});
  }
  return RenderPicture(items, options);
}

bool WriteScenePicture(Interface& ip, const std::string& path, TimeValue t, const PictureOptions& options,
                       std::string* error) {
  return WritePng(path, RenderScenePicture(ip, t, options), error);
}
