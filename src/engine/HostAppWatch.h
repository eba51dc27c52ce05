#pragma once

#include "model/HostApp.h"
#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace torvik {

/// Notices the launch of desktop apps that servers wait for. Linux announces no application
/// launches, so while some app is awaited the process table is read again every few seconds on
/// a worker; with nothing awaited nothing runs. An app counts as launched when a poll finds it
/// running and the poll before (or the start of the watch) did not. Lives on the main thread.
class HostAppWatch {
public:
  /// Whether the app runs now; called on the executor's threads.
  using IsRunning = std::function<bool(const HostApp&)>;
  /// Told on the main thread, once per launch, with the app's bundle path and id.
  using OnLaunch =
      std::function<void(const std::string& bundlePath, const std::optional<std::string>& bundleID)>;

  /// Time between two reads of the process table while an app is awaited.
  static constexpr std::chrono::milliseconds kInterval{3000};

  HostAppWatch(Loop& loop,
               Executor& executor,
               IsRunning isRunning,
               OnLaunch onLaunch,
               std::chrono::milliseconds interval = kInterval);
  ~HostAppWatch();
  HostAppWatch(const HostAppWatch&) = delete;
  HostAppWatch& operator=(const HostAppWatch&) = delete;

  /// Sets the apps to look out for (the engine passes `HostApps::awaitedApps` whenever its
  /// groups change). An empty list stops the polling; apps still listed keep what the last poll
  /// saw of them.
  void watch(std::vector<HostApp> apps);
  /// True while some app is awaited.
  bool isWatching() const { return !m_apps.empty(); }
  const std::vector<HostApp>& watched() const { return m_apps; }

private:
  void schedule();
  void poll();
  void receive(const std::vector<HostApp>& polled, const std::vector<bool>& running);
  bool wasRunning(const HostApp& app) const;

  Loop& m_loop;
  Executor& m_executor;
  IsRunning m_isRunning;
  OnLaunch m_onLaunch;
  std::chrono::milliseconds m_interval;
  std::vector<HostApp> m_apps;
  std::vector<HostApp> m_running; ///< the awaited apps the last poll found running
  std::optional<Loop::TimerId> m_timer;
  bool m_polling = false;
  std::stop_source m_poll;
  OwnerGuard m_owner;
};

} // namespace torvik
