#include "trace/object/trace_strings.h"

namespace trace {

namespace {
HINSTANCE g_instance = nullptr;
constexpr int kBufferSize = 512;

// Every text the module loads by id; no other ids exist.
const KvStringResource kStrings[] = {
    {IDS_LIBDESCRIPTION, L"Kestrov"},
    {IDS_CATEGORY, L"Kestrov"},
    {IDS_CLASS_NAME, L"KV Trace"},
    {IDS_ROLL_PARAMETERS, L"Parameters"},
    {IDS_INTERNAL_NAME, L"KV_Trace"},
    {IDS_ROLL_INTERIOR, L"Interior"},
    {IDS_ROLL_SOURCE, L"Bitmap / TextureMap"},
    {IDS_ROLL_EXTERIOR, L"Exterior"},
    {IDS_ROLL_EXTENSION, L"Extension / Shell"},
    {IDS_ROLL_ADVANCED, L"Advanced Parameters"},
    {IDS_ROLL_SELECTION, L"Output Selection"},
    {IDS_ROLL_KESTROV, L"Kestrov Parameters"},
    {IDS_UNDO_CREATE_SHAPE, L"Create Shape"},
    {IDS_UNDO_PARAM_CHANGE, L"Parameter Change"},
};
}  // namespace

void SetModuleInstance(HINSTANCE h) { g_instance = h; }
HINSTANCE ModuleInstance() { return g_instance; }

const MCHAR* GetString(UINT id) {
  static MCHAR buffer[kBufferSize];
  if (!g_instance || LoadStringW(g_instance, id, buffer, kBufferSize) == 0) return nullptr;
  return buffer;
}

const KvResourceTable* TraceStringTable() {
  static const KvResourceTable table{kStrings, int(sizeof kStrings / sizeof kStrings[0])};
  return &table;
}

}  // namespace trace

// Published to the host, which binds the module handle to it.
KV_MODULE_RESOURCES(trace::kStrings)
