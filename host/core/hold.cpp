/*
 * Collects restore records into one open step and moves finished steps between the undo and redo
 * stacks. depth_ counts nested Begins, and Accept files the step when it falls back to 0. While a
 * step's records are being restored or redone, the step is held in a local and sits on neither
 * stack.
 */
#include "host/core/hold.h"

#include "host/core/interface.h"

Hold theHold;

Hold::~Hold() { Reset(); }

void Hold::Begin() { ++depth_; }

void Hold::Put(RestoreObj* rec) {
  if (!rec) return;
  if (!Holding()) {
    delete rec;
    return;
  }
  open_.records.emplace_back(rec);
}

void Hold::Accept(const MCHAR* name) {
  if (depth_ == 0) return;
  if (name && *name) open_.name = name;
  if (--depth_ > 0) return;
  Step step = std::move(open_);
  // A moved-from step has unspecified contents, so it is reset to keep an old name out of the next
  // hold.
  open_ = Step();
  // A hold without records files nothing and leaves the redo list intact.
  if (step.records.empty()) return;
  for (auto& r : step.records) r->EndHold();
  for (Step& s : redo_) Drop(s);
  redo_.clear();
  undo_.push_back(std::move(step));
  // With kUndoLevels at 100, the 101st step pushes out the oldest.
  if (int(undo_.size()) > kUndoLevels) {
    Drop(undo_.front());
    undo_.erase(undo_.begin());
  }
}

void Hold::Cancel() {
  if (depth_ == 0) return;
  // Zeroed before the records run, so anything they Put is deleted instead of held. This ends all
  // nested levels at once.
  depth_ = 0;
  Step step = std::move(open_);
  open_ = Step();
  restoring_ = true;
  for (auto it = step.records.rbegin(); it != step.records.rend(); ++it) (*it)->Restore(FALSE);
  restoring_ = false;
  Drop(step);
}

bool Hold::Undo() {
  if (depth_ > 0 || undo_.empty()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  restoring_ = true;
  for (auto it = step.records.rbegin(); it != step.records.rend(); ++it) (*it)->Restore(TRUE);
  restoring_ = false;
  redo_.push_back(std::move(step));
  BroadcastNotification(NOTIFY_SCENE_UNDO);
  return true;
}

bool Hold::Redo() {
  if (depth_ > 0 || redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  redoing_ = true;
  for (auto& r : step.records) r->Redo();
  redoing_ = false;
  undo_.push_back(std::move(step));
  BroadcastNotification(NOTIFY_SCENE_REDO);
  return true;
}

MSTR Hold::UndoName() const { return undo_.empty() ? MSTR() : MSTR(undo_.back().name); }
MSTR Hold::RedoName() const { return redo_.empty() ? MSTR() : MSTR(redo_.back().name); }

void Hold::Drop(Step& s) {
  // Newest first, so records that pinned objects release them in the
  // reverse order they took them.
  while (!s.records.empty()) s.records.pop_back();
}

void Hold::Reset() {
  depth_ = 0;
  suspend_ = 0;
  Drop(open_);
  while (!redo_.empty()) { Drop(redo_.back()); redo_.pop_back(); }
  while (!undo_.empty()) { Drop(undo_.back()); undo_.pop_back(); }
}
