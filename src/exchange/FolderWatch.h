#pragma once

#include "platform/FileEventSource.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "platform/UniqueFd.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace torvik {

/// Tells the loop when entries of one folder are created, deleted or moved, or the folder itself
/// goes. Its own thread only waits for the kernel's events; `onEvent` runs on the loop's thread,
/// at most once per batch of events read together. Create and destroy it on the loop's thread.
class FolderWatch final {
public:
  /// Starts watching; check `isWatching()`. Without an event source of its own it uses the
  /// kernel's (inotify). The loop must outlive the watch.
  FolderWatch(Loop& loop,
              const std::filesystem::path& folder,
              std::function<void()> onEvent,
              std::unique_ptr<FileEventSource> events = nullptr);
  /// Stops and joins the thread; nothing is posted afterwards.
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  /// False when the folder could not be watched (it is missing, or the kernel refused).
  bool isWatching() const { return m_watch >= 0; }

private:
  void run();

  Loop& m_loop;
  const std::function<void()> m_onEvent;
  std::unique_ptr<FileEventSource> m_events;
  const UniqueFd m_wakeFd;
  int m_watch = -1;
  OwnerGuard m_owner; ///< what the thread posts is dropped once the watch is gone
  std::thread m_thread;
};

} // namespace torvik
