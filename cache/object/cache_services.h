#pragma once
// Texts and dialogs the cache object's services share: byte sizes for the
// status line and File Info, and the save dialog of a new cache file.
#include <cstdint>

#include "host/util/strings.h"
#include "host/win/wintypes.h"

namespace kvcache {

// 0 B, 1023 B, 1 KB, 1.50 KB, 1.00 MB (2^20 + 1), 1 TB: the largest unit
// not above the size, whole multiples without decimals.
MSTR FormatByteSize(uint64_t bytes);

// Frees the image lists the rollouts made for the life of the library (the
// host's LibShutdown, before the library is unloaded); the next rollout that
// needs them makes them again.
void ReleaseRolloutImages();

// The name proposed for a new cache file: every character that is not an
// ASCII letter or digit becomes "_", then ".kvc" is appended.
MSTR DefaultCacheFileName(const MSTR& proposed);

// The "+" button of the save dialog: the name with its last two digits
// counted up ("shot07.kvc" gives "shot08.kvc", "shot99.kvc" "shot100.kvc"),
// or "01" appended before the extension when it does not end in two digits
// ("shot.kvc" gives "shot01.kvc", "ab1.kvc" "ab101.kvc"). The extension is
// what follows a dot among the last four characters.
MSTR NextNumberedName(const MSTR& name);

// Asks for the file of a new recording in the host's save dialog. name holds
// the proposed name (rewritten by DefaultCacheFileName when defaultNameRule
// is set) and receives the chosen full path; false when cancelled. Choosing
// an existing file asks whether to replace it (No opens the dialog again);
// the file itself is replaced only when a recording into it succeeds, so a
// dialog answered Yes and never recorded loses nothing.
bool BrowseCacheFileSave(HWND owner, MSTR& name, bool defaultNameRule);

// Asks for a cache file to play in the host's open dialog, starting at path;
// path receives the chosen full path; false when cancelled (path unchanged).
bool BrowseCacheFileOpen(HWND owner, MSTR& path);

// The horizontal extent a list box needs to scroll to its widest entry: the
// widest text in the list's font (tabbed with the given stops when useTabs)
// plus a vertical scroll bar and two spaces; 0 when every text is empty.
int ListTextExtent(HWND list, bool useTabs, int tabCount, const int* tabStops);

}  // namespace kvcache
