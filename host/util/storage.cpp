/*
 * Builds and walks the nested chunk stream in memory. BeginChunk leaves a zero length in the
 * header and remembers its place; EndChunk fills it in once the payload size is known, so the two
 * must pair like brackets. On reading, OpenChunk pushes the payload's bounds on a stack, and reads
 * and further chunks are held to the bounds on top. The first failure's text is kept for Error().
 */
#include "host/util/storage.h"

#include "host/util/file_write.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
constexpr size_t kHeader = 2 + 8;
// Text longer than this in one string field is taken as damage.
constexpr uint64_t kMaxString = 1u << 26;
}  // namespace

void ISave::BeginChunk(USHORT id) {
  uint8_t hdr[kHeader] = {uint8_t(id & 0xff), uint8_t(id >> 8)};
  buf_.insert(buf_.end(), hdr, hdr + kHeader);
  open_.push_back(buf_.size() - 8);
}

// Closes the innermost open chunk. The length counts what follows the 8-byte field, nested headers
// included: a chunk holding one empty chunk gets length 10. With no chunk open it does nothing.
void ISave::EndChunk() {
  if (open_.empty()) return;
  size_t at = open_.back();
  open_.pop_back();
  uint64_t len = buf_.size() - (at + 8);
  for (int i = 0; i < 8; ++i) buf_[at + size_t(i)] = uint8_t(len >> (8 * i));
}

IOResult ISave::Write(const void* p, ULONG n, ULONG* nwrit) {
  auto b = static_cast<const uint8_t*>(p);
  buf_.insert(buf_.end(), b, b + n);
  if (nwrit) *nwrit = n;
  return IO_OK;
}

// The prefix counts bytes and no terminator is stored; null is written like an empty text.
IOResult ISave::WriteCString(const char* s) {
  uint32_t n = s ? uint32_t(std::strlen(s)) : 0;
  Write(&n, 4);
  return Write(s ? s : "", n);
}

IOResult ISave::WriteWString(const MCHAR* s) { return WriteCString(kv::ToUTF8(s ? s : L"").c_str()); }

bool ISave::SaveToFile(const std::string& path, std::string* error) const {
  if (!open_.empty()) {
    if (error) *error = "a chunk is still open";
    return false;
  }
  return kv::WriteWholeFile(path, buf_.data(), buf_.size(), error);
}

bool ILoad::LoadFromFile(const std::string& path, std::vector<uint8_t>& out) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return false;
  out.clear();
  uint8_t tmp[65536];
  size_t n;
  while ((n = std::fread(tmp, 1, sizeof tmp, f.get())) > 0) out.insert(out.end(), tmp, tmp + n);
  // fread returns 0 both at the end of the file and on an error, so only ferror tells a full read
  // from a broken one.
  return !std::ferror(f.get());
}

IOResult ILoad::Fail(const char* why) {
  if (err_.empty()) err_ = why;
  return IO_ERROR;
}

IOResult ILoad::OpenChunk() {
  uint64_t end = LevelEnd();
  // Standing exactly at the level's end is the normal stop and records no error; 1 to 9 bytes left
  // over are damage.
  if (pos_ == end) return IO_END;
  if (end - pos_ < kHeader) return Fail("truncated chunk header");
  USHORT id = USHORT(data_[pos_] | (data_[pos_ + 1] << 8));
  uint64_t len = 0;
  for (int i = 0; i < 8; ++i) len |= uint64_t(data_[pos_ + 2 + size_t(i)]) << (8 * i);
  uint64_t begin = pos_ + kHeader;
  // Compared by subtraction, because begin + len could wrap around for a huge damaged length.
  if (len > end - begin) return Fail("chunk length runs past its container");
  open_.push_back({id, begin, begin + len});
  pos_ = begin;
  return IO_OK;
}

IOResult ILoad::CloseChunk() {
  if (open_.empty()) return Fail("no open chunk to close");
  pos_ = open_.back().end;
  open_.pop_back();
  return IO_OK;
}

USHORT ILoad::CurChunkID() const { return open_.empty() ? 0 : open_.back().id; }
uint64_t ILoad::CurChunkLength() const { return open_.empty() ? 0 : open_.back().end - open_.back().begin; }
uint64_t ILoad::Remaining() const { return LevelEnd() - pos_; }

IOResult ILoad::Read(void* buf, ULONG n, ULONG* nread) {
  if (nread) *nread = 0;
  if (n > Remaining()) return Fail("read past the end of the chunk");
  if (n) std::memcpy(buf, data_.data() + pos_, n);
  pos_ += n;
  if (nread) *nread = n;
  return IO_OK;
}

IOResult ILoad::ReadCStringChunk(std::string& out) {
  uint32_t n = 0;
  if (Read(&n, 4) != IO_OK) return IO_ERROR;
  // Tested before the string is allocated. The 4-byte count has been consumed by now, so a failure
  // leaves the position just after it.
  if (n > Remaining() || n > kMaxString) return Fail("string length runs past the end of the chunk");
  out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return IO_OK;
}

IOResult ILoad::ReadWStringChunk(MSTR& out) {
  std::string s;
  if (ReadCStringChunk(s) != IO_OK) return IO_ERROR;
  out = MSTR::FromUTF8(s);
  return IO_OK;
}
