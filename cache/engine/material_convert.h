#pragma once
// Between the host's materials and the library's material records: the
// recorder saves the combined material beside the cache file as a record,
// and playback turns the record back into a host material for the scene.
#include "cache/engine/material_library.h"

class Mtl;

namespace KestrovTools {

// Name, super class, class id, diffuse colour and every slot with its id; an
// empty slot is a record with super class 0 and nothing else. A missing
// material gives such an empty record too.
CacheMaterial ToCacheMaterial(Mtl* m);
// A new host material, not referenced yet (the caller references it): a
// multi material when the record has slots or the multi class id, else a
// standard material. Records of empty slots give empty slots, and a record
// that is not a material (another super class) gives none.
Mtl* FromCacheMaterial(const CacheMaterial& record);

}  // namespace KestrovTools
