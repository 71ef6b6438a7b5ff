#pragma once
// Cursors: the system cursors by id, one handle each; SetCursor makes a
// cursor current and returns the one before (null before the first call
// means the arrow). A headless host draws nothing, but tests read
// GetCursor to see a wait cursor shown and restored.
#include "host/win/window.h"

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)

// A system cursor (inst null) by id; a module's own cursors are not kept,
// so any other request gives the arrow.
HCURSOR LoadCursorW(HINSTANCE inst, LPCWSTR name);
#define LoadCursor LoadCursorW
HCURSOR SetCursor(HCURSOR c);
HCURSOR GetCursor();

namespace kv {
// The system cursor id of a handle from LoadCursor (0 for none).
int CursorId(HCURSOR c);
}  // namespace kv
