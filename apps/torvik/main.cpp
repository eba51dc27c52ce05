// torvik: the tray application.
#include "platform/CommandLineOptions.h"
#include "platform/Paths.h"
#include "platform/ProcessHeap.h"
#include "process/AdoptedChildren.h"
#include "process/OwnLaunches.h"
#include "ui/app/TorvikApp.h"
#include "ui/app/TorvikCommandLine.h"
#include "ui/base/DisplayReach.h"
#include "ui/base/UiSetup.h"
#include "ui/base/WaylandInput.h"
#include "ui/desktop/ExitTeardown.h"
#include "ui/desktop/InstanceLock.h"
#include "ui/desktop/PortalKeyGrabber.h"
#include "ui/desktop/SingleInstance.h"
#include "ui/desktop/TerminationSignals.h"
#include "ui/desktop/XcbKeyGrabber.h"

#include <QApplication>
#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_CardPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_AppPlugin)

namespace {

torvik::TextMap environment() {
  torvik::TextMap variables;
  const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
  for (const QString& key : system.keys()) {
    variables[key.toStdString()] = system.value(key).toStdString();
  }
  return variables;
}

/// One line for whoever started torvik, at once even where standard output is a pipe.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  // Decided before anything starts: the help, the version and a refusal need no display, and
  // must not touch the user's data folder or the session's running torvik.
  const auto action = torvik::TorvikCommandLine::parse(
      std::vector<std::string>(argv + std::min(argc, 1), argv + argc), environment());
  if (!action) {
    std::fprintf(stderr, "torvik: %s\n%s", action.error().c_str(),
                 torvik::TorvikCommandLine::usage().c_str());
    return torvik::CommandLineOptions::kUsageStatus;
  }
  if (*action == torvik::TorvikCommandLine::Action::help) {
    std::fputs(torvik::TorvikCommandLine::usage().c_str(), stdout);
    return 0;
  }
  if (*action == torvik::TorvikCommandLine::Action::version) {
    std::fputs(torvik::TorvikCommandLine::versionLine(TORVIK_APP_VERSION).c_str(), stdout);
    return 0;
  }
  // Everything torvik starts outside its runners carries this in its environment, so that nothing
  // of it (a browser opened for the user, a bus a library launches) is taken for a server's
  // leftover when it comes back to torvik as an orphan. Set while no other thread runs.
  torvik::OwnLaunches::markOwnEnvironment();
  torvik::ProcessHeap::configure();
  // A server that closes its end of a pipe must not end the application.
  std::signal(SIGPIPE, SIG_IGN);
  // Qt aborts the process where no display opens, with words about reinstalling it: say which
  // display could not be opened instead.
  if (const auto problem = torvik::DisplayReach::problemBeforeStart(argc, argv)) {
    std::fprintf(stderr, "torvik: %s\n", problem->c_str());
    return 1;
  }
  torvik::WaylandInput::chooseBeforeStart();
  // Qt Quick's software renderer: it redraws only what changed (a turning mark is a few pixels, not
  // the whole window each frame), needs no OpenGL set-up, and so leaves the cores to the servers a
  // check starts, also where OpenGL itself is drawn in software (Mesa without a graphics driver).
  // The views' tests draw with it too.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QApplication app(argc, argv);
  // SIGTERM and SIGINT quit as the menu's Quit does, stopping every child process on the way; a
  // second one, or a first one the main loop does not take up in time, ends it without the loop.
  torvik::TerminationSignals termination;
  QApplication::setApplicationName(QStringLiteral("torvik"));
  QApplication::setApplicationVersion(QStringLiteral(TORVIK_APP_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("torvik"));
  // The panel closing must not end the application: it lives in the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  torvik::UiSetup::configureApplication();

  std::vector<std::string> arguments(argv, argv + argc);
  const bool demo = torvik::TorvikApp::modeFor(arguments, environment()) == torvik::TorvikApp::Mode::demo;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // One torvik per session: a second start opens the first one's panel and ends. A demo is not
  // handed over: the running torvik's panel would show real servers where made-up ones were asked for.
  torvik::SingleInstance instance(bus);
  using Handover = torvik::SingleInstance::Handover;
  const auto outcome = instance.claim(demo ? Handover::none : Handover::openPanel);
  if (outcome == torvik::SingleInstance::Outcome::forwarded) {
    say("torvik is already running: its panel is open.");
    return 0;
  }
  if (const auto refusal = instance.refusal(outcome)) {
    std::fprintf(stderr, "torvik: %s\n", refusal->c_str());
    return 1;
  }

  const torvik::Paths paths = torvik::Paths::fromEnvironment();
  std::optional<torvik::InstanceLock> lock;
  if (!demo) {
    // What a server starts and leaves (a daemon it double-forked into a session of its own) comes
    // back to torvik instead of init, so that it is ended with the server's check.
    torvik::AdoptedChildren::takeInOrphans();
    // A demo touches no data folder; a real run owns its data folder alone. A torvik that quit
    // just now may still hold it for a moment after it gave up the bus name. A termination signal
    // during that wait quits, as it does later: nothing has started yet that must be stopped.
    using torvik::InstanceLock;
    auto taken = InstanceLock::acquire(paths.dataDir(), InstanceLock::kReleaseWait, torvik::BootTimeClock(),
                                       [&termination] { return termination.requested(); });
    if (!taken) {
      if (taken.error().kind == InstanceLock::Failure::Kind::stopped) {
        return 0;
      }
      std::fprintf(stderr, "torvik: %s\n", taken.error().message(InstanceLock::kReleaseWait).c_str());
      return 1;
    }
    lock.emplace(std::move(*taken));
  }

  std::unique_ptr<torvik::KeyGrabber> grabber = torvik::XcbKeyGrabber::forApplication();
  if (!grabber && QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) &&
      bus.isConnected()) {
    // Wayland lets no program grab keys: the desktop portal binds the shortcut where the desktop
    // offers global shortcuts. Elsewhere the portal's refusal comes later and reads as taken.
    grabber = std::make_unique<torvik::PortalKeyGrabber>(bus);
  }
  if (!grabber) {
    grabber = std::make_unique<torvik::NoKeyGrabber>();
  }
  torvik::TorvikApp shell(torvik::TorvikApp::Launch{
      arguments,
      environment(),
      paths,
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()),
      bus,
      std::move(grabber),
  });
  shell.onShown = say;
  // Quitting gives the name up before anything else, so that a start meanwhile runs at once.
  shell.onQuitting = [&instance] { instance.release(); };
  termination.setChildStopper(shell.childStopper());
  // A lost display ends the process without its quit; the children are stopped all the same.
  torvik::ExitTeardown::install(shell.childStopper());
  instance.onOpenPanel = [&shell] { shell.openPanel(); };
  QObject::connect(&termination, &torvik::TerminationSignals::quitRequested, &shell,
                   &torvik::TorvikApp::quit);
  return QApplication::exec();
}
