#pragma once

#include "platform/MonotonicClock.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <filesystem>
#include <optional>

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

  /// Takes the lock, creating the folder (0700) and the file (0600) when missing; none when
  /// another process holds it, or the file cannot be opened.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& dataDir);
  /// The same, waiting up to `wait` on that clock for a holder to let go.
  static std::optional<InstanceLock>
  acquire(const std::filesystem::path& dataDir, std::chrono::milliseconds wait, const MonotonicClock& clock);

private:
  explicit InstanceLock(UniqueFd fd) : m_fd(std::move(fd)) {}
  UniqueFd m_fd;
};

} // namespace torvik
