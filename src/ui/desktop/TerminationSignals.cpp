#include "ui/desktop/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace torvik {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Written by the handler, so a plain int that only the main thread changes while no handler is
// installed.
volatile sig_atomic_t g_writeEnd = -1;

void onTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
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

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
    return;
  }
  m_read = UniqueFd(ends[0]);
  m_write = UniqueFd(ends[1]);
  g_writeEnd = m_write.get();
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) {
    ::sigaction(number, &action, nullptr);
  }
  m_notifier = new QSocketNotifier(m_read.get(), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
}

TerminationSignals::~TerminationSignals() {
  restoreDefaults();
  g_writeEnd = -1;
}

void TerminationSignals::onReadable() {
  char bytes[16];
  while (::read(m_read.get(), bytes, sizeof bytes) > 0) {
  }
  m_notifier->setEnabled(false);
  restoreDefaults();
  Q_EMIT quitRequested();
}

} // namespace torvik
