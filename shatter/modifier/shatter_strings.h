#pragma once
// The modifier's string table and its loader. Texts are loaded by id from the
// module's resources into one shared buffer of 256 characters (255 and the
// terminator); the next call overwrites it, so callers copy or use the text at
// once. Main thread only.
#include "host/util/strings.h"
#include "host/win/resources.h"

namespace shatter {

enum StringId : UINT {
  IDS_LIBDESCRIPTION = 1,
  IDS_CATEGORY = 2,
  IDS_CLASS_NAME = 3,
  IDS_ROLL_LATTICE = 4,
  IDS_ROLL_DAMAGE = 5,
  IDS_ROLL_CLUSTERS = 6,
  IDS_ROLL_MESH = 7,
  IDS_ROLL_ABOUT = 8,
  IDS_ROLL_EXPLODE = 9,
  IDS_RESET_UNDO = 16,
};

// The module instance the loader reads from (stored by the DLL entry).
void SetModuleInstance(HINSTANCE h);
HINSTANCE ModuleInstance();

// The text of string id. A missing string or an unset module gives an empty
// text, never null: the host is never handed a null name.
const MCHAR* GetString(UINT id);

// The module's own table (also published to the host as its resources).
const KvResourceTable* ShatterStringTable();

}  // namespace shatter
