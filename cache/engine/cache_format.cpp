/*
 * Converts the cache header between packed bytes and CacheFileHeader, and checks that its fields
 * agree. Encoder and decoder each spell out the field order, so a change to one needs the same
 * change in the other. IsValidHeader() recomputes the sample count and sample size instead of
 * relying on the stored ones.
 */
#include "cache/engine/cache_format.h"

#include <cstring>
#include <cwctype>

namespace KestrovTools {

int64_t SampleCountFor(int64_t start, int64_t end, int64_t step) {
  if (step <= 0) return -1;
  // The start counts as a sample, and so does the end when a step lands on it: 0 to 100 by 30
  // gives 130 / 30 = 4 samples, at 0, 30, 60 and 90.
  int64_t n = (end + step - start) / step;
  return n > INT32_MAX ? -1 : n;
}

std::array<uint8_t, kHeaderRecordSize> EncodeHeaderRecord(const CacheFileHeader& h) {
  Bytes b;
  b.reserve(kHeaderRecordSize);
  b.insert(b.end(), kCacheMagic, kCacheMagic + 7);
  b.push_back(h.version);
  // Fills byte 8, so the integers start at offset 9, where DecodeHeader() reads them.
  b.push_back(0);
  for (int32_t v : {h.start, h.end, h.step, h.frameRate, h.nodeCount, h.sampleCount, h.sampleSize,
                    h.nodeTableOffset, h.animationOffset})
    AppendInt32LE(v, b);
  b.push_back(h.hasInvisible);
  std::array<uint8_t, kHeaderRecordSize> out{};
  std::memcpy(out.data(), b.data(), out.size());
  return out;
}

bool HasCacheMagic(const uint8_t* record, size_t size) {
  return size >= 7 && std::memcmp(record, kCacheMagic, 7) == 0;
}

CacheFileHeader DecodeHeader(const uint8_t* r, size_t size) {
  CacheFileHeader h;
  if (size < kHeaderRecordSize) return h;
  h.version = r[7];
  int32_t* fields[] = {&h.start, &h.end, &h.step, &h.frameRate, &h.nodeCount, &h.sampleCount,
                       &h.sampleSize, &h.nodeTableOffset, &h.animationOffset};
  // Field i sits at 9 + 4i, so the last one takes bytes 41..44, just before the flag at 45.
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = ReadInt32LE(r + 9 + 4 * i);
  h.hasInvisible = r[45];
  if (size >= 54) {
    h.deformationOffset = ReadInt32LE(r + kDeformationOffsetAt);
    h.deformationOffset2 = ReadInt32LE(r + kDeformationOffset2At);
  }
  return h;
}

bool IsValidHeader(const uint8_t* record, size_t size) {
  if (size < kHeaderRecordSize || !HasCacheMagic(record, size)) return false;
  CacheFileHeader h = DecodeHeader(record, size);
  if (h.version < 1 || h.version > 3) return false;
  if (h.end < h.start || h.step <= 0 || h.frameRate <= 0) return false;
  // The product is taken in 64 bits so that a large node count cannot wrap into a match; 3 nodes
  // need 147.
  if (h.nodeCount <= 0 || h.sampleSize != int64_t(kSampleRecordSize) * h.nodeCount) return false;
  if (h.sampleCount != SampleCountFor(h.start, h.end, h.step)) return false;
  if (h.nodeTableOffset != kNodeTableOffset) return false;
  return h.animationOffset > kNodeTableOffset;
}

int FaceRecordSize(int version) { return version == 1 ? kFaceRecordSizeV1 : kFaceRecordSizeV2; }
int NodeRecordFixedSize(int version) { return version == 1 ? 40 : 41; }

std::wstring MaterialLibraryPath(const std::wstring& cachePath) {
  const size_t n = cachePath.size();
  bool kvc = n >= 4 && cachePath[n - 4] == L'.' && std::towlower(wint_t(cachePath[n - 3])) == L'k' &&
             std::towlower(wint_t(cachePath[n - 2])) == L'v' && std::towlower(wint_t(cachePath[n - 1])) == L'c';
  // Dropping three characters keeps the dot. The test ignores case, so "SHOT.KVC" gives
  // "SHOT.mat".
  return kvc ? cachePath.substr(0, n - 3) + L"mat" : cachePath + L".mat";
}

}  // namespace KestrovTools
