/*
 * Writes material records to a chunked file and reads them back. SaveMaterial and LoadMaterial
 * recurse over the sub-materials and must agree on the order of the fields, which are matched by
 * position alone. One depth limit serves both directions: Depth measures a record before saving,
 * and LoadMaterial counts its own nesting. Loading is all or nothing, as one bad material empties
 * the library.
 */
#include "cache/engine/material_library.h"

#include <algorithm>

#include "host/util/storage.h"
#include "host/util/strings.h"

namespace KestrovTools {
namespace {

constexpr USHORT kLibraryChunk = 0x4D4C;
constexpr USHORT kMaterialChunk = 0x4D54;
constexpr int kMaxDepth = 16;  // sub-material nesting accepted from a file

// Levels below m (0 for a material without sub-materials), counted no
// further than limit + 1.
int Depth(const CacheMaterial& m, int limit) {
  if (limit < 0) return 0;
  int d = 0;
  for (const CacheMaterial& sub : m.subs) d = std::max(d, 1 + Depth(sub, limit - 1));
  return d;
}

void SaveMaterial(ISave& s, const CacheMaterial& m) {
  s.BeginChunk(kMaterialChunk);
  s.WriteWString(m.name.c_str());
  s.WriteValue(m.superClassID);
  s.WriteValue(m.classA);
  s.WriteValue(m.classB);
  s.WriteValue(m.diffuse.r);
  s.WriteValue(m.diffuse.g);
  s.WriteValue(m.diffuse.b);
  s.WriteValue(int32_t(m.subs.size()));
  for (size_t i = 0; i < m.subs.size(); ++i) {
    // A record with fewer ids than sub-materials gets the slot index for the missing ones: with
    // one id and three subs, the last two are written as 1 and 2.
    s.WriteValue(i < m.subIDs.size() ? m.subIDs[i] : int32_t(i));
    SaveMaterial(s, m.subs[i]);
  }
  s.EndChunk();
}

bool LoadMaterial(ILoad& l, CacheMaterial& m, int depth) {
  // The top material has depth 0, so depth 16 still loads and 17 fails, the same bound
  // SaveMaterialLibrary applies.
  if (depth > kMaxDepth || l.OpenChunk() != IO_OK || l.CurChunkID() != kMaterialChunk) return false;
  MSTR name;
  int32_t count = 0;
  if (l.ReadWStringChunk(name) != IO_OK || l.ReadValue(m.superClassID) != IO_OK || l.ReadValue(m.classA) != IO_OK ||
      l.ReadValue(m.classB) != IO_OK || l.ReadValue(m.diffuse.r) != IO_OK || l.ReadValue(m.diffuse.g) != IO_OK ||
      l.ReadValue(m.diffuse.b) != IO_OK || l.ReadValue(count) != IO_OK)
    return false;
  m.name = name.str();
  // Every sub-material takes at least its id and a chunk header.
  if (count < 0 || uint64_t(count) * 14 > l.Remaining()) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    CacheMaterial sub;
    if (l.ReadValue(id) != IO_OK || !LoadMaterial(l, sub, depth + 1)) return false;
    m.subIDs.push_back(id);
    m.subs.push_back(std::move(sub));
  }
  return l.CloseChunk() == IO_OK;
}

}  // namespace

// The pointer refers into entries, so it lasts only until that vector is changed.
const CacheMaterial* MaterialLibrary::FirstMaterial() const {
  for (const CacheMaterial& m : entries)
    if (m.superClassID == kMaterialSuperClassID) return &m;
  return nullptr;
}

bool SaveMaterialLibrary(const std::wstring& path, const MaterialLibrary& lib) {
  // A library the loader would refuse is not written.
  for (const CacheMaterial& m : lib.entries)
    if (Depth(m, kMaxDepth) > kMaxDepth) return false;
  ISave s;
  s.BeginChunk(kLibraryChunk);
  for (const CacheMaterial& m : lib.entries) SaveMaterial(s, m);
  s.EndChunk();
  return s.SaveToFile(kv::ToUTF8(path));
}

bool LoadMaterialLibrary(const std::wstring& path, MaterialLibrary& lib) {
  // Cleared before the file is opened, so a missing file also leaves an empty library.
  lib.entries.clear();
  std::vector<uint8_t> data;
  if (!ILoad::LoadFromFile(kv::ToUTF8(path), data)) return false;
  ILoad l(std::move(data));
  if (l.OpenChunk() != IO_OK || l.CurChunkID() != kLibraryChunk) return false;
  // No material count is stored; chunks are read until no bytes are left.
  while (l.Remaining() > 0) {
    CacheMaterial m;
    if (!LoadMaterial(l, m, 0)) {
      lib.entries.clear();
      return false;
    }
    lib.entries.push_back(std::move(m));
  }
  return true;
}

}  // namespace KestrovTools
