#pragma once

#include "platform/Expected.h"
#include "platform/FileIO.h"
#include "platform/MonotonicClock.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace torvik {

/// Holds the data folder for one running torvik: an exclusive lock on `torvik.lock` in it, kept
/// for the life of the process and released by the kernel when the process ends, however it ends.
/// Two engines over one data folder would run two status writers and two ask centers deleting
/// each other's files; the session bus name alone cannot rule that out (no bus, or two sessions
/// of one user).
class InstanceLock {
public:
  /// How long a start waits for the lock: a torvik that quits gives up its bus name first, then
  /// stops its children and takes its views down, and lets go of the lock only as it ends.
  static constexpr std::chrono::seconds kReleaseWait{10};

  /// Why the lock was not taken.
  struct Failure {
    enum class Kind : std::uint8_t {
      held,       ///< another process holds it and did not let go within the wait
      stopped,    ///< the wait was told to stop
      unwritable, ///< the folder or its lock file cannot be made, opened or written in
    };
    Kind kind = Kind::held;
    /// For `unwritable`: what could not be done where, and the system's reason.
    std::optional<FileIO::WriteError> error;
    /// For `unwritable`: the owner of the data folder when it is not the user torvik runs as (a
    /// folder left behind by a run under sudo).
    std::optional<std::string> otherOwner;

    /// One line for standard error, without the program's name.
    std::string message(std::chrono::seconds wait) const;
  };

  /// Says whether to stop waiting for a holder; asked between looks.
  using StopTest = std::function<bool()>;

  /// Takes the lock, creating the folder (0700) and the file (0600) when missing; fails when
  /// another process holds it, or the folder cannot be written in.
  static Expected<InstanceLock, Failure> acquire(const std::filesystem::path& dataDir);
  /// The same, waiting up to `wait` on that clock for a holder to let go, unless `stop` says so
  /// first. A folder that cannot be written in fails at once: waiting would not change that.
  static Expected<InstanceLock, Failure> acquire(const std::filesystem::path& dataDir,
                                                 std::chrono::milliseconds wait,
                                                 const MonotonicClock& clock,
                                                 const StopTest& stop = {});

private:
  explicit InstanceLock(UniqueFd fd) : m_fd(std::move(fd)) {}
  UniqueFd m_fd;
};

} // namespace torvik
