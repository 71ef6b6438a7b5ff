#pragma once
// Function publishing: interfaces whose functions and properties scripts
// call by name.
// - A core interface (FP_CORE) is one static object that is its own
//   descriptor; constructing it registers it with the host, destroying it
//   unregisters it. Scripts reach it as a global by its internal name.
// - A mixin interface (FP_MIXIN) is implemented by objects; the descriptor
//   (static, registered by construction against its class descriptor)
//   describes it, and an object hands out its implementation through
//   GetInterface(Interface_ID).
// Functions are appended with their id, internal name, result type and
// typed, named arguments; properties name a getter and optionally a setter
// function id. A published function reports a script runtime error with
// RaiseRuntimeError (runtime_error.h) and returns; no exception crosses the
// boundary between a plug-in and the host.
#include <memory>
#include <vector>

#include "host/geom/interval.h"
#include "host/core/baseinterface.h"
#include "host/script/fpparams.h"
#include "host/script/fpvalue.h"

class ClassDesc;
class FPInterfaceDesc;

using FunctionID = short;
using StringResID = int;
using FPStatus = int;
constexpr FunctionID FP_NO_FUNCTION = -1;

constexpr FPStatus FPS_FAIL = 0;
constexpr FPStatus FPS_OK = 1;
constexpr FPStatus FPS_NO_SUCH_FUNCTION = -1;
constexpr FPStatus FPS_ACTION_DISABLED = -2;

// Descriptor flags.
constexpr unsigned long FP_ACTIONS = 0x0001;
constexpr unsigned long FP_MIXIN = 0x0002;
constexpr unsigned long FP_CORE = 0x0004;
constexpr unsigned long FP_STATIC_METHODS = 0x0010;

class FPParamDef {
 public:
  MSTR internal_name;
  StringResID description = 0;
  int type = TYPE_VOID;
  bool keyArg = false;   // passed as name:value, optional, with keyDefault
  FPValue keyDefault;
};

class FPFunctionDef {
 public:
  FunctionID ID = FP_NO_FUNCTION;
  MSTR internal_name;
  StringResID description = 0;
  int result_type = TYPE_VOID;
  unsigned short flags = 0;
  std::vector<FPParamDef> params;
  int RequiredCount() const;
  int FindParam(const MCHAR* name) const;  // -1 when none (ignores case)
};

class FPPropDef {
 public:
  MSTR internal_name;
  StringResID description = 0;
  int prop_type = TYPE_VOID;
  FunctionID getter_ID = FP_NO_FUNCTION;
  FunctionID setter_ID = FP_NO_FUNCTION;  // none: read-only
};

class FPInterface : public BaseInterface {
 public:
  virtual FPInterfaceDesc* GetDesc() = 0;
  Interface_ID GetID() override;
  // Calls function fid. Returns the dispatcher's status; FPS_FAIL when the
  // function raised a runtime error (kv::TakeRuntimeError has the text) or
  // let an exception escape.
  FPStatus Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* p = nullptr);
  FPStatus Invoke(FunctionID fid, FPValue& result, FPParams* p = nullptr);

 protected:
  virtual FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p);
};

class FPInterfaceDesc : public FPInterface {
 public:
  FPInterfaceDesc(Interface_ID id, const MCHAR* name, StringResID descr, ClassDesc* cd, unsigned long flags);
  ~FPInterfaceDesc() override;
  FPInterfaceDesc(const FPInterfaceDesc&) = delete;
  FPInterfaceDesc& operator=(const FPInterfaceDesc&) = delete;

  FPInterfaceDesc* GetDesc() override { return this; }
  Interface_ID GetID() override { return ID; }

  // Appends function id with nargs arguments, each given as three values:
  // const MCHAR* name, StringResID description, int type. Returns the new
  // entry (null when the id is taken); an id appended twice keeps the first.
  FPFunctionDef* AppendFunction(int id, const MCHAR* name, StringResID descr, int resultType, unsigned short flags,
                                int nargs, ...);
  // Makes argument argIndex of function fid a key argument with a default.
  bool SetKeyArgDefault(FunctionID fid, int argIndex, const FPValue& def);
  FPPropDef* AppendProperty(FunctionID getter, FunctionID setter, const MCHAR* name, StringResID descr, int type);

  FPFunctionDef* GetFunction(FunctionID fid);
  FPFunctionDef* FindFunction(const MCHAR* name);  // ignores case
  FPPropDef* FindProperty(const MCHAR* name);      // ignores case
  int NumFunctions() const { return int(functions.size()); }

  Interface_ID ID;
  MSTR internal_name;
  StringResID description = 0;
  ClassDesc* cd = nullptr;
  unsigned long flags = 0;
  std::vector<std::unique_ptr<FPFunctionDef>> functions;  // in append order
  std::vector<std::unique_ptr<FPPropDef>> props;
};

class FPStaticInterface : public FPInterfaceDesc {
 public:
  using FPInterfaceDesc::FPInterfaceDesc;
};

// The interface an object implements for a mixin descriptor.
class FPMixinInterface : public FPInterface {
 public:
  FPInterfaceDesc* GetDesc() override = 0;
};

// Core interfaces registered with the host (null when none has the id).
FPInterface* GetCOREInterface(Interface_ID id);
int NumCOREInterfaces();
FPInterface* GetCOREInterfaceAt(int i);

namespace kv {
// The core interface with this internal name (ignoring case), or null.
FPInterfaceDesc* FindCoreInterface(const MCHAR* name);
// Mixin descriptors registered for a class (all of them for cd == null).
std::vector<FPInterfaceDesc*> MixinDescriptors(ClassDesc* cd);
}  // namespace kv
