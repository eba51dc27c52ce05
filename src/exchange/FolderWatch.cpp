/*
 * Waits in a background thread on two descriptors, the event source's and an eventfd the
 * destructor writes to, and posts one call to the loop for each read that returned events. The
 * constructor starts the thread only once the folder is being watched, so the destructor has a
 * thread to wake and join in that case alone.
 */
#include "exchange/FolderWatch.h"

#include "platform/InotifyEventSource.h"
#include "platform/ThreadName.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace torvik {

FolderWatch::FolderWatch(Loop& loop,
                         const std::filesystem::path& folder,
                         std::function<void()> onEvent,
                         std::unique_ptr<FileEventSource> events)
    : m_loop(loop), m_onEvent(std::move(onEvent)),
      m_events(events ? std::move(events) : std::make_unique<InotifyEventSource>()),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_events->descriptor() < 0 || !m_wakeFd.valid()) {
    return;
  }
  m_watch = m_events->add(folder, FileEventSource::Kind::folder);
  if (m_watch >= 0) {
    m_thread = std::thread([this] { run(); });
  }
}

FolderWatch::~FolderWatch() {
  if (m_thread.joinable()) {
    const uint64_t one = 1;
    // The eventfd stays readable until someone reads it, so the stop is noticed even if the thread
    // has not reached `poll` yet.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd.get(), &one, sizeof one);
    m_thread.join();
  }
}

void FolderWatch::run() {
  setCurrentThreadName("torvik.asks");
  while (true) {
    pollfd fds[2] = {{m_wakeFd.get(), POLLIN, 0}, {m_events->descriptor(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[0].revents != 0) {
      return; // asked to stop
    }
    if (fds[1].revents == 0) {
      continue;
    }
    if (m_events->read().empty()) {
      continue;
    }
    // The guard is tested on the loop's thread, where the watch is also destroyed, so `this`
    // cannot vanish between the test and the call.
    m_loop.post([weak = m_owner.weak(), this] {
      if (!weak.expired()) {
        m_onEvent();
      }
    });
  }
}

} // namespace torvik
