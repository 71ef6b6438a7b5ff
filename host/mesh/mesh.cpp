/*
 * Implements the mesh's storage: copying, resizing, map and vertex data channels, normals and the
 * dropping of cached data. setNumVerts and setNumFaces carry the dependent arrays along and end in
 * InvalidateGeomCache, so normals and the ray tree are rebuilt from current data. Map channels are
 * stored shifted by NUM_HIDDENMAPS, which lets negative channel numbers index the same vector.
 */
#include "host/mesh/mesh.h"

#include "host/mesh/ray_bvh.h"

#include <algorithm>
#include <cmath>

// The two extra entries are channels 0 and 1, so getNumMaps() starts at 2.
Mesh::Mesh() : maps_(size_t(NUM_HIDDENMAPS + 2)) {}

Mesh::Mesh(const Mesh& o) : InterfaceServer() { CopyFrom(o); }

Mesh& Mesh::operator=(const Mesh& o) {
  if (this != &o) CopyFrom(o);
  return *this;
}

Mesh::~Mesh() = default;

void Mesh::CopyFrom(const Mesh& o) {
  verts = o.verts;
  faces = o.faces;
  vertSel = o.vertSel;
  faceSel = o.faceSel;
  edgeSel = o.edgeSel;
  vertHide = o.vertHide;
  selLevel = o.selLevel;
  dispFlags = o.dispFlags;
  flags_ = o.flags_;
  maps_ = o.maps_;
  vdata_ = o.vdata_;
  vdataOn_ = o.vdataOn_;
  vertNormals_ = o.vertNormals_;
  normalsBuilt_ = o.normalsBuilt_;
  normalSpec_.reset(o.normalSpec_ ? new MeshNormalSpec(*o.normalSpec_) : nullptr);
  // The copied normals must refer to this mesh, not to the one they were copied from.
  if (normalSpec_) normalSpec_->SetParent(this);
  faceData_ = o.faceData_;
  InvalidateGeomCache();
}

BaseInterface* Mesh::GetInterface(Interface_ID id) {
  return id == FACEDATAMGR_INTERFACE ? &faceData_ : nullptr;
}

// A negative count is taken as 0. Map vertices are left alone, since each map channel has its own
// count.
bool Mesh::setNumVerts(int n, bool keep) {
  n = std::max(n, 0);
  if (keep) verts.resize(size_t(n));
  else verts.assign(size_t(n), Point3());
  vertSel.SetSize(n, keep);
  vertHide.SetSize(n, keep);
  for (size_t c = 0; c < vdata_.size(); ++c)
    if (vdataOn_[c]) {
      if (keep) vdata_[c].resize(size_t(n), 0.f);
      else vdata_[c].assign(size_t(n), 0.f);
    }
  InvalidateGeomCache();
  return true;
}

// Resizes the arrays without telling the face data channels; setNumFaces does that afterwards.
void Mesh::ResizeFaceArrays(int n, bool keep) {
  if (keep) faces.resize(size_t(n));
  else faces.assign(size_t(n), Face());
  faceSel.SetSize(n, keep);
  edgeSel.SetSize(3 * n, keep);
  for (MeshMap& m : maps_)
    if (m.IsUsed()) m.setNumFaces(n, keep);
  // Specified normals with no faces count as absent (see HasSpecifiedNormals), so they are not
  // grown here.
  if (normalSpec_ && normalSpec_->GetNumFaces() > 0) {
    if (!keep) normalSpec_->Clear();
    normalSpec_->SetNumFaces(n);
  }
  InvalidateTopologyCache();
}

bool Mesh::setNumFaces(int n, bool keep) {
  n = std::max(n, 0);
  // Read before the resize, which changes what getNumFaces returns.
  int old = getNumFaces();
  ResizeFaceArrays(n, keep);
  // Without keep every record is replaced, even at an equal count. With keep, going from 10 to 14
  // faces reports FacesCreated(10, 4), from 10 to 7 reports FacesDeleted(7, 3), and an equal count
  // reports nothing.
  if (!keep) {
    faceData_.AllFacesDeleted();
    faceData_.FacesCreated(0, ULONG(n));
  } else if (n > old) {
    faceData_.FacesCreated(ULONG(old), ULONG(n - old));
  } else if (n < old) {
    faceData_.FacesDeleted(ULONG(n), ULONG(old - n));
  }
  return true;
}

// The face data channels stay attached, told that their faces are gone. The flag word, selection
// level and display flags keep their values.
void Mesh::FreeAll() {
  setNumFaces(0);
  setNumVerts(0);
  for (MeshMap& m : maps_) m.Clear();
  maps_.resize(size_t(NUM_HIDDENMAPS + 2));
  vdata_.clear();
  vdataOn_.clear();
  normalSpec_.reset();
}

void Mesh::getFacesByFlag(BitArray& set, DWORD flag) const {
  set.SetSize(getNumFaces());
  for (int f = 0; f < getNumFaces(); ++f)
    if (faces[size_t(f)].flags & flag) set.Set(f);
}

// --- map channels ---

void Mesh::setNumMaps(int n, bool keep) {
  n = std::clamp(n, 0, MAX_MESHMAPS);
  // This clears the hidden channels too, though the resize below never removes them.
  if (!keep)
    for (MeshMap& m : maps_) m.Clear();
  maps_.resize(size_t(n + NUM_HIDDENMAPS));
}

bool Mesh::mapSupport(int ch) const {
  return ch >= -NUM_HIDDENMAPS && ch < getNumMaps() && Map(ch).IsUsed();
}

void Mesh::setMapSupport(int ch, bool support) {
  if (ch < -NUM_HIDDENMAPS || ch >= MAX_MESHMAPS) return;
  if (ch >= getNumMaps()) {
    if (!support) return;
    // With two channels present, turning on channel 4 makes five; 2 and 3 come along unused. Keep
    // must be true or the existing channels would be cleared.
    setNumMaps(ch + 1, true);
  }
  // Taken only after the growth above, since a resize can move the channels and leave a reference
  // dangling.
  MeshMap& m = Map(ch);
  if (!support) { m.Clear(); return; }
  // Turning on a channel that is already on keeps its mapping.
  if (m.IsUsed()) return;
  m.flags |= MESHMAP_USED;
  m.tv.assign(verts.size(), ch == 0 ? UVVert(1.f, 1.f, 1.f) : UVVert());
  m.tf.resize(faces.size());
  // Vertex numbers serve as map vertex numbers because the line above made one map vertex per
  // vertex.
  for (size_t f = 0; f < faces.size(); ++f) m.tf[f].setTVerts(faces[f].v);
}

void Mesh::setNumMapVerts(int ch, int n, bool keep) {
  if (!mapSupport(ch)) setMapSupport(ch);
  // Asked again because a channel number out of range stays unsupported, and Map does not check
  // its index.
  if (mapSupport(ch)) Map(ch).setNumVerts(n, keep);
}

void Mesh::setNumMapFaces(int ch, int n, bool keep) {
  if (!mapSupport(ch)) setMapSupport(ch);
  if (mapSupport(ch)) Map(ch).setNumFaces(n, keep);
}

// --- vertex data ---

bool Mesh::vDataSupport(int ch) const {
  return ch >= 0 && ch < int(vdataOn_.size()) && vdataOn_[size_t(ch)];
}

void Mesh::setVDataSupport(int ch, bool support) {
  if (ch < 0 || ch >= MAX_VERTDATA) return;
  if (ch >= int(vdata_.size())) {
    if (!support) return;
    vdata_.resize(size_t(ch + 1));
    vdataOn_.resize(size_t(ch + 1), false);
  }
  // Only a channel that was off is zeroed, so a repeated call keeps its values.
  if (support && !vdataOn_[size_t(ch)]) vdata_[size_t(ch)].assign(verts.size(), 0.f);
  if (!support) vdata_[size_t(ch)].clear();
  vdataOn_[size_t(ch)] = support;
}

// The pointer holds until the channel is resized or turned off, so fetch it again after
// setNumVerts.
float* Mesh::vertexFloat(int ch) { return vDataSupport(ch) ? vdata_[size_t(ch)].data() : nullptr; }

const float* Mesh::vertexFloat(int ch) const {
  return vDataSupport(ch) ? vdata_[size_t(ch)].data() : nullptr;
}

// --- normals ---

Point3 Mesh::FaceNormal(int f, bool normalize) const {
  const Face& fc = faces[size_t(f)];
  // A face with a vertex number out of range gets a zero normal, which buildNormals uses to skip
  // it.
  if (fc.v[0] >= verts.size() || fc.v[1] >= verts.size() || fc.v[2] >= verts.size()) return Point3();
  const Point3& a = verts[fc.v[0]];
  // Before normalising, the length is twice the triangle's area.
  Point3 n = (verts[fc.v[1]] - a) ^ (verts[fc.v[2]] - a);
  return normalize ? n.Normalize() : n;
}

Point3 Mesh::getFaceNormal(int f) const { return FaceNormal(f, true); }

Point3 Mesh::FaceCenter(int f) const {
  const Face& fc = faces[size_t(f)];
  Point3 c;
  for (int k = 0; k < 3; ++k)
    if (fc.v[k] < verts.size()) c += verts[fc.v[k]];
  return c / 3.f;
}

void Mesh::buildNormals() {
  vertNormals_.assign(verts.size(), Point3());
  for (int f = 0; f < getNumFaces(); ++f) {
    const Face& fc = faces[size_t(f)];
    Point3 n = FaceNormal(f);
    // Must come before the corner loop, which indexes verts unchecked and normalises the edges.
    if (n == Point3()) continue;
    for (int k = 0; k < 3; ++k) {
      const Point3& p = verts[fc.v[k]];
      Point3 a = (verts[fc.v[(k + 1) % 3]] - p).Normalize();
      Point3 b = (verts[fc.v[(k + 2) % 3]] - p).Normalize();
      // Weighting by corner angle makes the result independent of how a flat polygon is split: a
      // square's corner counts 90 degrees as one triangle or as two of 45. The clamp keeps
      // rounding from pushing the dot product past 1, where acos gives NaN.
      vertNormals_[fc.v[k]] += n * std::acos(std::clamp(a % b, -1.f, 1.f));
    }
  }
  for (Point3& n : vertNormals_) n = n.Normalize();
  normalsBuilt_ = true;
}

const Point3& Mesh::getNormal(int v) {
  // The size test catches verts resized directly; vertices merely moved that way go unnoticed
  // without InvalidateGeomCache.
  if (!normalsBuilt_ || vertNormals_.size() != verts.size()) buildNormals();
  return vertNormals_[size_t(v)];
}

void Mesh::SpecifyNormals() {
  // An existing set of specified normals is kept, not replaced.
  if (!normalSpec_) normalSpec_ = std::make_unique<MeshNormalSpec>();
  normalSpec_->SetParent(this);
}

void Mesh::ClearSpecifiedNormals() { normalSpec_.reset(); }

// --- bounds and caches ---

Box3 Mesh::getBoundingBox(const Matrix3* tm) const {
  Box3 b;
  // Transforming each vertex gives a tighter box than transforming the corners of the
  // untransformed one.
  for (const Point3& p : verts) b += tm ? p * *tm : p;
  return b;
}

void Mesh::InvalidateGeomCache() {
  normalsBuilt_ = false;
  vertNormals_.clear();
  // The lock guards rayTree_, which const ray queries may also set. A query still holding the
  // shared pointer from RayTree keeps its tree alive after the reset.
  std::lock_guard<std::mutex> lock(rayMutex_);
  rayTree_.reset();
}

void Mesh::InvalidateTopologyCache() { InvalidateGeomCache(); }
