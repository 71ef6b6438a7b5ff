/*
 * Stores a mesh as a run of tagged chunks and rebuilds it from them. SaveMesh writes the header
 * with the counts first, then geometry, selections and channels, and closes with an empty end
 * chunk. LoadMesh dispatches each chunk to a reader that compares its length with the header's
 * counts before allocating. The header must therefore precede all data chunks, and vertices and
 * faces must precede map, vertex data and normal chunks. Everything is built in a local mesh,
 * which reaches the caller only once the whole run has checked out.
 */
#include "host/mesh/mesh_storage.h"

#include <cstdint>
#include <vector>

namespace {

// These values are the stored ids. Renumbering one would make LoadMesh misread meshes already
// saved, or skip their data as unknown.
enum : USHORT {
  kHeader = 0x0100,
  kVerts = 0x0110,
  kFaces = 0x0120,
  kVertSel = 0x0130,
  kFaceSel = 0x0131,
  kEdgeSel = 0x0132,
  kVertHide = 0x0133,
  kMap = 0x0140,
  kVData = 0x0150,
  kNormals = 0x0160,
  kEnd = 0x01FF,  // last: a mesh cut short at a chunk boundary is refused
};

// Stored as one record, and LoadMesh accepts only a chunk of exactly this size, so adding a field
// makes existing meshes unreadable.
struct Header {
  uint32_t nverts, nfaces, flags, selLevel, dispFlags;
};

template <typename T>
void WriteArray(ISave& s, const std::vector<T>& v) {
  if (!v.empty()) s.Write(v.data(), ULONG(v.size() * sizeof(T)));
}

// Each bit takes a whole byte, so the edge selection of 2 faces fills 6 bytes and ReadBits can
// check the length by count alone.
void WriteBits(ISave& s, USHORT id, const BitArray& b) {
  s.BeginChunk(id);
  std::vector<uint8_t> bytes(size_t(b.GetSize()));
  for (int i = 0; i < b.GetSize(); ++i) bytes[size_t(i)] = b[i] ? 1 : 0;
  WriteArray(s, bytes);
  s.EndChunk();
}

// Reads exactly count records of T filling the rest of the chunk.
template <typename T>
bool ReadArray(ILoad& l, std::vector<T>& v, uint64_t count) {
  // The length test comes before resize, so a damaged count cannot trigger a huge allocation. The
  // 64-bit product cannot wrap, as counts come from 32-bit fields.
  if (l.Remaining() != count * sizeof(T)) return false;
  v.resize(size_t(count));
  return count == 0 || l.Read(v.data(), ULONG(count * sizeof(T))) == IO_OK;
}

bool ReadBits(ILoad& l, BitArray& b, uint64_t count) {
  std::vector<uint8_t> bytes;
  if (!ReadArray(l, bytes, count)) return false;
  b.SetSize(int(count));
  for (size_t i = 0; i < bytes.size(); ++i) b.Set(int(i), bytes[i] != 0);
  return true;
}

// One face's normal ids, where -1 is accepted as no normal, and a mask whose bit c tells whether
// corner c is specified. Corners 0 and 2 give 1 + 4 = 5.
struct NormalFaceRec {
  int32_t id[3], spec;
};

void SaveNormals(ISave& s, const MeshNormalSpec& ns) {
  s.BeginChunk(kNormals);
  s.WriteValue(uint32_t(ns.GetFlag(0xFFFFFFFFu)));
  s.WriteValue(uint32_t(ns.GetNumFaces()));
  s.WriteValue(uint32_t(ns.GetNumNormals()));
  for (int f = 0; f < ns.GetNumFaces(); ++f) {
    const MeshNormalFace& nf = ns.Face(f);
    NormalFaceRec r{{nf.GetNormalID(0), nf.GetNormalID(1), nf.GetNormalID(2)},
                    int32_t(nf.GetSpecified(0) | nf.GetSpecified(1) << 1 | nf.GetSpecified(2) << 2)};
    s.WriteValue(r);
  }
  for (int i = 0; i < ns.GetNumNormals(); ++i) s.WriteValue(ns.Normal(i));
  for (int i = 0; i < ns.GetNumNormals(); ++i) s.WriteValue(uint8_t(ns.GetNormalExplicit(i)));
  s.EndChunk();
}

bool LoadNormals(ILoad& l, Mesh& m) {
  uint32_t flags, nf, nn;
  if (l.ReadValue(flags) || l.ReadValue(nf) || l.ReadValue(nn)) return false;
  if (nf != uint32_t(m.getNumFaces()) && nf != 0) return false;
  // The three counts are already consumed here. With 2 faces and 3 normals, 2 * 16 + 3 * 13 = 71
  // bytes must remain: 12 bytes of position and one explicit byte per normal.
  if (l.Remaining() != uint64_t(nf) * sizeof(NormalFaceRec) + uint64_t(nn) * (sizeof(Point3) + 1)) return false;
  std::vector<NormalFaceRec> faces(nf);
  std::vector<Point3> normals(nn);
  std::vector<uint8_t> ex(nn);
  if (nf && l.Read(faces.data(), ULONG(nf * sizeof(NormalFaceRec)))) return false;
  if (nn && (l.Read(normals.data(), ULONG(nn * sizeof(Point3))) || l.Read(ex.data(), nn))) return false;
  // Must come before GetSpecifiedNormals, which yields null for a mesh without specified normals.
  m.SpecifyNormals();
  MeshNormalSpec& ns = *m.GetSpecifiedNormals();
  ns.Clear();
  ns.SetFlag(flags);
  ns.SetNumFaces(int(nf));
  ns.SetNumNormals(int(nn));
  for (uint32_t f = 0; f < nf; ++f)
    for (int c = 0; c < 3; ++c) {
      int32_t id = faces[f].id[c];
      if (id < -1 || id >= int32_t(nn)) return false;
      ns.Face(int(f)).SetNormalID(c, id);
      ns.Face(int(f)).SetSpecified(c, (faces[f].spec >> c) & 1);
    }
  for (uint32_t i = 0; i < nn; ++i) {
    ns.Normal(int(i)) = normals[i];
    ns.SetNormalExplicit(int(i), ex[i] != 0);
  }
  return true;
}

bool LoadMap(ILoad& l, Mesh& m) {
  int32_t ch;
  uint32_t nt;
  if (l.ReadValue(ch) || l.ReadValue(nt)) return false;
  if (ch < -NUM_HIDDENMAPS || ch >= MAX_MESHMAPS) return false;
  const uint64_t nf = uint64_t(m.getNumFaces());
  // Map faces carry no count of their own: there must be one per geometry face. With 4 map
  // vertices and 2 faces, 48 + 24 = 72 bytes must remain.
  if (l.Remaining() != uint64_t(nt) * sizeof(UVVert) + nf * sizeof(TVFace)) return false;
  m.setMapSupport(ch);
  MeshMap& mm = m.Map(ch);
  mm.setNumVerts(int(nt));
  mm.setNumFaces(int(nf));
  if (nt && l.Read(mm.tv.data(), ULONG(nt * sizeof(UVVert)))) return false;
  if (nf && l.Read(mm.tf.data(), ULONG(nf * sizeof(TVFace)))) return false;
  for (const TVFace& tf : mm.tf)
    for (DWORD t : tf.t)
      if (t >= nt) return false;
  return true;
}

bool LoadVData(ILoad& l, Mesh& m) {
  int32_t ch;
  if (l.ReadValue(ch) || ch < 0 || ch >= MAX_VERTDATA) return false;
  std::vector<float> v;
  // The channel is enabled only after its values have been read in full, one float per vertex.
  if (!ReadArray(l, v, uint64_t(m.getNumVerts()))) return false;
  m.setVDataSupport(ch);
  std::copy(v.begin(), v.end(), m.vertexFloat(ch));
  return true;
}

bool LoadChunk(ILoad& l, Mesh& m, const Header& h) {
  std::vector<Face> faces;
  switch (l.CurChunkID()) {
    case kVerts: return ReadArray(l, m.verts, h.nverts);
    case kFaces:
      if (!ReadArray(l, faces, h.nfaces)) return false;
      // Indices are checked against the header's count, not the mesh, so faces may be read before
      // the vertices.
      for (const Face& f : faces)
        for (DWORD v : f.v)
          if (v >= h.nverts) return false;
      m.faces = std::move(faces);
      return true;
    case kVertSel: return ReadBits(l, m.vertSel, h.nverts);
    case kFaceSel: return ReadBits(l, m.faceSel, h.nfaces);
    // Three edge bits per face; the 64-bit factor keeps the product from wrapping.
    case kEdgeSel: return ReadBits(l, m.edgeSel, 3ull * h.nfaces);
    case kVertHide: return ReadBits(l, m.vertHide, h.nverts);
    case kMap: return LoadMap(l, m);
    case kVData: return LoadVData(l, m);
    case kNormals: return LoadNormals(l, m);
    default: return true;  // a newer writer's chunk: skipped
  }
}

}  // namespace

IOResult SaveMesh(ISave& s, const Mesh& m) {
  // These structs are written as raw memory, so a change in their size would silently change the
  // stored format. This stops the build instead.
  static_assert(sizeof(Face) == 20 && sizeof(TVFace) == 12 && sizeof(Point3) == 12);
  s.BeginChunk(kHeader);
  s.WriteValue(Header{uint32_t(m.getNumVerts()), uint32_t(m.getNumFaces()), m.GetFlags(), m.selLevel, m.dispFlags});
  s.EndChunk();
  s.BeginChunk(kVerts);
  WriteArray(s, m.verts);
  s.EndChunk();
  s.BeginChunk(kFaces);
  WriteArray(s, m.faces);
  s.EndChunk();
  WriteBits(s, kVertSel, m.vertSel);
  WriteBits(s, kFaceSel, m.faceSel);
  WriteBits(s, kEdgeSel, m.edgeSel);
  WriteBits(s, kVertHide, m.vertHide);
  for (int ch = -NUM_HIDDENMAPS; ch < m.getNumMaps(); ++ch) {
    if (!m.mapSupport(ch)) continue;
    const MeshMap& mm = m.Map(ch);
    s.BeginChunk(kMap);
    s.WriteValue(int32_t(ch));
    s.WriteValue(uint32_t(mm.getNumVerts()));
    WriteArray(s, mm.tv);
    // LoadMap insists on one map face per geometry face, so a copy is brought to that length; the
    // mesh itself is const.
    std::vector<TVFace> tf = mm.tf;
    tf.resize(size_t(m.getNumFaces()));
    WriteArray(s, tf);
    s.EndChunk();
  }
  for (int ch = 0; ch < MAX_VERTDATA; ++ch) {
    const float* d = m.vertexFloat(ch);
    if (!d) continue;
    s.BeginChunk(kVData);
    s.WriteValue(int32_t(ch));
    if (m.getNumVerts()) s.Write(d, ULONG(sizeof(float) * size_t(m.getNumVerts())));
    s.EndChunk();
  }
  if (const MeshNormalSpec* ns = m.GetSpecifiedNormals()) SaveNormals(s, *ns);
  s.BeginChunk(kEnd);
  s.EndChunk();
  return IO_OK;
}

IOResult LoadMesh(ILoad& l, Mesh& out) {
  Mesh m;
  Header h{};
  bool haveHeader = false, ended = false;
  IOResult r;
  // Testing ended first keeps the loop from opening a chunk that follows this mesh's end chunk.
  while (!ended && (r = l.OpenChunk()) == IO_OK) {
    bool ok;
    if (l.CurChunkID() == kEnd) {
      ok = ended = true;
    } else if (l.CurChunkID() == kHeader) {
      // A second header is refused, since chunks already read were checked against the first one's
      // counts.
      ok = !haveHeader && l.Remaining() == sizeof(Header) && l.ReadValue(h) == IO_OK;
      // Counts are checked against each chunk's real length before use.
      if (ok) {
        m.setNumVerts(0);
        haveHeader = true;
      }
    } else {
      ok = haveHeader;
      if (ok && (l.CurChunkID() == kMap || l.CurChunkID() == kNormals || l.CurChunkID() == kVData) &&
          (m.getNumVerts() != int(h.nverts) || m.getNumFaces() != int(h.nfaces)))
        ok = false;  // channels come after the geometry
      if (ok) {
        ok = LoadChunk(l, m, h);
        if (ok && l.CurChunkID() == kVerts) {
          // The loaded positions are set aside while setNumVerts brings the mesh to the header's
          // count, then put back, so they do not depend on what that call does to the array. Faces
          // get the same treatment below.
          std::vector<Point3> v = std::move(m.verts);
          m.setNumVerts(int(h.nverts));
          m.verts = std::move(v);
        }
        if (ok && l.CurChunkID() == kFaces) {
          std::vector<Face> f = std::move(m.faces);
          m.setNumFaces(int(h.nfaces));
          m.faces = std::move(f);
        }
      }
    }
    if (!ok || l.CloseChunk() != IO_OK) return IO_ERROR;
  }
  // Catches a run without an end chunk or header, and one whose vertex or face chunk is absent
  // although the header promises entries. An empty mesh passes with zero counts.
  if (!ended || !haveHeader || m.getNumVerts() != int(h.nverts) || m.getNumFaces() != int(h.nfaces))
    return IO_ERROR;
  m.SetFlag(h.flags);
  m.selLevel = h.selLevel;
  m.dispFlags = h.dispFlags;
  // Keep the selection bit arrays sized to the geometry even if absent.
  m.vertSel.SetSize(m.getNumVerts(), true);
  m.vertHide.SetSize(m.getNumVerts(), true);
  m.faceSel.SetSize(m.getNumFaces(), true);
  m.edgeSel.SetSize(3 * m.getNumFaces(), true);
  // The only write to the caller's mesh; every failure above returns before it.
  out = m;
  return IO_OK;
}
