/*
 * Puts a message handler in front of the one Qt had, counts the messages that are neither debug,
 * info nor excused, and hands those not yet told to a callback. The handler, the reset and the
 * counter share one Check, locked because Qt calls the handler on whichever thread prints.
 */
#include "support/QtWarningCheck.h"

#include <QMessageLogContext>
#include <QSet>
#include <mutex>
#include <utility>

namespace torvik::test {
namespace {

struct Check {
  std::mutex mutex;
  std::function<void(const QString&)> fail;
  QtMessageHandler previous = nullptr;
  QSet<QString> told;
  int failed = 0;
};

Check& check() {
  static Check instance;
  return instance;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  Check& c = check();
  // Copied under the lock but called after its release: a callback that prints a Qt warning itself
  // re-enters onMessage, which would deadlock on the held mutex.
  std::function<void(const QString&)> fail;
  {
    const std::lock_guard lock(c.mutex);
    const bool failing = type != QtDebugMsg && type != QtInfoMsg && qtOwnFault(type, message) == nullptr;
    if (failing) {
      ++c.failed;
      if (c.told.contains(message)) {
        return;
      }
      c.told.insert(message);
      fail = c.fail;
    }
  }
  if (c.previous != nullptr) {
    c.previous(type, context, message);
  }
  if (fail) {
    fail(message);
  }
}

} // namespace

const char* qtOwnFault(QtMsgType type, const QString& message) {
  struct Excused {
    QtMsgType type;
    const char* message;
    const char* why;
  };
  // Qt's offscreen platform, which the tests and benchmarks draw on, lacks what every desktop
  // platform has; it says so whenever a window uses it as on a desktop.
  static constexpr Excused kExcused[] = {
      {QtWarningMsg, "This plugin does not support raise()",
       "the offscreen platform cannot raise a window, which the panel and the card do when they show"},
      {QtWarningMsg, "This plugin does not support setting window opacity",
       "the offscreen platform has no window opacity, which the panel's fade sets"},
  };
  for (const Excused& excused : kExcused) {
    // Type and whole text must both match, so the same words sent as a critical message still
    // fail.
    if (type == excused.type && message == QLatin1String(excused.message)) {
      return excused.why;
    }
  }
  return nullptr;
}

void failOnQtWarnings(std::function<void(const QString& message)> fail) {
  Check& c = check();
  {
    const std::lock_guard lock(c.mutex);
    c.fail = std::move(fail);
  }
  // Install once: a second call would get onMessage back as the previous handler, which would then
  // call itself without end.
  c.previous = qInstallMessageHandler(onMessage);
}

void forgetToldQtWarnings() {
  Check& c = check();
  const std::lock_guard lock(c.mutex);
  c.told.clear();
}

int qtWarningCount() {
  Check& c = check();
  const std::lock_guard lock(c.mutex);
  return c.failed;
}

} // namespace torvik::test
