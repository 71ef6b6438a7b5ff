#pragma once
// The cache DLL's string table and its loader. GetString loads a text into
// the module's one buffer of 512 characters, so the next load overwrites it;
// LoadText returns an owned copy, for a caller that needs two texts at once
// (a message box's text and caption).
#include "host/util/strings.h"
#include "host/win/resources.h"

namespace kvcache {

enum StringId : UINT {
  IDS_LIBDESCRIPTION = 1,
  IDS_CATEGORY = 2,
  IDS_CLASS_NAME = 3,
  IDS_INTERNAL_NAME = 4,
  IDS_ROLL_CACHE_FILE = 5,
  IDS_PICK_PROMPT = 9,
  IDS_ROLL_RECORD = 16,
  IDS_ROLL_PLAYBACK = 17,
  IDS_ROLL_VIEWPORT = 35,
  IDS_UNDO_ADD_NODE = 50,
  IDS_UNDO_SELECT_MULTIPLE = 51,
  IDS_UNDO_EMPTY_NODE_LIST = 52,
  IDS_STATUS_LOADING = 54,
  IDS_STATUS_SAVING = 55,
  IDS_STATUS_NO_FILE = 57,
  IDS_REPLACE_QUESTION = 59,
  IDS_ERROR_CAPTION = 60,
  IDS_WRITE_ERROR_CAPTION = 61,
  IDS_NOTHING_TO_CACHE = 62,
  IDS_SAVE_CACHE_CAPTION = 63,
  IDS_ROLL_GROUPS = 85,
  IDS_ROLL_FILE_INFO = 94,
  IDS_STATUS_FILE_NOT_FOUND = 108,
  IDS_ROLL_EXPLODE = 109,
  IDS_UNDO_REMOVE_ALL_GROUPS = 137,
  IDS_UNDO_APPLY_MATERIALS = 157,
  IDS_ROLL_ABOUT = 160,
};

// The module instance the loader reads from (stored by the DLL entry).
void SetModuleInstance(HINSTANCE h);
HINSTANCE ModuleInstance();

// The text of string id in the shared buffer; null when the module handle
// is unset or the string is missing.
const MCHAR* GetString(UINT id);
// The same text as an owned string (empty when missing).
MSTR LoadText(UINT id);

// The module's own table (also published to the host as its resources).
const KvResourceTable* CacheStringTable();

}  // namespace kvcache
