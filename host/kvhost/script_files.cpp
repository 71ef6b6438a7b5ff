/*
 * Runs the scene's mesh import, mesh export and picture writing for scripts, turning a false
 * result into a thrown ScriptError that carries the reason.
 */
#include "host/kvhost/script_files.h"

#include "host/core/interface.h"
#include "host/kvhost/scene_mesh.h"
#include "host/kvhost/scene_picture.h"

namespace kvhost::script {

FPValue ImportMeshFile(const std::string& path) {
  std::string error;
  if (!ImportSceneObj(*GetCOREInterface(), path, nullptr, &error))
    throw ScriptError{L"importFile: " + kv::FromUTF8(error), 0};
  return FPValue::Bool(true);
}

FPValue ExportMeshFile(const std::string& path, bool selectedOnly, TimeValue t) {
  std::string error;
  if (!ExportSceneObj(*GetCOREInterface(), path, t, &error, selectedOnly))
    throw ScriptError{L"exportFile: " + kv::FromUTF8(error), 0};
  return FPValue::Bool(true);
}

FPValue WritePictureFile(const std::string& path, const PictureOptions& options, TimeValue t, const std::wstring& view) {
  std::string error;
  if (!WriteScenePicture(*GetCOREInterface(), path, t, options, &error, view))
    throw ScriptError{L"writePicture: " + kv::FromUTF8(error), 0};
  return FPValue::Bool(true);
}

}  // namespace kvhost::script
