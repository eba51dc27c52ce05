#pragma once

#include <functional>
#include <string>
#include <vector>

namespace torvik {

/// The desktop's notification service as the application uses it: post a notification that
/// does something when clicked, and withdraw notifications again. The application's
/// implementation speaks the freedesktop notification protocol on the session bus; tests record
/// the calls. Main thread.
///
/// Titles and bodies are plain text, and may hold text that agents wrote. Notification servers
/// may read a markup subset in bodies, so an implementation must escape "&", "<" and ">" (as
/// "&amp;", "&lt;" and "&gt;") before sending a body, and must never pass text on as markup.
class DesktopNotifications {
public:
  /// One notification; `id` identifies it for removal.
  struct Notification {
    std::string id;
    std::string title;
    std::string body;
    bool operator==(const Notification&) const = default;
  };

  virtual ~DesktopNotifications() = default;
  /// Runs when the user clicks a notification, with the token the desktop gave the click to bring
  /// a window forward (an xdg-activation token or an X11 startup id; empty when it gave none).
  using OnClick = std::function<void(const std::string& activationToken)>;

  /// Shows the notification at once, without a sound. `onClick` runs (on any thread) when the
  /// user clicks it. A failure to show it is not reported.
  virtual void post(const Notification& notification, OnClick onClick) = 0;
  /// Withdraws the shown notifications with these ids; unknown ids are ignored.
  virtual void remove(const std::vector<std::string>& ids) = 0;
};

} // namespace torvik
