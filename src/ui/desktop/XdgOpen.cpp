#include "ui/desktop/XdgOpen.h"

#include "platform/UniqueFd.h"
#include "process/ChildProcess.h"
#include "process/CommandSearch.h"
#include "process/OwnLaunches.h"
#include "process/ProcessLauncher.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace torvik::XdgOpen {

namespace {

/// What of xdg-open's output is kept: enough to say why it failed.
constexpr std::size_t kKeptOutput = 16 * 1024;
/// How often the end of a run is looked for where the kernel offers no exit descriptor.
constexpr std::chrono::milliseconds kExitPoll{200};

/// One run of xdg-open, from its start until it ended or counted as shown.
class Run final : public QObject {
public:
  Run(QObject& owner, QString folder, UniqueFd output, Told told)
      : QObject(&owner), m_folder(std::move(folder)), m_output(std::move(output)), m_told(std::move(told)) {}

  void watch(pid_t pid, std::chrono::milliseconds shownAfter) {
    m_child.adopt(pid);
    if (m_child.exitDescriptor() >= 0) {
      m_exit = new QSocketNotifier(m_child.exitDescriptor(), QSocketNotifier::Read, this);
      QObject::connect(m_exit, &QSocketNotifier::activated, this, [this] { ended(); });
    } else {
      auto* poll = new QTimer(this);
      QObject::connect(poll, &QTimer::timeout, this, [this] {
        if (!m_child.isRunning()) {
          ended();
        }
      });
      poll->start(kExitPoll);
    }
    // Still running: it is the file manager now, showing the folder.
    QTimer::singleShot(shownAfter, this, [this] { finish(true); });
  }

private:
  void ended() {
    const auto termination = m_child.termination();
    const bool succeeded =
        termination && termination->reason == Termination::Reason::exit && termination->status == 0;
    if (!succeeded && !m_finished) {
      report(termination);
    }
    finish(succeeded);
  }

  /// Writes what xdg-open said to the log, since it failed.
  void report(const std::optional<Termination>& termination) {
    std::string said(kKeptOutput, '\0');
    const ssize_t read = ::pread(m_output.get(), said.data(), said.size(), 0);
    said.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    const std::string how = !termination ? "ended"
                            : termination->reason == Termination::Reason::exit
                                ? "exited with status " + std::to_string(termination->status)
                                : "ended by signal " + std::to_string(termination->status);
    std::fprintf(stderr, "torvik: xdg-open could not show %s (it %s):\n%s%s", qPrintable(m_folder),
                 how.c_str(), said.c_str(), said.empty() || said.back() == '\n' ? "" : "\n");
    std::fflush(stderr);
  }

  void finish(bool shown) {
    if (m_finished) {
      return;
    }
    m_finished = true;
    if (m_exit != nullptr) {
      m_exit->setEnabled(false);
    }
    // A run that goes on is reaped when it ends; its output is no longer read.
    m_child.reap();
    m_output.reset();
    Told told = std::move(m_told);
    deleteLater();
    if (told) {
      told(shown);
    }
  }

  QString m_folder;
  UniqueFd m_output;
  Told m_told;
  ChildProcess m_child;
  QSocketNotifier* m_exit = nullptr;
  bool m_finished = false;
};

} // namespace

bool open(const QString& target,
          const std::string& searchPath,
          QObject& owner,
          Told told,
          std::chrono::milliseconds shownAfter) {
  const auto tellLater = [&owner](Told what, bool shown) {
    if (what) {
      QMetaObject::invokeMethod(
          &owner, [what = std::move(what), shown] { what(shown); }, Qt::QueuedConnection);
    }
  };
  const auto program = CommandSearch::firstExecutable("xdg-open", CommandSearch::splitSearchPath(searchPath),
                                                      CommandSearch::isExecutableFile);
  // What it says goes to a file of memory, read only when it failed: a pipe would stop a file
  // manager that goes on writing after torvik has gone.
  UniqueFd output(::memfd_create("xdg-open", MFD_CLOEXEC));
  UniqueFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!program || !output.valid() || !nothing.valid()) {
    tellLater(std::move(told), false);
    return false;
  }
  SpawnRequest request;
  request.path = *program;
  request.argv = {"xdg-open", target.toStdString()};
  request.stdinFd = nothing.get();
  request.stdoutFd = output.get();
  request.stderrFd = output.get();
  // What it opens is the user's: in a session of its own that torvik remembers, it stays when
  // torvik quits, and is never taken for a server's leftover.
  CloneLauncher launcher;
  const LaunchResult launched = OwnLaunches::launchForUser(request, launcher);
  if (launched.pid <= 0) {
    tellLater(std::move(told), false);
    return false;
  }
  auto* run = new Run(owner, target, std::move(output), std::move(told));
  run->watch(launched.pid, shownAfter);
  return true;
}

} // namespace torvik::XdgOpen
