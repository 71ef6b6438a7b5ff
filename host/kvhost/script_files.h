#pragma once
// The listener's mesh files: importFile "a.obj" makes one mesh node per
// OBJ group (named after the group, made unique); exportFile "b.obj"
// writes every geometry node (or, with selectedOnly:true, the selected
// ones) as one group each, vertices in world space at the given time.
// writePicture "c.png" draws the scene as a viewport picture (PNG), with
// the optional keywords width:, height:, explode: (fraction by which
// elements are pushed apart from the scene's centre) and view: (#top,
// #front, #left or #perspective, framing the scene).
// All return true, or throw ScriptError with the reason; a failed import
// creates no node.
#include <string>

#include "host/gfx/picture.h"
#include "host/kvhost/script_interp.h"

namespace kvhost::script {

FPValue ImportMeshFile(const std::string& path);
FPValue ExportMeshFile(const std::string& path, bool selectedOnly, TimeValue t);
FPValue WritePictureFile(const std::string& path, const PictureOptions& options, TimeValue t,
                         const std::wstring& view = L"");

}  // namespace kvhost::script
