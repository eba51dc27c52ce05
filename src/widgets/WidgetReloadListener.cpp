/*
 * Subscribes to one D-Bus signal for as long as the object lives and passes each arrival to the
 * callback.
 */
#include "widgets/WidgetReloadListener.h"

#include "model/AppGroup.h"

namespace torvik {
namespace {

QString busText(const char* text) {
  return QString::fromLatin1(text);
}

} // namespace

WidgetReloadListener::WidgetReloadListener(const QDBusConnection& bus,
                                           std::function<void()> onReload,
                                           QObject* parent)
    : QObject(parent), m_bus(bus), m_onReload(std::move(onReload)) {
  // The empty service name accepts the signal from any sender. SLOT() finds onSignal by its text
  // at run time, so renaming the slot would still compile but stop the listening.
  m_listening =
      m_bus.isConnected() && m_bus.connect(QString(), busText(AppGroup::kReloadSignalPath),
                                           busText(AppGroup::kReloadSignalInterface),
                                           busText(AppGroup::kReloadSignalName), this, SLOT(onSignal()));
}

WidgetReloadListener::~WidgetReloadListener() {
  if (m_listening) {
    // The arguments must equal those of connect, or the subscription is not found.
    m_bus.disconnect(QString(), busText(AppGroup::kReloadSignalPath),
                     busText(AppGroup::kReloadSignalInterface), busText(AppGroup::kReloadSignalName), this,
                     SLOT(onSignal()));
  }
}

void WidgetReloadListener::onSignal() {
  if (m_onReload) {
    m_onReload();
  }
}

} // namespace torvik
