#include "ui/desktop/TerminationSignals.h"

#include "platform/TerminationWatch.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace torvik {
namespace {

// The ways a session, a terminal or a user asks a program to end: each quits as SIGTERM does.
// (SIGHUP comes as the terminal torvik was started from closes.)
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Written by the handler, so a plain int that only the main thread changes while no handler is
// installed.
volatile sig_atomic_t g_writeEnd = -1;

void onTerminationSignal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  if (g_writeEnd >= 0) {
    [[maybe_unused]] const auto written = ::write(g_writeEnd, &byte, 1);
  }
  errno = saved;
}

void restoreDefaults() {
  for (const int number : kSignals) {
    std::signal(number, SIG_DFL);
  }
}

} // namespace

TerminationSignals::TerminationSignals(TerminationPolicy::Clock::duration grace, QObject* parent)
    : QObject(parent) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
    return;
  }
  m_write = UniqueFd(ends[1]);
  TerminationWatch::Actions actions;
  actions.requestQuit = [this](int) {
    m_requested = true;
    // The watch's thread hands the request to the main loop; it counts as taken up once the loop
    // runs it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_watch->acknowledge();
          Q_EMIT quitRequested();
        },
        Qt::QueuedConnection);
  };
  actions.stop = [this](int signalNumber) { endNow(signalNumber); };
  m_watch = std::make_unique<TerminationWatch>(UniqueFd(ends[0]), std::move(actions), grace);
  if (!m_watch->isWatching()) {
    m_watch.reset();
    return;
  }
  g_writeEnd = m_write.get();
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) {
    ::sigaction(number, &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  restoreDefaults();
  g_writeEnd = -1;
  m_watch.reset();
}

bool TerminationSignals::isWatching() const {
  return m_watch != nullptr;
}

void TerminationSignals::setChildStopper(std::function<void()> stopChildren) {
  const std::lock_guard lock(m_stopperMutex);
  m_stopChildren = std::move(stopChildren);
}

void TerminationSignals::endNow(int signalNumber) {
  std::function<void()> stopChildren;
  {
    const std::lock_guard lock(m_stopperMutex);
    stopChildren = m_stopChildren;
  }
  if (stopChildren) {
    stopChildren();
  }
  // End as the signal's default action ends a process, so that whoever sent it sees it worked.
  std::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
  ::_exit(128 + signalNumber);
}

} // namespace torvik
