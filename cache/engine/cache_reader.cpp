/*
 * Turns a cache file into tables and meshes in memory, in one pass from header to animation block.
 * The header comes first because every later size depends on its version and offsets; node records
 * follow, then geometry, then map channels, and a running position is checked against the header
 * at each step. The checked nodes are then merged into one mesh and given boxes. Failures go
 * through Reset, which drops the partial result while error_ keeps the cause, so callers test the
 * error or IsLoaded. The remaining methods answer queries from the loaded tables.
 */
#include "cache/engine/cache_reader.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "host/util/strings.h"
#include "host/util/time.h"

namespace KestrovTools {
namespace {

// Takes exactly 12 bytes, the stride by which the geometry and map loops advance; the caller must
// have checked that they are there.
Point3 ReadPoint(const uint8_t* p) { return {ReadFloatLE(p), ReadFloatLE(p + 4), ReadFloatLE(p + 8)}; }

bool WildcardMatch(const wchar_t* p, const wchar_t* s) {
  // Iterative '*' backtracking: linear in practice, never recursive.
  const wchar_t *star = nullptr, *resume = nullptr;
  // Only the latest '*' is ever retried, each time giving it one more character. With "*b" against
  // "abb", the star first takes nothing, then "a", then "ab" after the first b leaves text over,
  // and the last b completes the match.
  while (*s) {
    if (*p == L'?' || (*p != L'*' && std::towlower(wint_t(*p)) == std::towlower(wint_t(*s)))) { ++p; ++s; }
    else if (*p == L'*') { star = p++; resume = s; }
    else if (star) { p = star + 1; s = ++resume; }
    else return false;
  }
  while (*p == L'*') ++p;
  // Text is used up here, so the pattern matches only if nothing but stars was left: "ab*" accepts
  // "ab", "ab?" does not.
  return *p == 0;
}

}  // namespace

// Loading happens during construction and reports no result; ask for the error afterwards.
// keepOpen_ starts true, so this first load does not close the file at its end.
kvCacheReader::kvCacheReader(std::wstring path) : kvCacheBase(std::move(path)) { Load(); }

kvCacheReader::~kvCacheReader() { Reset(); }

// Leaves error_, the material library, the deformation stream and the open file alone, so a caller
// may set the error before or after it. Any reference to a CacheNode is dangling once this
// returns.
void kvCacheReader::Reset() {
  step_ = 0;
  version_ = 0;
  start_ = end_ = kUnset;
  header_.reset();
  nodeData_.reset();
  samples_.Reset(0, 0);
  mergedMesh_ = CacheMesh();
  boxMesh_ = CacheMesh();
}

// Returns false so that a check can end in "return Invalid();". Since the node data is freed here,
// the caller must not touch its node again.
bool kvCacheReader::Invalid() {
  error_ = kErrInvalidFile;
  Reset();
  return false;
}

// Adds no error code of its own. As with Invalid, a false result means the tables are gone and the
// caller has to return at once.
bool kvCacheReader::ReadChecked(void* data, size_t n) {
  if (ReadRaw(data, n)) return true;
  Reset();
  return false;
}

// A region of the tables, n bytes at pos: it must lie before the animation
// block (else the file is no cache file) and inside the file (else the file
// was cut short). Checked before anything is sized from it.
bool kvCacheReader::TableRegion(int64_t pos, int64_t n) {
  // Compares n with the room left rather than adding it to pos. With the animation block at 1000
  // and pos 900, n = 120 is invalid because only 100 bytes remain; n = 80 passes, but in a file
  // cut at 950 it gives the past-EOF error instead.
  if (n < 0 || n > header_->animationOffset - pos) return Invalid();
  if (n <= fileSize_ - pos) return true;
  error_ = kErrReadPastEOF;
  Reset();
  return false;
}

// May be called again on the same reader, and starts from nothing each time. The second function
// given to Guarded is the cleanup that drops half-built tables.
void kvCacheReader::Load() {
  deformation_.Reset();
  Reset();
  Close();
  error_ = kErrNone;
  Guarded([&] { return LoadTables(); }, [&] { Reset(); });
  // After a failed load there is no node data left to trim.
  if (nodeData_)
    for (CacheNode& n : nodeData_->nodes) n.channels.clear();  // raw per-node data is no longer needed
  if (!keepOpen_) Close();
}

bool kvCacheReader::LoadTables() {
  // The size is taken first because TableRegion and the sample count below both rely on it; a
  // negative measurement counts as an empty file.
  fileSize_ = std::max<int64_t>(0, MeasureFile(path_));
  if (!Open()) return false;
  if (!ReadHeader() || !ReadNodeTable() || !BuildMergedMesh()) return false;
  // Must follow the node table, since each box takes its material from the faces read there.
  BuildNodeBoxes();
  // A fresh library replaces the former one even when no library file exists, so materials of an
  // earlier load do not linger.
  auto library = std::make_unique<MaterialLibrary>();
  const std::wstring libPath = MaterialLibraryPath(path_);
  if (FileExists(libPath)) LoadMaterialLibrary(libPath, *library);
  materials_ = std::move(library);
  // A cut animation block holds fewer samples than the header counts.
  const int64_t inFile = std::max<int64_t>(0, fileSize_ - header_->animationOffset) / header_->sampleSize;
  // The division drops a partial sample at the end: 250 bytes at 98 bytes a sample give 2
  // available samples, even if the header counts 10. This comes last because Reset sets the store
  // back to zero.
  samples_.Reset(header_->sampleSize, int32_t(std::min<int64_t>(inFile, header_->sampleCount)));
  return true;
}

bool kvCacheReader::ReadHeader() {
  Reset();
  error_ = kErrNone;
  if (!Seek(0, SEEK_SET, kErrInvalidFile)) return false;
  uint8_t record[kHeaderRecordSize + 8] = {};
  if (!ReadChecked(record, kHeaderRecordSize)) return false;
  // The deformation offsets belong to the stream; a short version-2 file need not hold them.
  if (!IsValidHeader(record, kHeaderRecordSize)) return Invalid();
  const CacheFileHeader h = DecodeHeader(record, kHeaderRecordSize);
  header_ = h;
  // Record sizes in the tables depend on version_, and IsLoaded needs it above zero, so it is set
  // before any node is read.
  version_ = h.version;
  start_ = h.start;
  end_ = h.end;
  step_ = h.step;
  return true;
}

bool kvCacheReader::ReadNodeTable() {
  const int n = header_->nodeCount;
  const int s = header_->sampleCount;
  // Every node record takes at least 40 bytes of the tables.
  if (!TableRegion(kNodeTableOffset, int64_t(n) * NodeRecordFixedSize(version_))) return false;
  if (!Seek(kNodeTableOffset, SEEK_SET, kErrIO)) { Reset(); return false; }
  auto data = std::make_unique<NodeData>();
  data->loadedSamples.SetSize(s);
  data->changedHidden.SetSize(n);
  data->changedDeleted.SetSize(n);
  data->changedMaterial.SetSize(n);
  data->nodes.resize(size_t(n));
  // Put in place before the first record because ReadNodeRecord adds its totals to nodeData_
  // directly.
  nodeData_ = std::move(data);
  int64_t pos = kNodeTableOffset;
  // The tables are stored in three runs: all node records, then all geometry, then the map
  // channels. Each reader moves pos by exactly what it consumed.
  for (CacheNode& node : nodeData_->nodes)
    if (!ReadNodeRecord(node, pos)) return false;
  for (CacheNode& node : nodeData_->nodes)
    if (!ReadNodeGeometry(node, pos)) return false;
  // Channels are stored in ascending order, and within a channel in node order; a node that does
  // not list the channel has no bytes there. The loop runs over a copy of the totals, apart from
  // the node data that a failed read frees.
  for (const auto& [channel, total] : std::map<int, int64_t>(nodeData_->channelTotals))
    for (CacheNode& node : nodeData_->nodes)
      if (node.channels.count(channel) && !ReadNodeChannel(node, channel, pos)) return false;
  // The animation block starts where the tables end: a table that ends
  // before it would shift everything read after it.
  if (pos != header_->animationOffset) return Invalid();
  return true;
}

// Reads are sequential while pos only mirrors the file position, so each read must be matched by
// the same advance. In version 2, a 5-byte name and two channels take 40 + 5, then 16, then 1: 62
// bytes.
bool kvCacheReader::ReadNodeRecord(CacheNode& node, int64_t& pos) {
  uint8_t b[40];
  if (!TableRegion(pos, NodeRecordFixedSize(version_)) || !ReadChecked(b, 4)) return false;
  const int32_t length = ReadInt32LE(b);
  if (length < 0) return Invalid();
  // The length comes from the file, so the name must fit together with the rest of the record
  // before memory is taken for it.
  if (!TableRegion(pos, NodeRecordFixedSize(version_) + int64_t(length))) return false;
  node.nameBytes.resize(size_t(length));
  if (length && !ReadChecked(node.nameBytes.data(), size_t(length))) return false;
  // The raw bytes stay in nameBytes beside the converted name, so the stored form is still
  // available.
  node.name = kv::FromUTF8(node.nameBytes);
  if (!ReadChecked(b, 36)) return false;
  node.box = Box3(ReadPoint(b), ReadPoint(b + 12));
  node.vertexCount = ReadInt32LE(b + 24);
  node.faceCount = ReadInt32LE(b + 28);
  const int32_t channelCount = ReadInt32LE(b + 32);
  pos += 40 + length;
  // A node can list each channel from 0 to kMaxChannel once, hence at most kMaxChannel + 1
  // entries.
  if (node.vertexCount < 0 || node.faceCount < 0 || channelCount < 0 || channelCount > kMaxChannel + 1)
    return Invalid();
  if (!TableRegion(pos, 8 * int64_t(channelCount) + (version_ != 1))) return false;
  NodeData& d = *nodeData_;
  d.totalVertices += node.vertexCount;
  d.totalFaces += node.faceCount;
  // The merged mesh numbers its vertices with 32-bit indices, so the sums over all nodes must fit
  // as well, not just each node's own count.
  if (d.totalVertices > INT32_MAX || d.totalFaces > INT32_MAX) return Invalid();
  for (int32_t c = 0; c < channelCount; ++c) {
    if (!ReadChecked(b, 8)) return false;
    const int32_t channel = ReadInt32LE(b), count = ReadInt32LE(b + 4);
    // A repeated channel is refused: the map would keep only one of the two counts, and the
    // channel data would no longer line up with the totals.
    if (channel < 0 || channel > kMaxChannel || count < 0 || node.channels.count(channel)) return Invalid();
    node.channels[channel] = count;
    // -99 means no channel seen yet and must not win the minimum. Channels 3 then 1 give a minimum
    // of 3, then 1; the maximum needs no such case because -99 is below any valid channel.
    d.minChannel = d.minChannel == -99 ? channel : std::min(d.minChannel, channel);
    d.maxChannel = std::max(d.maxChannel, channel);
    d.channelTotals[channel] += count;
  }
  pos += 8 * int64_t(channelCount);
  if (version_ != 1) {
    uint8_t normals = 0;
    if (!ReadChecked(&normals, 1)) return false;
    // Only the value 1 turns normals on; any other byte counts as none.
    node.hasSpecifiedNormals = normals == 1;
    d.anyNormals = d.anyNormals || node.hasSpecifiedNormals;
    pos += 1;
  }
  return true;
}

bool kvCacheReader::ReadNodeGeometry(CacheNode& node, int64_t& pos) {
  const int64_t faceSize = FaceRecordSize(version_);
  // Computed in 64 bits, then read in one go into buffer_, which the channel reader reuses;
  // nothing may keep a pointer into it.
  const int64_t bytes = 12 * int64_t(node.vertexCount) + faceSize * node.faceCount;
  if (!TableRegion(pos, bytes)) return false;
  buffer_.resize(size_t(bytes));
  if (bytes && !ReadChecked(buffer_.data(), size_t(bytes))) return false;
  pos += bytes;
  CacheMesh& m = node.mesh;
  m.verts.resize(size_t(node.vertexCount));
  const uint8_t* p = buffer_.data();
  for (Point3& v : m.verts) { v = ReadPoint(p); p += 12; }
  m.faces.resize(size_t(node.faceCount));
  node.faceMaterialIDs.resize(size_t(node.faceCount));
  // An empty normals array means the node has none. The bytes after the indices are then skipped,
  // since p advances by the full face size.
  const bool normals = version_ != 1 && node.hasSpecifiedNormals;
  if (normals) m.normals.resize(size_t(node.faceCount));
  for (int32_t f = 0; f < node.faceCount; ++f, p += faceSize) {
    CacheFace& face = m.faces[size_t(f)];
    face.materialID = ReadUInt16LE(p);
    face.smoothingGroups = ReadUInt32LE(p + 2);
    // The low three bits are kept, one for each edge of the triangle.
    face.edgeVisibility = p[6] & 7;
    face.selected = p[7] == 1;
    for (int c = 0; c < 3; ++c) {
      face.v[size_t(c)] = ReadInt32LE(p + 8 + 4 * c);
      // With 8 vertices, 0 to 7 pass and 8 is invalid. The merge adds its offsets to these indices
      // without checking them again.
      if (face.v[size_t(c)] < 0 || face.v[size_t(c)] >= node.vertexCount) return Invalid();
      if (normals) m.normals[size_t(f)][size_t(c)] = ReadPoint(p + 20 + 12 * c);
    }
    node.faceMaterialIDs[size_t(f)] = face.materialID;
  }
  return true;
}

bool kvCacheReader::ReadNodeChannel(CacheNode& node, int channel, int64_t& pos) {
  const int32_t count = node.channels.at(channel);
  // A channel has no face count of its own: it holds one map face per mesh face. 10 map vertices
  // and 12 faces take 120 + 144 = 264 bytes.
  const int64_t bytes = 12 * int64_t(count) + 12 * int64_t(node.faceCount);
  if (!TableRegion(pos, bytes)) return false;
  buffer_.resize(size_t(bytes));
  if (bytes && !ReadChecked(buffer_.data(), size_t(bytes))) return false;
  pos += bytes;
  CacheMapChannel& map = node.mesh.maps[channel];
  map.verts.resize(size_t(count));
  const uint8_t* p = buffer_.data();
  for (Point3& v : map.verts) { v = ReadPoint(p); p += 12; }
  map.faces.resize(size_t(node.faceCount));
  for (auto& mf : map.faces) {
    for (int c = 0; c < 3; ++c, p += 4) {
      mf[size_t(c)] = ReadInt32LE(p);
      // With no map vertices no index can pass, so an empty channel is accepted only on a node
      // without faces.
      if (mf[size_t(c)] < 0 || mf[size_t(c)] >= count) return Invalid();
    }
  }
  return true;
}

// What the channel-union fill of a foreign file (nodes listing different
// channels; the writer's files never do) may add to the merged mesh, as a
// multiple of the file's size. Every face of a node gets a map face in every
// channel of the union, so a node of many faces and no channels beside one
// of many channels would otherwise grow far beyond anything the file holds.
constexpr int64_t kUnionFillFactor = 4;

bool kvCacheReader::UnionFillFits() const {
  const NodeData& d = *nodeData_;
  int64_t fill = 0;
  // A missing channel costs one 12-byte vertex and 12 bytes per face. A node of 1000 faces lacking
  // 5 channels adds 5 * 12012 = 60060 bytes, which a file of at least 15015 bytes may do.
  for (const CacheNode& node : d.nodes)
    for (const auto& [channel, total] : d.channelTotals)
      if (!node.mesh.maps.count(channel)) fill += 12 + 12 * int64_t(node.faceCount);
  return fill <= kUnionFillFactor * fileSize_;
}

// All element meshes one after another. A node that lacks a channel of the
// union (only foreign files do) gets one zero map vertex that all its map
// faces use, so every channel stays aligned with the faces; what that fill
// may add is bounded by the file's size (error 6 beyond it).
bool kvCacheReader::BuildMergedMesh() {
  NodeData& d = *nodeData_;
  // The fill is checked before anything is reserved, as each channel below reserves room for all
  // faces.
  if (d.nodes.empty() || !UnionFillFits()) return Invalid();
  CacheMesh& out = mergedMesh_;
  out = CacheMesh();
  out.verts.reserve(size_t(d.totalVertices));
  out.faces.reserve(size_t(d.totalFaces));
  const bool normals = version_ > 1 && d.anyNormals;
  if (normals) {
    // Sized for all faces at once so that normals stay aligned with them; faces of nodes without
    // normals keep the flag 0.
    out.normals.assign(size_t(d.totalFaces), {});
    out.normalSpecified.assign(size_t(d.totalFaces), 0);
  }
  for (const auto& [channel, total] : d.channelTotals) {
    CacheMapChannel& map = out.maps[channel];
    map.verts.reserve(size_t(total));
    map.faces.reserve(size_t(d.totalFaces));
  }
  for (const CacheNode& node : d.nodes) {
    // Offsets are taken before this node is appended. After a first node of 8 vertices and 12
    // faces, the second node's face 0, 1, 2 becomes 8, 9, 10 and its normals start at slot 12.
    const int32_t vo = int32_t(out.verts.size());
    const size_t fo = out.faces.size();
    out.verts.insert(out.verts.end(), node.mesh.verts.begin(), node.mesh.verts.end());
    for (size_t f = 0; f < node.mesh.faces.size(); ++f) {
      CacheFace face = node.mesh.faces[f];
      for (int32_t& v : face.v) v += vo;
      out.faces.push_back(face);
      if (normals && node.hasSpecifiedNormals) {
        out.normals[fo + f] = node.mesh.normals[f];
        out.normalSpecified[fo + f] = 1;
      }
    }
    // Runs over the union, not over the node's own channels, so each channel gains exactly one map
    // face per mesh face.
    for (auto& [channel, map] : out.maps) {
      const int32_t mo = int32_t(map.verts.size());
      auto it = node.mesh.maps.find(channel);
      if (it != node.mesh.maps.end()) {
        map.verts.insert(map.verts.end(), it->second.verts.begin(), it->second.verts.end());
        for (auto mf : it->second.faces) {
          for (int32_t& v : mf) v += mo;
          map.faces.push_back(mf);
        }
      } else {
        // The new vertex has index mo: if the channel held 8 vertices, all map faces of this node
        // become 8, 8, 8.
        map.verts.emplace_back();
        map.faces.insert(map.faces.end(), node.mesh.faces.size(), {mo, mo, mo});
      }
    }
  }
  return true;
}

void kvCacheReader::BuildNodeBoxes() {
  NodeData& d = *nodeData_;
  boxMesh_ = CacheMesh();
  boxMesh_.verts.resize(8 * d.nodes.size());
  boxMesh_.faces.resize(12 * d.nodes.size());
  for (size_t i = 0; i < d.nodes.size(); ++i) {
    CacheNode& node = d.nodes[i];
    // Element i owns 8 vertices from 8 * i and 12 faces from 12 * i, so element 3 has vertices 24
    // to 31 and faces 36 to 47. The shared box takes the material of the element's first face, or
    // 0 without faces.
    BuildBox(node.box, boxMesh_, 8 * i, 12 * i, node.faceMaterialIDs.empty() ? 0 : node.faceMaterialIDs[0]);
    node.elementBox.verts.resize(8);
    node.elementBox.faces.resize(12);
    BuildBox(node.box, node.elementBox, 0, 0, 0);
  }
}

int kvCacheReader::GetNumFrames() const {
  const int s = GetNumSamples();
  if (s <= 0) return 0;
  const int ticksPerFrame = std::max(1, TIME_TICKSPERSEC / std::max(1, header_->frameRate));
  // Converts samples to frames, rounding half up: at 160 ticks a frame, 101 samples 80 ticks apart
  // cover 50.5 frames and give 51. The two lower limits of 1 above keep both divisions away from
  // zero.
  return int(std::floor(float(step_) / float(ticksPerFrame) * float(s) + 0.5f));
}

// Sizes are in bytes, 12 for each deformation point. For 100 samples of 98 bytes with 10 loaded,
// the animation adds 9800 to total and 980 to loaded; total goes by the header's count, even for a
// cut file.
void kvCacheReader::GetMemorySizes(int64_t& total, int64_t& loaded) const {
  const int64_t k = deformation_.KeptCount(), p = deformation_.PointCount();
  total = k * p * 12;
  loaded = int64_t(deformation_.CachedInstants()) * p * 12;
  if (IsLoaded() && GetNumSamples() > 0) {
    total += int64_t(GetNumSamples()) * header_->sampleSize;
    loaded += int64_t(nodeData_->loadedSamples.NumberSet()) * header_->sampleSize;
  }
}

// When nothing is loaded, out keeps its former content; it is emptied only on success before
// filling, or when an allocation fails.
bool kvCacheReader::GetElementNames(std::vector<std::wstring>& out) const {
  return Guarded(
      [&] {
        if (!IsLoaded()) return false;
        out.clear();
        for (const CacheNode& n : nodeData_->nodes) out.push_back(n.name);
        return true;
      },
      [&] { out.clear(); });
}

// The key is the element's index, so a match can be used directly with the calls that take an
// element, and equal names stay apart.
bool kvCacheReader::GetElementNamesMatching(const std::wstring& pattern, std::map<int, std::wstring>& out) const {
  return Guarded(
      [&] {
        if (!IsLoaded()) return false;
        out.clear();
        for (size_t i = 0; i < nodeData_->nodes.size(); ++i)
          if (WildcardMatch(pattern.c_str(), nodeData_->nodes[i].name.c_str())) out[int(i)] = nodeData_->nodes[i].name;
        return true;
      },
      [&] { out.clear(); });
}

// Null once the library has been detached. Reset does not drop the library, so it can outlive the
// tables it was loaded with.
const CacheMaterial* kvCacheReader::GetMaterial() const { return materials_ ? materials_->FirstMaterial() : nullptr; }

}  // namespace KestrovTools
