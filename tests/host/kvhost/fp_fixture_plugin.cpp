// A script extension with one core published interface, "kvfix", for the
// listener tests: it registers by construction at load, like an extension's
// interface, and raises runtime errors the way plug-ins do.
#include "host/core/plugin.h"
#include "host/script/fpinterface.h"
#include "host/script/listener.h"
#include "host/script/runtime_error.h"
#include "host/win/msgbox.h"

namespace {

// These ids tie each registration in the constructor to its case in _dispatch_fn; one without a
// case would report FPS_NO_SUCH_FUNCTION.
enum : FunctionID { kEcho, kScaled, kFail, kSetLevel, kGetLevel, kDescribe, kConfirm };

class FixtureInterface : public FPInterfaceDesc {
 public:
  FixtureInterface() : FPInterfaceDesc(Interface_ID(0x6b766678, 0x00000001), L"kvfix", 0, nullptr, FP_CORE) {
    // The number before the first parameter name counts the groups of name, 0 and type that
    // follow, so the two must be changed together.
    AppendFunction(kEcho, L"echo", 0, TYPE_STRING, 0, 1, L"text", 0, TYPE_STRING);
    AppendFunction(kScaled, L"scaled", 0, TYPE_FLOAT, 0, 2, L"val", 0, TYPE_FLOAT, L"factor", 0, TYPE_FLOAT);
    // Index 1 is factor: scaled 1.5 gives 3.0, and factor:10 gives 15.0.
    SetKeyArgDefault(kScaled, 1, FPValue::Float(2.0f));
    AppendFunction(kFail, L"fail", 0, TYPE_BOOL, 0, 1, L"message", 0, TYPE_STRING);
    AppendFunction(kDescribe, L"describe", 0, TYPE_VOID, 0, 0);
    AppendFunction(kConfirm, L"confirm", 0, TYPE_BOOL, 0, 1, L"question", 0, TYPE_STRING);
    // Getter and setter form one property, which the listing counts apart from the five functions.
    AppendProperty(kGetLevel, kSetLevel, L"level", 0, TYPE_INT);
  }

 protected:
  // Parameters are read by position and by union member without a check here, so each case must
  // agree with the types declared in the constructor.
  FPStatus _dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
    switch (fid) {
      case kEcho: result.Load(TYPE_STRING, p->Param(0).s); return FPS_OK;
      case kScaled: result.Load(TYPE_FLOAT, p->Param(0).f * p->Param(1).f); return FPS_OK;
      case kFail: RaiseRuntimeError(p->Param(0).s); return FPS_FAIL;
      case kDescribe:
        the_listener->edit_stream->wputs(L"kvfix: echo, scaled, fail, describe; level");
        the_listener->edit_stream->putch(L'\n');
        the_listener->edit_stream->flush();
        return FPS_OK;
      case kConfirm:
        result.Load(TYPE_BOOL, MessageBox(nullptr, p->Param(0).s, L"Save Cache", MB_YESNO | MB_ICONQUESTION) == IDYES);
        return FPS_OK;
      case kGetLevel: result.Load(TYPE_INT, level_); return FPS_OK;
      case kSetLevel:
        if (p->Param(0).i < 0) {
          RaiseRangeError(L"level out of range", p->Param(0).i, 0, 10);
          return FPS_FAIL;
        }
        // A refused value has returned before this point, so level_ keeps its previous number.
        level_ = p->Param(0).i;
        return FPS_OK;
      default: return FPS_NO_SUCH_FUNCTION;
    }
  }

 private:
  int level_ = 0;
};

FixtureInterface fixtureInterface;

}  // namespace

KV_PLUGIN_EXPORT const MCHAR* LibDescription() { return L"Kestrov script fixture"; }
// The library offers no classes; its interface is all it publishes, hence the null descriptor
// below.
KV_PLUGIN_EXPORT int LibNumberClasses() { return 0; }
KV_PLUGIN_EXPORT ClassDesc* LibClassDesc(int) { return nullptr; }
KV_PLUGIN_EXPORT ULONG LibVersion() { return VERSION_3DSMAX; }
KV_PLUGIN_EXPORT void LibInit() {}
