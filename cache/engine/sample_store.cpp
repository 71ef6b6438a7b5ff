/*
 * Keeps raw sample bytes either in one block indexed by sample or in a map of separate buffers,
 * and moves from the map to the block when asked.
 */
#include "cache/engine/sample_store.h"

#include <cstring>

namespace KestrovTools {

void SampleStore::Reset(int32_t sampleSize, int32_t available) {
  Clear();
  size_ = sampleSize;
  available_ = available;
}

uint8_t* SampleStore::Make(int32_t index, bool whole) {
  const size_t size = size_t(size_);
  if (!block_ && whole) {
    // Uninitialised on purpose: a sample's bytes are read before they are used.
    auto block = std::unique_ptr<uint8_t[]>(new uint8_t[size * size_t(available_)]);
    // Copied before block_ is set, so a failed allocation leaves the single buffers as they were.
    for (const auto& [i, bytes] : single_) std::memcpy(block.get() + size * size_t(i), bytes.get(), size);
    single_.clear();
    block_ = std::move(block);
  }
  if (block_) return block_.get() + size * size_t(index);
  auto& slot = single_[index];
  if (!slot) slot.reset(new uint8_t[size]);
  return slot.get();
}

const uint8_t* SampleStore::Find(int32_t index) const {
  if (index < 0 || index >= available_) return nullptr;
  // The block gives a pointer even for samples not read yet; the reader's loadedSamples bits tell
  // which are filled.
  if (block_) return block_.get() + size_t(size_) * size_t(index);
  auto it = single_.find(index);
  return it == single_.end() ? nullptr : it->second.get();
}

void SampleStore::Clear() {
  block_.reset();
  single_.clear();
}

}  // namespace KestrovTools
