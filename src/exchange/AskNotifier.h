#pragma once

#include "exchange/DesktopNotifications.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "status/AgentAsk.h"

#include <functional>
#include <string>
#include <vector>

namespace torvik {

/// Turns each newly announced ask into a desktop notification, and a click on one into a request
/// to show the ask's server. Keeps no list of its own: the ask center decides what is new and
/// withdraws a notification (identified by the ask's id) once the ask is answered or expires.
/// One per run, created at start-up. Main thread.
class AskNotifier final {
public:
  /// The loop and the notification service must outlive the notifier.
  AskNotifier(Loop& loop, DesktopNotifications& notifications);

  /// Called on the loop's thread with the server of a clicked notification and the click's
  /// activation token (empty when the desktop gave none).
  std::function<void(const std::string& server, const std::string& activationToken)> open;

  /// One notification per ask, in order.
  void post(const std::vector<AgentAsk>& asks);
  /// Withdraws the notifications of these asks (nothing for an empty list).
  void remove(const std::vector<std::string>& askIDs);

  /// The notification's text: the ask's title with its server, then ": " and the quoted reason.
  static std::string body(const AgentAsk& ask);

private:
  Loop& m_loop;
  DesktopNotifications& m_notifications;
  OwnerGuard m_owner;
};

} // namespace torvik
