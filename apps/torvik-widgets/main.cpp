// torvik-widgets: the desktop widgets, drawn from the snapshot the application writes.
#include "model/AppGroup.h"
#include "platform/CommandLineOptions.h"
#include "platform/Paths.h"
#include "ui/base/DisplayReach.h"
#include "ui/base/QtText.h"
#include "ui/base/UiSetup.h"
#include "ui/base/WaylandInput.h"
#include "widgets/WidgetRenderer.h"
#include "widgets/WidgetsHost.h"
#include "widgets/WidgetsInstance.h"
#include "widgets/core/PlaceholderSample.h"
#include "widgets/core/TorvikTimelineProvider.h"
#include "widgets/core/WidgetsCommandLine.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>
#include <string>
#include <vector>

// Turns the command line into one of several outcomes: text printed at once, pictures rendered to
// a folder, a request handed to a torvik-widgets already in the session, or a widgets host that
// runs until the event loop ends. Help, version and usage errors return before Qt starts, and
// rendering returns before the session bus is used. Otherwise the instance claim decides whether
// this process goes on. If it does, requests arriving through the instance and this process's own
// command end in the same host calls.
Q_IMPORT_QML_PLUGIN(Torvik_UiPlugin)
Q_IMPORT_QML_PLUGIN(Torvik_WidgetsPlugin)

namespace {

using namespace torvik;

// The demo flag selects the container here for rendering only; the instance and the host receive
// the flag itself.
std::optional<std::filesystem::path> containerOf(const Paths& paths, bool demo) {
  return demo ? AppGroup::demoContainerURL(paths) : AppGroup::containerURL(paths);
}

// Needs the QGuiApplication to exist already. The result is the process's exit status: 0 with the
// picture count on stdout, 1 with the error on stderr.
int render(const WidgetsCommand& command, const Paths& paths) {
  QQmlEngine engine;
  UiSetup::installInto(engine);
  const Date now = std::chrono::system_clock::now();
  PlaceholderSample sample;
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  // The sample and the renderer share one reading of the clock, so times worked out in either
  // refer to the same instant.
  const auto written = WidgetRenderer::renderAll(
      engine, command.renderFolder, TorvikTimelineProvider::readSnapshot(containerOf(paths, command.demo)),
      sample.get(now), now, *zone);
  if (!written) {
    std::fprintf(stderr, "torvik-widgets: %s\n", written.error().c_str());
    return 1;
  }
  std::printf("%d pictures in %s\n", *written, command.renderFolder.c_str());
  return 0;
}

// Empty for every action but add, so a claim made for the gallery names no widget to place.
QString shortName(const WidgetsCommand& command) {
  return command.action == WidgetsCommand::Action::add
             ? QtText::text(TorvikWidgetsBundle::widget(command.kind).shortName)
             : QString();
}

// Any family other than systemSmall becomes "medium", so a further size needs its own case here.
QString familyName(WidgetFamily family) {
  return family == WidgetFamily::systemSmall ? QStringLiteral("small") : QStringLiteral("medium");
}

} // namespace

int main(int argc, char** argv) {
  // Skips the program name. With argc 3 the range is argv+1 to argv+3, two arguments; with argc 0
  // both ends are argv and the list is empty, where a plain argv+1 would start past the end.
  const auto parsed =
      WidgetsCommandLine::parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!parsed) {
    std::fprintf(stderr, "torvik-widgets: %s\n%s", parsed.error().c_str(),
                 WidgetsCommandLine::usage().c_str());
    return CommandLineOptions::kUsageStatus;
  }
  const WidgetsCommand& command = *parsed;
  if (command.action == WidgetsCommand::Action::help) {
    std::fputs(WidgetsCommandLine::usage().c_str(), stdout);
    return 0;
  }
  if (command.action == WidgetsCommand::Action::version) {
    std::fputs(CommandLineOptions::versionLine("torvik-widgets", TORVIK_VERSION).c_str(), stdout);
    return 0;
  }
  if (command.action == WidgetsCommand::Action::render) {
    // Pictures need no desktop, and look the same on every machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (const auto problem = DisplayReach::problemBeforeStart(argc, argv)) {
    // Said here rather than by Qt, which aborts the process where no display opens.
    std::fprintf(stderr, "torvik-widgets: %s\n", problem->c_str());
    return 1;
  }
  // A few small, still pictures: the software renderer draws them in a fraction of a frame and
  // costs no graphics memory.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // Like the platform variable and the graphics API above, this has to be settled before the
  // application object below is constructed.
  WaylandInput::chooseBeforeStart();
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("torvik-widgets"));
  QGuiApplication::setApplicationVersion(QStringLiteral(TORVIK_VERSION));
  // The launcher entry of its own: desktops group the gallery and the widgets under it.
  QGuiApplication::setDesktopFileName(QStringLiteral("torvik-widgets"));
  // Closing the gallery or the last widget leaves the event loop running, so the process can still
  // take requests.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  UiSetup::configureApplication();

  const Paths paths = Paths::fromEnvironment();
  if (command.action == WidgetsCommand::Action::render) {
    return render(command, paths);
  }

  QDBusConnection bus = QDBusConnection::sessionBus();
  WidgetsInstance instance(bus, command.demo);
  // Without a session bus there is nobody to hand over to, so noBus continues just as primary
  // does.
  switch (instance.claim(shortName(command), familyName(command.family))) {
  case WidgetsInstance::Outcome::forwarded:
    return 0;
  case WidgetsInstance::Outcome::failed:
    std::fputs("torvik-widgets: another torvik-widgets runs in this session but does not answer.\n", stderr);
    return 1;
  case WidgetsInstance::Outcome::primary:
  case WidgetsInstance::Outcome::noBus:
    break;
  }

  WidgetsHost host(WidgetsHost::Launch{
      paths,
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()),
      bus,
      command.demo,
  });
  // Both names arrive as text and are looked up again; if either the widget or the size is
  // unknown, the request is dropped without a message.
  instance.onPlace = [&host](const QString& kind, const QString& family) {
    const TorvikWidget* widget = TorvikWidgetsBundle::byShortName(kind.toStdString());
    const auto size = TorvikWidgetsBundle::familyFromShortName(family.toStdString());
    if (widget != nullptr && size) {
      host.place(widget->id, *size);
    }
  };
  instance.onShowGallery = [&host] { host.showGallery(); };
  // Reached only when the claim did not forward the command, so this process places the widget
  // itself, before the host starts.
  if (command.action == WidgetsCommand::Action::add) {
    host.place(command.kind, command.family);
  }
  host.start();
  if (command.action == WidgetsCommand::Action::gallery) {
    host.showGallery();
  }
  return QGuiApplication::exec();
}
