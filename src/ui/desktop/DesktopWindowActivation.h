#pragma once

#include "ui/base/WindowActivation.h"

#include <cstdint>
#include <optional>
#include <string>

namespace torvik {

/// Brings a window forward with the activation token of a notification's click. On X11 the token
/// is a startup id: it is set on the window as _NET_STARTUP_ID, its time (the "_TIME<n>" part)
/// as the window's user time, and the activation request carries that time, so that the window
/// manager sees the user's click behind it. Under Wayland the token is handed to the window system
/// through XDG_ACTIVATION_TOKEN, which Qt reads when it activates a window. Without a token the
/// window is simply shown and asked to become active.
class DesktopWindowActivation final : public WindowActivation {
public:
  void activate(QWindow& window, const std::string& token) override;

  /// The X server time inside a startup id ("…_TIME<digits>"), if it holds a usable one.
  static std::optional<uint32_t> startupTime(const std::string& token);
};

} // namespace torvik
