#pragma once

#include "platform/FileStamp.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace torvik {

/// Parsed results of files, kept with a stamp of each file so that a discovery pass costs one
/// attribute read per unchanged file. Whoever runs discovery owns one and passes it to every
/// pass; safe from any thread.
class ParsedFileCache {
public:
  /// Files larger than this are never parsed.
  static constexpr std::int64_t kMaxFileBytes = 64LL * 1024 * 1024;

  /// The parsed value of the file at `path` under `kind`: the cached one while the file's stamp
  /// is unchanged, else `parse()` run again (outside the lock) and remembered, nothing included.
  /// Nothing without calling `parse` when the file cannot be stat-ed or exceeds 64 MiB. `parse`
  /// reads the file itself and returns std::optional<T>.
  template <typename T, typename Parse>
  std::optional<T> value(const std::string& path, std::string_view kind, Parse&& parse) {
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    if (!stamp) {
      return std::nullopt;
    }
    return value<T>(path, kind, *stamp, std::forward<Parse>(parse));
  }

  /// As above, with a stamp the caller has just taken of the file that `parse` reads.
  template <typename T, typename Parse>
  std::optional<T>
  value(const std::string& path, std::string_view kind, const FileStamp& stamp, Parse&& parse) {
    if (stamp.size > kMaxFileBytes) {
      return std::nullopt;
    }
    const std::string key = keyOf(kind, path);
    const std::type_index type(typeid(std::optional<T>));
    if (auto hit = lookup(key, stamp, type)) {
      return *static_cast<const std::optional<T>*>(hit.get());
    }
    auto made = std::make_shared<const std::optional<T>>(std::forward<Parse>(parse)());
    store(key, stamp, type, made);
    return *made;
  }

private:
  struct Slot {
    FileStamp stamp;
    std::type_index type;
    std::shared_ptr<const void> value;
  };

  /// kind + U+001F + path.
  static std::string keyOf(std::string_view kind, std::string_view path);
  /// The cached value of the key when its stamp and type match; empty on a miss.
  std::shared_ptr<const void> lookup(const std::string& key, const FileStamp& stamp, std::type_index type);
  /// Stores a value under the key, replacing whatever was there.
  void store(const std::string& key,
             const FileStamp& stamp,
             std::type_index type,
             std::shared_ptr<const void> value);

  std::mutex m_mutex;
  /// Entries are never removed: there is at most one per (kind, path) ever asked for.
  std::map<std::string, Slot, std::less<>> m_entries;
};

} // namespace torvik
