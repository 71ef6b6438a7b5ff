#pragma once
// A picture of the scene: every visible geometric node drawn in its wire
// colour from the default camera (or the one given).
#include <string>

#include "host/core/interface.h"
#include "host/gfx/picture.h"

Picture RenderScenePicture(Interface& ip, TimeValue t, const PictureOptions& options);
bool WriteScenePicture(Interface& ip, const std::string& path, TimeValue t, const PictureOptions& options,
                       std::string* error = nullptr);
