#pragma once
// The hold system behind undo and redo. Edits made between Begin and Accept
// put RestoreObjs; Accept(name) files them as one named undo step, Cancel
// restores and drops them. Undo restores a whole step (last record first),
// Redo repeats it (first record first). A new accepted step clears the redo
// list. Nested Begin/Accept pairs join the outer step.
#include <memory>
#include <string>
#include <vector>

#include "host/util/strings.h"
#include "host/win/wintypes.h"

class RestoreObj {
 public:
  virtual ~RestoreObj() = default;
  // Undo (isUndo TRUE) or the hold being cancelled (FALSE). A record that
  // must redo later saves the current ("redo") state here before restoring.
  virtual void Restore(int isUndo) = 0;
  virtual void Redo() = 0;
  virtual int Size() { return 1; }
  // Called once when the step is accepted.
  virtual void EndHold() {}
  virtual MSTR Description() { return MSTR(L"---"); }
};

// Undo steps kept at most (oldest dropped first).
constexpr int kUndoLevels = 100;

class Hold {
 public:
  Hold() = default;
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold();

  void Begin();
  // Takes ownership. Ignored (and deleted) when not holding or suspended.
  void Put(RestoreObj* rec);
  void Accept(const MCHAR* name);
  void Accept(int /*stringId*/) { Accept(L""); }
  // Restores and discards what was put since the outermost Begin.
  void Cancel();
  // Ends a hold keeping its records as part of the last step (no new name).
  void End() { Accept(L""); }
  BOOL Holding() const { return depth_ > 0 && suspend_ == 0 ? TRUE : FALSE; }
  void Suspend() { ++suspend_; }
  void Resume() { if (suspend_ > 0) --suspend_; }
  BOOL IsSuspended() const { return suspend_ > 0 ? TRUE : FALSE; }
  BOOL Restoring() const { return restoring_ ? TRUE : FALSE; }
  BOOL Redoing() const { return redoing_ ? TRUE : FALSE; }
  BOOL RestoreOrRedoing() const { return restoring_ || redoing_ ? TRUE : FALSE; }

  // Undo and redo whole steps; false when there is nothing to do.
  bool Undo();
  bool Redo();
  int NumUndoSteps() const { return int(undo_.size()); }
  // Records put since the outermost Begin (what an open hold costs).
  int NumHeldRecords() const { return int(open_.records.size()); }
  int NumRedoSteps() const { return int(redo_.size()); }
  MSTR UndoName() const;
  MSTR RedoName() const;
  // Drops every step (a new or loaded scene).
  void Reset();

 private:
  struct Step {
    std::wstring name;
    std::vector<std::unique_ptr<RestoreObj>> records;
  };
  void Drop(Step& s);
  int depth_ = 0;
  int suspend_ = 0;
  bool restoring_ = false, redoing_ = false;
  Step open_;
  std::vector<Step> undo_, redo_;
};

extern Hold theHold;
