/*
 * Keeps one process-wide list of class descriptors and looks them up by id or by name; each lookup
 * scans in order of adding, so the first match wins.
 */
#include "host/core/classdirectory.h"

#include <algorithm>
#include <cwctype>

ClassDirectory& ClassDirectory::Instance() {
  static ClassDirectory dir;
  return dir;
}

// Null and already listed descriptors are skipped. The directory never deletes a descriptor.
void ClassDirectory::Add(ClassDesc* cd) {
  if (cd && std::find(classes_.begin(), classes_.end(), cd) == classes_.end()) classes_.push_back(cd);
}

void ClassDirectory::Remove(ClassDesc* cd) { std::erase(classes_, cd); }

ClassDesc* ClassDirectory::Find(SClass_ID super, const Class_ID& id) const {
  for (ClassDesc* cd : classes_)
    if (cd->SuperClassID() == super && cd->ClassID() == id) return cd;
  return nullptr;
}

ClassDesc* ClassDirectory::FindByClassID(const Class_ID& id) const {
  for (ClassDesc* cd : classes_)
    if (cd->ClassID() == id) return cd;
  return nullptr;
}

namespace {
// Spaces, underscores and case drop out, so "Noise_Map 2" and "noisemap2" compare equal; null
// folds to an empty string.
std::wstring Fold(const MCHAR* s) {
  std::wstring r;
  for (; s && *s; ++s)
    if (*s != L' ' && *s != L'_') r += wchar_t(std::towlower(wint_t(*s)));
  return r;
}
}  // namespace

ClassDesc* ClassDirectory::FindByName(const MCHAR* name) const {
  std::wstring n = Fold(name);
  for (ClassDesc* cd : classes_) {
    if (Fold(cd->ClassName()) == n) return cd;
    if (cd->InternalName() && Fold(cd->InternalName()) == n) return cd;
  }
  return nullptr;
}
