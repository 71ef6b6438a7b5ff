/*
 * Describes the bomb class to the host and creates its objects. The names point into the shared
 * text buffer, so each holds only until the next text is loaded. One function-local static serves
 * the parameter block, the bombs and the library entry alike.
 */
#include "bomb/object/bomb_classdesc.h"

#include "bomb/object/bomb_ids.h"
#include "bomb/object/bomb_strings.h"
#include "bomb/object/kv_bomb_obj.h"

namespace bomb {

void* KVBombObjClassDesc::Create(BOOL) { return new kvBomb_obj(); }
const MCHAR* KVBombObjClassDesc::ClassName() { return GetText(IDS_CLASS_NAME); }
SClass_ID KVBombObjClassDesc::SuperClassID() { return HELPER_CLASS_ID; }
Class_ID KVBombObjClassDesc::ClassID() { return kBombClassID; }
const MCHAR* KVBombObjClassDesc::Category() { return GetText(IDS_CATEGORY); }
const MCHAR* KVBombObjClassDesc::InternalName() { return GetText(IDS_INTERNAL_NAME); }
HINSTANCE KVBombObjClassDesc::HInstance() { return ModuleInstance(); }

KVBombObjClassDesc* GetBombDesc() {
  static KVBombObjClassDesc desc;
  return &desc;
}

}  // namespace bomb
