// Sample loading and per-element sampling of kvCacheReader.
#include <algorithm>

#include "cache/engine/cache_reader.h"

namespace KestrovTools {
namespace {

// Reads twelve little-endian floats as four rows of three, row r starting at byte 12 * r, so row 2
// comes from bytes 24 to 35. The caller must have 48 readable bytes at p.
Matrix3 DecodeTransform(const uint8_t* p) {
  Matrix3 m;
  for (int r = 0; r < 4; ++r)
    m.SetRow(r, Point3(ReadFloatLE(p + 12 * r), ReadFloatLE(p + 12 * r + 4), ReadFloatLE(p + 12 * r + 8)));
  return m;
}

}  // namespace

// Compares with the header's sample count, not with what the file holds. LoadSample refuses
// indexes from Available() on, so this stays false for a cut file however many samples have been
// read.
bool kvCacheReader::AllSamplesLoaded() const {
  return IsLoaded() && nodeData_->loadedSamples.NumberSet() == header_->sampleCount;
}

// Decodes one record on each call and keeps no decoded copy. The loaded bit is tested before the
// bytes are looked up, because the store can have room for a sample whose read failed or has not
// happened yet.
std::optional<SampleEntry> kvCacheReader::Sample(int sample, int element) const {
  if (!IsSampleLoaded(sample) || element < 0 || element >= header_->nodeCount) return std::nullopt;
  const uint8_t* bytes = samples_.Find(sample);
  if (!bytes) return std::nullopt;
  // Records lie back to back in element order, the visibility byte right after the 48 bytes of
  // transform. With 49-byte records, element 2 starts at byte 98.
  const uint8_t* p = bytes + size_t(kSampleRecordSize) * size_t(element);
  return SampleEntry{DecodeTransform(p), p[48] != 0};
}

// Reads one sample into the store. It can leave the file open, so callers close it when keepOpen_
// is off. Set keep to hold the file open even after the last sample has arrived. A sample already
// loaded returns at once, with error_ untouched.
bool kvCacheReader::LoadSample(int index, bool keep) {
  if (IsSampleLoaded(index)) return true;
  error_ = kErrNone;
  if (!IsLoaded()) { error_ = kErrNotOpen; Reset(); return false; }
  if (index < 0 || index >= header_->sampleCount) return false;
  // Past the end of a cut file: this sample is missing, the others stay.
  if (index >= samples_.Available()) {
    error_ = kErrReadPastEOF;
    return false;
  }
  if (!(keepOpen_ && IsOpen()) && !Open()) return false;
  // Widened to 64 bits before multiplying, since sample size times index can pass the 32-bit range
  // in a long recording.
  const int64_t offset = int64_t(header_->animationOffset) + int64_t(header_->sampleSize) * index;
  if (!Seek(offset, SEEK_SET, kErrIO)) { Reset(); return false; }
  uint8_t* room = nullptr;
  // Make throws when memory runs out, and Guarded turns that into a false result. Passing
  // keepOpen_ selects the shared block for modes that keep their samples, and a separate buffer
  // otherwise.
  if (!Guarded([&] { return (room = samples_.Make(index, keepOpen_)) != nullptr; }, [] {})) return false;
  if (!ReadChecked(room, size_t(header_->sampleSize))) return false;
  // Set only after the full read: this bit is what lets Sample decode the bytes, so a failed read
  // must leave it clear.
  nodeData_->loadedSamples.Set(index);
  if (!keep && keepOpen_ && AllSamplesLoaded()) Close();
  return true;
}

// Closes after a failed load too, so that with keepOpen_ off no file handle outlives the call.
bool kvCacheReader::LoadSampleAndClose(int index) {
  const bool ok = LoadSample(index, false);
  if (!keepOpen_) Close();
  return ok;
}

bool kvCacheReader::LoadSampleIfNeeded(int index) {
  if (AllSamplesLoaded()) return true;
  // Checked here so that a reader with nothing loaded just answers false, without the error code
  // and Reset that LoadSample would cause.
  if (!IsLoaded()) return false;
  if (index < 0 || index >= header_->sampleCount) return false;
  return LoadSampleAndClose(index);
}

// Having nothing to do counts as success, and that includes a reader that is not loaded. The loop
// stops at Available(), so a cut file preloads the samples it has and still succeeds.
bool kvCacheReader::PreloadAllSamples() {
  if (!IsLoaded() || AllSamplesLoaded() || header_->sampleCount <= 0) return true;
  error_ = kErrNone;
  const int s = header_->sampleCount;
  const int64_t size = header_->sampleSize;
  for (int k = 0; k < samples_.Available(); ++k) {
    // Passing true for keep leaves the file open after the last sample. One failed read drops all
    // samples, so a failed preload leaves no partial set behind.
    if (!LoadSample(k, true)) {
      UnloadSamples();
      return false;
    }
    // Progress is in bytes of the full recording: with 10 samples of 490 bytes, the first reports
    // 490 of 4900. A false from Report ends the preload but keeps the samples read so far.
    if (!Report(size * (k + 1), size * s)) return false;
  }
  return true;
}

// Bytes and loaded bits go together; a bit left set would claim a sample whose bytes are gone. The
// store keeps its sizes, so samples can be loaded again afterwards.
void kvCacheReader::UnloadSamples() {
  if (!IsLoaded() || !nodeData_->loadedSamples.AnyBitSet()) return;
  samples_.Clear();
  nodeData_->loadedSamples.ClearAll();
}

void kvCacheReader::ComputeElementSample(int element, PlaybackState& state) const {
  if (!IsLoaded() || element < 0 || size_t(element) >= state.elements.size()) return;
  const SampleModes modes{state.ortBefore, state.ortAfter, state.reverse, state.interpolate};
  // The namespace is spelled out because the member's own name hides the free function.
  KestrovTools::ComputeElementSample(state.elements[size_t(element)], step_, Last(), modes);
}

// Works out which samples the elements need at the current state, then loads them. A negative
// element means all of them. On failure, samples loaded before the failing one stay.
bool kvCacheReader::LoadSamplesForElements(PlaybackState& state, int element) {
  return Guarded(
      [&] {
        if (!IsLoaded()) { error_ = kErrNotOpen; Reset(); return false; }
        const int n = header_->nodeCount;
        if (element >= n) return false;
        if (int(state.elements.size()) < n) state.elements.resize(size_t(n));
        const int first = element >= 0 ? element : 0, last = element >= 0 ? element : n - 1;
        std::vector<int> wanted;
        // Collects each missing index once before any reading starts. Two elements on sample 3,
        // one of them blending towards 4, give the list 3, 4 and so two reads.
        auto want = [&](int index) {
          if (index >= 0 && !IsSampleLoaded(index) && std::find(wanted.begin(), wanted.end(), index) == wanted.end())
            wanted.push_back(index);
        };
        for (int i = first; i <= last; ++i) {
          ComputeElementSample(i, state);
          const ElementState& e = state.elements[size_t(i)];
          want(e.sampleIndex);
          if (e.interpolateSample) want(e.nextSampleIndex);
        }
        for (int index : wanted) {
          const bool ok = LoadSample(index, false);
          if (!keepOpen_) Close();
          if (!ok) return false;
        }
        return true;
      },
      [] {});
}

// Loads what it needs on demand. A sample that cannot be had yields a default Matrix3 instead of
// an error, so callers that must notice a failure load the samples first.
Matrix3 kvCacheReader::ElementTransform(int element, const ElementState& e) {
  auto at = [&](int sample) -> Matrix3 {
    if (!IsSampleLoaded(sample)) LoadSampleIfNeeded(sample);
    const std::optional<SampleEntry> s = Sample(sample, element);
    return s ? s->tm : Matrix3();
  };
  const Matrix3 a = at(e.sampleIndex);
  return e.interpolateSample ? InterpolateTM(a, at(e.nextSampleIndex), e.fraction) : a;
}

void kvCacheReader::GetElementTMs(std::vector<Matrix3>& out, PlaybackState& state) {
  out.clear();
  if (!IsLoaded()) return;
  Guarded(
      [&] {
        const int n = header_->nodeCount;
        if (int(state.elements.size()) < n) state.elements.resize(size_t(n));
        out.reserve(size_t(n));
        // A failed load inside ElementTransform can reset the reader, so IsLoaded is tested on
        // each pass and n was copied beforehand. The resize below then fills the remaining places,
        // keeping one matrix per element.
        for (int i = 0; i < n && IsLoaded(); ++i) out.push_back(ElementTransform(i, state.elements[size_t(i)]));
        out.resize(size_t(n));
        return true;
      },
      [&] { out.clear(); });
}

bool kvCacheReader::GetElementTMsAndVisibility(std::vector<Matrix3>& tms, std::vector<bool>& visible,
                                               PlaybackState& state) {
  return Guarded(
      [&] {
        tms.clear();
        visible.clear();
        if (!LoadSamplesForElements(state, -1)) return false;
        GetElementTMs(tms, state);
        for (int i = 0; i < GetNumElements(); ++i) {
          // Visibility is taken from the first sample alone, even when the transform is blended. A
          // missing sample counts as not visible.
          const std::optional<SampleEntry> s = Sample(state.elements[size_t(i)].sampleIndex, i);
          visible.push_back(s && s->visible);
        }
        return IsLoaded();
      },
      [&] {
        tms.clear();
        visible.clear();
      });
}

bool kvCacheReader::GetSampleTMs(std::vector<Matrix3>& out, int sample) {
  if (!IsLoaded() || sample < 0 || sample >= header_->sampleCount) return false;
  if (!IsSampleLoaded(sample) && !LoadSampleAndClose(sample)) return false;
  return Guarded(
      [&] {
          // Built aside and moved at the end, so out keeps its old content on failure. Sample can
          // be dereferenced unchecked because the sample was loaded above and i stays below
          // nodeCount.
          std::vector<Matrix3> tms;
          tms.reserve(size_t(header_->nodeCount));
          for (int i = 0; i < header_->nodeCount; ++i) tms.push_back(Sample(sample, i)->tm);
          out = std::move(tms);
          return true;
      },
      [] {});
}

bool kvCacheReader::GetBoxMesh(CacheMesh& mesh, int element, PlaybackState& state) {
  return Guarded(
      [&] {
        // Negative indexes are refused first, since LoadSamplesForElements would take them to mean
        // every element.
        if (element < 0 || !LoadSamplesForElements(state, element)) return false;
        const CacheNode& node = nodeData_->nodes[size_t(element)];
        if (node.elementBox.verts.size() != 8) return false;
        if (mesh.verts.size() != 8 || mesh.faces.size() != 12) {
          mesh = CacheMesh();
          mesh.verts.resize(8);
          mesh.faces.resize(12);
          // Builds the faces once; a mesh that already has 8 vertices and 12 faces keeps them. The
          // corners of this zero-size box are overwritten below.
          BuildBox(Box3(Point3(), Point3()), mesh, 0, 0, 0);
        }
        const Matrix3 tm = ElementTransform(element, state.elements[size_t(element)]);
        for (int k = 0; k < 8; ++k) mesh.verts[size_t(k)] = node.elementBox.verts[size_t(k)] * tm;
        return true;
      },
      [] {});
}

bool kvCacheReader::GetElementMeshes(std::vector<CacheMesh>& out, const PlaybackState& state) const {
  return Guarded(
      [&] {
        if (!IsLoaded()) return false;
        const auto& nodes = nodeData_->nodes;
        if (out.empty()) out.resize(nodes.size());
        for (size_t i = 0; i < nodes.size() && i < out.size(); ++i) {
          const CacheMesh& src = state.boxMode ? nodes[i].elementBox : nodes[i].mesh;
          // Equal vertex and face counts are taken to mean the mesh is already in place, which
          // saves copying on every call. Pass an empty vector to get fresh copies.
          if (out[i].verts.size() != src.verts.size() || out[i].faces.size() != src.faces.size()) out[i] = src;
        }
        return true;
      },
      [] {});
}

void kvCacheReader::ClearMesh(Mesh& mesh) {
  if (mesh.getNumVerts() == 0 && mesh.getNumFaces() == 0) return;
  mesh.FreeAll();
  mesh.setNumVerts(0);
  mesh.setNumFaces(0);
  mesh.ClearSpecifiedNormals();
  mesh.InvalidateTopologyCache();
}

// Brings the state's deleted, hidden and material bits up to date for all elements, and notes in
// nodeData_ which of them changed. With keepOpen_ off, earlier samples are dropped first, so
// memory holds only those of this evaluation.
bool kvCacheReader::SampleElements(PlaybackState& state) {
  return Guarded(
      [&] {
        error_ = kErrNone;
        if (!keepOpen_) UnloadSamples();
        if (!IsLoaded()) { error_ = kErrNotOpen; Reset(); return false; }
        if (!LoadSamplesForElements(state, -1)) return false;
        const int n = header_->nodeCount;
        if (state.hidden.GetSize() != n) {
          state.hidden.SetSize(n);
          state.deleted.SetSize(n);
          state.hasMaterial.SetSize(n);
          state.ResetEffectiveMatIDs();
        }
        NodeData& d = *nodeData_;
        d.changedHidden.SetSize(n);
        d.changedDeleted.SetSize(n);
        d.changedMaterial.SetSize(n);
        d.removedFaces = d.removedVertices = 0;
        auto update = [](BitArray& bits, BitArray& changed, int i, bool value) {
          // The comparison must come before the write, or no change would ever be seen.
          if (value != bits[i]) changed.Set(i);
          bits.Set(i, value);
        };
        for (int i = 0; i < n; ++i) {
          ElementState& e = state.elements[size_t(i)];
          bool remove = !e.valid || e.groupDeleted, hide = false;
          const std::optional<SampleEntry> s = Sample(e.sampleIndex, i);
          // Deleting wins over hiding, and an element is never both. If the sample is missing, s
          // is empty and the element counts as visible here.
          if (!remove && header_->hasInvisible == 1 && s && !s->visible) {
            remove = state.deleteInvisible;
            if (!remove) hide = state.hideInvisible;
          }
          int id = -1;
          bool hasID = false;
          // An element's own override wins over the state's ID. A hidden element with applyMatID
          // set and matID 5 gets 5, or 2 if its override is 2; a visible one without override
          // keeps -1.
          if (!remove && (e.hasMatIDOverride || (hide && state.applyMatID && state.matID >= 0))) {
            hasID = true;
            id = e.hasMatIDOverride ? e.matIDOverride : state.matID;
          }
          const int previous = e.effectiveMatID;
          state.SetEffectiveMatID(i, id);
          if (remove) {
            // Counts what will be missing from the displayed mesh: two removed elements take away
            // 24 faces and 16 vertices in box mode.
            d.removedFaces += state.boxMode ? 12 : d.nodes[size_t(i)].faceCount;
            d.removedVertices += state.boxMode ? 8 : d.nodes[size_t(i)].vertexCount;
          }
          update(state.deleted, d.changedDeleted, i, remove);
          update(state.hidden, d.changedHidden, i, hide);
          update(state.hasMaterial, d.changedMaterial, i, hasID);
          // The hasMaterial bit stays the same when an ID goes from 3 to 4, so the IDs themselves
          // are compared as well.
          if (id != previous) d.changedMaterial.Set(i);
        }
        return true;
      },
      [] {});
}

bool kvCacheReader::ReadDeformation(const std::vector<float>& frameTimes, int loadType, std::vector<float>& out) {
  return Guarded(
      [&] {
        out.clear();
        if (!IsLoaded()) return false;
        std::vector<int32_t> counts;
        // One vertex count per node, in node order.
        for (const CacheNode& n : nodeData_->nodes) counts.push_back(n.vertexCount);
        deformation_.ReadFrame(path_, counts, frameTimes, loadType, out);
        return true;
      },
      [&] { out.clear(); });
}

}  // namespace KestrovTools
