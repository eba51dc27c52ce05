#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <typeindex>
#include <utility>

/// Parsed results of files, kept with a stamp of each file so that a discovery pass costs one
/// attribute read per unchanged file. Process-wide, behind one lock; safe from any thread.
namespace torvik::ParsedFileCache {

/// Files larger than this are never parsed.
inline constexpr std::int64_t kMaxFileBytes = 64LL * 1024 * 1024;

/// What identifies one version of a file's contents.
struct Stamp {
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t size = 0;
  std::int64_t inode = 0;

  bool operator==(const Stamp&) const = default;
};

/// The stamp of the file that a read of the path reaches; nothing when it cannot be taken.
///
/// Stamp the file that is read, not the link: a config kept as a symbolic link into a dotfiles
/// folder must still notice edits of its target and a link pointed elsewhere.
std::optional<Stamp> stampOf(const std::string& path);

/// The stamp of attributes already read.
Stamp stampOf(const struct stat& info);

namespace detail {

/// The cached value of the key when its stamp and type match; empty on a miss.
std::shared_ptr<const void> lookup(const std::string& key, const Stamp& stamp, std::type_index type);
/// Stores a value under the key, replacing whatever was there.
void store(const std::string& key,
           const Stamp& stamp,
           std::type_index type,
           std::shared_ptr<const void> value);
/// kind + U+001F + path.
std::string key(std::string_view kind, std::string_view path);

} // namespace detail

/// As below, with a stamp the caller has just taken of the file that `parse` reads.
template <typename T, typename Parse>
std::optional<T> value(const std::string& path, std::string_view kind, const Stamp& stamp, Parse&& parse) {
  if (stamp.size > kMaxFileBytes) {
    return std::nullopt;
  }
  const std::string key = detail::key(kind, path);
  const std::type_index type(typeid(std::optional<T>));
  if (auto hit = detail::lookup(key, stamp, type)) {
    return *static_cast<const std::optional<T>*>(hit.get());
  }
  auto made = std::make_shared<const std::optional<T>>(std::forward<Parse>(parse)());
  detail::store(key, stamp, type, made);
  return *made;
}

/// The parsed value of the file at `path` under `kind`: the cached one while the file's stamp is
/// unchanged, else `parse()` run again (outside the lock) and remembered, nothing included.
/// Nothing without calling `parse` when the file cannot be stat-ed or exceeds 64 MiB. `parse`
/// reads the file itself and returns std::optional<T>.
template <typename T, typename Parse>
std::optional<T> value(const std::string& path, std::string_view kind, Parse&& parse) {
  const std::optional<Stamp> stamp = stampOf(path);
  if (!stamp) {
    return std::nullopt;
  }
  return value<T>(path, kind, *stamp, std::forward<Parse>(parse));
}

} // namespace torvik::ParsedFileCache
