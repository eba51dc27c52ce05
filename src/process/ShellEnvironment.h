#pragma once

#include "platform/TextMap.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace torvik {

class LiveRunners;
class ProcessLauncher;
class ProcessTable;
class SystemEnvironment;

/// The environment of the user's login shell merged into the application's own, captured once
/// per run. An application started by the desktop lacks the variables that shell start-up files
/// set, while the agents whose servers are checked usually have them. Created once at start-up
/// and handed to everything that starts children or expands variables.
class ShellEnvironment {
public:
  using Duration = std::chrono::nanoseconds;

  /// The marker the shell prints before its environment, followed by one NUL byte.
  static constexpr std::string_view kMarker = "__TORVIK_ENV__";

  /// The services must outlive this object. With the live registry the capture's shell is
  /// recorded and stopped as every child is; without it (tests), it is only marked.
  ShellEnvironment(const SystemEnvironment& system,
                   ProcessLauncher& launcher,
                   ProcessTable& table,
                   LiveRunners* live = nullptr);

  /// The merged environment once a capture succeeded; nothing before, or when it failed.
  std::optional<TextMap> captured() const;

  /// Runs the capture the first time it is called and returns when it has finished (at most the
  /// time-out plus the teardown of the shell); later calls return at once, also while the first
  /// still runs. Blocks the calling thread.
  void loadOnce(Duration timeout);

  /// The shell to run: the account's shell, else $SHELL, else /bin/sh, each only when executable.
  std::string loginShell() const;
  /// Runs the shell as a login shell and reads its environment through a pipe; nothing when it
  /// fails, does not finish in time (its whole process tree is then stopped), or is stopped by
  /// the quit. Whatever the shell leaves running is ended before this returns.
  std::optional<TextMap> read(const std::string& shell, Duration timeout) const;

  /// The entries after the marker; nothing without a marker or entries.
  static std::optional<TextMap> parse(std::string_view bytes);
  /// The process environment with the login variables laid over it, except the session keys and
  /// an empty PATH, and without any child's mark (`ChildMarker`): the capture's own shell carries
  /// one.
  static TextMap merge(const TextMap& process, const TextMap& login);
  /// Variables that describe one terminal session and are never taken from the login shell.
  static const std::set<std::string, std::less<>>& sessionKeys();

private:
  const SystemEnvironment& m_system;
  ProcessLauncher& m_launcher;
  ProcessTable& m_table;
  LiveRunners* m_live;

  mutable std::mutex m_mutex;
  std::optional<TextMap> m_loaded; ///< guarded by m_mutex
  bool m_started = false;          ///< guarded by m_mutex
};

} // namespace torvik
