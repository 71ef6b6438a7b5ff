#pragma once
// KV_Cache_Fns, the script interface every cache object carries as a mixin:
// its descriptor (built when the library loads) and the dispatch from
// function ids to the object's operations. Element indices are 1-based in
// every BitArray and integer array it takes or gives (getElementNames
// alone reports 0-based indices); group names match exactly.
#include "host/script/fpinterface.h"
#include "host/win/wintypes.h"

namespace kvcache {

enum CacheFunction : FunctionID {
  kv_record = 0,
  kv_getElementNames,
  kv_getElementSelection,
  kv_setElementSelection,
  kv_addGroup,
  kv_deleteGroup,
  kv_renameGroup,
  kv_getSelectedGroup,
  kv_setSelectedGroup,
  kv_getGroupMode,
  kv_setGroupMode,
  kv_getGroupElements,
  kv_setGroupElements,
  kv_addGroupElements,
  kv_removeGroupElements,
  kv_makeGroupElementsUnique,
  kv_getGroupEnabled,
  kv_setGroupEnabled,
  kv_getGroupDelay,
  kv_setGroupDelay,
  kv_getGroupDeleteByAge,
  kv_setGroupDeleteByAge,
  kv_getGroupDeleteAge,
  kv_setGroupDeleteAge,
  kv_getGroupDeleteByDistance,
  kv_setGroupDeleteByDistance,
  kv_getGroupDeleteDistance,
  kv_setGroupDeleteDistance,
  kv_getGroupMatID,
  kv_setGroupMatID,  // 29; 30 and 31 are not used
  kv_deleteAllGroups = 32,
  kv_explode,
  kv_reduceKeys,
  kv_debugPrint,
  kv_getVersion,  // 36 to 45: the read-only properties
  kv_getFileVersion,
  kv_getCacheStart,
  kv_getCacheEnd,
  kv_getCacheStepSize,
  kv_getCacheFrameRate,
  kv_getCacheNumNodes,
  kv_getCacheNumSamples,
  kv_getCacheHasVisibility,
  kv_getCacheHasSpecifiedNormals,
};

class kvCache_obj;

class kvCache_mxs : public FPMixinInterface {
 public:
  FPInterfaceDesc* GetDesc() override;
  // Records into fileName (".kvc" appended unless it ends in it), into the
  // object's file, or into a file chosen in the save dialog; no message box.
  virtual BOOL record(const MCHAR* fileName) = 0;
  // The object the interface works on.
  virtual kvCache_obj* CacheObject() = 0;

 protected:
  FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The descriptor (registered with the class by being built).
FPInterfaceDesc* GetCacheFnsDesc();

// The file a script's record writes: the name unchanged when it is longer
// than four characters and ends in ".kvc" in any letter case, otherwise the
// name with ".kvc" appended.
MSTR RecordFileName(const MSTR& name);

// The listener report of every open cache file (debugPrint).
void PrintOpenCaches();

}  // namespace kvcache
