#pragma once
// Plays the deformation block of a version-3 cache: reads its tables once,
// loads stored instants as the load type asks, and interpolates the positions
// of every deforming node at that node's own time. A block whose counts,
// indices or size do not agree with the file and its elements is ignored:
// the cache then plays without deformation.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KestrovTools {

struct Neighbours {
  int lo = 0, hi = 0;  // positions in keptSamples
  float w = 0;         // weight of hi
};

class DeformationStream {
 public:
  void Reset();
  // Reads the header area and the block's tables once. elementVertexCounts
  // are the file's element vertex counts: deforming node d must be element d.
  void Open(const std::wstring& path, const std::vector<int32_t>& elementVertexCounts);
  // out gets 3P floats (node 0's vertices, then node 1's, ...) or stays empty
  // when the file has no usable deformation. frameTimes holds each element's
  // time in samples; loadType 0 Stream, 1 Per-Sample, 2 Pre-Load.
  void ReadFrame(const std::wstring& path, const std::vector<int32_t>& elementVertexCounts,
                 const std::vector<float>& frameTimes, int loadType, std::vector<float>& out);

  // x = T x e for a normalised time e in [0, 1].
  Neighbours FindNeighbours(float e) const;
  // frameTime / (sampleCount - 1), 0 outside [0, 1], for one sample or a non-finite time.
  float NormalisedTime(float frameTime) const;

  bool IsLoaded() const { return loaded_; }
  bool HasDeformation() const { return loaded_ && K_ > 0; }
  int32_t TotalSamples() const { return T_; }
  int32_t KeptCount() const { return K_; }
  int32_t PointCount() const { return P_; }
  int32_t DeformingCount() const { return D_; }
  const std::vector<int32_t>& KeptSamples() const { return kept_; }
  const std::vector<int32_t>& DeformingVertexCounts() const { return counts_; }
  size_t CachedInstants() const { return cache_.size(); }

 private:
  bool ReadTables(const std::wstring& path, const std::vector<int32_t>& elementVertexCounts);
  int64_t InstantOffset(int j) const;
  bool LoadStoredInstant(void* file, int j);
  void Interpolate(const std::vector<float>& frameTimes, std::vector<float>& out) const;

  bool loaded_ = false;
  int32_t version_ = 0, sampleCount_ = 0;
  int64_t blockOffset_ = 0;
  int32_t T_ = 0, K_ = 0, P_ = 0, D_ = 0;
  std::vector<int32_t> kept_, counts_;
  std::map<int, std::vector<float>> cache_;
};

}  // namespace KestrovTools
