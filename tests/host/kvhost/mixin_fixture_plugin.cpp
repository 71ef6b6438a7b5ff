// A helper-object plug-in for listener tests: a parameter block with the
// parameter types the plug-ins use and their tables (a texmap can only be
// undefined here: the host has no maps), and a published mixin interface
// ("KV_Fixture_Fns") with key arguments, a runtime error and a read-only
// property. Scripts create it by class name (KVMixinFixture). A second
// class, the modifier KVFixtureMod, has a go switch for stack scripts.
#include "host/core/modifier.h"
#include "host/core/object.h"
#include "host/core/plugin.h"
#include "host/paramblk2/classdesc2.h"
#include "host/paramblk2/paramblock2.h"
#include "host/script/fpinterface.h"
#include "host/script/runtime_error.h"

namespace {

// The ids count up from 0 in list order. The parameter ids key the block's table and the later
// GetInt and SetValue calls, while the function ids are what _dispatch_fn switches on, so a new
// entry needs its counterpart there.
enum : ParamID { p_count, p_size, p_enabled, p_angle, p_amount, p_offset, p_tint, p_label, p_target, p_ids, p_weights,
                 p_nodes, p_ratio, p_file, p_map, p_files, p_maps, p_image };
enum : FunctionID { fn_bump, fn_fail, fn_sum, get_version };

const Interface_ID kFixtureFnsID(0x6b766d78, 0x00000002);
const Class_ID kMixinFixtureClassID(0x6b766d78, 0x0000c1a5);

class MixinFixture;

class MixinFixtureDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return 1; }
  // Only declared here, because creating a MixinFixture needs the complete class, which comes
  // further down.
  void* Create(BOOL) override;
  const MCHAR* ClassName() override { return L"KVMixinFixture"; }
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  Class_ID ClassID() override { return kMixinFixtureClassID; }
  const MCHAR* Category() override { return L"Kestrov Tests"; }
  const MCHAR* InternalName() override { return L"KVMixinFixture"; }
};

MixinFixtureDesc mixinDesc;

// The 0 after P_AUTO_CONSTRUCT is the reference slot the block goes into, so it must agree with
// GetReference and SetReference. Each parameter's list ends with its own p_end and the last p_end
// closes the block. The table types start with size 0 and may grow. Scripts see the quoted names,
// so p_angle is "spin" to them. The definition must stay below mixinDesc, whose address it takes.
ParamBlockDesc2 mixinBlock(
    0, L"params", 0, &mixinDesc, P_AUTO_CONSTRUCT, 0,
    p_count, L"count", TYPE_INT, 0, 0, p_default, 3, p_range, 0, 100, p_end,
    p_size, L"size", TYPE_WORLD, 0, 0, p_default, 10.0, p_end,
    p_enabled, L"enabled", TYPE_BOOL, 0, 0, p_default, TRUE, p_end,
    p_angle, L"spin", TYPE_ANGLE, 0, 0, p_default, 0.0, p_end,
    p_amount, L"amount", TYPE_PCNT_FRAC, 0, 0, p_default, 0.5, p_end,
    p_offset, L"offset", TYPE_POINT3, 0, 0, p_default, Point3(0, 0, 0), p_end,
    p_tint, L"tint", TYPE_RGBA, 0, 0, p_default, Color(1.0f, 0.0f, 0.0f), p_end,
    p_label, L"label", TYPE_STRING, 0, 0, p_default, L"none", p_end,
    p_target, L"target", TYPE_INODE, 0, 0, p_end,
    p_ids, L"ids", TYPE_INT_TAB, 0, P_VARIABLE_SIZE, 0, p_end,
    p_weights, L"weights", TYPE_FLOAT_TAB, 0, P_VARIABLE_SIZE, 0, p_end,
    p_nodes, L"nodes", TYPE_INODE_TAB, 0, P_VARIABLE_SIZE, 0, p_end,
    p_ratio, L"ratio", TYPE_FLOAT, 0, 0, p_default, 1.0, p_end,
    p_file, L"file", TYPE_FILENAME, 0, 0, p_default, L"", p_end,
    p_map, L"map", TYPE_TEXMAP, 0, 0, p_end,
    p_files, L"files", TYPE_FILENAME_TAB, 0, P_VARIABLE_SIZE, 0, p_end,
    p_maps, L"maps", TYPE_TEXMAP_TAB, 0, P_VARIABLE_SIZE, 0, p_end,
    p_image, L"image", TYPE_BITMAP, 0, 0, p_end,
    p_end);

class FixtureFnsDesc : public FPInterfaceDesc {
 public:
  // One descriptor serves all fixtures. FP_MIXIN marks the functions as belonging to an object,
  // and each object hands out its own FixtureFns through GetInterface.
  FixtureFnsDesc() : FPInterfaceDesc(kFixtureFnsID, L"KV_Fixture_Fns", 0, &mixinDesc, FP_MIXIN) {
    AppendFunction(fn_bump, L"bump", 0, TYPE_INT, 0, 1, L"amount", 0, TYPE_INT);
    // The index is the argument's position, so a call without amount bumps by 1.
    SetKeyArgDefault(fn_bump, 0, FPValue::Int(1));
    AppendFunction(fn_fail, L"fail", 0, TYPE_BOOL, 0, 1, L"groupName", 0, TYPE_STRING);
    AppendFunction(fn_sum, L"sum", 0, TYPE_FLOAT, 0, 2, L"values", 0, TYPE_FLOAT_TAB, L"scale", 0, TYPE_FLOAT);
    // Position 1 is scale. The values table at position 0 has no default and must be given.
    SetKeyArgDefault(fn_sum, 1, FPValue::Float(1.0f));
    // FP_NO_FUNCTION fills the setter's place. A read arrives at _dispatch_fn as get_version, like
    // a function call.
    AppendProperty(get_version, FP_NO_FUNCTION, L"version", 0, TYPE_FLOAT);
  }
};

FixtureFnsDesc fixtureFns;

class FixtureFns : public FPMixinInterface {
 public:
  explicit FixtureFns(MixinFixture* o) : owner_(o) {}
  FPInterfaceDesc* GetDesc() override { return &fixtureFns; }

 protected:
  FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

 private:
  // A back pointer, not owned: the FixtureFns is a member of the object it points to, so the two
  // live and die together.
  MixinFixture* owner_;
};

class MixinFixture : public HelperObject {
 public:
  // The block is made in the constructor's body, after the member initialisers have run, so the
  // nullptr initialiser of pblock can't overwrite it.
  MixinFixture() : fns_(this) { mixinDesc.MakeAutoParamBlocks(this); }
  IParamBlock2* pblock = nullptr;

  Class_ID ClassID() override { return kMixinFixtureClassID; }
  void GetClassName(MSTR& s) override { s = L"KVMixinFixture"; }
  void InitNodeName(MSTR& s) override { s = L"MixinFixture"; }
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
  IParamBlock2* GetParamBlockByID(BlockID id) override { return pblock && pblock->ID() == id ? pblock : nullptr; }
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override { return REF_SUCCEED; }
  // The pointer leads into this object, so it is valid only while the fixture lives.
  BaseInterface* GetInterface(Interface_ID id) override { return id == kFixtureFnsID ? &fns_ : nullptr; }
  ReferenceTarget* Clone(RemapDir& remap) override {
    // The constructor has already given the copy a default block. Replacing reference 0 swaps that
    // for the clone of this object's block, so the copy keeps the current values.
    auto* c = new MixinFixture();
    c->ReplaceReference(0, remap.CloneRef(pblock));
    BaseClone(this, c, remap);
    return c;
  }

 protected:
  // The cast relies on slot 0 holding nothing but a parameter block or null.
  void SetReference(int i, RefTargetHandle t) override { if (i == 0) pblock = static_cast<IParamBlock2*>(t); }

 private:
  FixtureFns fns_;
};

void* MixinFixtureDesc::Create(BOOL) { return new MixinFixture(); }

FPStatus FixtureFns::_dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) {
  switch (fid) {
    case fn_bump: {
      // With the default count of 3 and amount left out, v is 3 + 1 = 4.
      int v = owner_->pblock->GetInt(p_count, t) + p->Param(0).i;
      owner_->pblock->SetValue(p_count, t, v);
      // Read back from the block, so the script gets what is stored and not merely what was asked
      // for.
      result.Load(TYPE_INT, owner_->pblock->GetInt(p_count, t));
      return FPS_OK;
    }
    case fn_fail:
      // The groupName argument isn't read, so the error is the same for any name.
      RaiseRuntimeError(L"No group with that name exists");
      return FPS_FAIL;
    case fn_sum: {
      float s = 0;
      // Values 1, 2 and 3.5 with scale 2 give 6.5 * 2 = 13; an empty table gives 0.
      for (const FPValue& v : p->Param(0).tab) s += v.f;
      result.Load(TYPE_FLOAT, s * p->Param(1).f);
      return FPS_OK;
    }
    case get_version: result.Load(TYPE_FLOAT, 1.02f); return FPS_OK;
    default: return FPS_NO_SUCH_FUNCTION;
  }
}

const Class_ID kFixtureModClassID(0x6b766d78, 0x0000d0d0);
// These ids start at 0 again, so m_go equals p_count. An id has a meaning only together with its
// own block.
enum : ParamID { m_go, m_strength, m_mode };

class FixtureModDesc : public ClassDesc2 {
 public:
  int IsPublic() override { return 1; }
  void* Create(BOOL) override;
  const MCHAR* ClassName() override { return L"KVFixtureMod"; }
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
  Class_ID ClassID() override { return kFixtureModClassID; }
  const MCHAR* Category() override { return L"Kestrov Tests"; }
  const MCHAR* InternalName() override { return L"KVFixtureMod"; }
};

FixtureModDesc modDesc;

ParamBlockDesc2 modBlock(
    0, L"params", 0, &modDesc, P_AUTO_CONSTRUCT, 0,
    m_go, L"fragment_go", TYPE_BOOL, 0, 0, p_default, FALSE, p_end,
    m_strength, L"strength", TYPE_FLOAT, P_ANIMATABLE, 0, p_default, 1.0, p_end,
    // A radio-button choice in a Boolean-typed parameter.
    m_mode, L"fragment_mode", TYPE_BOOL, 0, 0, p_default, 0, p_range, 0, 2, p_end,
    p_end);

class FixtureMod : public Modifier {
 public:
  FixtureMod() { modDesc.MakeAutoParamBlocks(this); }
  IParamBlock2* pblock = nullptr;

  Class_ID ClassID() override { return kFixtureModClassID; }
  void GetClassName(MSTR& s) override { s = L"KVFixtureMod"; }
  // No channels are named because ModifyObject leaves the object alone. If it ever edits geometry,
  // both masks must name the channels it reads and changes.
  ChannelMask ChannelsUsed() override { return 0; }
  ChannelMask ChannelsChanged() override { return 0; }
  void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock : nullptr; }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
  IParamBlock2* GetParamBlockByID(BlockID id) override { return pblock && pblock->ID() == id ? pblock : nullptr; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override { return REF_SUCCEED; }
  ReferenceTarget* Clone(RemapDir& remap) override {
    // As in the helper's Clone, the default block made by the constructor gives way to the cloned
    // one.
    auto* c = new FixtureMod();
    c->ReplaceReference(0, remap.CloneRef(pblock));
    BaseClone(this, c, remap);
    return c;
  }

 protected:
  void SetReference(int i, RefTargetHandle t) override { if (i == 0) pblock = static_cast<IParamBlock2*>(t); }
};

void* FixtureModDesc::Create(BOOL) { return new FixtureMod(); }

}  // namespace

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return L"Kestrov mixin fixture"; }
// Must match the number of indices LibClassDesc answers with a descriptor.
KV_PLUGIN_EXPORT int LibNumberClasses() { return 2; }
// The cast gives both branches a common type, since pointers to the two descriptor classes don't
// convert to each other.
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? static_cast<ClassDesc*>(&mixinDesc) : i == 1 ? &modDesc : nullptr; }
KV_PLUGIN_EXPORT ULONG LibVersion() { return VERSION_3DSMAX; }
KV_PLUGIN_EXPORT int LibInitialize() { return TRUE; }
KV_PLUGIN_EXPORT int LibShutdown() { return TRUE; }
