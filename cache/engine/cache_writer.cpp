/*
 * Writes node snapshots and their sampled transforms as a cache file in the layout the reader
 * expects. Inputs and sizes are checked before the file is opened; then a zeroed header area is
 * reserved, and node records, geometry, map channels and animation follow in that order. The real
 * header is written last, once the animation offset and the visibility flag are known, so a write
 * that stops early leaves zeros at the front. Preparation changes the snapshots themselves:
 * missing channels are filled in and material ids are fitted, and the later steps count on both.
 */
#include "cache/engine/cache_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <future>

#include "cache/engine/node_sampling.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/util/strings.h"
#include "host/util/time.h"

namespace KestrovTools {
namespace {

void AppendPoint(const Point3& p, Bytes& out) {
  AppendFloatLE(p.x, out);
  AppendFloatLE(p.y, out);
  AppendFloatLE(p.z, out);
}

// Four rows of three floats, then the visible byte, little-endian.
void EncodeSampleRecord(const Matrix3& tm, bool visible, uint8_t* out) {
  static_assert(sizeof(Point3) == 12 && sizeof(Matrix3) == 48, "rows are packed x, y, z floats");
  // Both branches yield the same bytes; the copy is possible only where floats already lie in
  // memory in file order.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &tm.GetRow(0), 48);
  } else {
    const float* rows = &tm.GetRow(0).x;
    for (int k = 0; k < 12; ++k) {
      const uint32_t v = std::bit_cast<uint32_t>(rows[k]);
      // Lowest byte first: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
      for (int b = 0; b < 4; ++b) out[4 * k + b] = uint8_t(v >> (8 * b));
    }
  }
  out[48] = visible ? 1 : 0;
}

bool IndicesInRange(const std::array<int32_t, 3>& v, size_t count) {
  return std::all_of(v.begin(), v.end(), [count](int32_t i) { return i >= 0 && size_t(i) < count; });
}

// Applies the index rules that the reader enforces on load. Map faces must match the mesh faces in
// number because the file stores no count for them, and normals are either absent or given for
// each face.
bool IsWellFormed(const CacheMesh& m) {
  for (const CacheFace& f : m.faces)
    if (!IndicesInRange(f.v, m.verts.size())) return false;
  for (const auto& [ch, map] : m.maps) {
    if (ch < 0 || ch > kMaxChannel || map.faces.size() != m.faces.size()) return false;
    for (const auto& mf : map.faces)
      if (!IndicesInRange(mf, map.verts.size())) return false;
  }
  return m.normals.empty() || m.normals.size() == m.faces.size();
}

}  // namespace

std::wstring CacheMaterialName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "out/wall.01.bin" gives "wall.01". A name that is nothing but an
  // extension, or a path ending in a slash, leaves nothing and gets the fallback.
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.erase(dot);
  return name.empty() ? std::wstring(L"KV Cache") : name;
}

kvCacheWriter::kvCacheWriter(std::wstring path, const Matrix3& cacheInverseTM, Interval range, int step, int version)
    : kvCacheBase(std::move(path), version, range, step), cacheInverseTM_(cacheInverseTM) {}

bool kvCacheWriter::AddSnapshot(NodeSnapshot snapshot) {
  // A mesh without vertices or faces is turned down with no error set, so a caller can skip that
  // node and go on.
  if (snapshot.mesh.verts.empty() || snapshot.mesh.faces.empty()) return false;
  return Guarded(
      [&] {
        snapshots_.push_back(std::move(snapshot));
        return true;
      },
      [] {});
}

// The snapshot is added only if sampling the node succeeded. The two steps are guarded separately,
// so a failure in either leaves the list as it was.
bool kvCacheWriter::AddNode(INode* node, TimeValue t) {
  NodeSnapshot snapshot;
  return Guarded([&] { return SnapshotNode(node, t, snapshot); }, [] {}) && AddSnapshot(std::move(snapshot));
}

// Closes the file but does not delete it, and leaves error_ to whoever found the failure.
bool kvCacheWriter::Fail() {
  Close();
  return false;
}

// A snapshot that would make a file our own reader refuses is not written.
bool kvCacheWriter::CheckInputs() {
  // An end equal to the start is accepted and gives a single sample.
  if (step_ <= 0 || end_ < start_ || (version_ != 1 && version_ != 2)) {
    error_ = kErrInvalidFile;
    return false;
  }
  for (const NodeSnapshot& s : snapshots_) {
    if (!IsWellFormed(s.mesh) || !s.sample || s.mesh.verts.size() > INT32_MAX || s.mesh.faces.size() > INT32_MAX) {
      error_ = kErrException;
      return false;
    }
  }
  return true;
}

// In snapshot order: a node's material fits its mesh's ids; the first becomes
// the combined material, and every later one that is not the combined
// material itself is merged into it, the snapshot's ids then shifted by the
// offset the merge gave. Snapshots without a material keep their ids.
void kvCacheWriter::CombineNodeMaterials() {
  // Suspends the host's undo recording while materials are merged. The destructor resumes it on
  // every way out, an exception included.
  struct Suspended {
    Suspended() { theHold.Suspend(); }
    ~Suspended() { theHold.Resume(); }
  } suspended;
  combinedMaterial_.SetRef(nullptr);
  for (NodeSnapshot& s : snapshots_) {
    Mtl* m = s.node ? s.node->GetMtl() : nullptr;
    if (!m) continue;
    // Fitted against the node's own material, so it has to happen before that material becomes
    // part of the combined one.
    for (CacheFace& f : s.mesh.faces) f.materialID = FitMtlID(f.materialID, m);
    // Cleared so that an offset from an earlier Write is not applied again.
    s.materialOffset = 0;
    Mtl* combined = GetMaterial();
    if (!combined) {
      combinedMaterial_.SetRef(m);
    } else if (m != combined) {
      int offset = 0;
      combinedMaterial_.SetRef(CombineMaterials(combined, m, offset));
      // Only noted here and added when the faces are written: with offset 3, ids 0 and 1 go into
      // the file as 3 and 4.
      s.materialOffset = offset;
    }
  }
  if (Mtl* combined = GetMaterial()) combined->SetName(CacheMaterialName(path_));
}

// The set is sorted, which gives the ascending channel order in which the reader walks the map
// channels.
std::set<int> kvCacheWriter::ChannelUnion() const {
  std::set<int> channels;
  for (const NodeSnapshot& s : snapshots_)
    for (const auto& [ch, map] : s.mesh.maps) channels.insert(ch);
  return channels;
}

// Every node lists every channel of the union: a missing one gets one zero
// map vertex per vertex and map faces equal to the geometric faces. Each
// channel is built whole before it joins the mesh, so a failed allocation
// leaves no half channel behind.
void kvCacheWriter::FillMissingChannels(const std::set<int>& channels) {
  for (NodeSnapshot& s : snapshots_) {
    for (int ch : channels) {
      if (s.mesh.maps.count(ch)) continue;
      CacheMapChannel map;
      map.verts.assign(s.mesh.verts.size(), Point3());
      map.faces.reserve(s.mesh.faces.size());
      // Geometric indices are valid here because the channel was given as many map vertices as the
      // mesh has vertices.
      for (const CacheFace& f : s.mesh.faces) map.faces.push_back(f.v);
      s.mesh.maps.emplace(ch, std::move(map));
    }
  }
}

// Counts the channels present in each mesh, so it is right only after FillMissingChannels. It is
// computed in 64 bits so that a size beyond the limit shows up instead of wrapping.
int64_t kvCacheWriter::ExpectedSize(const std::set<int>& channels) const {
  int64_t size = kHeaderAreaSize;
  const int64_t faceSize = FaceRecordSize(version_);
  for (const NodeSnapshot& s : snapshots_) {
    size += NodeRecordFixedSize(version_) + int64_t(kv::ToUTF8(s.name).size()) + 8 * int64_t(channels.size());
    size += 12 * int64_t(s.mesh.verts.size()) + faceSize * int64_t(s.mesh.faces.size());
    for (const auto& [ch, map] : s.mesh.maps) size += 12 * int64_t(map.verts.size() + map.faces.size());
  }
  const int64_t samples = SampleCountFor(start_, end_, step_);
  return size + kSampleRecordSize * int64_t(snapshots_.size()) * samples;
}

// Serves as the full amount for progress reports during the channel pass. It leaves out the header
// and node records, as the running count does, and includes the samples, so that pass ends short
// of the full amount by the animation's share. It looks up each channel with at, so the channels
// must have been filled.
int64_t kvCacheWriter::SizeEstimate(const std::set<int>& channels, int64_t samples) const {
  int64_t est = kSampleRecordSize * int64_t(snapshots_.size()) * samples;
  for (const NodeSnapshot& s : snapshots_) {
    est += 12 * int64_t(s.mesh.verts.size()) + FaceRecordSize(version_) * int64_t(s.mesh.faces.size());
    for (int ch : channels)
      est += 12 * int64_t(s.mesh.maps.at(ch).verts.size()) + 12 * int64_t(s.mesh.faces.size());
  }
  return est;
}

bool kvCacheWriter::Write(const ElementSpans& spans) {
  // Nothing to write returns false without touching error_ or the file.
  if (snapshots_.empty()) return false;
  error_ = kErrNone;
  return Guarded([&] { return WriteFile(spans); }, [&] { Close(); });
}

bool kvCacheWriter::WriteFile(const ElementSpans& spans) {
  if (!CheckInputs()) return false;
  // The union is taken before the fill, which then gives each snapshot exactly these channels.
  const std::set<int> channels = ChannelUnion();
  FillMissingChannels(channels);
  const int64_t samples = SampleCountFor(start_, end_, step_);
  // The size of one sample, all elements together, goes into a 32-bit header field and is
  // therefore checked apart from the file size.
  if (samples < 1 || snapshots_.size() * size_t(kSampleRecordSize) > size_t(INT32_MAX) ||
      ExpectedSize(channels) > kMaxFileSize) {
    error_ = kErrIO;  // offsets would not fit the file's 32-bit fields
    return false;
  }
  if (!Open()) return false;
  // Holds the place of the header so that the node table starts at its fixed offset.
  const Bytes zeros(kHeaderAreaSize, 0);
  if (!WriteBytes(zeros.data(), zeros.size())) return Fail();
  // Must come before the geometry, which writes the ids with the offsets found here.
  CombineNodeMaterials();

  for (const NodeSnapshot& s : snapshots_)
    if (!WriteNodeRecord(s, channels)) return Fail();

  const int n = int(snapshots_.size());
  int64_t count = 0;
  for (int i = 0; i < n; ++i) {
    if (!WriteNodeGeometry(snapshots_[size_t(i)], count) || !Report(i, n)) return Fail();
  }
  const int64_t estimate = SizeEstimate(channels, samples);
  // The outer loop is over channels, not nodes: channel 1 of all nodes comes before channel 2 of
  // any, as the reader expects.
  for (int ch : channels) {
    for (const NodeSnapshot& s : snapshots_)
      if (!WriteMapChannel(s, ch, count) || !Report(count, estimate)) return Fail();
  }

  // Taken from the file position rather than the estimate, since the reader refuses a file whose
  // tables do not end exactly at this offset.
  const int64_t animationOffset = Tell();
  if (animationOffset < 0 || animationOffset > kMaxFileSize) { error_ = kErrIO; return Fail(); }
  CacheFileHeader header;
  header.version = uint8_t(version_);
  header.start = start_;
  header.end = end_;
  header.step = step_;
  header.frameRate = GetFrameRate();
  header.nodeCount = n;
  header.sampleCount = int32_t(samples);
  header.sampleSize = kSampleRecordSize * n;
  header.animationOffset = int32_t(animationOffset);
  // Takes the header by reference because it sets hasInvisible; encoding the header before this
  // call would lose the flag.
  if (!WriteAnimation(spans, header)) return Fail();
  const auto record = EncodeHeaderRecord(header);
  if (!Seek(0, SEEK_SET, kErrIO) || !WriteBytes(record.data(), record.size())) return Fail();
  Close();
  // Looked at after Close, so an error recorded while closing also makes the write fail.
  return error_ == kErrNone;
}

bool kvCacheWriter::WriteNodeRecord(const NodeSnapshot& s, const std::set<int>& channels) {
  scratch_.clear();
  const std::string name = kv::ToUTF8(s.name);
  // The length is in UTF-8 bytes, not characters: a name of 4 letters, one of which needs two
  // bytes, is stored with length 5.
  AppendInt32LE(int32_t(name.size()), scratch_);
  scratch_.insert(scratch_.end(), name.begin(), name.end());
  const Box3 box = s.mesh.BoundingBox();
  AppendPoint(box.pmin, scratch_);
  AppendPoint(box.pmax, scratch_);
  AppendInt32LE(int32_t(s.mesh.verts.size()), scratch_);
  AppendInt32LE(int32_t(s.mesh.faces.size()), scratch_);
  AppendInt32LE(int32_t(channels.size()), scratch_);
  for (int ch : channels) {
    AppendInt32LE(ch, scratch_);
    AppendInt32LE(int32_t(s.mesh.maps.at(ch).verts.size()), scratch_);
  }
  // Version 1 has no such byte. Later versions store normals for each face either way, and this
  // flag tells the reader whether to use them.
  if (version_ != 1) scratch_.push_back(s.mesh.HasNormals() ? 1 : 0);
  return WriteBytes(scratch_.data(), scratch_.size());
}

bool kvCacheWriter::WriteNodeGeometry(const NodeSnapshot& s, int64_t& count) {
  const CacheMesh& m = s.mesh;
  scratch_.clear();
  scratch_.reserve(12 * m.verts.size() + size_t(FaceRecordSize(version_)) * m.faces.size());
  for (const Point3& p : m.verts) AppendPoint(p, scratch_);
  const bool normals = version_ != 1 && m.HasNormals();
  for (size_t f = 0; f < m.faces.size(); ++f) {
    const CacheFace& face = m.faces[f];
    AppendUInt16LE(uint16_t(face.materialID + s.materialOffset), scratch_);
    AppendUInt32LE(face.smoothingGroups, scratch_);
    scratch_.push_back(face.edgeVisibility & 7);
    scratch_.push_back(face.selected ? 1 : 0);
    for (int32_t v : face.v) AppendInt32LE(v, scratch_);
    // Twelve zero bytes end a version 1 face, making it 32 bytes; otherwise nine floats follow and
    // make it 56. Zero normals are written when the mesh has none, so the record size depends on
    // the version alone.
    if (version_ == 1) {
      for (int k = 0; k < 3; ++k) AppendFloatLE(0.f, scratch_);
    } else {
      for (int c = 0; c < 3; ++c) AppendPoint(normals ? m.normals[f][size_t(c)] : Point3(), scratch_);
    }
  }
  count += int64_t(scratch_.size());
  return WriteBytes(scratch_.data(), scratch_.size());
}

bool kvCacheWriter::WriteMapChannel(const NodeSnapshot& s, int channel, int64_t& count) {
  auto it = s.mesh.maps.find(channel);
  if (it == s.mesh.maps.end()) return true;
  scratch_.clear();
  for (const Point3& p : it->second.verts) AppendPoint(p, scratch_);
  for (const auto& mf : it->second.faces)
    for (int32_t v : mf) AppendInt32LE(v, scratch_);
  // Counting the mesh's faces is correct because the earlier checks and the fill keep map faces
  // equal to them in number.
  count += 12 * int64_t(it->second.verts.size()) + 12 * int64_t(s.mesh.faces.size());
  return WriteBytes(scratch_.data(), scratch_.size());
}

// Records are built on this thread (the node sampler is host code) while the
// previous chunk is written by a helper thread: two buffers, one write in
// flight, chunks written in order, so the bytes never depend on timing.
bool kvCacheWriter::WriteAnimation(const ElementSpans& spans, CacheFileHeader& header) {
  if (!Seek(header.animationOffset, SEEK_SET, kErrIO)) return false;
  const int n = header.nodeCount;
  const bool identity = cacheInverseTM_ == Matrix3();  // skip a multiply that could only round
  int64_t remaining = int64_t(kSampleRecordSize) * n * header.sampleCount;
  // No larger than the whole animation, so a small cache does not allocate two full chunks.
  const size_t chunk = size_t(std::min<int64_t>(remaining, int64_t(kAnimationChunk)));
  Bytes buffers[2] = {Bytes(chunk), Bytes(chunk)};
  int current = 0;
  size_t capacity = chunk, used = 0;
  // Declared after the buffers and so destroyed before them: if a sampler throws, the destructor
  // of this async future waits for the write while its buffer still exists.
  std::future<bool> inFlight;
  // Waits for the chunk in flight; its completion is the progress step.
  auto finish = [&]() -> bool {
    if (!inFlight.valid()) return true;
    if (!inFlight.get()) { error_ = kErrIO; return false; }
    return Report(n, n);
  };
  auto fail = [&]() {
    // The caller closes the file after a failure, so the helper thread must be done with it first.
    if (inFlight.valid()) inFlight.wait();
    return false;
  };
  // Time is the outer loop and element the inner one, so element i of sample k is record k * n +
  // i: with 4 elements, element 1 of sample 2 is record 9. The 64-bit counter cannot overflow when
  // the last step passes end_.
  for (int64_t t = start_; t <= end_; t += step_) {
    for (int i = 0; i < n; ++i) {
      const NodeSample sample = snapshots_[size_t(i)].sample(TimeValue(t));
      const bool visible = sample.visibility > 0.f && spans.IsAlive(size_t(i), TimeValue(t));
      // One invisible record anywhere sets the flag for the whole file.
      if (!visible) header.hasInvisible = 1;
      uint8_t* out = buffers[current].data() + used;
      if (identity) EncodeSampleRecord(sample.tm, visible, out);
      else EncodeSampleRecord(sample.tm * cacheInverseTM_, visible, out);
      used += kSampleRecordSize;
      // A record is encoded whole at used, and a chunk is sent only when full, so chunk sizes must
      // be multiples of the record size.
      if (used < capacity) continue;
      // Waiting here keeps the chunks in order and frees the other buffer, which becomes the
      // current one below.
      if (!finish()) return fail();
      FILE* file = file_;
      const uint8_t* data = buffers[current].data();
      // The lambda copies its values because used and current change right after the launch while
      // the write is still running.
      inFlight = std::async(std::launch::async, [file, data, used] { return std::fwrite(data, 1, used, file) == used; });
      remaining -= int64_t(used);
      current ^= 1;
      used = 0;
      // The last chunk shrinks to what is left: 250 records with room for 100 go out as 100, 100
      // and 50, so the final one also fills up and is sent inside the loop.
      capacity = size_t(std::min<int64_t>(remaining, int64_t(kAnimationChunk)));
    }
  }
  if (!finish()) return fail();
  // Both are zero only if the loop produced as many samples as the header counts.
  if (used != 0 || remaining != 0) {
    error_ = kErrException;  // records left unwritten
    return false;
  }
  return true;
}

}  // namespace KestrovTools
