#pragma once

#include "discovery/SettleGate.h"
#include "platform/Executor.h"
#include "platform/FileEventSource.h"
#include "platform/FileStamp.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace torvik {

class WatchedFiles;

/// Tells the application that an agent's config file has really changed, soon after it happens
/// and without a storm of notifications. It watches each file and the nearest existing folder
/// above it, waits until a burst of events has been quiet for `settle`, compares the files' stat
/// stamps with the ones it saw before, and calls `onChange` at most once per `minimumGap`.
///
/// Its own thread only reads the kernel's events; the timing runs on the loop (virtual time in
/// tests) and the comparisons on the executor. `onChange` runs on the loop's thread. Create and
/// destroy the watcher on the loop's thread, and not from inside `onChange`.
class ConfigWatcher final {
public:
  /// Starts the watcher's thread; it watches nothing until `watch` is called. Without an event
  /// source of its own it uses the kernel's (inotify). The loop and the executor must outlive it.
  ConfigWatcher(Loop& loop,
                Executor& executor,
                std::chrono::milliseconds settle,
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
  /// Blocks until the thread has read every file event the kernel queued before this call and
  /// posted to the loop what they mean.
  void waitUntilEventsTaken();

  /// The paths of `to` whose stamp differs from the one in `from`: created, deleted,
  /// replaced, resized or touched. A path missing from `from` counts as having had no file there;
  /// paths only in `from` are not looked at.
  static std::set<std::string> changed(const FileStamps& from, const FileStamps& to);

private:
  void run();
  void wake();
  void check();

  Loop& m_loop;
  Executor& m_executor;
  const std::function<void()> m_onChange;
  const std::shared_ptr<WatchedFiles> m_files; ///< shared with comparisons still running
  const UniqueFd m_wakeFd;
  OwnerGuard m_owner; ///< what the thread and the comparisons post is dropped once it is gone
  SettleGate m_gate;  ///< loop thread only

  // Shared with callers of watch() and the wait functions, under m_mutex.
  std::mutex m_mutex;
  std::condition_variable m_done;
  std::optional<std::vector<std::string>> m_request;
  uint64_t m_requestCount = 0;
  uint64_t m_appliedCount = 0;
  uint64_t m_flushCount = 0;
  uint64_t m_flushedCount = 0;
  bool m_stopping = false;

  std::thread m_thread; // last: started once everything above exists
};

} // namespace torvik
