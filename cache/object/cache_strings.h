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
  IDS_ADD = 12,
  IDS_ROLL_RECORD = 16,
  IDS_ROLL_PLAYBACK = 17,
  IDS_ROLL_VIEWPORT = 35,
  IDS_UNDO_ADD_NODE = 50,
  IDS_UNDO_SELECT_MULTIPLE = 51,
  IDS_UNDO_EMPTY_NODE_LIST = 52,
  IDS_UNDO_REMOVE_NODES = 53,
  IDS_STATUS_LOADING = 54,
  IDS_STATUS_SAVING = 55,
  IDS_DELETED_NODE = 56,
  IDS_STATUS_NO_FILE = 57,
  IDS_NO_FILE = 58,
  IDS_REPLACE_QUESTION = 59,
  IDS_ERROR_CAPTION = 60,
  IDS_WRITE_ERROR_CAPTION = 61,
  IDS_NOTHING_TO_CACHE = 62,
  IDS_SAVE_CACHE_CAPTION = 63,
  IDS_TIP_NEW = 45,
  IDS_TIP_LOAD = 46,
  IDS_TIP_UNLOAD = 47,
  IDS_TIP_RELOAD = 48,
  IDS_MODE_DELETE = 75,  // 75 to 80: the group modes in order
  IDS_ROLL_GROUPS = 85,
  IDS_ROLL_FILE_INFO = 94,
  IDS_TIP_RANGE = 98,
  IDS_TIP_GROUP_ADD = 99,
  IDS_TIP_GROUP_SELECT_BY_NAME = 100,
  IDS_TIP_NEW_GROUP = 101,
  IDS_TIP_SELECT_BY_NAME = 102,
  IDS_SELECT_GROUP_ELEMENTS = 103,
  IDS_SELECT_ELEMENTS_TO_ADD = 104,
  IDS_SELECT_BY_NAME_TITLE = 105,
  IDS_SELECT_BY_NAME_LABEL = 106,
  IDS_STATUS_FILE_NOT_FOUND = 108,
  IDS_ROLL_EXPLODE = 109,
  IDS_TIP_GROUP_SET = 110,
  IDS_TIP_GROUP_REMOVE = 111,
  IDS_CONTROLLER_ERROR = 114,
  IDS_UNDO_TOGGLE_GROUP = 128,
  IDS_UNDO_TOGGLE_GROUP_TRIGGER = 129,
  IDS_UNDO_GROUP_DISTANCE = 130,
  IDS_UNDO_GROUP_BY_DISTANCE = 131,
  IDS_UNDO_GROUP_AGE = 132,
  IDS_UNDO_GROUP_BY_AGE = 133,
  IDS_UNDO_GROUP_MATID = 134,
  IDS_UNDO_GROUP_OFFSET = 135,
  IDS_UNDO_GROUP_MODE = 136,
  IDS_UNDO_REMOVE_ALL_GROUPS = 137,
  IDS_UNDO_REMOVE_GROUP = 138,
  IDS_UNDO_GROUP_NODES = 139,
  IDS_UNDO_RENAME_GROUP = 140,
  IDS_UNDO_ADD_GROUP = 141,
  IDS_UNDO_SELECT_GROUP_NODES = 142,
  IDS_UNDO_REMOVE_GROUP_NODES = 143,
  IDS_UNDO_SET_RECORD_RANGE = 144,
  IDS_UNDO_UNLOAD_CACHE = 145,
  IDS_UNDO_SET_FILENAME = 146,
  IDS_UNDO_MOVE_GROUP = 149,
  IDS_TIP_REMOVE_FROM_OTHERS = 150,
  IDS_TIP_RELOAD_MATERIAL = 156,
  IDS_UNDO_APPLY_MATERIALS = 157,
  IDS_ROLL_ABOUT = 160,
  IDS_TIP_RECORD_TRANSFORM = 2004,
  IDS_TIP_RECORD_DEFORM = 2006,
  IDS_TIP_RECORD_TOPOLOGY = 2008,
  IDS_TIP_PICK_NODE = 2009,
  IDS_TIP_ADD_NODE = 2010,
  IDS_TIP_SELECT_ALL = 2011,
  IDS_TIP_INVERT = 2012,
  IDS_TIP_REMOVE_SELECTED = 2013,
};

// Undo names the string table does not hold.
constexpr const wchar_t* kUndoExplode = L"Explode To Objects";
constexpr const wchar_t* kUndoReduceKeys = L"Reduce Keys";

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
