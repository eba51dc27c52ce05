#include "ui/desktop/ExitTeardown.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace torvik::ExitTeardown {

namespace {

// What Qt says right before it ends the process because the display went.
constexpr const char* kDisplayGone[] = {
    "The X11 connection broke",
    "The Wayland connection broke",
    "The Wayland connection experienced a fatal error",
};

// Set once before the application runs, read while the process ends; never destroyed, as the
// end may come from any thread.
std::function<void()>* g_stopChildren = nullptr;
std::atomic_flag g_displayGoneSaid = ATOMIC_FLAG_INIT;
QtMessageHandler g_previousHandler = nullptr;

// Every way out runs the stop, each from its own thread: the stop runs one teardown at a time and
// returns only once it is done, so a second way out (Qt's Wayland client says that the display
// went on two threads) never ends the process while the first is still stopping the children.
void runStop() {
  if (g_stopChildren != nullptr) {
    (*g_stopChildren)();
  }
}

bool saysTheDisplayWent(QtMsgType type, const QString& message) {
  if (type != QtWarningMsg) {
    return false;
  }
  for (const char* words : kDisplayGone) {
    if (message.startsWith(QLatin1String(words))) {
      return true;
    }
  }
  return false;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool displayGone = saysTheDisplayWent(type, message);
  // Said first, so that the log tells why the children were stopped; once, whichever threads say it.
  if (!displayGone || !g_displayGoneSaid.test_and_set()) {
    g_previousHandler(type, context, message);
  }
  if (displayGone) {
    runStop();
    // Ended here as Qt would end it next, but without exit()'s destructors of static objects: the
    // workers still run, and those whose servers were just stopped would use them as they go.
    std::fflush(nullptr);
    ::_exit(1);
  }
  if (type == QtFatalMsg) {
    runStop(); // Qt aborts once the handler returns
  }
}

} // namespace

void install(std::function<void()> stopChildren) {
  if (g_stopChildren != nullptr) {
    return;
  }
  g_stopChildren = new std::function<void()>(std::move(stopChildren));
  std::atexit(runStop);
  // Qt hands back its own default handler where none was installed.
  g_previousHandler = qInstallMessageHandler(handleMessage);
}

} // namespace torvik::ExitTeardown
