#pragma once

#include "model/Hashing.h"
#include "model/SessionDrop.h"
#include "platform/Date.h"
#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The servers that open Claude Code sessions have lost: for every session whose process still
/// runs, the servers whose latest event in that session's MCP logs is a loss. Reads files and
/// the process table and blocks for them: runs off the main thread. Every failure drops only the
/// item concerned; nothing is reported.
namespace torvik::SessionDrops {

/// A Claude Code session whose process still runs.
struct OpenSession {
  std::string id;     ///< the session identifier
  std::string folder; ///< its working folder
  Date started;

  bool operator==(const OpenSession&) const = default;
  std::size_t hash() const { return hashing::all(id, folder, started.time_since_epoch().count()); }
};

/// One server's connection event in one session.
struct Event {
  std::string session;
  Date at;
  bool up = false; ///< connected or answered (true), or lost (false)

  bool operator==(const Event&) const = default;
};

/// Whether the process runs and is the session's own (it started by `started` plus the slack).
using IsRunning = std::function<bool(int32_t pid, Date started)>;

/// Only this much of the end of each log is read.
inline constexpr std::size_t kTailBytes = 256 * 1024;
/// A session's process may start this much after the session's recorded start; logs older than
/// this before the earliest live session of their project are not read.
inline constexpr std::chrono::seconds kSlack{60};

/// The drops of the home folder's sessions, by normalized server name, newest first. No log is
/// touched when no session is live.
SessionDropsByName read(const std::filesystem::path& home);
/// The same with the liveness test given.
SessionDropsByName read(const std::filesystem::path& home, const IsRunning& isRunning);

/// The live sessions of a folder of session files, in file name order.
std::vector<OpenSession> openSessions(const std::filesystem::path& folder, const IsRunning& isRunning);
/// True when the process exists (not a zombie) and started no later than `started` + 60 s, so a
/// process id reused by a later process does not count.
bool isRunning(int32_t pid, Date started);
/// When a process started, from its start in clock ticks since boot; none when it is gone.
std::optional<Date> processStart(int32_t pid);
/// The name of a working folder's log folder: every ASCII letter and digit kept, every other
/// character "-" ("/Users/ruz/my_app" gives "-Users-ruz-my-app").
std::string logFolderName(std::string_view folder);
/// The drops of the live sessions, read from the log root.
SessionDropsByName drops(const std::vector<OpenSession>& sessions, const std::filesystem::path& logsRoot);
/// The events of one log's last 256 KiB, in file order.
std::vector<Event> events(const std::filesystem::path& log);
/// The event of one log line, or none.
std::optional<Event> event(std::string_view line);

} // namespace torvik::SessionDrops

namespace torvik {

/// Reads the session drops on a worker and hands them to the main thread: the engine's
/// `readSessionDrops`. Reads may overlap; each delivers its own result. Results that arrive
/// after the reader is gone are dropped.
class SessionDropsReader {
public:
  using Read = std::function<SessionDropsByName()>;

  /// Reads the home folder's sessions with the real process table.
  SessionDropsReader(Executor& executor, Loop& loop, std::filesystem::path home);
  /// Runs the given read instead.
  SessionDropsReader(Executor& executor, Loop& loop, Read read);

  /// Starts one read; `onResult` runs on the loop's thread with its result.
  void read(std::function<void(SessionDropsByName)> onResult);

private:
  Executor& m_executor;
  Loop& m_loop;
  Read m_read;
  OwnerGuard m_owner;
};

} // namespace torvik

TORVIK_HASHABLE(torvik::SessionDrops::OpenSession);
