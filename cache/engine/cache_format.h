#pragma once
// The .kvc layout: a 256-byte header area, the node table from offset 256,
// geometry, map channels, the animation block and, in version 3, the
// deformation block at the end. Everything little-endian and packed.
#include <array>
#include <cstdint>
#include <string>

#include "cache/engine/byte_order.h"

namespace KestrovTools {

constexpr char kCacheMagic[7] = {'K', 'V', 'C', 'A', 'C', 'H', 'E'};
constexpr int kHeaderAreaSize = 256;
constexpr int kHeaderRecordSize = 46;  // offsets 0..45; the deformation offsets follow
constexpr int kNodeTableOffset = 256;
constexpr int kSampleRecordSize = 49;
constexpr int kFaceRecordSizeV1 = 32;
constexpr int kFaceRecordSizeV2 = 56;
constexpr int kVersionOffset = 7;
constexpr int kDeformationOffsetAt = 46;
constexpr int kDeformationOffset2At = 50;
constexpr int kMaxChannel = 99;
// Offsets are stored as int32: no file may grow beyond this.
constexpr int64_t kMaxFileSize = 0x7FFFFFFF;

struct CacheFileHeader {
  uint8_t version = 2;
  int32_t start = 0;
  int32_t end = 0;
  int32_t step = 1;
  int32_t frameRate = 30;
  int32_t nodeCount = 0;
  int32_t sampleCount = 0;
  int32_t sampleSize = 0;
  int32_t nodeTableOffset = kNodeTableOffset;
  int32_t animationOffset = 0;
  uint8_t hasInvisible = 0;
  int32_t deformationOffset = 0;  // bytes 46..49, not part of the 46-byte record
  int32_t deformationOffset2 = 0;
};

// (end + step - start) / step in integer division, computed without overflow;
// -1 when step is not positive or the count does not fit an int32.
int64_t SampleCountFor(int64_t start, int64_t end, int64_t step);

// The 46-byte header record.
std::array<uint8_t, kHeaderRecordSize> EncodeHeaderRecord(const CacheFileHeader& h);
// Decodes the 46-byte record (magic not checked here); the deformation offsets
// are taken from `area` when it holds at least 54 bytes.
CacheFileHeader DecodeHeader(const uint8_t* record, size_t size);
bool HasCacheMagic(const uint8_t* record, size_t size);

// Accepts a header only when its fields agree with each other: magic,
// version 1..3, end >= start, step > 0, frameRate > 0, nodeCount > 0,
// sampleCount equal to the range's count, sampleSize = 49 x nodeCount,
// nodeTableOffset 256, animationOffset > 256. The file's length is not
// looked at: a file shorter than its header says is a cut one (Read past
// EOF), not an invalid one.
bool IsValidHeader(const uint8_t* record, size_t size);

int FaceRecordSize(int version);
int NodeRecordFixedSize(int version);  // 40 or 41, plus L + 8C

// The material library beside a cache file: "shot.kvc" gives "shot.mat". A
// path that does not end in ".kvc" gets ".mat" appended, so a script-chosen
// name never makes us replace (or delete) an unrelated file.
std::wstring MaterialLibraryPath(const std::wstring& cachePath);

}  // namespace KestrovTools
