#pragma once
// Chunked binary storage for scene files. A chunk is a 2-byte id and an
// 8-byte payload length (little-endian) followed by the payload, which may
// hold nested chunks. Writers open and close chunks; readers walk them and
// can never read outside the chunk they are in: a length that runs past its
// parent or past the data is an error, not a crash.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/util/ids.h"
#include "host/util/strings.h"

using USHORT = unsigned short;

enum IOResult { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

class ISave {
 public:
  void BeginChunk(USHORT id);
  void EndChunk();
  int CurChunkDepth() const { return int(open_.size()); }
  IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit = nullptr);
  // Length-prefixed UTF-8 text.
  IOResult WriteWString(const MCHAR* s);
  IOResult WriteCString(const char* s);
  template <typename T>
  IOResult WriteValue(const T& v) { return Write(&v, sizeof(T)); }
  // The finished stream; every chunk must be closed.
  const std::vector<uint8_t>& Bytes() const { return buf_; }
  // Writes the stream as the whole file (kv::WriteWholeFile: beside it, then
  // renamed over it), so a failed save leaves the old file whole.
  bool SaveToFile(const std::string& path, std::string* error = nullptr) const;

 private:
  std::vector<uint8_t> buf_;
  std::vector<size_t> open_;  // offsets of the open chunks' length fields
};

class ILoad;

// Work an object asks to have done once the whole scene has loaded and every
// reference is set (ILoad::RegisterPostLoadCallback), such as converting a
// parameter block of an older version. The scene loader runs the callbacks
// of one load in order of priority (lower first; in order of registration
// within a priority) and then deletes them; a load that fails deletes them
// without running them.
class PostLoadCallback {
 public:
  virtual ~PostLoadCallback() = default;
  virtual void proc(ILoad* iload) = 0;
  virtual int Priority() { return 5; }
};

class ILoad {
 public:
  explicit ILoad(std::vector<uint8_t> data) : data_(std::move(data)) {}
  static bool LoadFromFile(const std::string& path, std::vector<uint8_t>& out);

  // Enters the next chunk at the current level: IO_OK, IO_END when the level
  // has no more chunks, IO_ERROR when the header is damaged.
  IOResult OpenChunk();
  // Leaves the current chunk, skipping what was not read.
  IOResult CloseChunk();
  USHORT CurChunkID() const;
  uint64_t CurChunkLength() const;
  // Bytes left in the current chunk (or the whole stream at top level).
  uint64_t Remaining() const;
  // Reads exactly nbytes or fails with IO_ERROR without reading anything.
  IOResult Read(void* buf, ULONG nbytes, ULONG* nread = nullptr);
  IOResult ReadWStringChunk(MSTR& out);
  IOResult ReadCStringChunk(std::string& out);
  template <typename T>
  IOResult ReadValue(T& v) { return Read(&v, sizeof(T)); }
  const std::string& Error() const { return err_; }

  // Takes over cb (see PostLoadCallback).
  void RegisterPostLoadCallback(PostLoadCallback* cb) { postLoad_.emplace_back(cb); }
  // The callbacks registered so far, handed to the scene loader.
  std::vector<std::unique_ptr<PostLoadCallback>> TakePostLoadCallbacks() { return std::exchange(postLoad_, {}); }

 private:
  struct Open { USHORT id; uint64_t begin, end; };
  uint64_t LevelEnd() const { return open_.empty() ? data_.size() : open_.back().end; }
  IOResult Fail(const char* why);
  std::vector<uint8_t> data_;
  uint64_t pos_ = 0;
  std::vector<Open> open_;
  std::string err_;
  std::vector<std::unique_ptr<PostLoadCallback>> postLoad_;
};
