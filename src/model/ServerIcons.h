#pragma once

#include "model/ServerGroup.h"
#include "model/ServerIcon.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace torvik {

/// Picks the icon of a server, first match wins: an icon file the user dropped into the user
/// icon folder; the table of well-known servers (by name, normalized name, a package in the
/// launch command, or the host of its URL); a keyword among the words of the name; else the
/// fallback glyph.
///
/// The tables and the search are static and pure. One instance, created at start-up and handed
/// to the views, holds the caches and the user icon folder; all of it may be used from any
/// thread.
class ServerIcons {
public:
  using Clock = std::chrono::steady_clock;

  /// One well-known server.
  struct Entry {
    ServerIcon icon;                   ///< always an asset or a symbol
    std::vector<std::string> names;    ///< lower-case names agents usually declare it under
    std::vector<std::string> packages; ///< npm or PyPI specifiers of its launch command
    std::vector<std::string> hosts;    ///< hosts of the service's own hosted endpoints
  };

  /// The known servers, in the order lookups walk them.
  static const std::vector<Entry>& table();
  /// The words matched against the words of a name, in order.
  static const std::vector<std::pair<std::string, ServerIcon>>& keywords();

  /// The table and keyword search, uncached; the fallback when nothing matches.
  static ServerIcon lookUp(std::string_view name, const std::vector<std::string>& targets);
  /// Lower case, "_" and " " as "-", then at most one of the suffixes "-mcp-server", "-mcp",
  /// "-server" and one of the prefixes "mcp-", "server-" removed (never the whole name).
  static std::string normalize(std::string_view name);
  /// The normalized name with everything but letters and digits dropped: the key of user icons.
  static std::string userKey(std::string_view name);

  /// Caches without a user folder; `now` is the clock of folder re-reads.
  explicit ServerIcons(std::function<Clock::time_point()> now = &Clock::now);

  /// The icon of a group: by its name and the launch targets of its sources, in order.
  ServerIcon icon(const ServerGroup& group);
  /// The user's icon, else the cached table search.
  ServerIcon icon(std::string_view name, const std::vector<std::string>& targets);
  /// The user's icon file for a name; the folder is read again when it was last read more than
  /// 3 seconds before `now` (or after it).
  std::optional<ServerIcon> userIcon(std::string_view name, Clock::time_point now);

  /// The folder of the user's icons (none: no user icons). The next lookup reads it anew.
  void setUserDirectory(std::optional<std::filesystem::path> folder);

  static constexpr std::size_t kMaxCacheEntries = 2000;
  static constexpr std::chrono::seconds kUserFolderReadInterval{3};

private:
  std::function<Clock::time_point()> m_now;

  std::mutex m_cacheMutex;
  std::unordered_map<std::string, ServerIcon> m_cache;

  std::mutex m_userMutex;
  std::optional<std::filesystem::path> m_userFolder;
  std::map<std::string, std::string> m_userIndex;
  std::optional<Clock::time_point> m_userRead;
};

} // namespace torvik
