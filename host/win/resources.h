#pragma once
// Module handles and resources. A plug-in keeps its resources in a table it
// exports as KvModuleResources (see KV_MODULE_RESOURCES): string tables,
// dialog templates and bitmaps. The host gives each loaded module a handle
// bound to that table, and refuses a module whose table is malformed (a
// dialog naming an unknown control kind, two dialogs or two controls of a
// dialog with one id), naming the dialog and the control.
#include <string>

#include "host/win/wintypes.h"

struct KvStringResource {
  UINT id;
  const wchar_t* text;
};

// One control of a dialog template, in dialog order (the order controls
// are created, tabbed through and listed). kind is the window class:
//   "Button" (style BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_CHECKBOX,
//   BS_AUTOCHECKBOX, BS_RADIOBUTTON, BS_AUTORADIOBUTTON or BS_GROUPBOX),
//   "Static", "Edit", "ComboBox", "ListBox", and the host's custom controls
//   "CustButton", "SpinnerControl", "CustEdit", "CustStatus", "ColorSwatch",
//   "CustToolbar", "CustImage".
// Position and size are in dialog units. Controls are created visible and
// enabled; style may add WS_DISABLED, notStyle WS_VISIBLE (a control the
// template creates hidden, as a template's NOT WS_VISIBLE does).
struct KvDialogControl {
  int id;  // -1 for a control without id (labels, group boxes)
  const wchar_t* kind;
  const wchar_t* text;
  short x, y, cx, cy;
  DWORD style = 0;
  DWORD notStyle = 0;
};

struct KvDialogTemplate {
  int id;
  const wchar_t* caption;
  short cx, cy;  // dialog units
  const KvDialogControl* controls;
  int controlCount;
  const wchar_t* font = L"MS Sans Serif";
  int pointSize = 8;
};

// A bitmap resource: its size, and its pixels (0x00RRGGBB, row by row) or
// none (the artwork is not needed headless; the size still counts images).
struct KvBitmapResource {
  UINT id;
  int width, height;
  const uint32_t* pixels = nullptr;
};

struct KvResourceTable {
  const KvStringResource* strings = nullptr;
  int stringCount = 0;
  const KvDialogTemplate* dialogs = nullptr;
  int dialogCount = 0;
  const KvBitmapResource* bitmaps = nullptr;
  int bitmapCount = 0;
};

// Copies string id of the module into buf (at most cch - 1 characters, always
// terminated) and returns its length; 0 when the handle is null, the string
// is missing or cch < 1. With cch == 0, buf receives a pointer to the
// module's read-only text instead (as on the platform).
int LoadStringW(HINSTANCE hInstance, UINT id, LPWSTR buf, int cch);
#define LoadString LoadStringW

BOOL DisableThreadLibraryCalls(HMODULE hModule);

namespace kv {
// Creates a module handle bound to a resource table (the host does this for
// every library it loads; tests do it for code they link directly).
HINSTANCE CreateModuleHandle(const KvResourceTable* resources, const std::string& path = {});
void DestroyModuleHandle(HINSTANCE h);
const KvResourceTable* ModuleResources(HINSTANCE h);
std::string ModulePath(HINSTANCE h);
// The template of dialog id in the module, or null.
const KvDialogTemplate* FindDialogTemplate(HINSTANCE h, int id);
const KvBitmapResource* FindBitmapResource(HINSTANCE h, int id);
// Checks a resource table; false with the reason ("dialog 101: control
// 1005 has the unknown kind \"Foo\"") when it is malformed.
bool ValidateResources(const KvResourceTable* table, std::string& error);
// True for a control kind a dialog template may name.
bool IsKnownControlKind(const wchar_t* kind);
}  // namespace kv

// Declares the module's resource table and its exported accessor: strings
// only, strings and dialogs, or strings, dialogs and bitmaps.
#define KV_RESOURCE_COUNT(array) int(sizeof(array) / sizeof(array[0]))
#define KV_MODULE_RESOURCES(stringArray)                                                             \
  extern "C" __attribute__((visibility("default"))) const KvResourceTable* KvModuleResources() {  \
    static const KvResourceTable table{stringArray, KV_RESOURCE_COUNT(stringArray)};                \
    return &table;                                                                                   \
  }
#define KV_MODULE_RESOURCES_UI(stringArray, dialogArray)                                             \
  extern "C" __attribute__((visibility("default"))) const KvResourceTable* KvModuleResources() {  \
    static const KvResourceTable table{stringArray, KV_RESOURCE_COUNT(stringArray), dialogArray,    \
                                       KV_RESOURCE_COUNT(dialogArray)};                              \
    return &table;                                                                                   \
  }
#define KV_MODULE_RESOURCES_UI_BITMAPS(stringArray, dialogArray, bitmapArray)                       \
  extern "C" __attribute__((visibility("default"))) const KvResourceTable* KvModuleResources() {  \
    static const KvResourceTable table{stringArray, KV_RESOURCE_COUNT(stringArray), dialogArray,    \
                                       KV_RESOURCE_COUNT(dialogArray), bitmapArray,                  \
                                       KV_RESOURCE_COUNT(bitmapArray)};                              \
    return &table;                                                                                   \
  }
