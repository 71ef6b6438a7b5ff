/*
 * Keeps two process-wide lists of interface descriptors, holds the functions and properties of
 * each descriptor, and runs a published function by id. A descriptor joins a list in its
 * constructor and leaves it in its destructor; in between, its tables are filled by appending and
 * searched by id or name. A call goes through Invoke to the virtual _dispatch_fn, and an error
 * raised or thrown on the way comes back as a status. The mutex guards the two lists, not the
 * tables inside a descriptor.
 */
#include "host/script/fpinterface.h"

#include <algorithm>
#include <cstdarg>
#include <exception>
#include <mutex>

#include "host/core/classdesc.h"
#include "host/core/interface.h"
#include "host/script/runtime_error.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<FPInterfaceDesc*> core;
  std::vector<FPInterfaceDesc*> mixins;
};

// Built on first use, because static descriptors register during static initialization, whose
// order across source files is not fixed. The first descriptor's constructor completes the
// registry, so the registry also outlives the static descriptors that unregister from it.
Registry& Reg() {
  static Registry r;
  return r;
}

// A call without a time runs at the scene's current time.
TimeValue CurrentTime() { return GetCOREInterface()->GetTime(); }

// Param returns a reference, so the undefined value it gives for a bad index must outlive the
// call.
const FPValue kVoid;

}  // namespace

const FPValue& FPParams::Param(int i) const { return i >= 0 && i < params.Count() ? params[i] : kVoid; }

int FPFunctionDef::RequiredCount() const {
  return int(std::count_if(params.begin(), params.end(), [](const FPParamDef& d) { return !d.keyArg; }));
}

// The index counts key arguments too, so it is also the argument's position in FPParams.
int FPFunctionDef::FindParam(const MCHAR* name) const {
  for (size_t k = 0; k < params.size(); ++k)
    if (kv::EqualNoCase(params[k].internal_name, MSTR(name))) return int(k);
  return -1;
}

Interface_ID FPInterface::GetID() {
  FPInterfaceDesc* d = GetDesc();
  return d ? d->ID : Interface_ID();
}

FPStatus FPInterface::_dispatch_fn(FunctionID, TimeValue, FPValue&, FPParams*) { return FPS_NO_SUCH_FUNCTION; }

FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) {
  // An error left from an earlier call would otherwise make this one fail at the pending check
  // below.
  kv::ClearRuntimeError();
  FPParams none;
  FPStatus st;
  try {
    // The dispatcher gets an empty list instead of null, so it can read p without a test.
    st = _dispatch_fn(fid, t, result, p ? p : &none);
  } catch (const std::exception& e) {
    // A plug-in must not throw; if it does, the call fails with the text
    // instead of unwinding through the host.
    RaiseRuntimeError(kv::FromUTF8(e.what()).c_str());
    st = FPS_FAIL;
  } catch (...) {
    RaiseRuntimeError(L"Unknown exception in a published function");
    st = FPS_FAIL;
  }
  // A function may raise an error and still return FPS_OK; the pending error wins.
  if (kv::RuntimeErrorPending()) st = FPS_FAIL;
  return st;
}

FPStatus FPInterface::Invoke(FunctionID fid, FPValue& result, FPParams* p) {
  return Invoke(fid, CurrentTime(), result, p);
}

FPInterfaceDesc::FPInterfaceDesc(Interface_ID id, const MCHAR* name, StringResID descr, ClassDesc* cdesc,
                                 unsigned long fl)
    : ID(id), internal_name(name), description(descr), cd(cdesc), flags(fl) {
  // The class lists its interfaces, so the host can find them from an object's class.
  if (cd && !(flags & FP_CORE)) cd->AddInterface(this);
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  // FP_MIXIN is tested first, so a descriptor with both flags is listed as a mixin only, and one
  // with neither is in no list.
  if (flags & FP_MIXIN) r.mixins.push_back(this);
  else if (flags & FP_CORE) r.core.push_back(this);
}

FPInterfaceDesc::~FPInterfaceDesc() {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  std::erase(r.core, this);
  std::erase(r.mixins, this);
}

FPFunctionDef* FPInterfaceDesc::AppendFunction(int id, const MCHAR* name, StringResID descr, int resultType,
                                               unsigned short fl, int nargs, ...) {
  auto fn = std::make_unique<FPFunctionDef>();
  fn->ID = FunctionID(id);
  fn->internal_name = name;
  fn->description = descr;
  fn->result_type = resultType;
  fn->flags = fl;
  va_list ap;
  va_start(ap, nargs);
  // Each pass reads three values in this order, so nargs of 2 consumes six. The compiler checks
  // neither their number nor their types, so nargs must match what the caller passes.
  for (int k = 0; k < nargs; ++k) {
    FPParamDef pd;
    pd.internal_name = va_arg(ap, const MCHAR*);
    pd.description = va_arg(ap, int);
    pd.type = va_arg(ap, int);
    fn->params.push_back(std::move(pd));
  }
  va_end(ap);
  if (GetFunction(fn->ID)) return nullptr;
  // The entries are held by pointer, so the address returned here stays valid when later appends
  // make the vector grow.
  functions.push_back(std::move(fn));
  return functions.back().get();
}

bool FPInterfaceDesc::SetKeyArgDefault(FunctionID fid, int argIndex, const FPValue& def) {
  FPFunctionDef* fn = GetFunction(fid);
  // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
  if (!fn || argIndex < 0 || argIndex >= int(fn->params.size())) return false;
  fn->params[size_t(argIndex)].keyArg = true;
  fn->params[size_t(argIndex)].keyDefault = def;
  return true;
}

FPPropDef* FPInterfaceDesc::AppendProperty(FunctionID getter, FunctionID setter, const MCHAR* name,
                                           StringResID descr, int type) {
  auto pd = std::make_unique<FPPropDef>();
  pd->getter_ID = getter;
  pd->setter_ID = setter;
  pd->internal_name = name;
  pd->description = descr;
  pd->prop_type = type;
  props.push_back(std::move(pd));
  return props.back().get();
}

FPFunctionDef* FPInterfaceDesc::GetFunction(FunctionID fid) {
  for (auto& f : functions)
    if (f->ID == fid) return f.get();
  return nullptr;
}

FPFunctionDef* FPInterfaceDesc::FindFunction(const MCHAR* name) {
  for (auto& f : functions)
    if (kv::EqualNoCase(f->internal_name, MSTR(name))) return f.get();
  return nullptr;
}

FPPropDef* FPInterfaceDesc::FindProperty(const MCHAR* name) {
  for (auto& p : props)
    if (kv::EqualNoCase(p->internal_name, MSTR(name))) return p.get();
  return nullptr;
}

FPInterface* GetCOREInterface(Interface_ID id) {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  for (FPInterfaceDesc* d : r.core)
    if (d->ID == id) return d;
  return nullptr;
}

int NumCOREInterfaces() {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  return int(r.core.size());
}

FPInterface* GetCOREInterfaceAt(int i) {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  // Count and lookup lock separately, and an unregistered interface shifts the later ones down, so
  // an index can run past the end between the two calls and then gives null.
  return i >= 0 && i < int(r.core.size()) ? r.core[size_t(i)] : nullptr;
}

namespace kv {
FPInterfaceDesc* FindCoreInterface(const MCHAR* name) {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  for (FPInterfaceDesc* d : r.core)
    if (EqualNoCase(d->internal_name, MSTR(name))) return d;
  return nullptr;
}

std::vector<FPInterfaceDesc*> MixinDescriptors(ClassDesc* cd) {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  // The result is a copy of the matching pointers, so the caller can walk it without holding the
  // lock.
  std::vector<FPInterfaceDesc*> out;
  for (FPInterfaceDesc* d : r.mixins)
    if (!cd || d->cd == cd) out.push_back(d);
  return out;
}
}  // namespace kv
