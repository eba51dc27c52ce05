/*
 * Compares the number with each listed window's raw value; a window missing from the list is never
 * found.
 */
#include "model/UsageWindow.h"

namespace torvik {

std::optional<UsageWindow> usageWindowFromRaw(int64_t raw) {
  for (UsageWindow window :
       {UsageWindow::off, UsageWindow::sevenDays, UsageWindow::thirtyDays, UsageWindow::allTime}) {
    if (rawValue(window) == raw) {
      return window;
    }
  }
  return std::nullopt;
}

} // namespace torvik
