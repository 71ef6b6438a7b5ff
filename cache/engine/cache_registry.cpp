/*
 * Shares one reader among the playback states that name the same path. Each entry owns its reader
 * and lists its users; Acquire creates or joins an entry, and an entry goes when ReleaseObject
 * removes its last user or CloseFile drops it. Reader pointers handed out are valid only until
 * then.
 */
#include "cache/engine/cache_registry.h"

#include <algorithm>

namespace KestrovTools {

// The reload may fail again, so the returned reader can still be in error.
kvCacheReader* CacheEntry::GetReader() {
  if (reader->HasError()) reader->Load();
  return reader.get();
}

CacheEntry* CacheRegistry::FindEntryOf(const PlaybackState* state) {
  for (auto& [path, entry] : entries_)
    if (std::find(entry->users.begin(), entry->users.end(), state) != entry->users.end()) return entry.get();
  return nullptr;
}

kvCacheReader* CacheRegistry::GetReaderOf(const PlaybackState* state) {
  CacheEntry* entry = FindEntryOf(state);
  return entry ? entry->GetReader() : nullptr;
}

AcquireResult CacheRegistry::Acquire(PlaybackState* state, const std::wstring& path) {
  AcquireResult result;
  auto it = entries_.find(path);
  if (it == entries_.end()) {
    // Done before the new entry exists, as releasing afterwards would remove it again.
    ReleaseObject(state);
    auto entry = std::make_unique<CacheEntry>(path);
    entry->users.push_back(state);
    it = entries_.emplace(path, std::move(entry)).first;
    result.added = true;
  } else if (std::find(it->second->users.begin(), it->second->users.end(), state) == it->second->users.end()) {
    it->second->users.push_back(state);
    result.added = true;
  }
  result.reader = it->second->GetReader();
  return result;
}

std::vector<PlaybackState*> CacheRegistry::CloseFile(const std::wstring& path) {
  auto it = entries_.find(path);
  if (it == entries_.end()) return {};
  // Copied first, because erasing the entry destroys its list.
  std::vector<PlaybackState*> users = it->second->users;
  entries_.erase(it);
  return users;
}

void CacheRegistry::ReleaseObject(const PlaybackState* state) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& users = it->second->users;
    auto u = std::find(users.begin(), users.end(), state);
    if (u != users.end()) users.erase(u);
    // Erasing yields the next entry, so the loop header must not advance.
    it = users.empty() ? entries_.erase(it) : std::next(it);
  }
}

}  // namespace KestrovTools
