/*
 * Answers the host's questions about the modifier class and creates its instances, taking display
 * names from the string table.
 */
#include "cracks/modifier/cracks_classdesc.h"

#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/cracks_strings.h"
#include "cracks/modifier/kv_cracks_mod.h"

namespace cracks {

void* kvCracks_modClassDesc::Create(BOOL) { return new kvCracks_mod(); }
const MCHAR* kvCracks_modClassDesc::ClassName() { return GetText(IDS_CLASS_NAME); }
SClass_ID kvCracks_modClassDesc::SuperClassID() { return OSM_CLASS_ID; }
Class_ID kvCracks_modClassDesc::ClassID() { return kCracksClassID; }
const MCHAR* kvCracks_modClassDesc::Category() { return GetText(IDS_CATEGORY); }
const MCHAR* kvCracks_modClassDesc::InternalName() { return kCracksInternalName; }
HINSTANCE kvCracks_modClassDesc::HInstance() { return ModuleInstance(); }

// A function-local static is constructed at the first call, so the parameter block's static
// initialiser can ask for it whichever source file is initialised first.
kvCracks_modClassDesc* GetCracksDesc() {
  static kvCracks_modClassDesc desc;
  return &desc;
}

}  // namespace cracks
