#pragma once
// The material library file beside a cache: the recorded nodes' material, so
// that playback can hand it to the scene. Our stand-in for the host's
// material-library format is a chunked file (host/util/storage.h):
//   chunk 0x4D4C "library" { per material chunk 0x4D54 { name (text),
//   super class id (u32), class id (2 x u32), diffuse (3 x f32),
//   sub-material count (i32) then for each: material id (i32) and a nested
//   material chunk } }.
// It keeps what a cache needs to restore one material and its sub-materials.
#include <cstdint>
#include <string>
#include <vector>

#include "host/geom/color.h"

namespace KestrovTools {

constexpr uint32_t kMaterialSuperClassID = 0xC00;

struct CacheMaterial {
  std::wstring name;
  uint32_t superClassID = kMaterialSuperClassID;
  uint32_t classA = 0, classB = 0;
  Color diffuse{0.5f, 0.5f, 0.5f};
  std::vector<int32_t> subIDs;
  std::vector<CacheMaterial> subs;  // same length as subIDs
};

struct MaterialLibrary {
  std::vector<CacheMaterial> entries;
  // The first entry whose super class is a material, or none.
  const CacheMaterial* FirstMaterial() const;
};

// False, nothing written, when a material nests sub-materials more than 16
// levels deep (the loader refuses deeper ones) or the file cannot be written.
bool SaveMaterialLibrary(const std::wstring& path, const MaterialLibrary& lib);
// False, library emptied, when the file is missing or damaged.
bool LoadMaterialLibrary(const std::wstring& path, MaterialLibrary& lib);

}  // namespace KestrovTools
