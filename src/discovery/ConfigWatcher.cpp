/*
 * Runs one thread that sleeps on a wake-up descriptor and the event source, and links it to the
 * loop by posts. Callers leave a path list or raise a counter under m_mutex and then wake the
 * thread; run applies the list to m_files, takes the events and publishes the counts it has
 * reached, which the wait functions compare with their own. An event goes to the gate, the gate
 * asks check for a comparison, and the answer comes back to the gate.
 */
#include "discovery/ConfigWatcher.h"

#include "discovery/WatchedFiles.h"
#include "platform/InotifyEventSource.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace torvik {

namespace {

// Without a wake-up descriptor the thread polls for new requests this often.
constexpr int kFallbackPollMs = 50;

} // namespace

ConfigWatcher::ConfigWatcher(Loop& loop,
                             Executor& executor,
                             std::chrono::milliseconds settle,
                             std::chrono::milliseconds minimumGap,
                             std::function<void()> onChange,
                             std::unique_ptr<FileEventSource> events)
    : m_loop(loop), m_executor(executor), m_onChange(std::move(onChange)),
      m_files(std::make_shared<WatchedFiles>(events ? std::move(events)
                                                    : std::make_unique<InotifyEventSource>())),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_gate(
                                                              loop,
                                                              settle,
                                                              minimumGap,
                                                              [this] { check(); },
                                                              [this] {
                                                                if (m_onChange) {
                                                                  m_onChange();
                                                                }
                                                              }),
      m_thread([this] { run(); }) {}

// The flag has to be set before the wake-up. In the reverse order the thread could wake, find no
// reason to stop and sleep again without a timeout, and join would never return.
ConfigWatcher::~ConfigWatcher() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  wake();
  m_thread.join();
}

// An eventfd adds up what is written, so several wake-ups before the next read become one. The
// result can be ignored: a write refused because the counter is full leaves the descriptor
// readable anyway.
void ConfigWatcher::wake() {
  if (m_wakeFd.valid()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd.get(), &one, sizeof one);
  }
}

void ConfigWatcher::watch(std::vector<std::string> paths) {
  // unique removes only neighbouring duplicates, hence the sort first.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  {
    const std::lock_guard lock(m_mutex);
    m_request = std::move(paths); // only the latest list matters
    // Raised under the same lock that stores the list, so a count read by run covers the list
    // taken with it.
    ++m_requestCount;
  }
  wake();
}

void ConfigWatcher::waitUntilWatching() {
  std::unique_lock lock(m_mutex);
  const uint64_t wanted = m_requestCount;
  // The comparison is >= because later calls may push the applied count past the wanted one. With
  // no list handed over yet it is 0 >= 0 and returns at once.
  m_done.wait(lock, [&] { return m_appliedCount >= wanted || m_stopping; });
}

void ConfigWatcher::waitUntilEventsTaken() {
  std::unique_lock lock(m_mutex);
  const uint64_t wanted = ++m_flushCount;
  lock.unlock();
  wake();
  // The thread may confirm the flush while the lock is free; that is not lost, as wait tests the
  // condition before it sleeps.
  lock.lock();
  m_done.wait(lock, [&] { return m_flushedCount >= wanted || m_stopping; });
}

std::set<std::string> ConfigWatcher::changed(const FileStamps& from, const FileStamps& to) {
  std::set<std::string> paths;
  for (const auto& [path, stamp] : to) {
    const auto before = from.find(path);
    // No entry and an entry without a file both become nullopt. With an empty `from`, a path that
    // has no file in `to` is therefore not reported, while one with a stamp is.
    const std::optional<FileStamp> old = before == from.end() ? std::nullopt : before->second;
    if (old != stamp) {
      paths.insert(path);
    }
  }
  return paths;
}

void ConfigWatcher::check() {
  // The comparison reads the files and places watches: blocking work, off the loop's thread.
  runThenPost(
      m_executor, m_loop, m_owner.weak(), [files = m_files](std::stop_token) { return files->compare(); },
      [this](bool changed) { m_gate.checked(changed); });
}

void ConfigWatcher::run() {
  setCurrentThreadName("torvik.watcher");
  while (true) {
    // Built anew on each pass so that revents starts at 0, since an interrupted poll may leave it
    // unset. poll skips a negative descriptor.
    pollfd fds[2] = {{m_wakeFd.get(), POLLIN, 0}, {m_files->descriptor(), POLLIN, 0}};
    const int timeoutMs = m_wakeFd.valid() ? -1 : kFallbackPollMs;
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
      // Nothing sensible to wait on: keep serving requests on a slow tick.
      ::usleep(kFallbackPollMs * 1000);
    }
    if (m_wakeFd.valid() && (fds[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      // Resets the counter, without which poll would return at once forever. It must precede the
      // look at the requests: a wake-up arriving later then stays readable for the next pass.
      [[maybe_unused]] const ssize_t ignored = ::read(m_wakeFd.get(), &count, sizeof count);
    }

    std::optional<std::vector<std::string>> request;
    uint64_t requestCount = 0;
    uint64_t flushCount = 0;
    {
      const std::lock_guard lock(m_mutex);
      if (m_stopping) {
        return;
      }
      // The list and both counts are taken under one lock so they belong together; the slow work
      // below runs without it and does not hold up callers.
      request = std::exchange(m_request, std::nullopt);
      requestCount = m_requestCount;
      flushCount = m_flushCount;
    }
    if (request) {
      m_files->watch(std::move(*request));
    }
    // Events are read when they wait, and always before a flush is confirmed: the kernel queues
    // an event while the change that causes it happens.
    if ((fds[1].revents & POLLIN) != 0 || flushCount != m_flushedCount) {
      if (m_files->takeEvents()) {
        m_loop.post([this, alive = m_owner.weak()] {
          if (!alive.expired()) {
            m_gate.eventArrived();
          }
        });
      }
    }
    {
      const std::lock_guard lock(m_mutex);
      // Publishes the counts taken at the start of the pass, not the current ones, so a list that
      // arrived meanwhile is not reported as applied.
      m_appliedCount = requestCount;
      m_flushedCount = flushCount;
    }
    m_done.notify_all();
  }
}

} // namespace torvik
