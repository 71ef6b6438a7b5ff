#pragma once
// Hits logged during a viewport hit test: for each hit, the node, the
// modifier context (for a modifier's sub-objects), the distance in pixels
// from the pick point (0 for a region that contains the primitive), the
// hit's own number (hitInfo: the sub-object index) and optional data. The
// records of one test form a list; HitLog owns it.
#include "host/win/wintypes.h"

class INode;
class ModContext;

class HitData {
 public:
  virtual ~HitData() = default;
};

class HitRecord {
 public:
  HitRecord* next = nullptr;
  INode* nodeRef = nullptr;
  ModContext* modContext = nullptr;
  DWORD distance = 0;
  unsigned long hitInfo = 0;
  HitData* hitData = nullptr;
  HitRecord() = default;
  HitRecord(INode* node, ModContext* mc, DWORD dist, unsigned long info, HitData* data)
      : nodeRef(node), modContext(mc), distance(dist), hitInfo(info), hitData(data) {}
  ~HitRecord() { delete hitData; }
  HitRecord(const HitRecord&) = delete;
  HitRecord& operator=(const HitRecord&) = delete;
  HitRecord* Next() { return next; }
};

class HitLog {
 public:
  HitLog() = default;
  ~HitLog() { Clear(); }
  HitLog(const HitLog&) = delete;
  HitLog& operator=(const HitLog&) = delete;
  void Clear() {
    while (first_) {
      HitRecord* n = first_->next;
      delete first_;
      first_ = n;
    }
    count_ = 0;
  }
  // Appends a hit (in the order they are logged).
  void LogHit(INode* node, ModContext* mc, DWORD dist, unsigned long info, HitData* data = nullptr) {
    auto* r = new HitRecord(node, mc, dist, info, data);
    if (!first_) first_ = r;
    else {
      HitRecord* last = first_;
      while (last->next) last = last->next;
      last->next = r;
    }
    ++count_;
  }
  HitRecord* First() { return first_; }
  // The hit with the least distance (the first of equals), or null.
  HitRecord* ClosestHit() {
    HitRecord* best = first_;
    for (HitRecord* r = first_; r; r = r->next)
      if (r->distance < best->distance) best = r;
    return best;
  }
  int Count() const { return count_; }

 private:
  HitRecord* first_ = nullptr;
  int count_ = 0;
};
