/*
 * Follows a symbolic link to its target, then takes one of two routes: a target that exists but is
 * not a regular file is written directly, anything else through a temporary file and a rename. On
 * both routes the first error number is saved before cleanup calls can overwrite errno.
 */
#include "host/util/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kv {
namespace {

bool Fail(std::string* error, int err) {
  if (error) *error = std::strerror(err);
  return false;
}

// Writes everything to fd, going on after a short write or a signal.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 does not set errno, so the caller would report a stale reason.
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

mode_t CreateMode() {
  // The mask can only be read by setting it, so the old one is put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = path;
  // Renaming over the link would replace the link itself. A link with no existing target fails in
  // canonical.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    target = fs::canonical(target, ec);
    if (ec) return Fail(error, ec.value());
  }
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(error, EISDIR);

  if (exists && !S_ISREG(st.st_mode)) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, errno);
    bool ok = WriteAll(fd, data, size);
    int err = errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    return ok || Fail(error, err);
  }

  fs::path dir = target.parent_path();
  // For out/a.obj this gives out/.a.obj.XXXXXX; mkstemp replaces the X's in place, hence the
  // writable copy below.
  std::string tmpl = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return Fail(error, errno);
  const std::string tmp = name.data();
  // mkstemp creates the file with owner-only access, so the mode is set explicitly.
  bool ok = ::fchmod(fd, exists ? (st.st_mode & 07777) : CreateMode()) == 0 && WriteAll(fd, data, size) &&
            ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return Fail(error, err);
  }
  return true;
}

}  // namespace kv
