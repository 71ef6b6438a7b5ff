#pragma once
// Conversion of older parameter blocks (IParamBlock, host/core/iparamb.h)
// into a plug-in's ParamBlockDesc2 block when a scene has loaded. A plug-in
// lists the layouts its older versions had (ParamVersionDesc) and registers
// a ParamBlock2PLCB from its Load:
//
//   iload->RegisterPostLoadCallback(new ParamBlock2PLCB(versions, 1, &desc, this, 0));
//
// Once every reference of the scene is set, the callback looks at reference
// refNum of the object. An older block whose version one of the layouts
// names is replaced by a new block of the descriptor at its defaults that
// takes, by parameter id, the value of every parameter the two share: a
// constant value converted to the newer parameter's type (int and float
// either way, colour and point either way), an animated one by handing its
// controller over when the newer parameter is animatable and takes that
// kind of controller (otherwise its value at time 0). Ids only the older
// layout has are dropped; ids only the newer block has keep their
// defaults. A parameter whose stored type differs from the layout's, a
// version no layout names, or a reference that already holds a newer block
// is left alone.
//
// A slot that holds a parameter block takes an older block only while a
// conversion registered for it waits (from the object's Load until the
// callback is done): scene loading sets the older block there first.
#include "host/core/iparamb.h"
#include "host/paramblk2/paramblock2.h"

class ParamVersionDesc {
 public:
  ParamVersionDesc(const ParamBlockDescID* d, int c, DWORD v) : desc(d), count(c), version(v) {}
  const ParamBlockDescID* desc;
  int count;
  DWORD version;
};

class ParamBlock2PLCB : public PostLoadCallback {
 public:
  ParamBlock2PLCB(const ParamVersionDesc* versions, int count, ParamBlockDesc2* pbd, ReferenceTarget* targ,
                  int refNum);
  ~ParamBlock2PLCB() override;
  ParamBlock2PLCB(const ParamBlock2PLCB&) = delete;
  ParamBlock2PLCB& operator=(const ParamBlock2PLCB&) = delete;
  void proc(ILoad* iload) override;
  // Conversions run before other post-load work, which may read the blocks.
  int Priority() override { return 0; }

  // The conversion itself: the new block, or null when old matches no
  // layout. The new block is not yet referenced by anything.
  static IParamBlock2* Convert(IParamBlock* old, const ParamVersionDesc* versions, int count, ParamBlockDesc2* pbd,
                               ReferenceMaker* owner);
  // True when t is an older block and a conversion waits for reference
  // which of maker.
  static bool AwaitsOlderBlock(ReferenceMaker* maker, int which, ReferenceTarget* t);

 private:
  const ParamVersionDesc* versions_;
  int count_;
  ParamBlockDesc2* pbd_;
  ReferenceTarget* targ_;
  int refNum_;
};
