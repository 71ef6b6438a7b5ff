// The string table of the cache DLL: names, rollout titles, labels, undo
// names, prompts and messages. Ids that the block names for local names and
// tooltips but that have no entry here give no text.
#include "cache/object/cache_strings.h"
#include "host/win/controls.h"
#include "host/win/msgbox.h"

namespace kvcache {
namespace {

// An id reaches its text only through this table, so an enumerator in cache_strings.h without a
// row here loads as null from GetString and as an empty string from LoadText. Rows written with a
// bare number may still have an enumerator: 103 is IDS_SELECT_GROUP_ELEMENTS and 138 is
// IDS_UNDO_REMOVE_GROUP, so renumbering means changing both places. Ids 75 to 80 follow the order
// of the group modes, counted from IDS_MODE_DELETE: the fourth mode, Offset, is 75 + 3 = 78. A
// reordered or inserted row there would shift the labels. IDS_REPLACE_QUESTION has to keep exactly
// one %s, which stands for the file.
const KvStringResource kStrings[] = {
    {IDS_LIBDESCRIPTION, L"Kestrov"},
    {IDS_CATEGORY, L"Kestrov"},
    {IDS_CLASS_NAME, L"KV Cache"},
    {IDS_INTERNAL_NAME, L"KV_Cache"},
    {IDS_ROLL_CACHE_FILE, L"Cache File"},
    {IDS_PICK_PROMPT, L"Select objects to add"},
    {IDS_ADD, L"Add"},
    {10, L"Playback Start"},
    {11, L"Playback Speed"},
    {IDS_ROLL_RECORD, L"Record"},
    {IDS_ROLL_PLAYBACK, L"Playback"},
    {26, L"Playback Frame"},
    {29, L"Hide"},
    {30, L"Hold"},
    {31, L"Loop"},
    {32, L"Ping-Pong"},
    {IDS_ROLL_VIEWPORT, L"Viewport / Render"},
    {42, L"Stream"},
    {43, L"Per-Sample"},
    {44, L"Pre-Load"},
    {IDS_TIP_NEW, L"Create a new cache file"},
    {IDS_TIP_LOAD, L"Load an existing cache file"},
    {IDS_TIP_UNLOAD, L"Unload the current cache file"},
    {IDS_TIP_RELOAD, L"Reload the current cache file"},
    {IDS_UNDO_ADD_NODE, L"Add node"},
    {IDS_UNDO_SELECT_MULTIPLE, L"Select Multiple"},
    {IDS_UNDO_EMPTY_NODE_LIST, L"Empty node list"},
    {IDS_UNDO_REMOVE_NODES, L"Remove node(s)"},
    {IDS_STATUS_LOADING, L"Loading ..."},
    {IDS_STATUS_SAVING, L"Saving ..."},
    {IDS_DELETED_NODE, L"<Deleted>"},
    {IDS_STATUS_NO_FILE, L"No cache file."},
    {IDS_NO_FILE, L"<None>"},
    {IDS_REPLACE_QUESTION, L"%s already exists.\nDo you wish to replace it?"},
    {IDS_ERROR_CAPTION, L"Error!"},
    {IDS_WRITE_ERROR_CAPTION, L"Write Error!"},
    {IDS_NOTHING_TO_CACHE, L"Nothing to cache!"},
    {IDS_SAVE_CACHE_CAPTION, L"Save Cache"},
    {66, L"Frame"},
    {67, L"Half Frame"},
    {68, L"1/4 Frame"},
    {69, L"1/8 Frame"},
    {75, L"Delete"},
    {76, L"Hold In"},
    {77, L"Hold Out"},
    {78, L"Offset"},
    {79, L"Set Frame"},
    {80, L"Set Material ID"},
    {IDS_ROLL_GROUPS, L"Per-Element Control"},
    {86, L"Group Frames"},
    {IDS_ROLL_FILE_INFO, L"File Info"},
    {IDS_TIP_RANGE, L"Set to current time range"},
    {IDS_TIP_GROUP_ADD, L"Add selected elements. Hold SHIFT to remove the elements from all other groups"},
    {IDS_TIP_GROUP_SELECT_BY_NAME, L"Select elements by name"},
    {IDS_TIP_NEW_GROUP, L"Create a new group from the currently selected elements. Hold SHIFT to create an empty group"},
    {IDS_TIP_SELECT_BY_NAME, L"Select elements by name"},
    {103, L"Select group elements"},
    {104, L"Select elements to add to this group"},
    {105, L"Select elements by name"},
    {106, L"Select elements by name"},
    {107, L"Pick an Omni light"},
    {IDS_STATUS_FILE_NOT_FOUND, L"File not found."},
    {IDS_ROLL_EXPLODE, L"Explode to Objects"},
    {IDS_TIP_GROUP_SET, L"Set to selected elements. Hold SHIFT to remove the elements from all other groups"},
    {IDS_TIP_GROUP_REMOVE, L"Remove selected elements"},
    {114, L"controller parameter must be (an array of) nodes/controllers, got: "},
    {127, L"Pick an object to use as source"},
    {IDS_UNDO_TOGGLE_GROUP, L"Toggle Group"},
    {IDS_UNDO_TOGGLE_GROUP_TRIGGER, L"Toggle Group Trigger"},
    {IDS_UNDO_GROUP_DISTANCE, L"Group Distance"},
    {IDS_UNDO_GROUP_BY_DISTANCE, L"Group By Distance"},
    {IDS_UNDO_GROUP_AGE, L"Group Age"},
    {IDS_UNDO_GROUP_BY_AGE, L"Group By Age"},
    {IDS_UNDO_GROUP_MATID, L"Group MatID"},
    {IDS_UNDO_GROUP_OFFSET, L"Group Offset"},
    {IDS_UNDO_GROUP_MODE, L"Group Mode"},
    {IDS_UNDO_REMOVE_ALL_GROUPS, L"Remove All Groups"},
    {138, L"Remove Group"},
    {139, L"Group Nodes"},
    {140, L"Rename Group"},
    {141, L"Add Group"},
    {142, L"Select Group Nodes"},
    {143, L"Remove Group Nodes"},
    {IDS_UNDO_SET_RECORD_RANGE, L"Set Record Range"},
    {IDS_UNDO_UNLOAD_CACHE, L"Unload Cache"},
    {IDS_UNDO_SET_FILENAME, L"Set Filename"},
    {149, L"Move Group"},
    {IDS_TIP_REMOVE_FROM_OTHERS, L"Remove this group's elements from all other groups"},
    {153, L"Removes all the nodes from the list after recording"},
    {154, L"Saves a material library along with the cache file"},
    {IDS_TIP_RELOAD_MATERIAL,
     L"Reloads the material from the cache file. Hold SHIFT to update all objects that use this cache file"},
    {IDS_UNDO_APPLY_MATERIALS, L"Apply Material(s)"},
    {159, L"Forces invisible elements to be deleted instead of just hidden. This can be useful when using KV Cache "
          L"in conjunction with FumeFX. Note that enabling this option has a negative impact on viewport performance"},
    {IDS_ROLL_ABOUT, L"About"},
    {2004, L"Record Transformations"},
    {2006, L"Record Deformations"},
    {2008, L"Record Topology"},
    {IDS_TIP_PICK_NODE, L"Pick Node"},
    {IDS_TIP_ADD_NODE, L"Add Node From List"},
    {IDS_TIP_SELECT_ALL, L"Select All"},
    {IDS_TIP_INVERT, L"Invert Selected"},
    {IDS_TIP_REMOVE_SELECTED, L"Remove Selected"},
    {2019, L"Inches"},
    {2020, L"Feet"},
    {2021, L"Miles"},
    {2022, L"Milimeters"},
    {2023, L"Centimeters"},
    {2024, L"Meters"},
    {2025, L"Kilometers"},
};

// The part the file dialogs add below their own controls: the folder
// history and the "+" button that saves under the next numbered name.
const KvDialogControl kFileDialogControls[] = {
    {1119, L"Static", L"", 0, 0, 300, 1},
    {1022, L"Static", L"History:", 4, 4, 40, 10},
    {1021, L"ComboBox", L"", 48, 2, 200, 60},
    {1023, L"Button", L"+", 252, 2, 16, 14},
};

// Group Name: the name of a new or renamed group.
const KvDialogControl kGroupNameControls[] = {
    {-1, L"Static", L"Name:", 7, 9, 24, 8},
    {1068, L"Edit", L"", 34, 7, 120, 12},
    {IDOK, L"Button", L"OK", 50, 26, 50, 14, BS_DEFPUSHBUTTON},
    {IDCANCEL, L"Button", L"Cancel", 104, 26, 50, 14},
};

// Each row gives a dialog's id, caption, width and height, then its controls. The count is taken
// from the array itself, so a control can be added without editing a number here. Dialog ids are
// separate from string ids: 105 and 107 also occur in kStrings with unrelated texts. Positions and
// sizes have to agree with the dialog's own size. In Group Name the edit ends at 34 + 120 = 154
// and Cancel at 104 + 50 = 154, inside the width of 162. The combo box's height of 60 exceeds the
// 20 of its dialog because it includes the dropped-down list.
const KvDialogTemplate kDialogs[] = {
    {105, L"", 300, 20, kFileDialogControls, KV_RESOURCE_COUNT(kFileDialogControls)},
    {107, L"Group Name", 162, 47, kGroupNameControls, KV_RESOURCE_COUNT(kGroupNameControls)},
};

}  // namespace
}  // namespace kvcache

KV_MODULE_RESOURCES_UI(kvcache::kStrings, kvcache::kDialogs)

const KvResourceTable* kvcache::CacheStringTable() { return KvModuleResources(); }
