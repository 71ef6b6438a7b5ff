#pragma once
// A picture of the scene: every visible geometric node drawn shaded in its
// wire colour, with what the objects' and the edited modifier's Display
// drew (gizmos, icons, markers) over it in their colours; from the default
// camera (or the one given), or from a named view framing the scene
// ("top", "front", "left", "perspective").
#include <string>

#include "host/core/interface.h"
#include "host/gfx/picture.h"

// False (picture untouched, error set) for an unknown view name.
bool RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options, Picture& picture,
                        const std::wstring& view = L"", std::string* error = nullptr);
Picture RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options);
// The camera a picture of the scene takes for a view (empty: the default
// camera framing what the picture shows) at the options' size.
bool ScenePictureCamera(Interface& ip, TimeValue t, const std::wstring& view, const PictureOptions& options,
                        PictureCamera& camera, std::string* error = nullptr);
bool WriteScenePicture(Interface& ip, const std::string& path, TimeValue t, const PictureOptions& options,
                       std::string* error = nullptr, const std::wstring& view = L"");
