#include "discovery/ParsedFileCache.h"

#include <map>
#include <mutex>

namespace torvik::ParsedFileCache {

namespace {

struct Slot {
  Stamp stamp;
  std::type_index type;
  std::shared_ptr<const void> value;
};

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}

// Entries are never removed: there is at most one per (kind, path) ever asked for.
std::map<std::string, Slot, std::less<>>& entries() {
  static std::map<std::string, Slot, std::less<>> map;
  return map;
}

} // namespace

std::optional<Stamp> stampOf(const std::string& path) {
  struct stat info {};
  // stat(), not lstat(): the stamp must describe the file that the parse reads through a link.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return stampOf(info);
}

Stamp stampOf(const struct stat& info) {
  return Stamp{static_cast<std::int64_t>(info.st_mtim.tv_sec),
               static_cast<std::int64_t>(info.st_mtim.tv_nsec), static_cast<std::int64_t>(info.st_size),
               static_cast<std::int64_t>(info.st_ino)};
}

namespace detail {

std::string key(std::string_view kind, std::string_view path) {
  std::string joined;
  joined.reserve(kind.size() + 1 + path.size());
  joined.append(kind);
  joined.push_back('\x1f');
  joined.append(path);
  return joined;
}

std::shared_ptr<const void> lookup(const std::string& key, const Stamp& stamp, std::type_index type) {
  const std::lock_guard guard(lock());
  const auto it = entries().find(key);
  if (it == entries().end() || !(it->second.stamp == stamp) || it->second.type != type) {
    return nullptr;
  }
  return it->second.value;
}

void store(const std::string& key,
           const Stamp& stamp,
           std::type_index type,
           std::shared_ptr<const void> value) {
  const std::lock_guard guard(lock());
  entries().insert_or_assign(key, Slot{stamp, type, std::move(value)});
}

} // namespace detail

} // namespace torvik::ParsedFileCache
