/*
 * Gives the host the trace object's names, class id and module handle, and makes new objects, all
 * through one static descriptor shared by every caller.
 */
#include "trace/object/trace_classdesc.h"

#include "trace/object/kv_trace.h"
#include "trace/object/trace_ids.h"
#include "trace/object/trace_strings.h"

namespace trace {

// The cast comes before the conversion to void*, so the address handed over is that of the
// Animatable base.
void* kvTrace_objClassDesc::Create(BOOL loading) { return static_cast<Animatable*>(new kvTrace_obj(loading)); }
const MCHAR* kvTrace_objClassDesc::ClassName() { return GetString(IDS_CLASS_NAME); }
Class_ID kvTrace_objClassDesc::ClassID() { return kTraceClassID; }
const MCHAR* kvTrace_objClassDesc::Category() { return GetString(IDS_CATEGORY); }
const MCHAR* kvTrace_objClassDesc::InternalName() { return GetString(IDS_INTERNAL_NAME); }
HINSTANCE kvTrace_objClassDesc::HInstance() { return ModuleInstance(); }

kvTrace_objClassDesc* GetTraceDesc() {
  static kvTrace_objClassDesc desc;
  return &desc;
}

}  // namespace trace
