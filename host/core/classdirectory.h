#pragma once
// The host's directory of plug-in classes, filled as libraries load.
#include <vector>

#include "host/core/classdesc.h"

class ClassDirectory {
 public:
  static ClassDirectory& Instance();
  void Add(ClassDesc* cd);
  void Remove(ClassDesc* cd);
  ClassDesc* Find(SClass_ID super, const Class_ID& id) const;
  ClassDesc* FindByClassID(const Class_ID& id) const;
  // Matches the class name or the internal name, ignoring case and spaces.
  ClassDesc* FindByName(const MCHAR* name) const;
  const std::vector<ClassDesc*>& All() const { return classes_; }

 private:
  std::vector<ClassDesc*> classes_;
};
