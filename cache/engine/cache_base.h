#pragma once
// Common base of the cache file reader and writer: the path, the open stream,
// the error code with its texts, the recorded range and the progress callback.
// Offsets and sizes are 64-bit here; the file format itself caps them at int32.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "host/geom/interval.h"

namespace KestrovTools {

// Called with (user, current, total); false asks the operation to stop.
using ProgressCallback = bool (*)(void* user, int current, int total);

enum CacheError : int {
  kErrNone = 0,
  kErrFileNotFound = 1,
  kErrNotOpen = 2,
  kErrReadPastEOF = 3,
  kErrIO = 4,
  kErrException = 5,
  kErrInvalidFile = 6,
  kErrCancelled = 7,
};

const wchar_t* CacheErrorText(int code);

class kvCacheBase {
 public:
  static constexpr int32_t kUnset = INT32_MIN;

  // Read mode: measures the file's size without keeping it open.
  explicit kvCacheBase(std::wstring path);
  // Write mode: nothing is opened yet.
  kvCacheBase(std::wstring path, int version, Interval range, int step);
  virtual ~kvCacheBase();
  kvCacheBase(const kvCacheBase&) = delete;
  kvCacheBase& operator=(const kvCacheBase&) = delete;

  const std::wstring& GetPath() const { return path_; }
  int64_t GetFileSize() const { return fileSize_; }
  Interval GetInterval() const { return {start_, end_}; }
  int GetStep() const { return step_; }
  int GetVersion() const { return version_; }
  int GetError() const { return error_; }
  const wchar_t* GetErrorText() const { return CacheErrorText(error_); }
  // A cancel is not an error.
  bool HasError() const { return error_ != kErrNone && error_ != kErrCancelled; }
  void SetError(int code) { error_ = code; }
  bool IsOpen() const { return file_ != nullptr; }
  void SetProgressCallback(ProgressCallback cb, void* user) { progress_ = cb; progressUser_ = user; }
  void ClearProgressCallback() { progress_ = nullptr; progressUser_ = nullptr; }

  bool Open();
  void Close();
  // origin is SEEK_SET, SEEK_CUR or SEEK_END; a failed seek sets `code`.
  bool Seek(int64_t offset, int origin, int code);
  // Current position, or -1 (error 4) when it cannot be taken.
  int64_t Tell();

  bool WriteBytes(const void* data, size_t n);

 protected:
  // Reads exactly n bytes: error 2 without a file, 3 at the end of the file, 4 otherwise.
  bool ReadRaw(void* data, size_t n);
  // False (error 7) when the callback asks to stop.
  bool Report(int64_t current, int64_t total);

  // Runs f (returning bool); an exception from it (an allocation that
  // failed, above all) gives error 5 and false, after onError has put the
  // object back in a usable state. Nothing is thrown past the engine.
  template <typename F, typename G>
  bool Guarded(F&& f, G&& onError) const {
    try {
      return f();
    } catch (const std::exception&) {
      error_ = kErrException;
      onError();
      return false;
    }
  }

  int mode_ = 0;  // 0 read, 1 write
  mutable int error_ = kErrNone;  // const accessors that copy out data report a failed copy too
  std::wstring path_;
  int64_t fileSize_ = 0;
  FILE* file_ = nullptr;
  int32_t start_ = kUnset, end_ = kUnset;
  int32_t step_ = 0;
  int version_ = 0;
  ProgressCallback progress_ = nullptr;
  void* progressUser_ = nullptr;
};

// Opens a file named by a wide path (UTF-8 on this platform).
FILE* OpenFile(const std::wstring& path, const char* mode);
bool FileExists(const std::wstring& path);
int64_t MeasureFile(const std::wstring& path);  // -1 when it cannot be opened

}  // namespace KestrovTools
