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

// The name proposed for a new cache file: every character that is not an
// ASCII letter or digit becomes "_", then ".kvc" is appended.
MSTR DefaultCacheFileName(const MSTR& proposed);

// Asks for the file of a new recording in the host's save dialog. name holds
// the proposed name (rewritten by DefaultCacheFileName when defaultNameRule
// is set) and receives the chosen full path; false when cancelled. Choosing
// an existing file asks whether to replace it; the file itself is replaced
// only when a recording into it succeeds.
bool BrowseCacheFileSave(HWND owner, MSTR& name, bool defaultNameRule);

}  // namespace kvcache
