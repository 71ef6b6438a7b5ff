#pragma once
// One element group: a named subset of cache elements with the action the
// playback applies to them. Setters clamp where the value has a range.
#include <string>

#include "cache/engine/element_set.h"
#include "host/util/storage.h"

namespace KestrovTools {

enum GroupMode : int { kGroupDelete = 0, kGroupHoldIn, kGroupHoldOut, kGroupOffset, kGroupSetFrame, kGroupSetMatID };

constexpr int kGroupRecordVersion = 5;
constexpr int kMaxGroupMatID = 98;

// Outcome of loading one group record.
enum class GroupLoad { kOk, kIncompatible, kError };

class CacheGroup {
 public:
  explicit CacheGroup(const std::wstring& name = L"");

  void SetName(const std::wstring& name);
  const std::wstring& GetName() const { return name_; }
  std::wstring GetSafeName() const { return identifier_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool GetEnabled() const { return enabled_; }
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  void SetDelay(float frames) { delay_ = frames; }
  float GetDelay() const { return delay_; }
  void SetMatID(int id);
  int GetMatID() const { return matID_; }
  void SetRespectActivation(bool v) { respectActivation_ = v; }
  bool GetRespectActivation() const { return respectActivation_; }
  void SetDeleteByDistance(bool v) { deleteByDistance_ = v; }
  bool GetDeleteByDistance() const { return deleteByDistance_; }
  void SetDistance(float d) { distance_ = d < 0 ? 0 : d; }
  float GetDistance() const { return distance_; }
  void SetDeleteByAge(bool v) { deleteByAge_ = v; }
  bool GetDeleteByAge() const { return deleteByAge_; }
  void SetAge(float a) { age_ = a < 0 ? 0 : a; }
  float GetAge() const { return age_; }
  int GetStoredVersion() const { return storedVersion_; }

  ElementSet& Members() { return members_; }
  const ElementSet& Members() const { return members_; }
  // Removes every member outside 0..count-1.
  void TrimElements(int count);

  IOResult Save(ISave& isave) const;
  // Reads one record; never reads beyond the current chunk. Damaged lengths
  // and counts give kError; values are clamped like the setters clamp them.
  GroupLoad Load(ILoad& iload);

 private:
  int storedVersion_ = 1;
  std::wstring name_;
  std::wstring identifier_;
  bool enabled_ = true;
  int mode_ = kGroupHoldIn;
  float delay_ = 0;
  int matID_ = 0;
  bool respectActivation_ = true;
  bool deleteByDistance_ = false;
  float distance_ = 0;
  bool deleteByAge_ = false;
  float age_ = 0;
  ElementSet members_;
};

}  // namespace KestrovTools
