/*
 * Watches for app launches through a chain of one-shot timers rather than a repeating one. Setting
 * a non-empty list arms a timer, the timer starts a poll on the executor, and the posted answer is
 * compared with what the last poll saw. That answer then arms the next timer, so the interval
 * counts from the end of a poll and a slow process read stretches the cycle.
 */
#include "engine/HostAppWatch.h"

#include <algorithm>

namespace torvik {

HostAppWatch::HostAppWatch(Loop& loop,
                           Executor& executor,
                           IsRunning isRunning,
                           OnLaunch onLaunch,
                           std::chrono::milliseconds interval)
    : m_loop(loop), m_executor(executor), m_isRunning(std::move(isRunning)), m_onLaunch(std::move(onLaunch)),
      m_interval(interval) {}

HostAppWatch::~HostAppWatch() {
  if (m_timer) {
    m_loop.cancel(*m_timer);
  }
  m_poll.request_stop();
}

void HostAppWatch::watch(std::vector<HostApp> apps) {
  m_apps = std::move(apps);
  // Forgetting dropped apps means that one listed again later counts as new and is reported if it
  // is already running.
  std::erase_if(m_running, [this](const HostApp& app) {
    return std::find(m_apps.begin(), m_apps.end(), app) == m_apps.end();
  });
  if (m_apps.empty()) {
    if (m_timer) {
      m_loop.cancel(*m_timer);
      m_timer.reset();
    }
    m_poll.request_stop();
    m_polling = false;
    return;
  }
  if (!m_timer && !m_polling) {
    schedule();
  }
}

void HostAppWatch::schedule() {
  m_timer = m_loop.after(m_interval, [this] {
    m_timer.reset();
    poll();
  });
}

void HostAppWatch::poll() {
  m_polling = true;
  // The worker and receive() share this copy, so running[i] still belongs to apps[i] after watch()
  // replaces m_apps.
  auto apps = m_apps;
  m_poll = runThenPost(
      m_executor, m_loop, m_owner.weak(),
      [apps, isRunning = m_isRunning](std::stop_token stop) {
        std::vector<bool> running;
        for (const auto& app : apps) {
          if (stop.stop_requested()) {
            break;
          }
          running.push_back(isRunning(app));
        }
        return running;
      },
      [this, apps](std::vector<bool> running) { receive(apps, running); });
}

bool HostAppWatch::wasRunning(const HostApp& app) const {
  return std::find(m_running.begin(), m_running.end(), app) != m_running.end();
}

void HostAppWatch::receive(const std::vector<HostApp>& polled, const std::vector<bool>& running) {
  m_polling = false;
  std::vector<HostApp> launched;
  for (std::size_t i = 0; i < polled.size() && i < running.size(); ++i) {
    const HostApp& app = polled[i];
    if (std::find(m_apps.begin(), m_apps.end(), app) == m_apps.end()) {
      continue; // no longer awaited
    }
    // Polls answering no, yes, yes, no, yes report two launches: a "no" erases the app and so
    // makes the next "yes" count.
    if (running[i] && !wasRunning(app)) {
      launched.push_back(app);
      m_running.push_back(app);
    } else if (!running[i]) {
      std::erase(m_running, app);
    }
  }
  if (isWatching()) {
    schedule();
  }
  // Last: the listener may change what is watched.
  for (const auto& app : launched) {
    m_onLaunch(app.bundlePath, app.bundleID);
  }
}

} // namespace torvik
