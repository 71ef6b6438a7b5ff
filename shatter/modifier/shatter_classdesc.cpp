#include "shatter/modifier/shatter_classdesc.h"

#include "shatter/modifier/shatter_ids.h"
#include "shatter/modifier/shatter_strings.h"

namespace shatter {

// The modifier class comes with the host's modifier and parameter-block
// layers; until then the descriptor creates nothing.
void* KestrovShatterClassDesc::Create(BOOL) { return nullptr; }
const MCHAR* KestrovShatterClassDesc::ClassName() { return GetString(IDS_CLASS_NAME); }
SClass_ID KestrovShatterClassDesc::SuperClassID() { return OSM_CLASS_ID; }
Class_ID KestrovShatterClassDesc::ClassID() { return kShatterClassID; }
const MCHAR* KestrovShatterClassDesc::Category() { return GetString(IDS_CATEGORY); }
const MCHAR* KestrovShatterClassDesc::InternalName() { return kShatterInternalName; }
HINSTANCE KestrovShatterClassDesc::HInstance() { return ModuleInstance(); }

KestrovShatterClassDesc* GetKestrovShatterDesc() {
  static KestrovShatterClassDesc desc;
  return &desc;
}

}  // namespace shatter
