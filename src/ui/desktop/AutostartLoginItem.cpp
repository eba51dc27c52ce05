/*
 * Passes both calls to `LaunchAtLogin` with the stored paths and executable; a status other than
 * enabled reads as off, and nullopt means success.
 */
#include "ui/desktop/AutostartLoginItem.h"

#include "ui/desktop/LaunchAtLogin.h"

namespace torvik {

bool AutostartLoginItem::isEnabled() const {
  return LaunchAtLogin::status(m_paths, m_executable) == LaunchAtLogin::Status::enabled;
}

std::optional<std::string> AutostartLoginItem::setEnabled(bool enabled) {
  if (const auto error = LaunchAtLogin::setEnabled(enabled, m_paths, m_executable)) {
    return error->message();
  }
  return std::nullopt;
}

} // namespace torvik
