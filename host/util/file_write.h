#pragma once
// Writing a whole file so that a failure never destroys what the path held
// (a scene, a picture, a mesh export). The bytes go to a new file beside
// the path (same directory, so the rename cannot cross file systems), are
// flushed to the disk and renamed over the path only when every write, the
// flush and the close succeeded; on any failure the new file is removed
// and the path keeps its old content. A new file gets the mode a plain
// create would give it, a replaced one keeps its mode, and a path that is
// a symbolic link replaces the file it points to. A path naming an
// existing device or pipe (no regular file) is written in place, with
// every write and the close checked.
#include <cstddef>
#include <string>

namespace kv {

// False, with error set to the reason ("No space left on device"), when
// the file could not be written.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error);

}  // namespace kv
