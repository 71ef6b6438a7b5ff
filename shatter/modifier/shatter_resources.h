#pragma once
// The module's dialog templates and bitmaps (shatter_dialogs.cpp); the
// string table and the published resource table are shatter_strings.h's.
#include <span>

#include "host/win/resources.h"

namespace shatter {

std::span<const KvDialogTemplate> ShatterDialogs();
std::span<const KvBitmapResource> ShatterBitmaps();

}  // namespace shatter
