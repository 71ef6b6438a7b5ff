#pragma once
// The bomb's string table and its loader. Texts are loaded by id from the
// module's resources into one shared buffer of 512 characters; the next
// call overwrites it, so callers copy or use the text at once. Main thread
// only.
#include "host/util/strings.h"
#include "host/win/resources.h"

namespace bomb {

enum StringId : UINT {
  IDS_LIBDESCRIPTION = 1,
  IDS_CATEGORY = 2,
  IDS_CLASS_NAME = 3,
  IDS_INTERNAL_NAME = 5,  // also the default node name
  IDS_PARAMETERS = 6,
  IDS_ICON_SIZE = 7,
  IDS_RANGE = 8,
  IDS_TYPE = 9,
  IDS_SPHERICAL = 10,
  IDS_PLANAR = 11,
  IDS_CYLINDRICAL = 12,
  IDS_ANGLE = 13,
  IDS_SHOW_ICON = 14,
  IDS_SHOW_RANGE = 15,
  IDS_CONSTANT_SCREEN_SIZE = 16,
  IDS_FRAME = 17,
  IDS_STRENGTH = 18,
  IDS_CHAOS = 19,
  IDS_SPIN = 20,
  IDS_SHOCKWAVE = 21,
  IDS_RANGE_TYPE = 22,
};

// The module instance the loader reads from (stored by the DLL entry).
void SetModuleInstance(HINSTANCE h);
HINSTANCE ModuleInstance();

// The text of string id, or null when the module is unset or the table
// has no such string.
const MCHAR* GetString(UINT id);
// The same, with an empty text for null (for names the host must get).
const MCHAR* GetText(UINT id);

// The module's own resources (also published to the host).
const KvResourceTable* BombResources();

}  // namespace bomb
