#pragma once
// What the host asks of a plug-in class: names, ids and creation.
#include <vector>

#include "host/util/ids.h"
#include "host/util/strings.h"
#include "host/win/wintypes.h"

class FPInterface;
class ReferenceMaker;
class ReferenceTarget;

class ClassDesc {
 public:
  virtual ~ClassDesc() = default;
  virtual int IsPublic() = 0;
  virtual void* Create(BOOL loading = FALSE) = 0;
  virtual const MCHAR* ClassName() = 0;
  virtual const MCHAR* NonLocalizedClassName() { return ClassName(); }
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  virtual const MCHAR* Category() = 0;
  virtual const MCHAR* InternalName() { return nullptr; }
  virtual HINSTANCE HInstance() { return nullptr; }
  // Whether reference `which` of obj, an object of this class, may point at
  // t (ReferenceMaker::AcceptsReference asks here); anything by default.
  virtual bool AcceptsReference(ReferenceMaker* obj, int which, ReferenceTarget* t) {
    (void)obj, (void)which, (void)t;
    return true;
  }

  // Published-function interfaces of the class (mixins and static ones),
  // registered by their descriptors when those are built.
  void AddInterface(FPInterface* fpi) { interfaces_.push_back(fpi); }
  int NumInterfaces() const { return int(interfaces_.size()); }
  FPInterface* GetInterfaceAt(int i) const { return i >= 0 && i < NumInterfaces() ? interfaces_[size_t(i)] : nullptr; }

 private:
  std::vector<FPInterface*> interfaces_;
};
