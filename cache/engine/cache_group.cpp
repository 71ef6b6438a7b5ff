/*
 * Keeps one group's settings and element indices, and moves them to and from a stored record.
 * Save() and Load() must handle the same fields in the same order, since the record carries no
 * field tags. Load() passes the settings it reads through the setters, so stored numbers meet the
 * same limits as those set by callers.
 */
#include "cache/engine/cache_group.h"

#include <algorithm>
#include <cmath>

#include "cache/engine/group_naming.h"
#include "host/util/strings.h"

namespace KestrovTools {
namespace {
// NaN would pass the setters' "less than zero" test, so non-finite values become 0 first.
float Finite(float v) { return std::isfinite(v) ? v : 0.f; }
}  // namespace

CacheGroup::CacheGroup(const std::wstring& name) { SetName(name); }

void CacheGroup::SetName(const std::wstring& name) {
  name_ = name;
  // GetSafeName() returns this stored copy, so name_ must not change without it.
  identifier_ = MakeIdentifier(name);
}

void CacheGroup::SetMode(int mode) { mode_ = std::clamp(mode, int(kGroupDelete), int(kGroupSetMatID)); }
void CacheGroup::SetMatID(int id) { matID_ = std::clamp(id, 0, kMaxGroupMatID); }

void CacheGroup::TrimElements(int count) {
  // Works down from the largest index and stops at the first one in range: with count 5, {3, 5, 7}
  // loses 7, then 5.
  while (!members_.empty() && uint32_t(*members_.rbegin()) >= uint32_t(count < 0 ? 0 : count))
    members_.erase(std::prev(members_.end()));
  // Negative indices sort first but compare as huge unsigned values.
  while (!members_.empty() && *members_.begin() < 0) members_.erase(members_.begin());
}

IOResult CacheGroup::Save(ISave& s) const {
  const std::string name = kv::ToUTF8(name_);
  // The length counts UTF-8 bytes, not characters, because Load() reads that many bytes back.
  const int32_t version = kGroupRecordVersion, length = int32_t(name.size()), count = int32_t(members_.size());
  const uint8_t enabled = enabled_, respect = respectActivation_;
  if (s.WriteValue(version) != IO_OK || s.WriteValue(length) != IO_OK) return IO_ERROR;
  if (length && s.Write(name.data(), ULONG(length)) != IO_OK) return IO_ERROR;
  if (s.WriteValue(count) != IO_OK) return IO_ERROR;
  for (int32_t m : members_)
    if (s.WriteValue(m) != IO_OK) return IO_ERROR;
  if (s.WriteValue(int32_t(mode_)) != IO_OK || s.WriteValue(enabled) != IO_OK || s.WriteValue(delay_) != IO_OK ||
      s.WriteValue(int32_t(matID_)) != IO_OK || s.WriteValue(respect) != IO_OK || s.WriteValue(distance_) != IO_OK ||
      s.WriteValue(age_) != IO_OK)
    return IO_ERROR;
  return IO_OK;
}

GroupLoad CacheGroup::Load(ILoad& l) {
  int32_t version = 0, length = 0, count = 0;
  if (l.ReadValue(version) != IO_OK) return GroupLoad::kError;
  // Tested before any member changes, so an older record leaves the group as it was; a later error
  // can leave it partly loaded.
  if (version < kGroupRecordVersion) return GroupLoad::kIncompatible;
  storedVersion_ = version;
  // Checked before the string is allocated, so a damaged length cannot ask for more than the chunk
  // holds.
  if (l.ReadValue(length) != IO_OK || length < 0 || uint64_t(length) > l.Remaining()) return GroupLoad::kError;
  std::string name(size_t(length), '\0');
  if (length && l.Read(name.data(), ULONG(length)) != IO_OK) return GroupLoad::kError;
  SetName(kv::FromUTF8(name));
  // Each index takes 4 bytes, so a count of 1000 needs 4000 left; the 64-bit product cannot wrap.
  if (l.ReadValue(count) != IO_OK || count < 0 || uint64_t(count) * 4 > l.Remaining()) return GroupLoad::kError;
  members_.clear();
  for (int32_t i = 0; i < count; ++i) {
    int32_t m = 0;
    if (l.ReadValue(m) != IO_OK) return GroupLoad::kError;
    if (m >= 0) members_.insert(m);  // no element has a negative index
  }
  int32_t mode = 0, matID = 0;
  uint8_t enabled = 0, respect = 0;
  float delay = 0, distance = 0, age = 0;
  if (l.ReadValue(mode) != IO_OK || l.ReadValue(enabled) != IO_OK || l.ReadValue(delay) != IO_OK ||
      l.ReadValue(matID) != IO_OK || l.ReadValue(respect) != IO_OK || l.ReadValue(distance) != IO_OK ||
      l.ReadValue(age) != IO_OK)
    return GroupLoad::kError;
  SetMode(mode);
  SetEnabled(enabled != 0);
  SetDelay(Finite(delay));
  SetMatID(matID);
  SetRespectActivation(respect != 0);
  SetDistance(Finite(distance));
  SetAge(Finite(age));
  deleteByDistance_ = deleteByAge_ = false;
  return GroupLoad::kOk;
}

}  // namespace KestrovTools
