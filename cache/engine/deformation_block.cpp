/*
 * Packs sampled vertex positions into one block of bytes and adds such a block to a finished cache
 * file in place. The two steps run in that order and meet only in the bytes handed over. The
 * position comparison stands apart and shares no state with them.
 */
#include "cache/engine/deformation_block.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cache/engine/cache_format.h"

namespace KestrovTools {

// The first instant, kept or not, fixes P. Kept instants are written in list order, so the list
// must ascend by index, as the reader demands. With 2 counts, 3 kept and P = 10 the size is 16 + 4
// x 5 + 12 x 10 x 3 = 396 bytes.
Bytes SerializeDeformationBlock(const std::vector<int32_t>& counts, const std::vector<DeformationInstant>& instants) {
  Bytes out;
  if (instants.empty()) return out;
  const size_t p = instants.front().positions.size();
  const auto kept = std::count_if(instants.begin(), instants.end(), [](const auto& i) { return i.kept; });
  out.reserve(16 + 4 * (counts.size() + size_t(kept)) + 12 * p * size_t(kept));
  AppendInt32LE(int32_t(instants.size()), out);
  AppendInt32LE(int32_t(kept), out);
  AppendInt32LE(int32_t(p), out);
  AppendInt32LE(int32_t(counts.size()), out);
  for (int32_t c : counts) AppendInt32LE(c, out);
  for (const auto& i : instants)
    if (i.kept) AppendInt32LE(i.index, out);
  for (const auto& i : instants) {
    if (!i.kept) continue;
    for (size_t v = 0; v < p; ++v) {
      const Point3 pt = v < i.positions.size() ? i.positions[v] : Point3();
      AppendFloatLE(pt.x, out);
      AppendFloatLE(pt.y, out);
      AppendFloatLE(pt.z, out);
    }
  }
  return out;
}

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

bool WriteAt(FILE* f, int64_t offset, const void* data, size_t n) {
  return ::fseeko(f, offset, SEEK_SET) == 0 && std::fwrite(data, 1, n, f) == n;
}

}  // namespace

int AppendDeformationBlock(const std::wstring& path, const Bytes& block, ProgressCallback progress, void* user) {
  constexpr size_t kPiece = 1 << 20;
  std::unique_ptr<FILE, FileCloser> f(OpenFile(path, "r+b"));
  if (!f) return kErrFileNotFound;
  uint8_t head[kHeaderRecordSize + 8] = {};
  if (std::fread(head, 1, sizeof head, f.get()) != sizeof head || !HasCacheMagic(head, sizeof head) ||
      head[kVersionOffset] != 2)
    return kErrInvalidFile;
  if (::fseeko(f.get(), 0, SEEK_END) != 0) return kErrIO;
  const int64_t length = ::ftello(f.get());
  if (length < kHeaderAreaSize) return kErrInvalidFile;
  if (length + int64_t(block.size()) > kMaxFileSize) return kErrIO;

  int result = kErrNone;
  for (size_t done = 0; done < block.size() && result == kErrNone;) {
    const size_t n = std::min(kPiece, block.size() - done);
    if (!WriteAt(f.get(), length + int64_t(done), block.data() + done, n)) result = kErrIO;
    done += n;
    // Cancelling after the last piece still counts, as the header is not patched yet.
    if (result == kErrNone && progress && !progress(user, int(done), int(block.size()))) result = kErrCancelled;
  }
  if (result == kErrNone && std::fflush(f.get()) != 0) result = kErrIO;
  if (result != kErrNone) {
    // Drop a partial block so the file is exactly the version-2 file again.
    std::fflush(f.get());
    // The flush comes first because buffered bytes written after the cut would lengthen the file
    // again.
    if (::ftruncate(::fileno(f.get()), length) != 0) return kErrIO;
    return result;
  }
  Bytes offsets;
  AppendInt32LE(int32_t(length), offsets);
  AppendInt32LE(int32_t(length), offsets);
  const uint8_t version = 3;
  // The flush hands over the offsets before the version byte is written; if it fails, && stops
  // there and the byte stays 2.
  const bool ok = WriteAt(f.get(), kDeformationOffsetAt, offsets.data(), offsets.size()) &&
                  std::fflush(f.get()) == 0 && WriteAt(f.get(), kVersionOffset, &version, 1);
  // fclose stands left of && so that it runs whatever ok says; release keeps FileCloser from
  // closing the file twice.
  return std::fclose(f.release()) == 0 && ok ? kErrNone : kErrIO;
}

bool SamePositions(const std::vector<Point3>& a, const std::vector<Point3>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z)) return false;
  return true;
}

}  // namespace KestrovTools
