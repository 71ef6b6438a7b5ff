#pragma once
// One shared reader per cache file path, with the playback states that use
// it. A reader in error (file missing, invalid, truncated) is loaded again on
// every access, so a file that appears or is repaired later is picked up.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cache/engine/cache_reader.h"

namespace KestrovTools {

class CacheEntry {
 public:
  explicit CacheEntry(std::wstring path) : path(std::move(path)), reader(std::make_unique<kvCacheReader>(this->path)) {}
  int NumUsers() const { return int(users.size()); }
  PlaybackState* GetUser(int i) const { return users[size_t(i)]; }
  // The reader, reloaded first when it is in error.
  kvCacheReader* GetReader();

  std::wstring path;
  std::vector<PlaybackState*> users;
  std::unique_ptr<kvCacheReader> reader;
};

struct AcquireResult {
  kvCacheReader* reader = nullptr;
  bool added = false;  // the state has just become a user
};

class CacheRegistry {
 public:
  bool Contains(const std::wstring& path) const { return entries_.count(path) != 0; }
  CacheEntry* FindEntryOf(const PlaybackState* state);
  kvCacheReader* GetReaderOf(const PlaybackState* state);
  AcquireResult Acquire(PlaybackState* state, const std::wstring& path);
  // Removes the entry (its reader closes the file) and returns its users.
  std::vector<PlaybackState*> CloseFile(const std::wstring& path);
  void ReleaseObject(const PlaybackState* state);
  size_t NumEntries() const { return entries_.size(); }
  // Every entry in the registry's order (by path).
  std::vector<CacheEntry*> Entries() const {
    std::vector<CacheEntry*> out;
    for (const auto& [path, entry] : entries_) out.push_back(entry.get());
    return out;
  }

 private:
  std::map<std::wstring, std::unique_ptr<CacheEntry>> entries_;
};

}  // namespace KestrovTools
