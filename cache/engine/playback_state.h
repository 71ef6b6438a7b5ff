#pragma once
// The per-object record through which a cache object is played: its element
// groups, the switches of the current evaluation, the out-of-range modes and
// one ElementState per cache element. It is also the object's key in the
// shared-reader registry.
#include <cstdint>
#include <vector>

#include "cache/engine/cache_group_list.h"
#include "host/util/bitarray.h"

namespace KestrovTools {

enum OutOfRange : int { kOrtHide = 0, kOrtHold = 1, kOrtLoop = 2, kOrtPingPong = 3 };

struct ElementState {
  float cacheTime = 0;  // ticks from the first sample
  bool activated = false;
  int32_t activationTime = 0;
  int32_t matIDOverride = -1;
  bool hasMatIDOverride = false;
  int32_t effectiveMatID = -1;
  bool hasEffectiveMatID = false;
  bool groupDeleted = false;
  int32_t sampleIndex = 0;
  float fraction = 0;
  int32_t nextSampleIndex = 0;
  bool interpolateSample = false;
  bool valid = true;
  bool beforeRange = false;  // in play direction
  bool afterRange = false;
};

class PlaybackState {
 public:
  explicit PlaybackState(void* owner = nullptr) : owner(owner) {}

  void ResetElements(int n);
  void SetAllCacheTimes(float time);
  void SetAllMatIDOverrides(int id);
  void SetAllDeleted(bool deleted);
  void SetMatIDOverride(int i, int id);
  void SetEffectiveMatID(int i, int id);
  void ResetEffectiveMatIDs();
  void Free();

  void* owner;
  std::vector<ElementState> elements;
  CacheGroupList groups;
  bool boxMode = false;
  bool interpolate = false;
  bool hideInvisible = false;
  bool deleteInvisible = false;
  bool applyMatID = false;
  int32_t matID = -1;
  bool invalidateGeometry = false;
  bool isViewport = false;
  int32_t ortBefore = kOrtHold;
  int32_t ortAfter = kOrtHold;
  bool reverse = false;
  bool lastHideInvisible = false;
  BitArray hidden;
  BitArray deleted;
  BitArray hasMaterial;
};

}  // namespace KestrovTools
