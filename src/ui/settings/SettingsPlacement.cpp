/*
 * Fits and centres the settings window through `FramePlacement`, adding only `kMinimumHeight` as
 * the floor for the content's height; it keeps no state.
 */
#include "ui/settings/SettingsPlacement.h"

#include "ui/base/FramePlacement.h"

namespace torvik::SettingsPlacement {

QSize fittedContent(const QRect& area, QSize content, const QMargins& frame) {
  return FramePlacement::fittedContent(area, content, frame, kMinimumHeight);
}

QPoint frameTopLeft(const QRect& area, QSize content, const QMargins& frame) {
  return FramePlacement::frameTopLeft(area, content, frame);
}

} // namespace torvik::SettingsPlacement
