/*
 * Tells the host what the cache object class is called and how it is identified, and creates its
 * objects on request.
 */
#include "cache/object/cache_classdesc.h"

#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"

namespace kvcache {

// The caller receives a raw pointer and with it the ownership of the new object.
void* kvCache_objClassDesc::Create(BOOL loading) { return new kvCache_obj(loading); }
const MCHAR* kvCache_objClassDesc::ClassName() { return GetString(IDS_CLASS_NAME); }
Class_ID kvCache_objClassDesc::ClassID() { return kCacheClassID; }
const MCHAR* kvCache_objClassDesc::Category() { return GetString(IDS_CATEGORY); }
const MCHAR* kvCache_objClassDesc::InternalName() { return GetString(IDS_INTERNAL_NAME); }
HINSTANCE kvCache_objClassDesc::HInstance() { return ModuleInstance(); }

kvCache_objClassDesc* GetCacheClassDesc() {
  static kvCache_objClassDesc desc;
  return &desc;
}

}  // namespace kvcache
