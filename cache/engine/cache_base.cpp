/*
 * Manages one stream for reading or writing a cache, with mode_ choosing the direction and error_
 * holding the last failure. Open() must succeed before the seek, tell, read and write calls, which
 * otherwise report kErrNotOpen. A later success leaves error_ as it was, so a failure stays
 * visible until SetError() or another failure replaces it.
 */
#include "cache/engine/cache_base.h"

#include <sys/stat.h>

#include "host/util/strings.h"

namespace KestrovTools {

const wchar_t* CacheErrorText(int code) {
  switch (code) {
    case kErrFileNotFound: return L"File not found.";
    case kErrNotOpen: return L"Unknown file error.";
    case kErrReadPastEOF: return L"Read past EOF.";
    case kErrIO: return L"Unknown file error.";
    case kErrException: return L"Unhandled exception.";
    case kErrInvalidFile: return L"Invalid cache file.";
    case kErrCancelled: return L"Operation cancelled.";
    default: return L"";
  }
}

FILE* OpenFile(const std::wstring& path, const char* mode) {
  if (path.empty()) return nullptr;
  return std::fopen(kv::ToUTF8(path).c_str(), mode);
}

bool FileExists(const std::wstring& path) {
  struct stat st {};
  return !path.empty() && ::stat(kv::ToUTF8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t MeasureFile(const std::wstring& path) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return -1;
  int64_t size = -1;
  if (::fseeko(f, 0, SEEK_END) == 0) size = ::ftello(f);
  std::fclose(f);
  return size;
}

kvCacheBase::kvCacheBase(std::wstring path) : mode_(0), path_(std::move(path)) {
  // path_ is measured because the parameter has already been moved from. A file that cannot be
  // measured counts as size 0 and sets no error.
  int64_t size = MeasureFile(path_);
  fileSize_ = size < 0 ? 0 : size;
}

kvCacheBase::kvCacheBase(std::wstring path, int version, Interval range, int step)
    : mode_(1), path_(std::move(path)), start_(range.Start()), end_(range.End()), step_(step), version_(version) {}

kvCacheBase::~kvCacheBase() { Close(); }

bool kvCacheBase::Open() {
  if (file_) return true;
  // Write mode truncates an existing file, so reopening after Close() discards what was written
  // before.
  file_ = OpenFile(path_, mode_ == 1 ? "wb" : "rb");
  if (!file_) {
    error_ = kErrFileNotFound;
    return false;
  }
  // setvbuf has to come before any other operation on the stream.
  if (mode_ == 1) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  return true;
}

void kvCacheBase::Close() {
  if (!file_) return;
  // A write that only failed at the final flush is still a failed write.
  if (std::fclose(file_) != 0 && mode_ == 1 && error_ == kErrNone) error_ = kErrIO;
  // fclose ends the stream even when it fails, so the pointer must not be kept.
  file_ = nullptr;
}

// Seeking past the end of a regular file succeeds; the shortfall shows only in the next ReadRaw().
bool kvCacheBase::Seek(int64_t offset, int origin, int code) {
  if (!file_) { error_ = kErrNotOpen; return false; }
  if (::fseeko(file_, offset, origin) != 0) { error_ = code; return false; }
  return true;
}

int64_t kvCacheBase::Tell() {
  if (!file_) { error_ = kErrNotOpen; return -1; }
  int64_t pos = ::ftello(file_);
  if (pos < 0) error_ = kErrIO;
  return pos;
}

bool kvCacheBase::WriteBytes(const void* data, size_t n) {
  if (!file_) { error_ = kErrNotOpen; return false; }
  if (n && std::fwrite(data, 1, n, file_) != n) { error_ = kErrIO; return false; }
  return true;
}

// On failure the buffer may already be partly filled, so its contents must not be used.
bool kvCacheBase::ReadRaw(void* data, size_t n) {
  if (!file_) { error_ = kErrNotOpen; return false; }
  if (n && std::fread(data, 1, n, file_) != n) {
    error_ = std::feof(file_) ? kErrReadPastEOF : kErrIO;
    return false;
  }
  return true;
}

bool kvCacheBase::Report(int64_t current, int64_t total) {
  if (!progress_) return true;
  if (progress_(progressUser_, int32_t(uint32_t(current)), int32_t(uint32_t(total)))) return true;
  error_ = kErrCancelled;
  return false;
}

}  // namespace KestrovTools
