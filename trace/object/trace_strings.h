#pragma once
// The trace object's string table and its loader. Texts are loaded by id
// from the module's resources into one shared buffer of 512 characters;
// the next call overwrites it, so callers copy or use the text at once.
// Main thread only.
#include "host/util/strings.h"
#include "host/win/resources.h"

namespace trace {

enum StringId : UINT {
  IDS_LIBDESCRIPTION = 1,
  IDS_CATEGORY = 2,
  IDS_CLASS_NAME = 3,
  IDS_ROLL_PARAMETERS = 4,
  IDS_INTERNAL_NAME = 17,
  IDS_ROLL_INTERIOR = 22,
  IDS_ROLL_SOURCE = 31,
  IDS_ROLL_EXTERIOR = 39,
  IDS_ROLL_EXTENSION = 40,
  IDS_ROLL_ADVANCED = 41,
  IDS_ROLL_SELECTION = 62,
  IDS_ROLL_KESTROV = 73,
  IDS_UNDO_CREATE_SHAPE = 77,
  IDS_UNDO_PARAM_CHANGE = 78,
};

// The module instance the loader reads from (stored by the DLL entry).
void SetModuleInstance(HINSTANCE h);
HINSTANCE ModuleInstance();

// The text of string id; null when the module handle is unset or the
// string is missing.
const MCHAR* GetString(UINT id);

// The module's resources: its string table and rollout templates (also
// published to the host).
const KvResourceTable* TraceResources();

}  // namespace trace
