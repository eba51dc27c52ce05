#pragma once

#include <string>

class QWindow;

namespace torvik {

/// Brings a window to the front on behalf of a click elsewhere, passing on the desktop's
/// activation token of that click, so that the window manager's focus-stealing prevention lets
/// it through. Implemented by the desktop services; windows receive it from the composition root.
class WindowActivation {
public:
  virtual ~WindowActivation() = default;
  /// Shows `window` if it is hidden and asks for it to become the active window, with the token
  /// (an xdg-activation token or an X11 startup id) when one is given.
  virtual void activate(QWindow& window, const std::string& token) = 0;
};

} // namespace torvik
