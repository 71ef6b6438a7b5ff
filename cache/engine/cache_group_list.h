#pragma once
// The ordered table of one cache object's element groups, with one selected
// entry (-1 for none). Names are compared exactly and are unique.
#include <string>
#include <vector>

#include "cache/engine/cache_group.h"

namespace KestrovTools {

constexpr const wchar_t* kGroupsIncompatibleText =
    L"The element groups stored in this max file could not be loaded because they are incompatible with this "
    L"version of the Kestrov Cache plugin.";
constexpr const wchar_t* kGroupsIncompatibleCaption = L"Kestrov Cache - Loading Groups";

class CacheGroupList {
 public:
  int Count() const { return int(groups_.size()); }
  CacheGroup& GetGroup(int i) { return groups_[size_t(i)]; }
  const CacheGroup& GetGroup(int i) const { return groups_[size_t(i)]; }
  int GetSelected() const { return selected_; }
  bool Exists(const std::wstring& name) const { return IndexOf(name) >= 0; }
  int IndexOf(const std::wstring& name) const;
  CacheGroup& Find(const std::wstring& name) { return groups_[size_t(IndexOf(name))]; }

  bool Add(const std::wstring& name);
  bool AddDefault();
  bool Insert(const CacheGroup& group);
  bool Delete(const std::wstring& name);
  bool Rename(const std::wstring& oldName, const std::wstring& newName);
  bool Move(const std::wstring& name, int direction);
  bool Select(int i);
  bool Deselect();
  void Clear();
  bool MakeElementsUnique(const std::wstring& name);
  bool SetElements(const std::wstring& name, const ElementSet& elements, bool removeFromOthers);
  std::wstring UniqueName(const std::wstring& name) const;
  // Replaces the table by a snapshot (undo/redo); the selection is clamped to
  // -1..Count()-1 so that it always names a group or none.
  void Assign(std::vector<CacheGroup> groups, int selected);
  void TrimElements(int count);
  const std::vector<CacheGroup>& Groups() const { return groups_; }

  IOResult Save(ISave& isave) const;
  // Reads the table. A record older than the stored version 5 clears the
  // table and returns IO_END with *incompatible set: the caller shows the
  // warning (kGroupsIncompatibleText, kGroupsIncompatibleCaption) once.
  IOResult Load(ILoad& iload, bool* incompatible = nullptr);

 private:
  void RemoveFromOthers(size_t keep, const ElementSet& elements);
  std::vector<CacheGroup> groups_;
  int selected_ = -1;
};

}  // namespace KestrovTools
