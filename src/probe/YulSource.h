#pragma once

#include "discovery/ConfigDiscovery.h"
#include "model/DiscoveredEntry.h"
#include "model/ServerConfig.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik {

class HTTPClient;
class MonotonicClock;
class PathResolver;

/// The servers of the yul agent, which serves their list on a loopback port while it runs. Asked
/// during every discovery, and only after the listener on the port proved to be yul.
namespace YulSource {

/// Where yul serves its list.
inline constexpr std::string_view endpoint = "http://127.0.0.1:6464/api/mcp/servers";
/// The port of the endpoint.
inline constexpr int kPort = 6464;
/// The label of every record.
inline constexpr std::string_view kLabel = "yul";
/// The id prefix of every record; ids read "yul:sidecar:global:<name>".
inline constexpr std::string_view kIDPrefix = "yul:sidecar:global";
/// Time-out of the list request, in seconds.
inline constexpr double kRequestTimeout = 1.5;
/// Largest answer read.
inline constexpr std::size_t kBodyLimit = 64 * 1024 * 1024;

/// Whether yul's last answer asked for access first (HTTP 401 or 403). Created once at start-up;
/// read from any thread.
class AccessFlag {
public:
  bool needsAccess() const {
    std::lock_guard lock(m_mutex);
    return m_value;
  }
  void set(bool value) {
    std::lock_guard lock(m_mutex);
    m_value = value;
  }

private:
  mutable std::mutex m_mutex;
  bool m_value = false;
};

/// Turns one raw entry into a record, as discovery does for every config file (name, raw entry,
/// source, project path, id prefix, filter folder).
using ParseEntry =
    std::function<std::optional<ServerConfig>(const std::string& name,
                                              const RawEntry& entry,
                                              const ServerSource& source,
                                              const std::optional<std::string>& projectPath,
                                              const std::string& idPrefix,
                                              const std::optional<std::string>& filterDirectory)>;

/// What the source needs; created once at start-up.
struct Services {
  HTTPClient& http;
  const PathResolver& resolver;
  AccessFlag& access;
  const MonotonicClock& clock; ///< times the list request
  ParseEntry parseEntry = ConfigDiscovery::parseEntry;
};

/// The yul agent's servers as records; empty when the listener is not yul or anything fails.
/// Blocks the calling thread.
std::vector<ServerConfig> discover(const std::string& endpointURL,
                                   const std::function<bool()>& listenerIsYul,
                                   const Services& services);
/// The same with the listener check on the endpoint's port.
std::vector<ServerConfig> discover(const std::string& endpointURL, const Services& services);

/// The records of one answer; nothing when yul asks for access first.
std::optional<std::vector<ServerConfig>> answer(std::optional<int64_t> statusCode,
                                                const std::optional<std::string>& data,
                                                const std::string& bun,
                                                const Services& services);

/// The source entries of a list body, in list order.
std::vector<DiscoveredEntry> entries(std::string_view json, const std::string& bun);

/// How a local server's command line is started: a Python or JavaScript file through its runtime,
/// another file as it is, a package through `bun x`.
std::optional<std::pair<std::string, std::vector<std::string>>> stdioLaunch(std::string_view line,
                                                                            const std::string& bun);

/// Words of a command line: spaces and tabs separate, single and double quotes group; no escapes.
std::vector<std::string> splitCommandLine(std::string_view line);

/// The bun program: found on the search path, else under $BUN_INSTALL or ~/.bun, else "bun".
std::string defaultBun(const PathResolver& resolver);

/// The source of every record: the label "yul" and yul's data folder.
ServerSource source(const std::string& home);

} // namespace YulSource

} // namespace torvik
