/*
 * Keeps the groups in order and tracks the selected one by index, so deleting or swapping entries
 * also adjusts selected_. Names serve as keys: Add(), Insert() and Rename() look for an existing
 * one before changing the table. Load() and Assign() clear the table and refill it through
 * Insert(), which leaves the selection alone.
 */
#include "cache/engine/cache_group_list.h"

#include <algorithm>

#include "cache/engine/group_naming.h"

namespace KestrovTools {

int CacheGroupList::IndexOf(const std::wstring& name) const {
  for (size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i].GetName() == name) return int(i);
  return -1;
}

bool CacheGroupList::Add(const std::wstring& name) {
  if (name.empty() || Exists(name)) return false;
  groups_.emplace_back(name);
  selected_ = Count() - 1;
  return true;
}

bool CacheGroupList::AddDefault() {
  // Unlike Add(), this leaves the selection where it was.
  groups_.emplace_back(UniqueName(L"Group001"));
  return true;
}

bool CacheGroupList::Insert(const CacheGroup& group) {
  if (group.GetName().empty()) {
    CacheGroup copy = group;
    copy.SetName(UniqueName(group.GetName()));
    groups_.push_back(std::move(copy));
    return true;
  }
  if (Exists(group.GetName())) return false;
  groups_.push_back(group);
  return true;
}

bool CacheGroupList::Delete(const std::wstring& name) {
  const int i = IndexOf(name);
  if (i < 0) return false;
  groups_.erase(groups_.begin() + i);
  // With entry 3 selected, deleting entry 1 moves the selection to 2; deleting entry 3 itself
  // leaves none.
  if (selected_ == i) selected_ = -1;
  else if (selected_ > i) --selected_;
  return true;
}

bool CacheGroupList::Rename(const std::wstring& oldName, const std::wstring& newName) {
  // This also refuses a rename to the group's current name.
  if (newName.empty() || Exists(newName)) return false;
  const int i = IndexOf(oldName);
  if (i < 0) return false;
  groups_[size_t(i)].SetName(newName);
  return true;
}

bool CacheGroupList::Move(const std::wstring& name, int direction) {
  const int i = IndexOf(name);
  if (direction == 0 || i < 0) return false;
  const int j = direction < 0 ? i - 1 : i + 1;
  // At either end nothing moves, yet the result is true; false means a zero direction or an
  // unknown name.
  if (j < 0 || j >= Count()) return true;
  std::swap(groups_[size_t(i)], groups_[size_t(j)]);
  if (selected_ == i) selected_ = j;
  else if (selected_ == j) selected_ = i;
  return true;
}

bool CacheGroupList::Select(int i) {
  // The result is true only when the selection really changes.
  if (i == selected_ || i < 0 || i >= Count()) return false;
  selected_ = i;
  return true;
}

bool CacheGroupList::Deselect() {
  if (selected_ < 0) return false;
  selected_ = -1;
  return true;
}

void CacheGroupList::Clear() {
  groups_.clear();
  selected_ = -1;
}

// The other groups lose the listed elements and keep the rest: removing {2, 3} turns {1, 2, 3}
// into {1}.
void CacheGroupList::RemoveFromOthers(size_t keep, const ElementSet& elements) {
  for (size_t k = 0; k < groups_.size(); ++k)
    if (k != keep) groups_[k].Members() = SetDifference(groups_[k].Members(), elements);
}

bool CacheGroupList::MakeElementsUnique(const std::wstring& name) {
  const int i = IndexOf(name);
  if (i < 0) return false;
  const ElementSet members = groups_[size_t(i)].Members();
  RemoveFromOthers(size_t(i), members);
  return true;
}

bool CacheGroupList::SetElements(const std::wstring& name, const ElementSet& elements, bool removeFromOthers) {
  const int i = IndexOf(name);
  if (i < 0) return false;
  groups_[size_t(i)].Members() = elements;
  if (removeFromOthers) RemoveFromOthers(size_t(i), elements);
  return true;
}

std::wstring CacheGroupList::UniqueName(const std::wstring& name) const {
  if (!Exists(name)) return name;
  std::wstring base = name;
  SplitTrailingNumber(base);
  // Counting starts at 1 whatever number the name carried, so the lowest free number is taken,
  // gaps included.
  for (int c = 1;; ++c) {
    std::wstring candidate = base + FormatPaddedInt(c, 3);
    if (!Exists(candidate)) return candidate;
  }
}

void CacheGroupList::Assign(std::vector<CacheGroup> groups, int selected) {
  Clear();
  for (const CacheGroup& g : groups) Insert(g);
  // With 3 groups a stored 7 becomes 2; with no groups both limits are -1.
  selected_ = std::clamp(selected, -1, Count() - 1);
}

void CacheGroupList::TrimElements(int count) {
  for (CacheGroup& g : groups_) g.TrimElements(count);
}

IOResult CacheGroupList::Save(ISave& s) const {
  // The selection is not stored, so a freshly loaded table has none selected.
  const int32_t count = int32_t(groups_.size());
  if (s.WriteValue(count) != IO_OK) return IO_ERROR;
  for (const CacheGroup& g : groups_)
    if (g.Save(s) != IO_OK) return IO_ERROR;
  return IO_OK;
}

IOResult CacheGroupList::Load(ILoad& l, bool* incompatible) {
  if (incompatible) *incompatible = false;
  Clear();
  int32_t count = 0;
  if (l.ReadValue(count) != IO_OK) return IO_ERROR;
  for (int32_t i = 0; i < count; ++i) {
    CacheGroup g;
    const GroupLoad r = g.Load(l);
    if (r != GroupLoad::kOk) {
      // One bad record also discards the groups already read, so the caller gets a whole table or
      // an empty one.
      Clear();
      if (r == GroupLoad::kIncompatible && incompatible) *incompatible = true;
      return r == GroupLoad::kIncompatible ? IO_END : IO_ERROR;
    }
    Insert(g);  // a name already in the table is dropped
  }
  return IO_OK;
}

}  // namespace KestrovTools
