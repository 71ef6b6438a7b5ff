#pragma once
// Class descriptors with parameter blocks: each ParamBlockDesc2 built for
// the class registers itself here; MakeAutoParamBlocks creates the
// auto-construct blocks of a new object as its references, and the edit
// calls open and close the blocks' parameter maps.
#include <vector>

#include "host/core/classdesc.h"
#include "host/paramblk2/paramblock2.h"

class IObjParam;

class ClassDesc2 : public ClassDesc {
 public:
  ~ClassDesc2() override;
  int NumParamBlockDescs() { return int(pbDescs_.size()); }
  ParamBlockDesc2* GetParamBlockDesc(int i) { return i >= 0 && i < NumParamBlockDescs() ? pbDescs_[size_t(i)] : nullptr; }
  ParamBlockDesc2* GetParamBlockDescByID(BlockID id);
  ParamBlockDesc2* GetParamBlockDescByName(const MCHAR* name);
  void AddParamBlockDesc(ParamBlockDesc2* pbd);
  void RemoveParamBlockDesc(ParamBlockDesc2* pbd);
  // Creates every P_AUTO_CONSTRUCT block at its defaults and points the
  // owner's reference ref_no at it.
  virtual void MakeAutoParamBlocks(ReferenceMaker* owner);
  // The reference an auto-constructed block is made for takes a block of
  // that descriptor only, and is never empty.
  bool AcceptsReference(ReferenceMaker* obj, int which, ReferenceTarget* t) override;
  // Opens the parameter maps of obj's P_AUTO_UI blocks (one per map).
  virtual void BeginEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev);
  virtual void EndEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* next);
  IParamMap2* GetParamMap(ParamBlockDesc2* pbd, MapID id = 0);
  void InvalidateUI(ParamBlockDesc2* pbd = nullptr, ParamID id = -1) {
    for (ParamBlockDesc2* d : pbDescs_)
      if (!pbd || d == pbd) d->InvalidateUI(id);
  }

 private:
  struct OpenMap { ParamBlockDesc2* desc; IParamBlock2* pb; MapID id; IParamMap2* map; };
  std::vector<ParamBlockDesc2*> pbDescs_;
  std::vector<OpenMap> open_;
};
