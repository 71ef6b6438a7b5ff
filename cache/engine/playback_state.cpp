/*
 * Updates of the element states that evaluation shares with the reader. The material id setters
 * change an id and its flag together, so a negative id means none, and the single-element setters
 * ignore an index outside the list.
 */
#include "cache/engine/playback_state.h"

namespace KestrovTools {

// A negative count gives an empty list; existing states are replaced by defaults, activation times
// included.
void PlaybackState::ResetElements(int n) { elements.assign(size_t(n < 0 ? 0 : n), ElementState{}); }

void PlaybackState::SetAllCacheTimes(float time) {
  for (ElementState& e : elements) e.cacheTime = time;
}

void PlaybackState::SetAllMatIDOverrides(int id) {
  for (ElementState& e : elements) {
    e.matIDOverride = id;
    e.hasMatIDOverride = id >= 0;
  }
}

void PlaybackState::SetAllDeleted(bool value) {
  for (ElementState& e : elements) e.groupDeleted = value;
}

void PlaybackState::SetMatIDOverride(int i, int id) {
  if (i < 0 || size_t(i) >= elements.size()) return;
  elements[size_t(i)].matIDOverride = id;
  elements[size_t(i)].hasMatIDOverride = id >= 0;
}

void PlaybackState::SetEffectiveMatID(int i, int id) {
  if (i < 0 || size_t(i) >= elements.size()) return;
  elements[size_t(i)].effectiveMatID = id;
  elements[size_t(i)].hasEffectiveMatID = id >= 0;
}

void PlaybackState::ResetEffectiveMatIDs() {
  for (ElementState& e : elements) {
    e.effectiveMatID = -1;
    e.hasEffectiveMatID = false;
  }
}

void PlaybackState::Free() {
  groups.Clear();
  elements.clear();
  // clear alone keeps the capacity; this asks for the memory back.
  elements.shrink_to_fit();
  hidden = BitArray();
  deleted = BitArray();
  hasMaterial = BitArray();
}

}  // namespace KestrovTools
