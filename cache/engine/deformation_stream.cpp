/*
 * Turns stored vertex positions back into the positions for a playback time. ReadFrame drives the
 * rest: it has the tables read and checked, finds the two stored instants around each node's time,
 * loads those absent from cache_ and blends them into out. The tables stay until Reset, so
 * changing to another file needs a Reset first.
 */
#include "cache/engine/deformation_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cache/engine/byte_order.h"
#include "cache/engine/cache_base.h"
#include "cache/engine/cache_format.h"

namespace KestrovTools {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool ReadAt(FILE* f, int64_t offset, void* data, size_t n) {
  return ::fseeko(f, offset, SEEK_SET) == 0 && std::fread(data, 1, n, f) == n;
}

bool ReadInts(FILE* f, int64_t offset, std::vector<int32_t>& out, size_t n) {
  Bytes raw(4 * n);
  if (n && !ReadAt(f, offset, raw.data(), raw.size())) return false;
  out.resize(n);
  for (size_t i = 0; i < n; ++i) out[i] = ReadInt32LE(raw.data() + 4 * i);
  return true;
}

}  // namespace

void DeformationStream::Reset() {
  loaded_ = false;
  version_ = sampleCount_ = 0;
  blockOffset_ = 0;
  T_ = K_ = P_ = D_ = 0;
  kept_.clear();
  counts_.clear();
  cache_.clear();
}

void DeformationStream::Open(const std::wstring& path, const std::vector<int32_t>& elementVertexCounts) {
  if (loaded_) return;
  // A missing file or another version leaves loaded_ false, so the next frame tries again. A
  // damaged version-3 block counts as loaded with K_ = 0, which gives no deformation.
  if (!ReadTables(path, elementVertexCounts)) {
    // Keep the file's version so a damaged version-3 block is not re-read every frame.
    const int32_t version = version_;
    Reset();
    loaded_ = version == 3;
  }
}

bool DeformationStream::ReadTables(const std::wstring& path, const std::vector<int32_t>& vertexCounts) {
  File f(OpenFile(path, "rb"));
  if (!f) return false;
  uint8_t head[kHeaderAreaSize];
  if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
  version_ = head[kVersionOffset];
  sampleCount_ = ReadInt32LE(head + 29);
  blockOffset_ = ReadInt32LE(head + kDeformationOffset2At);
  if (version_ != 3) return false;
  if (::fseeko(f.get(), 0, SEEK_END) != 0) return false;
  const int64_t fileSize = ::ftello(f.get());
  if (blockOffset_ < kHeaderAreaSize || blockOffset_ + 16 > fileSize) return false;
  std::vector<int32_t> tkpd;
  if (!ReadInts(f.get(), blockOffset_, tkpd, 4)) return false;
  T_ = tkpd[0], K_ = tkpd[1], P_ = tkpd[2], D_ = tkpd[3];
  if (T_ < 1 || K_ < 0 || K_ > T_ || P_ < 0 || D_ < 0 || size_t(D_) > vertexCounts.size()) return false;
  // Bound the position table by the file before multiplying: P x K can pass
  // any 64-bit range a crafted header asks for.
  const int64_t room = fileSize - blockOffset_;
  const int64_t bytesPerInstant = 12 * int64_t(P_);
  if (bytesPerInstant > 0 && int64_t(K_) > room / bytesPerInstant) return false;
  // For P = 100, K = 5 and D = 2 the block takes 16 + 8 + 20 + 6000 = 6044 bytes, and at least
  // that many must follow blockOffset_.
  const int64_t size = 16 + 4 * int64_t(D_) + 4 * int64_t(K_) + bytesPerInstant * K_;
  if (size > room) return false;
  if (!ReadInts(f.get(), blockOffset_ + 16, counts_, size_t(D_)) ||
      !ReadInts(f.get(), blockOffset_ + 16 + 4 * int64_t(D_), kept_, size_t(K_)))
    return false;
  int64_t sum = 0;
  for (int32_t d = 0; d < D_; ++d) {
    if (counts_[size_t(d)] != vertexCounts[size_t(d)]) return false;
    sum += counts_[size_t(d)];
  }
  // Interpolate walks the counts through arrays of 3 x P_ floats, so a larger sum would take it
  // past their end.
  if (sum != P_) return false;
  for (int32_t j = 0; j < K_; ++j) {
    const int32_t k = kept_[size_t(j)];
    // FindNeighbours searches kept_ by bisection, which needs ascending indices.
    if (k < 0 || k >= T_ || (j > 0 && k <= kept_[size_t(j) - 1])) return false;
  }
  loaded_ = true;
  return true;
}

float DeformationStream::NormalisedTime(float frameTime) const {
  if (sampleCount_ <= 1) return 0.f;
  const float e = frameTime / float(sampleCount_ - 1);
  return std::isfinite(e) && e >= 0.f && e <= 1.f ? e : 0.f;
}

// Returns positions in kept_, not sample numbers. With T_ = sampleCount_ = 9, kept_ {0, 4, 8} and
// e = 0.75, x is 6: lo is 1, hi is 2 and w = (6 - 4) / (8 - 4) = 0.5. On a kept sample, before the
// first or after the last, lo equals hi and w is 0, so one stored instant shows unchanged.
Neighbours DeformationStream::FindNeighbours(float e) const {
  Neighbours n;
  if (K_ <= 0) return n;
  // Our recorder analyses every sample (T = sampleCount), so instant k is
  // sample k; files that analysed one instant less map by T x e as well.
  const float x = T_ == sampleCount_ ? e * float(sampleCount_ - 1) : float(T_) * e;
  const float lower = std::floor(x), upper = std::ceil(x);
  // Last kept index <= floor(x), first kept index >= ceil(x).
  auto lo = std::upper_bound(kept_.begin(), kept_.end(), lower, [](float v, int32_t k) { return v < float(k); });
  n.lo = lo == kept_.begin() ? 0 : int(lo - kept_.begin()) - 1;
  auto hi = std::lower_bound(kept_.begin(), kept_.end(), upper, [](int32_t k, float v) { return float(k) < v; });
  n.hi = hi == kept_.end() ? K_ - 1 : int(hi - kept_.begin());
  const int32_t a = kept_[size_t(n.lo)], b = kept_[size_t(n.hi)];
  n.w = a != b ? (x - float(a)) / float(b - a) : 0.f;
  return n;
}

int64_t DeformationStream::InstantOffset(int j) const {
  return blockOffset_ + 16 + 4 * int64_t(D_) + 4 * int64_t(K_) + 12 * int64_t(P_) * j;
}

// An instant enters cache_ only after a full read, so a failed read leaves no partial entry
// behind.
bool DeformationStream::LoadStoredInstant(void* file, int j) {
  if (cache_.count(j)) return true;
  Bytes raw(12 * size_t(P_));
  if (P_ && !ReadAt(static_cast<FILE*>(file), InstantOffset(j), raw.data(), raw.size())) return false;
  std::vector<float> coords(3 * size_t(P_));
  for (size_t i = 0; i < coords.size(); ++i) coords[i] = ReadFloatLE(raw.data() + 4 * i);
  cache_.emplace(j, std::move(coords));
  return true;
}

void DeformationStream::Interpolate(const std::vector<float>& frameTimes, std::vector<float>& out) const {
  out.resize(3 * size_t(P_));
  size_t v0 = 0;
  for (int32_t d = 0; d < D_; ++d) {
    const Neighbours n = FindNeighbours(NormalisedTime(frameTimes[size_t(d)]));
    // at throws for an instant that is not loaded, so ReadFrame must have put both neighbours of
    // each node in cache_ before this runs.
    const std::vector<float>& lo = cache_.at(n.lo);
    const std::vector<float>& hi = cache_.at(n.hi);
    // v0 and end count floats, not vertices: for counts {4, 2} node 0 fills 0 to 11 and node 1
    // fills 12 to 17.
    const size_t end = v0 + 3 * size_t(counts_[size_t(d)]);
    for (size_t c = v0; c < end; ++c) out[c] = n.w * hi[c] + (1 - n.w) * lo[c];
    v0 = end;
  }
}

void DeformationStream::ReadFrame(const std::wstring& path, const std::vector<int32_t>& vertexCounts,
                                  const std::vector<float>& frameTimes, int loadType, std::vector<float>& out) {
  out.clear();
  if (!loaded_) Open(path, vertexCounts);
  if (!loaded_ || K_ == 0 || frameTimes.size() < size_t(D_)) return;
  if (loadType < 0 || loadType > 2) return;
  if (loadType == 1) cache_.clear();
  // Once cache_ holds all K_ instants the file is not opened again. Stream fills it as frames ask,
  // Pre-Load in one go, and Per-Sample has just emptied it.
  if (cache_.size() < size_t(K_)) {
    File f(OpenFile(path, "rb"));
    if (!f) return;
    bool ok = true;
    if (loadType == 2) {
      for (int j = 0; j < K_ && ok; ++j) ok = LoadStoredInstant(f.get(), j);
    } else {
      for (int32_t d = 0; d < D_ && ok; ++d) {
        const Neighbours n = FindNeighbours(NormalisedTime(frameTimes[size_t(d)]));
        ok = LoadStoredInstant(f.get(), n.lo) && LoadStoredInstant(f.get(), n.hi);
      }
    }
    if (!ok) {
      // An incomplete set is dropped whole; out stays empty and the next frame loads afresh.
      cache_.clear();
      return;
    }
  }
  Interpolate(frameTimes, out);
  if (loadType == 1) cache_.clear();  // Per-Sample keeps nothing between frames
}

}  // namespace KestrovTools
