#pragma once

#include <string>

namespace torvik {

/// The footer's status line at one moment, as the panel state words it.
struct PanelFooter {
  /// A check of all servers runs, or the first pass has not ended: the line shows progress and
  /// the check button spins.
  bool isChecking = false;
  /// The line: the compact summary while checking, else when the servers were last checked.
  std::string text;
  /// Its help text: the summary of the visible servers, then when they were last checked.
  std::string tooltip;

  bool operator==(const PanelFooter&) const = default;
};

} // namespace torvik
