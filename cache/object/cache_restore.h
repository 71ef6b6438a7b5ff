#pragma once
// Undo records of the cache object: full snapshots of its element groups
// (with the selected group) and of its element selection. Each sets the
// object's held flag when put; EndHold clears it. A record keeps its object
// alive (pinned) while it may still restore it.
#include <vector>

#include "cache/engine/cache_group.h"
#include "cache/engine/element_set.h"
#include "host/core/hold.h"
#include "host/geom/interval.h"

namespace kvcache {

class kvCache_obj;

class Restore_Groups : public RestoreObj {
 public:
  Restore_Groups(TimeValue t, kvCache_obj* obj);
  ~Restore_Groups() override;
  void Restore(int isUndo) override;
  void Redo() override;
  void EndHold() override;
  MSTR Description() override { return MSTR(L"Restore_Groups"); }

 private:
  kvCache_obj* obj_;
  TimeValue time_;
  int undoSelected_, redoSelected_ = -1;
  std::vector<KestrovTools::CacheGroup> undo_, redo_;
};

class Restore_Selection : public RestoreObj {
 public:
  Restore_Selection(TimeValue t, kvCache_obj* obj);
  ~Restore_Selection() override;
  void Restore(int isUndo) override;
  void Redo() override;
  void EndHold() override;
  MSTR Description() override { return MSTR(L"Restore_Selection"); }

 private:
  kvCache_obj* obj_;
  TimeValue time_;
  KestrovTools::ElementSet undo_, redo_;
};

}  // namespace kvcache
