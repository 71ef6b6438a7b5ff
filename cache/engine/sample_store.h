#pragma once
// The raw records of the samples a reader has loaded (N records of 49 bytes
// per sample, decoded on access). Stream and Pre-Load keep every sample they
// read, so the first one allocates one block for the samples the file holds;
// Per-Sample keeps only the samples of one evaluation, each in a buffer of
// its own, so reading one sample never costs the whole animation block.
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace KestrovTools {

class SampleStore {
 public:
  // Forgets everything; samples of sampleSize bytes, `available` of them in the file.
  void Reset(int32_t sampleSize, int32_t available);
  // Room for sample index (below `available`): in the block when whole is
  // set (the samples kept so far move into it), else a buffer of its own.
  // Throws when the memory cannot be had.
  uint8_t* Make(int32_t index, bool whole);
  // The bytes of a sample made before, or null.
  const uint8_t* Find(int32_t index) const;
  void Clear();
  int32_t Available() const { return available_; }

 private:
  int32_t size_ = 0, available_ = 0;
  std::unique_ptr<uint8_t[]> block_;
  std::unordered_map<int32_t, std::unique_ptr<uint8_t[]>> single_;
};

}  // namespace KestrovTools
