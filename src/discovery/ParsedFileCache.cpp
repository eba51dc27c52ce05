/*
 * Keeps parsed values behind one mutex as untyped shared pointers, each beside the file stamp and
 * type it was stored with, and gives a hit only when both still match.
 */
#include "discovery/ParsedFileCache.h"

namespace torvik {

std::string ParsedFileCache::keyOf(std::string_view kind, std::string_view path) {
  std::string joined;
  joined.reserve(kind.size() + 1 + path.size());
  joined.append(kind);
  joined.push_back('\x1f');
  joined.append(path);
  return joined;
}

std::shared_ptr<const void>
ParsedFileCache::lookup(const std::string& key, const FileStamp& stamp, std::type_index type) {
  const std::lock_guard guard(m_mutex);
  const auto it = m_entries.find(key);
  if (it == m_entries.end() || !(it->second.stamp == stamp) || it->second.type != type) {
    return nullptr;
  }
  // The pointer is copied under the lock, so the value outlives a later store that replaces its
  // slot.
  return it->second.value;
}

void ParsedFileCache::store(const std::string& key,
                            const FileStamp& stamp,
                            std::type_index type,
                            std::shared_ptr<const void> value) {
  const std::lock_guard guard(m_mutex);
  m_entries.insert_or_assign(key, Slot{stamp, type, std::move(value)});
}

} // namespace torvik
