#pragma once
// Writes a complete cache file in one pass: header area, node table, geometry,
// map channels, animation block, then the header itself. Every write is
// checked; any failure closes the file and returns false with the error set.
//
// Materials: Write combines the materials of the snapshots' nodes into one
// (CombineMaterials), fits each mesh's ids to its node's material and shifts
// them by the snapshot's offset in the combined material. The writer holds
// the combined material by a reference of its own (a SingleRefMaker) while
// it lives, so it stays alive however the scene changes meanwhile; whoever
// keeps it past the writer (the recorder, a node) references it before the
// writer goes, otherwise it is deleted with the writer unless something else
// uses it. Combining is no scene edit: nothing of it is held for undo.
#include <set>
#include <vector>

#include "cache/engine/cache_base.h"
#include "cache/engine/cache_format.h"
#include "cache/engine/element_spans.h"
#include "cache/engine/node_snapshot.h"
#include "host/core/mtl.h"

class INode;

namespace KestrovTools {

// The name of a recording's combined material: the cache file's name without
// folder and extension, or "KV Cache" when that is empty.
std::wstring CacheMaterialName(const std::wstring& path);

class kvCacheWriter : public kvCacheBase {
 public:
  // The animation block is written in chunks of at most this many bytes.
  static constexpr size_t kAnimationChunk = 2621402;  // 53,498 records

  kvCacheWriter(std::wstring path, const Matrix3& cacheInverseTM, Interval range, int step, int version = 2);

  // Appends a snapshot (element order = call order); false, nothing appended,
  // when its mesh has no vertex or no face.
  bool AddSnapshot(NodeSnapshot snapshot);
  // A scene node's snapshot at time t (SnapshotNode); false, nothing added,
  // when it yields no usable mesh.
  bool AddNode(INode* node, TimeValue t);
  void ClearSnapshots() { snapshots_.clear(); }
  size_t NumSnapshots() const { return snapshots_.size(); }
  const std::vector<NodeSnapshot>& Snapshots() const { return snapshots_; }

  // An allocation that fails anywhere in it gives error 5: the file is
  // closed, the snapshots stay whole, and Write can run again.
  bool Write(const ElementSpans& spans);
  // The combined material of the last Write, or none.
  Mtl* GetMaterial() const { return static_cast<Mtl*>(combinedMaterial_.GetRef()); }

 private:
  bool WriteFile(const ElementSpans& spans);
  bool CheckInputs();
  void CombineNodeMaterials();
  std::set<int> ChannelUnion() const;
  void FillMissingChannels(const std::set<int>& channels);
  int64_t ExpectedSize(const std::set<int>& channels) const;
  int64_t SizeEstimate(const std::set<int>& channels, int64_t samples) const;
  bool WriteNodeRecord(const NodeSnapshot& s, const std::set<int>& channels);
  bool WriteNodeGeometry(const NodeSnapshot& s, int64_t& count);
  bool WriteMapChannel(const NodeSnapshot& s, int channel, int64_t& count);
  bool WriteAnimation(const ElementSpans& spans, CacheFileHeader& header);
  bool Fail();

  Matrix3 cacheInverseTM_;
  std::vector<NodeSnapshot> snapshots_;
  SingleRefMaker combinedMaterial_;
  Bytes scratch_;
};

}  // namespace KestrovTools
