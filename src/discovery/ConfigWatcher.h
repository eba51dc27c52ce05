#pragma once

#include "discovery/Signature.h"
#include "platform/FileEventSource.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace torvik {

/// Tells the application that an agent's config file has really changed, soon after it happens
/// and without a storm of notifications. It watches each file and the nearest existing folder
/// above it, waits until a burst of events has been quiet for `settle`, compares the files' stat
/// signatures with the ones it saw before, and calls `onChange` at most once per `minimumGap`.
///
/// All state lives on the watcher's own thread, and `onChange` runs there: hand the work to the
/// thread that owns the engine. Do not destroy the watcher from inside `onChange`.
class ConfigWatcher final {
public:
  using Clock = std::chrono::steady_clock;
  using Signature = torvik::Signature;

  /// Starts the watcher's thread; it watches nothing until `watch` is called. Without an event
  /// source of its own it uses the kernel's (inotify).
  ConfigWatcher(std::chrono::milliseconds settle,
                std::chrono::milliseconds minimumGap,
                std::function<void()> onChange,
                std::unique_ptr<FileEventSource> events = nullptr);
  /// Stops and joins the thread; no notification is sent on the way out.
  ~ConfigWatcher();
  ConfigWatcher(const ConfigWatcher&) = delete;
  ConfigWatcher& operator=(const ConfigWatcher&) = delete;

  /// Replaces the watched paths (duplicates dropped, order ignored). Returns at once; an unchanged
  /// set changes nothing, and a new set is not itself reported as a change.
  void watch(std::vector<std::string> paths);

  /// Blocks until the thread has taken up every list handed to `watch` before this call.
  void waitUntilWatching();

  /// The paths of `to` whose signature differs from the one in `from`: created, deleted,
  /// replaced, resized or touched. A path missing from `from` counts as having had no file there;
  /// paths only in `from` are not looked at.
  static std::set<std::string> changed(const SignatureTable& from, const SignatureTable& to);

private:
  using Kind = FileEventSource::Kind;
  using TargetKey = std::pair<Kind, std::string>;
  struct Target {
    int watch = -1;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::set<std::string> names; ///< folders: the entries that lead to a watched path
  };

  void run();
  void apply(std::vector<std::string> paths);
  SignatureTable armStably();
  void arm(const SignatureTable& signatures);
  void release(const TargetKey& key);
  void somethingMoved(const std::vector<FileEvent>& events);
  void settled();
  void fire();
  std::optional<Clock::time_point> nextDeadline(Clock::time_point now) const;

  const std::chrono::milliseconds m_settle;
  const std::chrono::milliseconds m_minimumGap;
  const std::function<void()> m_onChange;
  const std::unique_ptr<FileEventSource> m_events;
  const int m_wakeFd;

  // Shared with callers of watch(), under m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_applied;
  std::optional<std::vector<std::string>> m_request;
  uint64_t m_requestCount = 0;
  uint64_t m_appliedCount = 0;
  bool m_stopping = false;

  // Only touched on the watcher's thread.
  std::vector<std::string> m_paths;
  SignatureTable m_signatures;
  std::map<TargetKey, Target> m_targets;
  std::map<int, std::set<TargetKey>> m_watchUsers;
  std::optional<Clock::time_point> m_settleDeadline;
  /// A change was found and not yet reported: it waits for the minimum gap (or a settle).
  bool m_dirty = false;
  std::optional<Clock::time_point> m_lastFired;

  std::thread m_thread; // last: started once everything above exists
};

} // namespace torvik
