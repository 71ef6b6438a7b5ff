/*
 * Copies a host material into a plain record and builds a host material from one, both by
 * recursion over the sub-material slots, so slot order and empty slots survive the round trip.
 */
#include "cache/engine/material_convert.h"

#include "host/core/mtl.h"

namespace KestrovTools {

CacheMaterial ToCacheMaterial(Mtl* m) {
  CacheMaterial r;
  if (!m) {
    r.superClassID = 0;
    return r;
  }
  r.name = m->GetName().data();
  r.superClassID = uint32_t(m->SuperClassID());
  const Class_ID cid = m->ClassID();
  r.classA = uint32_t(cid.PartA());
  r.classB = uint32_t(cid.PartB());
  r.diffuse = m->GetDiffuse();
  auto* multi = dynamic_cast<MultiMtl*>(m);
  for (int i = 0; i < m->NumSubMtls(); ++i) {
    // Without a MultiMtl to ask, the slot index stands in as the id, so subIDs stays as long as
    // subs.
    r.subIDs.push_back(multi ? multi->GetSubMtlID(i) : i);
    r.subs.push_back(ToCacheMaterial(m->GetSubMtl(i)));
  }
  return r;
}

Mtl* FromCacheMaterial(const CacheMaterial& record) {
  if (record.superClassID != kMaterialSuperClassID) return nullptr;
  // The class id test keeps a multi material without slots from coming back as a standard one.
  const bool isMulti = !record.subs.empty() || Class_ID(record.classA, record.classB) == multiMtlClassID;
  Mtl* m = nullptr;
  if (isMulti) {
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetNumSubMtls(int(record.subs.size()));
    for (size_t i = 0; i < record.subs.size(); ++i) {
      if (i < record.subIDs.size()) multi->SetSubMtlID(int(i), record.subIDs[i]);
      multi->SetSubMtl(int(i), FromCacheMaterial(record.subs[i]));
    }
    m = multi;
  } else {
    m = NewDefaultStdMat();
  }
  m->SetName(record.name);
  m->SetDiffuse(record.diffuse);
  return m;
}

}  // namespace KestrovTools
