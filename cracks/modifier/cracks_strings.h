#pragma once
// The string table of the cracks modifier and its loader. Every lookup
// shares one buffer of 512 characters, which the next lookup overwrites:
// callers use or copy the text at once. Main thread only.
#include "host/util/strings.h"
#include "host/win/resources.h"

namespace cracks {

enum StringId : UINT {
  IDS_LIBDESCRIPTION = 1,
  IDS_CATEGORY = 2,
  IDS_CLASS_NAME = 3,
  IDS_PARAMETERS = 4,
  IDS_RADIUS = 5,
  IDS_PROBABILITY = 6,
  IDS_THRESHOLD = 7,
  IDS_SEED = 8,
  IDS_CENTER = 9,
  IDS_DEMOLITION_RADIUS = 10,
  IDS_STACK_SELECTION = 12,  // absent from the table: the parameter has no display name
  IDS_VERTEX = 14,
  IDS_EDGE = 15,
  IDS_POLYGON = 16,
  IDS_OPPOSITE = 18,
  IDS_FILTER_ANGLE = 19,
  IDS_WELD = 20,
  IDS_WELD_THRESHOLD = 21,  // absent, as IDS_STACK_SELECTION
  IDS_USE_THRESHOLD = 22,
  IDS_USE_FACE_AREA = 23,
  IDS_FACE_AREA = 24,
  IDS_FRAME = 25,
  IDS_DETACH_BY_ELEMENT = 26,
  IDS_HIDE_EDGES = 27,
  IDS_ABOUT = 103,
};

// The module instance the loader reads from (stored by the DLL entry).
void SetModuleInstance(HINSTANCE h);
HINSTANCE ModuleInstance();

// The text of string id, or null when the module handle is unset or the
// table has no such string.
const MCHAR* GetString(UINT id);
// The same, with an empty text in place of null (for names the host must
// always be given).
const MCHAR* GetText(UINT id);

// The module's resource table: strings and the rollout templates (also
// published to the host, which binds the module handle to it).
const KvResourceTable* CracksResources();

}  // namespace cracks
