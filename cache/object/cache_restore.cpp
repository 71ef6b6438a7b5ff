/*
 * Copies the groups or the element selection when a record is built and puts the copy back through
 * the object's setters. Restore saves the present state before overwriting it, and Redo depends on
 * that second copy.
 */
#include "cache/object/cache_restore.h"

#include "cache/object/kv_cache_obj.h"

namespace kvcache {

Restore_Groups::Restore_Groups(TimeValue t, kvCache_obj* obj)
    : obj_(obj), time_(t), undoSelected_(obj->Groups().GetSelected()), undo_(obj->Groups().Groups()) {
  obj_->Pin();
}

Restore_Groups::~Restore_Groups() { obj_->Unpin(); }

void Restore_Groups::Restore(int isUndo) {
  // A cancelled hold passes 0 and has no redo, so the copy is skipped.
  if (isUndo) {
    redo_ = obj_->Groups().Groups();
    redoSelected_ = obj_->Groups().GetSelected();
  }
  obj_->SetGroupsFromUndo(undo_, undoSelected_);
}

void Restore_Groups::Redo() { obj_->SetGroupsFromUndo(redo_, redoSelected_); }

void Restore_Groups::EndHold() { obj_->ClearAFlag(A_HELD); }

Restore_Selection::Restore_Selection(TimeValue t, kvCache_obj* obj) : obj_(obj), time_(t), undo_(obj->Selection()) {
  obj_->Pin();
}

Restore_Selection::~Restore_Selection() { obj_->Unpin(); }

void Restore_Selection::Restore(int isUndo) {
  if (isUndo) redo_ = obj_->Selection();
  obj_->SetElementSelection(undo_);
  obj_->SelectionChanged();
}

void Restore_Selection::Redo() {
  obj_->SetElementSelection(redo_);
  obj_->SelectionChanged();
}

void Restore_Selection::EndHold() { obj_->ClearAFlag(A_HELD); }

}  // namespace kvcache
