#pragma once
// Loads a cache file and serves it to the playback: validates the header,
// reads the node table, geometry and map channels (every count, size, offset
// and index checked against the file and its record; the tables end exactly
// where the animation block starts), builds one merged mesh, one box mesh and
// a mesh and box per element, loads the material library beside the file,
// and reads animation samples on demand.
//
// A file cut short inside its tables fails with error 3 ("Read past EOF.");
// one cut inside its animation block loads, plays the samples it holds and
// fails with error 3 only when a sample it lacks is asked for. No operation
// throws: a failed allocation gives error 5 and leaves the reader usable.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cache/engine/cache_base.h"
#include "cache/engine/cache_format.h"
#include "cache/engine/cache_mesh.h"
#include "cache/engine/deformation_stream.h"
#include "cache/engine/element_sample.h"
#include "cache/engine/material_library.h"
#include "cache/engine/sample_store.h"
#include "cache/engine/playback_state.h"
#include "host/mesh/mesh.h"
#include "host/util/bitarray.h"

namespace KestrovTools {

enum LoadType : int { kLoadStream = 0, kLoadPerSample = 1, kLoadPreload = 2 };

struct CacheNode {
  std::wstring name;
  std::string nameBytes;  // exactly the bytes stored in the file
  Box3 box;
  int32_t vertexCount = 0, faceCount = 0;
  bool hasSpecifiedNormals = false;
  std::map<int, int32_t> channels;  // channel -> map-vertex count, as listed
  CacheMesh mesh;                   // the element's own mesh
  CacheMesh elementBox;             // 8 vertices, 12 faces
  std::vector<uint16_t> faceMaterialIDs;
};

struct SampleEntry {
  Matrix3 tm;
  bool visible = true;
};

struct NodeData {
  int64_t totalVertices = 0, totalFaces = 0;
  std::map<int, int64_t> channelTotals;  // keys: the channel union
  int minChannel = -99, maxChannel = -99;
  BitArray loadedSamples;
  std::vector<CacheNode> nodes;
  bool anyNormals = false;
  BitArray changedHidden, changedDeleted, changedMaterial;
  int64_t removedFaces = 0, removedVertices = 0;
};

class kvCacheReader : public kvCacheBase {
 public:
  explicit kvCacheReader(std::wstring path);
  ~kvCacheReader() override;

  void Load();
  void Reset();
  bool IsLoaded() const { return header_.has_value() && nodeData_ && version_ > 0; }

  int GetNumElements() const { return IsLoaded() ? header_->nodeCount : 0; }
  int GetNumSamples() const { return IsLoaded() && header_->sampleCount > 0 ? header_->sampleCount : 0; }
  int GetNumFrames() const;
  int GetFrameRate() const { return IsLoaded() ? header_->frameRate : 0; }
  bool HasSpecifiedNormals() const { return IsLoaded() && nodeData_->anyNormals; }
  bool HasVisibility() const { return IsLoaded() && header_->hasInvisible != 0; }
  int64_t GetMeshSize() const { return GetNumSamples() > 0 ? header_->animationOffset - kNodeTableOffset : 0; }
  int64_t GetAnimationSize() const { return IsLoaded() ? fileSize_ - header_->animationOffset : 0; }
  void GetMemorySizes(int64_t& total, int64_t& loaded) const;
  const CacheFileHeader* Header() const { return header_ ? &*header_ : nullptr; }

  bool GetElementNames(std::vector<std::wstring>& out) const;
  // Case-insensitive wildcard match ('*' any run, '?' one character).
  bool GetElementNamesMatching(const std::wstring& pattern, std::map<int, std::wstring>& out) const;

  const CacheMaterial* GetMaterial() const;
  void SetMaterialLibrary(std::unique_ptr<MaterialLibrary> library) { materials_ = std::move(library); }
  std::unique_ptr<MaterialLibrary> DetachMaterialLibrary() { return std::move(materials_); }

  bool GetKeepOpen() const { return keepOpen_; }
  void SetKeepOpen(bool keep) { keepOpen_ = keep; }
  void SetLoadType(int loadType) { keepOpen_ = loadType != kLoadPerSample; }

  bool AllSamplesLoaded() const;
  bool IsSampleLoaded(int index) const { return IsLoaded() && nodeData_->loadedSamples[index]; }
  // The samples the file holds: fewer than S when its animation block is cut.
  int GetNumSamplesInFile() const { return IsLoaded() ? samples_.Available() : 0; }
  // A sample the file lacks (cut short) fails with error 3 and keeps the
  // reader loaded; a read that fails otherwise resets it.
  bool LoadSample(int index, bool keep);
  bool LoadSampleAndClose(int index);
  bool LoadSampleIfNeeded(int index);
  // Reads every sample the file holds (those of a cut file that it lacks are
  // left for LoadSample to refuse).
  bool PreloadAllSamples();
  void UnloadSamples();
  bool LoadSamplesForElements(PlaybackState& state, int element);

  void ComputeElementSample(int element, PlaybackState& state) const;
  bool SampleElements(PlaybackState& state);
  bool GetElementTMsAndVisibility(std::vector<Matrix3>& tms, std::vector<bool>& visible, PlaybackState& state);
  // Loads a sample an element needs when it is missing; identity when it cannot.
  void GetElementTMs(std::vector<Matrix3>& out, PlaybackState& state);
  // Every element's transform at a sample; false, and out untouched, for a
  // sample outside 0..S-1 or one that cannot be loaded.
  bool GetSampleTMs(std::vector<Matrix3>& out, int sample);
  bool GetBoxMesh(CacheMesh& mesh, int element, PlaybackState& state);
  bool GetElementMeshes(std::vector<CacheMesh>& out, const PlaybackState& state) const;
  // Empties a mesh the playback built: no vertex, no face, no specified
  // normals, topology cache invalidated; a mesh already empty is left alone.
  static void ClearMesh(Mesh& mesh);

  const CacheMesh& MergedMesh() const { return mergedMesh_; }
  const CacheMesh& BoxMesh() const { return boxMesh_; }
  NodeData* GetNodeData() { return nodeData_.get(); }
  const NodeData* GetNodeData() const { return nodeData_.get(); }
  // The record of an element at a loaded sample; none when not loaded.
  std::optional<SampleEntry> Sample(int sample, int element) const;
  DeformationStream& Deformation() { return deformation_; }
  // Interpolated positions of the deforming vertices for the elements' times.
  bool ReadDeformation(const std::vector<float>& frameTimes, int loadType, std::vector<float>& out);

 private:
  bool ReadChecked(void* data, size_t n);
  bool LoadTables();
  bool ReadHeader();
  bool ReadNodeTable();
  bool ReadNodeRecord(CacheNode& node, int64_t& pos);
  bool ReadNodeGeometry(CacheNode& node, int64_t& pos);
  bool ReadNodeChannel(CacheNode& node, int channel, int64_t& pos);
  bool Invalid();
  bool TableRegion(int64_t pos, int64_t n);
  bool UnionFillFits() const;
  bool BuildMergedMesh();
  void BuildNodeBoxes();
  Matrix3 ElementTransform(int element, const ElementState& e);
  int Last() const { return GetNumSamples() - 1; }

  std::optional<CacheFileHeader> header_;
  std::unique_ptr<NodeData> nodeData_;
  SampleStore samples_;
  CacheMesh mergedMesh_;
  CacheMesh boxMesh_;
  bool keepOpen_ = true;
  std::unique_ptr<MaterialLibrary> materials_;
  DeformationStream deformation_;
  Bytes buffer_;
};

}  // namespace KestrovTools
