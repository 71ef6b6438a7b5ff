/*
 * Tells the host the modifier's name, category and ids and creates its instances, all through one
 * shared descriptor.
 */
#include "shatter/modifier/shatter_classdesc.h"

#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_ids.h"
#include "shatter/modifier/shatter_strings.h"

namespace shatter {

void* KestrovShatterClassDesc::Create(BOOL) { return new KestrovShatter(); }
const MCHAR* KestrovShatterClassDesc::ClassName() { return GetString(IDS_CLASS_NAME); }
SClass_ID KestrovShatterClassDesc::SuperClassID() { return OSM_CLASS_ID; }
Class_ID KestrovShatterClassDesc::ClassID() { return kShatterClassID; }
const MCHAR* KestrovShatterClassDesc::Category() { return GetString(IDS_CATEGORY); }
const MCHAR* KestrovShatterClassDesc::InternalName() { return kShatterInternalName; }
HINSTANCE KestrovShatterClassDesc::HInstance() { return ModuleInstance(); }

// Opening and closing the rollouts both come here, so they act on the same descriptor and its
// parameter maps.
KestrovShatterClassDesc* GetKestrovShatterDesc() {
  static KestrovShatterClassDesc desc;
  return &desc;
}

}  // namespace shatter
